"""The shell shows the hosted application in its main window."""

import os
import time
import unittest

from harness import FixtureServer, ShellTestCase


class MainWindow(ShellTestCase, unittest.TestCase):
    def test_window_shows_the_base_url_with_the_message_post_shim(self):
        self.server.pages["index.html"] = self._fixture("shell_facts.html")
        shell = self.start_shell()
        facts = self.report()
        self.assertEqual(facts["href"], self.server.url)
        self.assertEqual(facts["ipcType"], "object")
        self.assertEqual(facts["postMessageType"], "function")
        self.assertTrue(facts["frozen"])
        self.assertFalse(facts["writable"])
        self.assertFalse(facts["configurable"])

        window, title, width, height = self.x11.wait_for_window("KOLE-CRM")
        self.assertEqual(title, "KOLE-CRM")  # not the page's document title
        self.assertEqual((width, height), (1024, 768))
        self.assertEqual(self.close_and_wait(shell), 0)

    def test_storage_and_cookies_persist_between_runs(self):
        self.server.pages["index.html"] = self._fixture("storage.html")
        first = self.start_shell()
        self.assertEqual(self.report(), {"local": None, "cookie": ""})
        time.sleep(1)  # let the engine write the cookie and storage out
        self.assertEqual(self.close_and_wait(first), 0)

        second = self.start_shell()
        self.assertEqual(self.report(), {"local": "kept", "cookie": "session=alive"})
        self.assertEqual(self.close_and_wait(second), 0)
        self.assertTrue(os.path.isdir(os.path.join(self.home, "data", "co.lumeqra.crm")))
        self.assertTrue(os.path.isdir(os.path.join(self.home, "cache", "co.lumeqra.crm")))

    def test_new_windows_are_swallowed(self):
        self.server.pages["index.html"] = self._fixture("window_open.html")
        shell = self.start_shell()
        seen = self.report()
        self.assertEqual(seen["results"], [True, True, True])
        time.sleep(1)
        windows = self.x11.visible_windows()
        self.assertEqual([name for _, name, _, _ in windows], ["KOLE-CRM"])
        self.assertIsNone(shell.process.poll())
        self.assertEqual(self.close_and_wait(shell), 0)

    def test_the_page_closing_itself_is_ignored(self):
        self.server.pages["index.html"] = self._fixture("self_close.html")
        shell = self.start_shell()
        self.assertEqual(self.report(), {"closing": True})
        self.assertEqual(self.report(), {"version": ["ok", "1.0.0"]})
        self.assertIsNone(shell.process.poll())
        self.x11.wait_for_window("KOLE-CRM")
        self.assertEqual(self.close_and_wait(shell), 0)

    def test_navigating_to_another_site_keeps_the_shell_running(self):
        other = FixtureServer()
        try:
            self.server.pages["index.html"] = self._fixture("navigate_away.html")
            other.pages["index.html"] = self._fixture("shell_facts.html")
            shell = self.start_shell(frontend_url=self.server.url + "?to=" + other.url)
            self.assertEqual(self.report(), {"leaving": True})
            facts = other.report()
            self.assertEqual(facts["href"], other.url)
            self.assertEqual(facts["ipcType"], "object")  # every page gets the start-up scripts
            self.assertEqual(self.close_and_wait(shell), 0)
        finally:
            other.close()

    def test_an_uncreatable_user_data_folder_ends_with_101(self):
        blocker = os.path.join(self.home, "not-a-folder")
        open(blocker, "w").close()
        shell = self.start_shell(extra_env={"XDG_DATA_HOME": os.path.join(blocker, "data")})
        self.assertEqual(shell.wait(timeout=30), 101)
        lines = shell.stderr().splitlines()
        setup_lines = [line for line in lines if line.startswith("Failed to setup app: ")]
        self.assertEqual(len(setup_lines), 1, lines)
        self.assertIn("not-a-folder", setup_lines[0])

    @staticmethod
    def _fixture(name):
        with open(os.path.join(os.path.dirname(__file__), "fixtures", name), "rb") as handle:
            return handle.read()


if __name__ == "__main__":
    unittest.main()
