"""What a page may ask the person for (camera, microphone, screen, location, clipboard):
the prompt on the shell's window, the answers kept in the profile, and the pages that
are refused without one. Captures come from WebKit's mock devices in the test build."""

import os
import subprocess
import time
import unittest

from harness import InputShellTestCase, fixture


class SitePermissions(InputShellTestCase, unittest.TestCase):
    def setUp(self):
        super().setUp()
        self.server.pages["site_permissions.html"] = fixture("site_permissions.html")
        self.server.pages["go"] = b"wait"
        self.origin = self.server.url.rstrip("/")
        self.answers = os.path.join(self.home, "data", "co.lumeqra.crm", "permissions.txt")

    def start_case(self, case, extra_env=None):
        return self.start_shell(self.server.url + "site_permissions.html?case=" + case, extra_env=extra_env)

    def prompt(self, wants):
        """The prompt's window, found by its title: who asks for what."""
        return self.x11.wait_for_window("%s wants to %s" % (self.origin, wants))

    def prompts(self):
        return [name for _, name, _, _ in self.x11.visible_windows() if name and " wants to " in name]

    def click_allow(self, prompt):
        # Allow is the last button, at the dialog's bottom right.
        attributes = self.x11.attributes(prompt[0])
        self.pointer.click(attributes.x + attributes.width - 40, attributes.y + attributes.height - 20)

    def press_escape(self, prompt):
        self.keyboard.focus(prompt[0])
        self.keyboard.press("Escape")

    def click_page(self):
        window = self.x11.wait_for_window("KOLE-CRM")
        attributes = self.x11.attributes(window[0])
        self.pointer.click(attributes.x + attributes.width // 2, attributes.y + attributes.height // 2)

    def wait_for_clipboard(self, text):
        """Until the X clipboard's owner answers with `text`."""
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            read = subprocess.run(["xclip", "-selection", "clipboard", "-out"], capture_output=True,
                                  env=dict(os.environ, DISPLAY=self.display.name))
            if read.stdout.decode(errors="replace") == text:
                return
            time.sleep(0.05)
        self.fail("the clipboard never held %r" % text)

    def stored(self):
        with open(self.answers) as handle:
            return [line.split() for line in handle if line.strip() and not line.startswith("#")]

    def test_an_allow_by_a_click_holds_across_a_restart(self):
        shell = self.start_case("microphone")
        self.click_allow(self.prompt("use your microphone"))
        seen = self.report(timeout=60)
        self.assertEqual(seen["before"], "prompt")
        self.assertEqual(seen["result"], {"ok": ["audio"]})
        self.assertEqual(seen["after"], "granted")
        self.assertEqual(self.stored(), [[self.origin, "microphone", "allow"]])
        self.assertEqual(self.close_and_wait(shell), 0)

        # The next run answers from the profile: no prompt, and the devices have names.
        # (A prompt would hold the request, and the report, until someone answered it.)
        shell = self.start_case("microphone")
        seen = self.report(timeout=60)
        self.assertEqual(seen["before"], "granted")
        self.assertEqual(seen["result"], {"ok": ["audio"]})
        self.assertTrue(seen["names"] and all(seen["names"]), seen["names"])
        self.assertEqual(self.prompts(), [])
        self.assertEqual(self.close_and_wait(shell), 0)

    def test_a_frame_of_the_hosted_origin_asks_as_the_page_does(self):
        shell = self.start_case("sameOriginFrame")
        self.click_allow(self.prompt("use your microphone"))
        seen = self.report(timeout=60)
        self.assertEqual((seen["before"], seen["result"], seen["after"]), ("prompt", {"ok": ["audio"]}, "granted"))
        self.assertEqual(self.stored(), [[self.origin, "microphone", "allow"]])
        self.assertEqual(self.close_and_wait(shell), 0)

    def test_escape_blocks_and_the_block_is_not_asked_again(self):
        shell = self.start_case("camera")
        self.press_escape(self.prompt("use your camera"))
        self.assertEqual(self.report(timeout=60),
                         {"first": {"error": "NotAllowedError"}, "second": {"error": "NotAllowedError"},
                          "query": "denied"})
        self.assertEqual(self.stored(), [[self.origin, "camera", "block"]])
        self.assertEqual(self.close_and_wait(shell), 0)

    def test_deleting_the_answer_forgets_it_and_closing_the_prompt_blocks(self):
        os.makedirs(os.path.dirname(self.answers), exist_ok=True)
        with open(self.answers, "w") as handle:
            handle.write("%s camera block\n" % self.origin)
        shell = self.start_case("camera")
        self.assertEqual(self.report(timeout=60)["query"], "denied")
        shell.kill()

        os.remove(self.answers)
        shell = self.start_case("camera")
        self.x11.request_close(self.prompt("use your camera")[0])
        self.assertEqual(self.report(timeout=60)["first"], {"error": "NotAllowedError"})
        self.assertEqual(self.stored(), [[self.origin, "camera", "block"]])
        self.assertEqual(self.close_and_wait(shell), 0)

    def test_the_clipboard_is_read_after_an_allow(self):
        # Offered as GTK programs offer text: WebKitGTK 2.50 reads the MIME form only, and
        # reads text offered as UTF8_STRING alone as empty.
        owner = subprocess.Popen(["xclip", "-selection", "clipboard", "-quiet", "-target", "text/plain;charset=utf-8"],
                                 stdin=subprocess.PIPE,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                 env=dict(os.environ, DISPLAY=self.display.name))
        self.addCleanup(lambda: (owner.kill(), owner.wait()))
        owner.stdin.write("from the desktop".encode())
        owner.stdin.close()
        self.wait_for_clipboard("from the desktop")
        shell = self.start_case("clipboard")
        self.assertEqual(self.report(timeout=60), {"ready": "clipboard"})
        self.click_page()
        self.click_allow(self.prompt("see text and images copied to the clipboard"))
        self.assertEqual(self.report(timeout=60), {"read": {"ok": "from the desktop"}})
        self.assertEqual(self.stored(), [[self.origin, "clipboard-read", "allow"]])
        self.assertEqual(self.close_and_wait(shell), 0)

    def test_the_screen_is_asked_for_every_time(self):
        shell = self.start_case("screen")
        self.assertEqual(self.report(timeout=60), {"ready": "screen"})
        for _ in range(2):
            self.click_page()
            self.click_allow(self.prompt("share your screen"))
            self.assertEqual(self.report(timeout=60), {"screen": {"ok": ["video"]}})
        self.assertFalse(os.path.exists(self.answers))
        self.assertEqual(self.close_and_wait(shell), 0)

    def test_an_allowed_pointer_lock_holds_and_a_blocked_one_is_refused(self):
        shell = self.start_case("pointer")
        self.assertEqual(self.report(timeout=60), {"ready": "pointer"})
        self.click_page()
        self.click_allow(self.prompt("lock and use your mouse"))
        # The lock that opened the prompt ends refused here even on Allow (WebKit seems
        # to drop it when its view loses the focus to the prompt); the Allow holds for
        # the next one, which locks without a prompt.
        self.assertIn(self.report(timeout=60)["lock"], ("locked", "refused"))
        self.x11.wait_for_window("KOLE-CRM")
        self.keyboard.press("Escape")
        self.click_page()
        self.assertEqual(self.report(timeout=60), {"lock": "locked"})
        self.assertEqual(self.prompts(), [])
        shell.kill()

        with open(self.answers, "w") as handle:
            handle.write("%s pointer-lock block\n" % self.origin)
        shell = self.start_case("pointer")
        self.assertEqual(self.report(timeout=60), {"ready": "pointer"})
        self.click_page()
        self.assertEqual(self.report(timeout=60), {"lock": "refused"})
        self.assertEqual(self.prompts(), [])
        self.assertEqual(self.close_and_wait(shell), 0)

    def test_without_a_location_service_the_position_is_unavailable(self):
        # GeoClue is asked on the system bus: here the tests' own, where it is not.
        shell = self.start_case("location", extra_env={"DBUS_SYSTEM_BUS_ADDRESS": self.bus.address})
        self.click_allow(self.prompt("know your location"))
        self.assertEqual(self.report(timeout=60), {"first": {"code": 2}, "query": "granted"})
        self.assertEqual(self.close_and_wait(shell), 0)

    def test_a_prompt_whose_page_went_closes_and_nothing_is_kept(self):
        shell = self.start_case("navigate")
        self.prompt("use your camera")
        self.server.pages["go"] = b"go"
        self.assertEqual(self.report(timeout=60), {"after": "prompt"})
        self.assertEqual(self.prompts(), [])
        self.assertFalse(os.path.exists(self.answers))
        self.assertEqual(self.close_and_wait(shell), 0)

    def test_other_origins_are_refused_without_a_prompt(self):
        # A frame of another origin in the hosted page: the clipboard and the pointer
        # lock, which WebKit reports as the top document's, and the microphone.
        shell = self.start_case("foreign")
        self.assertEqual(self.report(timeout=60), {"ready": "frame"})
        self.click_page()
        self.assertEqual(self.report(timeout=60), {
            "origin": self.origin.replace("127.0.0.1", "localhost"),
            "read": {"error": "NotAllowedError"}, "media": {"error": "NotAllowedError"}, "lock": "refused"})
        self.assertEqual(self.prompts(), [])
        shell.kill()

        # A top document of another origin.
        shell = self.start_case("goStranger")
        self.assertEqual(self.report(timeout=60), {
            "origin": self.origin.replace("127.0.0.1", "localhost"), "media": {"error": "NotAllowedError"},
            "location": {"code": 1}, "queried": {"microphone": "denied", "geolocation": "denied"}})
        self.assertEqual(self.prompts(), [])
        self.assertFalse(os.path.exists(self.answers))
        self.assertEqual(self.close_and_wait(shell), 0)


if __name__ == "__main__":
    unittest.main()
