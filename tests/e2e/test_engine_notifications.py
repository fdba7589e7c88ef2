"""The engine's own notifications for the hosted origin: permission and the desktop."""

import time
import unittest

from harness import NotifyingShellTestCase, fixture

FOLLOWED = 512  # the notifications the shell follows at most (DesktopNotificationTracker::limit)


class EngineNotifications(NotifyingShellTestCase, unittest.TestCase):
    def start_case(self, case, burst=0):
        self.server.pages["index.html"] = b"<script>const CASE = '%s', BURST = %d, FOLLOWED = %d;</script>" % (
            case.encode(), burst, FOLLOWED) + fixture("engine_notifications.html")
        return self.start_shell()

    def test_the_hosted_origin_is_granted_everywhere_and_no_other_origin(self):
        # A frame is judged by its own document's origin, which a srcdoc frame inherits,
        # and which the engine alone decides by, even inside a frame of another origin.
        shell = self.start_case("permission")
        seen = self.report(timeout=60)
        granted = {"permission": "granted", "query": "granted"}
        for place in ("top", "frame", "srcdoc", "nested", "worker", "serviceWorker"):
            with self.subTest(place=place):
                self.assertEqual(seen[place], granted)
        self.assertEqual(seen["stranger"], {"permission": "denied", "query": "denied"})
        self.assertEqual(self.close_and_wait(shell), 0)

    def test_what_the_engine_shows_reaches_the_desktop_and_what_happens_there_goes_back(self):
        shell = self.start_case("show")
        seen = self.report(timeout=60)
        # Each frame of the hosted origin is shown, as it reads "granted".
        self.assertEqual(seen["shown"], ["frame", "nested", "serviceWorker", "srcdoc", "worker"])
        self.assertEqual(seen["listed"], ["From the service worker"])
        # WebKitGTK sends a service worker's notifications itself (it offers no hook for
        # them), so only the frame's and the worker's are the shell's to check here.
        deadline = time.monotonic() + 30
        while True:
            notes = {note["summary"]: note for note in self.recorder.received()
                     if note["summary"] != "From the service worker"}
            if len(notes) >= 4 or time.monotonic() > deadline:
                break
            time.sleep(0.05)
        frames = ("frame", "nested", "srcdoc")
        self.assertEqual(sorted(notes), ["From the " + name for name in frames] + ["From the worker"])
        for summary, body in [("From the " + name, name + " body") for name in frames] + \
                [("From the worker", "worker body")]:
            with self.subTest(summary=summary):
                note = notes[summary]
                self.assertEqual(note["app_name"], "KOLE-CRM")
                self.assertEqual(note["body"], body)
                self.assertEqual(note["hints"]["desktop-entry"], "co.lumeqra.crm")
                self.assertIs(note["hints"].get("suppress-sound"), True)
                self.assertEqual(note["actions"], ["default", ""])

        self.recorder.click(notes["From the frame"]["id"])
        self.assertEqual(self.report(timeout=30), {"from": "frame", "type": "click"})

        self.recorder.dismiss(notes["From the worker"]["id"])
        self.assertEqual(self.report(timeout=30), {"from": "worker", "type": "close"})
        self.assertEqual(self.close_and_wait(shell), 0)

    def test_a_notification_pushed_out_by_a_burst_is_reported_closed(self):
        # The server closes none; the shell lets go of the oldest, and tells the engine.
        shell = self.start_case("burst", burst=FOLLOWED + 40)
        seen = self.report(timeout=60)
        self.assertEqual(seen, {"from": "frame", "closed": list(range(40))})
        self.assertEqual(self.close_and_wait(shell), 0)


if __name__ == "__main__":
    unittest.main()
