"""What a person expects of a desktop program: links for other programs, a crashed or
unreachable page that comes back where it was, the mouse's side buttons."""

import os
import signal
import socket
import stat
import sys
import time
import unittest

from harness import FIXTURES, FixtureServer, InputShellTestCase
from test_hostile import web_processes


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as handle:
        return handle.read()


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def register_fake_mail_program(home):
    """A default handler for mailto: in the test's HOME that writes down what it was given."""
    received = os.path.join(home, "mail-handler-received.txt")
    program = os.path.join(home, "fake-mail")
    with open(program, "w") as handle:
        handle.write("#!%s\nimport sys\nopen(%r, 'a').write(sys.argv[1] + '\\n')\n" % (sys.executable, received))
    os.chmod(program, os.stat(program).st_mode | stat.S_IXUSR)
    applications = os.path.join(home, "data", "applications")
    os.makedirs(applications)
    with open(os.path.join(applications, "fake-mail.desktop"), "w") as handle:
        handle.write("[Desktop Entry]\nType=Application\nName=Fake Mail\nExec=%s %%u\n"
                     "MimeType=x-scheme-handler/mailto;\n" % program)
    os.makedirs(os.path.join(home, "config"))
    with open(os.path.join(home, "config", "mimeapps.list"), "w") as handle:
        handle.write("[Default Applications]\nx-scheme-handler/mailto=fake-mail.desktop\n")
    return received


class DesktopManners(InputShellTestCase, unittest.TestCase):
    def error_page_probe(self):
        """The test executable's page script that reports what the shell's error page shows."""
        probe = os.path.join(self.home, "probe.js")
        with open(os.path.join(FIXTURES, "error_page_probe.js")) as handle:
            script = handle.read().replace("@REPORT_URL@", self.server.url + "report")
        with open(probe, "w") as handle:
            handle.write(script)
        return {"KOLE_TEST_PAGE_SCRIPT": probe}

    def focus_window(self):
        self.keyboard.focus(self.x11.wait_for_window("KOLE-CRM")[0])

    def kill_page_process(self, shell):
        killed = web_processes(shell.process.pid)
        self.assertTrue(killed, "no web process found")
        for pid in killed:
            os.kill(pid, signal.SIGKILL)

    def click_in_window(self, button=1):
        window = self.x11.wait_for_window("KOLE-CRM")
        attributes = self.x11.attributes(window[0])
        self.pointer.click(attributes.x + attributes.width // 2, attributes.y + attributes.height // 2, button=button)

    def test_a_mail_link_goes_to_the_default_mail_program_and_the_page_stays(self):
        received = register_fake_mail_program(self.home)
        self.server.pages["index.html"] = fixture("contact_links.html")
        shell = self.start_shell()
        token = self.report(timeout=60)["loaded"]
        self.click_in_window()

        deadline = time.monotonic() + 30
        while not os.path.exists(received) and time.monotonic() < deadline:
            time.sleep(0.1)
        with open(received) as handle:
            self.assertEqual(handle.read(), "mailto:ann@example.com?subject=Hello%20there\n")
        self.assertEqual(self.report(), {"still": token, "href": self.server.url})
        time.sleep(0.5)
        self.assertEqual(list(self.server.reports.queue), [])
        self.assertEqual(self.close_and_wait(shell), 0)

    def test_a_crashed_page_comes_back_where_it_was_and_then_waits_on_the_error_page(self):
        self.server.pages["index.html"] = fixture("wanders.html")
        second = self.server.url + "?page=2"
        shell = self.start_shell(frontend_url=self.server.url + "?to=" + second, extra_env=self.error_page_probe())
        self.assertEqual(self.report(timeout=60), {"page": "?to=" + second})
        self.assertEqual(self.report(), {"page": "?page=2"})
        # Three reloads a minute bring back the page the person was on, not the start.
        for _ in range(3):
            self.kill_page_process(shell)
            self.assertEqual(self.report(timeout=60), {"page": "?page=2"})
        # Then the error page stands in for it, and waits for the person.
        self.kill_page_process(shell)
        seen = self.report(timeout=60)
        self.assertIn("KOLE-CRM cannot show this page", seen["text"])
        self.assertNotIn("tries again by itself", seen["text"])
        self.assertEqual(seen["retryHref"], second)
        self.assertEqual(seen["version"][0], "error", seen["version"])
        self.focus_window()
        self.keyboard.press("F5")
        self.assertEqual(self.report(), {"page": "?page=2"})
        self.assertIsNone(shell.process.poll())
        self.assertEqual(self.close_and_wait(shell), 0)

    def test_the_error_page_holds_the_failed_address_in_the_history(self):
        self.server.pages["index.html"] = fixture("wanders.html")
        port = free_port()
        unreachable = "http://127.0.0.1:%d/" % port
        start = self.server.url + "?to=" + unreachable
        shell = self.start_shell(frontend_url=start, extra_env=self.error_page_probe())
        self.assertEqual(self.report(timeout=60), {"page": "?to=" + unreachable})
        seen = self.report(timeout=60)
        self.assertIn("KOLE-CRM cannot reach its server", seen["text"])
        self.assertEqual(seen["retryHref"], unreachable)
        self.focus_window()
        self.keyboard.press("alt+Left")
        self.assertEqual(self.report(), {"page": "?to=" + unreachable})
        # Forward goes to the failed address itself, which now answers.
        hosted = FixtureServer(port)
        try:
            hosted.pages["index.html"] = b"<script src='report.js'></script><script>report({loaded: true})</script>"
            self.keyboard.press("alt+Right")
            self.assertEqual(hosted.report(timeout=30), {"loaded": True})
        finally:
            hosted.close()
        self.assertEqual(self.close_and_wait(shell), 0)

    def test_the_window_belongs_to_the_desktop_entry_and_checks_spelling_in_the_persons_languages(self):
        self.server.pages["index.html"] = b"<script src='report.js'></script><script>report({loaded: true})</script>"
        shell = self.start_shell(extra_env={"LANGUAGE": "", "LC_ALL": "", "LC_MESSAGES": "", "LANG": "en_US.UTF-8",
                                            "G_MESSAGES_DEBUG": "kole-spelling"})
        self.assertEqual(self.report(timeout=60), {"loaded": True})
        window = self.x11.wait_for_window("KOLE-CRM")
        self.assertEqual(self.x11.wm_class(window[0]), ("co.lumeqra.crm", "co.lumeqra.crm"))
        # WebKit reports the languages it checks: those of the locale with a dictionary,
        # set once the first page has loaded.
        deadline = time.monotonic() + 10
        while "spell checking in:" not in shell.stdout() and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertIn("spell checking in: en_US", shell.stdout())
        self.assertEqual(self.close_and_wait(shell), 0)

    def test_the_mouse_side_buttons_go_back_and_forward(self):
        self.server.pages["index.html"] = fixture("wanders.html")
        second = self.server.url + "?page=2"
        shell = self.start_shell(frontend_url=self.server.url + "?to=" + second)
        self.assertEqual(self.report(timeout=60), {"page": "?to=" + second})
        self.assertEqual(self.report(), {"page": "?page=2"})
        self.click_in_window(button=8)
        self.assertEqual(self.report(), {"page": "?to=" + second})
        self.click_in_window(button=9)
        self.assertEqual(self.report(), {"page": "?page=2"})
        self.assertEqual(self.close_and_wait(shell), 0)


if __name__ == "__main__":
    unittest.main()
