"""What a browser gives a person around the page: the error page, keys, downloads."""

import os
import socket
import time
import unittest
import urllib.parse

from harness import FIXTURES, FixtureServer, Keyboard, NotificationRecorder, ShellTestCase
from pointer import Pointer


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as handle:
        return handle.read()


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class BrowserRuntime(ShellTestCase, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.keyboard = Keyboard(cls.display)

    @classmethod
    def tearDownClass(cls):
        cls.keyboard.close()
        super().tearDownClass()

    def wait_for_stdout(self, shell, text, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if text in shell.stdout():
                return
            time.sleep(0.1)
        self.fail("%r never appeared on stdout:\n%s" % (text, shell.stdout()[-4000:]))

    def test_error_page_retries_by_itself_and_is_granted_nothing(self):
        # The hosted application is down at start; reports go to the test's own server.
        port = free_port()
        hosted_url = "http://127.0.0.1:%d/" % port
        probe = os.path.join(self.home, "probe.js")
        with open(probe, "w") as handle:
            handle.write(fixture("error_page_probe.js").decode().replace("@REPORT_URL@", self.server.url + "report"))
        self.start_shell(frontend_url=hosted_url, extra_env={"KOLE_TEST_PAGE_SCRIPT": probe})

        seen = self.report(timeout=60)
        self.assertIn("KOLE-CRM", seen["title"])
        self.assertIn("KOLE-CRM cannot reach its server", seen["text"])
        self.assertIn(hosted_url, seen["text"])
        self.assertIn("did not accept the connection", seen["text"])
        self.assertEqual(seen["retryHref"], hosted_url)
        self.assertEqual(seen["retryRole"], "button")
        self.assertEqual(seen["version"][0], "error", seen["version"])

        # The server comes up: the page arrives without anyone pressing "Try again".
        hosted = FixtureServer(port)
        try:
            hosted.pages["index.html"] = b"<script src='report.js'></script><script>report({loaded: true})</script>"
            started = time.monotonic()
            self.assertEqual(hosted.report(timeout=20), {"loaded": True})
            self.assertLess(time.monotonic() - started, 20)
        finally:
            hosted.close()

    def test_reload_find_and_the_page_first(self):
        self.server.pages["index.html"] = fixture("browser_keys.html")
        shell = self.start_shell(extra_env={"G_MESSAGES_DEBUG": "kole-find"})
        self.assertEqual(self.report(timeout=60), {"loads": 1, "page": ""})
        window = self.x11.wait_for_window("KOLE-CRM")
        self.keyboard.focus(window[0])

        self.keyboard.press("F5")
        self.assertEqual(self.report(), {"loads": 2, "page": ""})
        # The page cancels Ctrl+R: no reload comes of it, and the next F5 still works.
        self.keyboard.press("ctrl+r")
        self.assertEqual(self.report(), {"cancelled": "Ctrl+R"})
        self.keyboard.press("F5")
        self.assertEqual(self.report(), {"loads": 3, "page": ""})

        self.keyboard.press("ctrl+f")
        self.keyboard.type("needle")
        self.wait_for_stdout(shell, '3 matches for "needle"')
        self.keyboard.press("Escape")

        # Ctrl+P opens the print dialog; closing it leaves the page as it was.
        self.keyboard.press("ctrl+p")
        dialog = self.x11.wait_for_window("Print")
        self.x11.request_close(dialog[0])
        deadline = time.monotonic() + 10
        while self.x11.visible_windows("Print") and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual(self.x11.visible_windows("Print"), [])
        self.keyboard.focus(window[0])
        self.keyboard.press("F5")
        self.assertEqual(self.report(), {"loads": 4, "page": ""})

        # Alt+Left and Alt+Right walk the history.
        self.keyboard.press("n")
        self.assertEqual(self.report()["page"], "?page=2")
        self.keyboard.press("alt+Left")
        self.assertEqual(self.report()["page"], "")
        self.keyboard.press("alt+Right")
        self.assertEqual(self.report()["page"], "?page=2")


class Downloads(ShellTestCase, unittest.TestCase):
    EXPORT = b"id;name\n1;Ann\xc3\xa9\n2;Bo\r\n\x00\xff"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.pointer = Pointer(cls.display)

    @classmethod
    def tearDownClass(cls):
        cls.pointer.close()
        super().tearDownClass()

    def setUp(self):
        super().setUp()
        self.recorder = NotificationRecorder(self.bus, self.home)
        self.server.pages["index.html"] = fixture("download.html")
        self.serve_export("export.csv")
        self.folder = os.path.join(self.home, "Downloads")

    def tearDown(self):
        self.recorder.close()
        super().tearDown()

    def serve_export(self, name):
        self.server.pages["export.csv"] = self.EXPORT
        self.server.headers["export.csv"] = [
            ("Content-Disposition", "attachment; filename*=UTF-8''" + urllib.parse.quote(name))]

    def click_export(self):
        window = self.x11.wait_for_window("KOLE-CRM")
        attributes = self.x11.attributes(window[0])
        self.pointer.click(attributes.x + attributes.width // 2, attributes.y + attributes.height // 2)

    def saved(self):
        files = {}
        for name in os.listdir(self.folder):
            with open(os.path.join(self.folder, name), "rb") as handle:
                files[name] = handle.read()
        return files

    def test_saved_into_the_download_folder_never_overwritten_and_announced(self):
        self.start_shell()
        self.assertEqual(self.report(timeout=60), {"ready": True})
        self.click_export()
        self.recorder.wait_for(1)
        self.click_export()
        received = self.recorder.wait_for(2)
        summaries = sorted(note["summary"] for note in received)
        self.assertEqual(summaries, ["KOLE-CRM: export (1).csv downloaded", "KOLE-CRM: export.csv downloaded"])
        for note in received:
            self.assertEqual(note["app_name"], "KOLE-CRM")
            self.assertEqual(note["body"], "Saved in " + self.folder)
            self.assertIn("default", note["actions"])
        self.assertEqual(self.saved(), {"export (1).csv": self.EXPORT, "export.csv": self.EXPORT})

    def test_a_name_too_long_for_the_file_system_is_shortened(self):
        name = "Kundenübersicht " * 20 + ".csv"  # 360 bytes
        self.serve_export(name)
        self.start_shell()
        self.assertEqual(self.report(timeout=60), {"ready": True})
        self.click_export()
        received = self.recorder.wait_for(1)
        saved = self.saved()
        self.assertEqual(list(saved.values()), [self.EXPORT], received)
        [saved_name] = saved
        self.assertTrue(saved_name.endswith(".csv"), saved_name)
        self.assertTrue(name.startswith(saved_name[:-4]), saved_name)
        self.assertLessEqual(len(saved_name.encode()), 255 - len(" (9999).part.wkdownload"))
        self.assertEqual([note["summary"] for note in received], ["KOLE-CRM: %s downloaded" % saved_name])

    def test_a_page_starts_one_download_by_itself_and_no_more(self):
        self.start_shell(frontend_url=self.server.url + "?by=page")
        self.assertEqual(self.report(timeout=60), {"ready": True})
        received = self.recorder.wait_for(3)
        self.assertEqual(sorted(note["summary"] for note in received),
                         ["KOLE-CRM: export.csv downloaded"] + ["KOLE-CRM: export.csv was not downloaded"] * 2)
        time.sleep(1)
        self.assertEqual(self.saved(), {"export.csv": self.EXPORT})

    def test_a_download_cut_off_leaves_nothing_under_its_name(self):
        self.server.cut_off["export.csv"] = "hang up"
        self.start_shell()
        self.assertEqual(self.report(timeout=60), {"ready": True})
        self.click_export()
        received = self.recorder.wait_for(1)
        self.assertEqual([note["summary"] for note in received], ["KOLE-CRM: export.csv could not be downloaded"])
        time.sleep(1)
        self.assertEqual(self.saved(), {})

    def test_a_download_running_when_the_window_closes_leaves_nothing_under_its_name(self):
        self.server.cut_off["export.csv"] = "stall"
        # Enough for WebKit to look at before it decides what the response is.
        self.server.pages["export.csv"] = self.EXPORT * 4096
        shell = self.start_shell()
        self.assertEqual(self.report(timeout=60), {"ready": True})
        self.click_export()
        deadline = time.monotonic() + 30
        while not (os.path.isdir(self.folder) and os.listdir(self.folder)) and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertNotIn("export.csv", os.listdir(self.folder))
        self.assertEqual(self.close_and_wait(shell), 0)
        time.sleep(1)
        self.assertEqual(os.listdir(self.folder), [])

    def test_a_failed_download_is_announced(self):
        # A file where the download folder should be: nothing can be saved.
        open(self.folder, "w").close()
        self.start_shell()
        self.assertEqual(self.report(timeout=60), {"ready": True})
        self.click_export()
        received = self.recorder.wait_for(1)
        self.assertEqual([note["summary"] for note in received], ["KOLE-CRM: export.csv could not be downloaded"])


if __name__ == "__main__":
    unittest.main()
