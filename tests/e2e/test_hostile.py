"""A hostile page: input meant to crash the shell, and data meant for another page."""

import os
import signal
import time
import unittest

from harness import FIXTURES, FixtureServer, Keyboard, ShellTestCase


def descendants(pid):
    """The ids of every process below `pid`."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as handle:
                parent = int(handle.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(parent, []).append(int(entry))
    found, waiting = [], [pid]
    while waiting:
        for child in children.get(waiting.pop(), []):
            found.append(child)
            waiting.append(child)
    return found


def web_processes(pid):
    found = []
    for child in descendants(pid):
        try:
            with open("/proc/%d/cmdline" % child, "rb") as handle:
                if b"WebKitWebProcess" in handle.read().split(b"\0")[0]:
                    found.append(child)
        except OSError:
            pass
    return found


def memory_mib(pid):
    """The process's own resident and peak resident memory, in MiB (not its children's)."""
    figures = {}
    with open("/proc/%d/status" % pid) as handle:
        for line in handle:
            name, _, value = line.partition(":")
            if name in ("VmRSS", "VmHWM"):
                figures[name] = int(value.split()[0]) // 1024
    return figures["VmRSS"], figures["VmHWM"]


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as handle:
        return handle.read()


class HostilePage(ShellTestCase, unittest.TestCase):
    def run_page(self, name, timeout=60):
        self.server.pages["index.html"] = fixture(name)
        shell = self.start_shell()
        return shell, self.report(timeout=timeout)

    def test_a_deeply_nested_payload_is_refused_on_both_transports(self):
        shell, seen = self.run_page("hostile_deep.html")
        self.assertTrue(seen["keyLearned"])
        self.assertEqual(seen["first"], ["ok", "1.0.0"])
        self.assertEqual(seen["afterPost"], ["ok", "1.0.0"])
        self.assertEqual(seen["scheme"], {
            "status": 500, "text": "parse error at line 1, column 257: nesting deeper than 256 levels"})
        self.assertEqual(seen["afterScheme"], ["ok", "1.0.0"])
        self.assertIsNone(shell.process.poll())
        self.assertEqual(self.close_and_wait(shell), 0)


    def test_a_throwing_command_answers_the_page_and_a_throwing_callback_exits_101(self):
        self.server.pages["index.html"] = fixture("throwing_commands.html")
        shell = self.start_shell(frontend_url=self.server.url + "index.html?loop")
        seen = self.report()
        self.assertEqual(seen["thrown"], ["error", "thrown by a test command"])
        self.assertEqual(seen["after"], ["ok", "1.0.0"])
        self.assertEqual(shell.wait(timeout=30), 101)
        # The engine may write its own warnings; the shell writes one line.
        ours = [line for line in shell.stderr().splitlines() if "error while running application" in line]
        self.assertEqual(ours, ["error while running application: thrown on the main loop"], shell.stderr())


    def test_a_member_named_proto_survives_both_transports_and_events(self):
        shell, seen = self.run_page("proto_member.html")
        expected = {"own": True, "inner": 1, "prototypeIsObject": True, "keys": ["__proto__", "y"]}
        self.assertEqual(seen["scheme"], expected)
        self.assertEqual(seen["posted"], expected)
        self.assertEqual(seen["event"], expected)
        self.assertEqual(seen["postedNested"], {"own": True, "inner": 3, "prototypeIsObject": True,
                                                "keys": ["__proto__"]})
        self.assertEqual(self.close_and_wait(shell), 0)


    def test_another_origin_cannot_crash_the_shell_or_take_parked_channel_data_which_goes_with_its_document(self):
        other = FixtureServer()
        try:
            self.server.pages["index.html"] = fixture("channel_owner.html")
            other.pages["stranger.html"] = fixture("stranger.html")
            shell = self.start_shell(frontend_url=self.server.url + "?to=" + other.url)
            self.assertEqual(self.report(), {"parked": ["ok", None]})
            seen = other.report(timeout=60)
            self.assertTrue(seen["keyLearned"])
            self.assertEqual(seen["refused"], ["error", "Command plugin:app|version not allowed by ACL"])
            # Refused from its headers: the body is never parsed (nor read).
            self.assertEqual(seen["deepStatus"], 200)
            self.assertEqual(seen["taken"], [])
            # The parked messages went with the document they were parked for: not even
            # the hosted page's next document finds them.
            self.assertEqual(self.report(timeout=60), {"ownerFound": 0})
            self.assertIsNone(shell.process.poll())
            self.assertEqual(self.close_and_wait(shell), 0)
        finally:
            other.close()


    def test_bodies_are_bounded_and_a_wrong_key_is_not_read(self):
        other = FixtureServer()
        try:
            self.server.pages["index.html"] = fixture("hostile_upload.html")
            other.pages["upload_stranger.html"] = fixture("upload_stranger.html")
            shell = self.start_shell(frontend_url=self.server.url + "?other=" + other.url)
            seen = self.report(timeout=120)
            # Figures only: the page's round trips while the other origin uploads.
            print("\nversion round trips, quiet: %(quiet)s\n  during a 64 MiB wrong-key upload: %(during)s"
                  "\n  main loop during it: %(loop)s" % seen)
            self.assertEqual(seen["over"], {"status": 413, "text": "request body larger than 67108864 bytes"})
            self.assertEqual(seen["atBound"], {"status": 200, "text": '"1.0.0"'})
            self.assertGreater(seen["during"]["calls"], 0)
            self.assertIsNone(shell.process.poll())
            self.assertEqual(self.close_and_wait(shell), 0)
        finally:
            other.close()


    def test_refused_requests_are_finished_at_once_and_let_go_of_their_bodies(self):
        # A wrong key from the page and from a frame of another origin: each request is
        # finished at once (the page's fetch fails) and the shell process does not keep
        # the bodies. Measured on the shell process itself, a few seconds after each step.
        other = FixtureServer()
        try:
            self.server.pages["index.html"] = fixture("refused_requests.html")
            other.pages["refused_frame.html"] = fixture("refused_frame.html")
            shell = self.start_shell(frontend_url=self.server.url + "?other=" + other.url)
            pid = shell.process.pid
            self.assertEqual(self.report(timeout=60), {"step": "ready"})
            before, _ = memory_mib(pid)
            seen = self.report(timeout=90)
            time.sleep(4)
            after_top, _ = memory_mib(pid)
            self.assertEqual(seen, {"step": "top", "top": ["ok", ["failed"] * 6], "genuine": ["ok", "1.0.0"]})
            seen = self.report(timeout=150)
            time.sleep(4)
            after_frame, _ = memory_mib(pid)
            self.assertEqual(seen, {"step": "frame", "frame": ["ok", ["failed"] * 3], "genuine": ["ok", "1.0.0"]})
            print("\nshell process RSS: %d MiB before, %d MiB after six 64 MiB wrong-key posts, "
                  "%d MiB after three 128 MiB ones from a frame" % (before, after_top, after_frame))
            self.assertLess(after_top - before, 96, "the six refused bodies stay in the shell process")
            self.assertLess(after_frame - before, 96, "the frame's refused bodies stay in the shell process")
            dropped = [line for line in shell.stderr().splitlines() if "wrong invoke key" in line]
            self.assertEqual(len(dropped), 9, shell.stderr())
            self.assertEqual(self.close_and_wait(shell), 0)
        finally:
            other.close()


    def test_a_foreign_top_level_page_is_refused_from_the_headers(self):
        # The foreign page knows the key, but no grant covers its origin: its requests
        # get the access-control text before a byte of their bodies is read, whatever
        # their size (JSON over its bound is refused, not answered "too large").
        other = FixtureServer()
        try:
            self.server.pages["index.html"] = fixture("navigate_away.html")
            other.pages["index.html"] = fixture("foreign_upload.html")
            shell = self.start_shell(frontend_url=self.server.url + "?to=" + other.url)
            self.assertEqual(self.report(), {"leaving": True})
            refusal = "Command plugin:app|version not allowed by ACL"
            self.assertEqual(other.report(timeout=60), {"step": "ready", "refused": ["error", refusal]})
            pid = shell.process.pid
            before, peak_before = memory_mib(pid)
            seen = other.report(timeout=120)
            time.sleep(3)
            after, peak_after = memory_mib(pid)
            print("\nshell process RSS: %d MiB before, %d MiB after a 65 MiB JSON and a 256 MiB upload "
                  "from a foreign page; peak %d -> %d MiB" % (before, after, peak_before, peak_after))
            answer = {"status": 200, "text": '"%s"' % refusal}
            self.assertEqual(seen, {"step": "sent", "json": answer, "bytes": answer})
            self.assertLess(after - before, 96)
            self.assertIsNone(shell.process.poll())
            self.assertEqual(self.close_and_wait(shell), 0)
        finally:
            other.close()


    def test_a_killed_page_process_is_replaced_and_the_page_reloaded(self):
        shell, seen = self.run_page("page_process.html")
        self.assertEqual(seen, {"version": ["ok", "1.0.0"]})
        killed = web_processes(shell.process.pid)
        self.assertTrue(killed, "no web process found")
        for pid in killed:
            os.kill(pid, signal.SIGKILL)
        self.assertEqual(self.report(timeout=60), {"version": ["ok", "1.0.0"]})
        self.assertIsNone(shell.process.poll())
        self.assertEqual(self.close_and_wait(shell), 0)


    def test_a_page_whose_process_died_cannot_keep_the_window_while_it_comes_back(self):
        # The page listens for the close request, then its process dies; the reload that
        # brings it back never gets an answer, so no new document commits to take the
        # dead one's listeners away. The close button must work all the same.
        self.server.pages["index.html"] = fixture("close_listener.html")
        shell = self.start_shell()
        self.assertEqual(self.report(timeout=60), {"listening": True})
        self.server.held.add("index.html")
        killed = web_processes(shell.process.pid)
        self.assertTrue(killed, "no web process found")
        for pid in killed:
            os.kill(pid, signal.SIGKILL)
        self.assertEqual(self.close_and_wait(shell), 0)

    def test_a_page_that_stopped_answering_cannot_keep_the_window(self):
        self.server.pages["index.html"] = fixture("close_listener.html")
        shell = self.start_shell(frontend_url=self.server.url + "index.html?busy")
        self.assertEqual(self.report(), {"listening": True})
        window = self.x11.wait_for_window("KOLE-CRM")[0]
        keyboard = Keyboard(self.display)
        try:
            keyboard.focus(window)
            # A key the page cannot take: the engine notices that its process does not answer.
            keyboard.press("a")
            deadline = time.monotonic() + 30
            while shell.process.poll() is None and time.monotonic() < deadline:
                self.x11.request_close(window)
                time.sleep(1)
        finally:
            keyboard.close()
        self.assertEqual(shell.wait(timeout=10), 0)


if __name__ == "__main__":
    unittest.main()
