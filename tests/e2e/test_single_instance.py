"""One running copy per profile: starting the program again brings the running window
forward with the focus, and the later start ends with 0.

The harness gives each test module its own session bus and each test its own profile
(HOME), so shells of other tests never find each other; copies on other profiles run
side by side by design."""

import os
import subprocess
import time
import unittest

from harness import Keyboard, Shell, ShellTestCase
from pointer import WindowManager

TITLE = "KOLE-CRM"
READY_PAGE = b"<script src='/report.js'></script><script>addEventListener('load', () => report('ready'));</script>"


class OneRunningCopy(ShellTestCase, unittest.TestCase):
    def start_first(self):
        self.server.pages["index.html"] = READY_PAGE
        first = self.start_shell()
        self.assertEqual(self.report(), "ready")
        [(window, viewable)] = self.x11.clients(TITLE)
        self.assertTrue(viewable)
        return first, window

    def start_again(self, startup_id):
        """A later start on the same profile, as a launcher does it; gives its exit status."""
        second = self.start_shell(extra_env={"DESKTOP_STARTUP_ID": startup_id})
        try:
            status = second.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.fail("the later start still runs after 5 s; it said:\n" + second.stderr())
        self.assertEqual(second.stderr(), "")
        return status

    def wait_for_focus(self, window):
        deadline = time.monotonic() + 5
        while not self.x11.has_focus_within(window) and time.monotonic() < deadline:
            time.sleep(0.05)
        return self.x11.has_focus_within(window)

    def test_a_later_start_hands_over_and_the_window_takes_the_focus_back(self):
        first, window = self.start_first()
        other = self.x11.create_window("Another program")
        keyboard = Keyboard(self.display)
        try:
            keyboard.focus(other)
            self.assertFalse(self.x11.has_focus_within(window))
            self.assertEqual(self.start_again("kole-handover-1_TIME0"), 0)
            self.assertTrue(self.wait_for_focus(window))
            self.assertEqual([viewable for _, viewable in self.x11.clients(TITLE)], [True])
            # The launcher's startup id reached the running window.
            self.assertEqual(self.x11.text_property(window, "_NET_STARTUP_ID"), "kole-handover-1_TIME0")
        finally:
            keyboard.close()
            self.x11.destroy_window(other)
        self.assertIsNone(first.process.poll())
        self.assertEqual(self.close_and_wait(first), 0)

    def test_a_minimised_window_is_restored(self):
        window_manager = WindowManager(self.display)
        try:
            if not window_manager.running:
                self.skipTest("no window manager to minimise the window")
            first, window = self.start_first()
            self.x11.iconify(window)
            deadline = time.monotonic() + 5
            while self.x11.clients(TITLE)[0][1] and time.monotonic() < deadline:
                time.sleep(0.05)
            self.assertEqual([viewable for _, viewable in self.x11.clients(TITLE)], [False])
            self.assertEqual(self.start_again("kole-handover-2_TIME0"), 0)
            self.assertTrue(self.wait_for_focus(window))
            self.assertEqual([viewable for _, viewable in self.x11.clients(TITLE)], [True])
            first.kill()
        finally:
            window_manager.close()

    def test_copies_on_other_profiles_run_side_by_side(self):
        self.server.pages["index.html"] = READY_PAGE
        self.start_shell()
        self.assertEqual(self.report(), "ready")
        other_home = os.path.join(self.home, "other")
        os.makedirs(other_home)
        second = self.start_shell(home=other_home)
        self.assertEqual(self.report(), "ready")
        self.assertIsNone(second.process.poll())
        self.assertEqual(len(self.x11.clients(TITLE)), 2)

    def test_without_a_session_bus_the_shell_starts_on_its_own(self):
        self.server.pages["index.html"] = READY_PAGE
        runtime_folder = os.path.join(self.home, "runtime")
        os.makedirs(runtime_folder, mode=0o700)
        cases = [
            ("no address", {"XDG_RUNTIME_DIR": runtime_folder}, None),
            ("unreachable address", {"DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(self.home, "no-bus")},
             None),
        ]
        for name, extra_env, bus in cases:
            with self.subTest(name):
                shell = Shell(self.display, self.server.url, self.home, extra_env, bus)
                self.shells.append(shell)
                self.assertEqual(self.report(), "ready")
                self.assertIsNone(shell.process.poll())
                self.assertEqual(self.close_and_wait(shell), 0)


if __name__ == "__main__":
    unittest.main()
