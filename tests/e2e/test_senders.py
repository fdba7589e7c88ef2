"""Who sent it: only the hosted page's own top document speaks for it, and what the
shell sends a document reaches that document only."""

import os
import time
import unittest
import urllib.parse

from harness import FIXTURES, FixtureServer, NotificationRecorder, ShellTestCase


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as handle:
        return handle.read()


class Senders(ShellTestCase, unittest.TestCase):
    def setUp(self):
        super().setUp()
        self.recorder = NotificationRecorder(self.bus, self.home)
        self.other = FixtureServer()

    def tearDown(self):
        self.other.close()
        self.recorder.close()
        super().tearDown()

    def notification_titles(self):
        """What reached the notification server, once the page's own one is in."""
        self.recorder.wait_for(1)
        time.sleep(1)  # anything sent before it has arrived by now
        return [note["summary"] for note in self.recorder.received()]

    def test_a_frame_of_another_origin_handed_the_key_reaches_nothing(self):
        frame = self.other.url + "frame_sender.html"
        shell = self.start_shell(frontend_url=self.server.url + "frame_host.html?frame=" + urllib.parse.quote(frame))
        seen = self.report()
        self.assertEqual(seen["own"][0], "ok")
        self.assertIsInstance(seen["own"][1], int, "the notify command answers the notification's id")
        self.assertEqual(seen["frameSaw"]["channel"], "absent", "the frame found the message channel")
        self.assertEqual(seen["frameSaw"]["scheme"], '"Command plugin:notification|notify not allowed by ACL"')
        self.assertEqual(self.notification_titles(), ["From the page"])
        self.assertEqual(self.close_and_wait(shell), 0)

    def test_another_origin_posting_during_a_slow_load_of_the_hosted_address_reaches_nothing(self):
        self.server.delays["slow_hosted.html"] = 3
        slow = self.server.url + "slow_hosted.html"
        stranger = self.other.url + "slow_navigator.html?to=" + urllib.parse.quote(slow)
        shell = self.start_shell(frontend_url=self.server.url + "leave.html?to=" + urllib.parse.quote(stranger))
        self.assertEqual(self.other.report(timeout=30), {"leaving": True})
        own = self.report(timeout=60)["own"]
        self.assertEqual(own[0], "ok")
        self.assertIsInstance(own[1], int, "the notify command answers the notification's id")
        self.assertEqual(self.notification_titles(), ["From the page"])
        self.assertEqual(self.close_and_wait(shell), 0)

    def test_a_late_answer_and_channel_message_do_not_reach_the_next_document(self):
        self.server.pages["index.html"] = fixture("late_sender.html")
        shell = self.start_shell()
        self.assertEqual(self.report(), {"holding": True})
        self.assertEqual(self.report(), {"caught": []})
        self.assertEqual(self.close_and_wait(shell), 0)


if __name__ == "__main__":
    unittest.main()
