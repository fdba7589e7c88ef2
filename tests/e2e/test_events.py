"""Events both ways: page listeners and emits, the shell's window events, the close veto."""

import os
import time
import unittest

from harness import FIXTURES, ShellTestCase


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as handle:
        return handle.read()


class Events(ShellTestCase, unittest.TestCase):
    def start_page(self, name):
        self.server.pages["index.html"] = fixture(name)
        self.server.pages["events.js"] = fixture("events.js")
        return self.start_shell()

    def test_emits_reach_the_listeners_their_targets_filter_in(self):
        shell = self.start_page("events_routing.html")
        seen = self.report()
        rounds = seen["rounds"]
        heard = lambda *pairs: sorted([who, "e", payload, "number"] for who, payload in pairs)
        self.assertEqual(sorted(rounds["toMain"]), heard(("any", 1), ("window", 1), ("anyLabel", 1)))
        self.assertEqual(sorted(rounds["toOther"]), heard(("any", 2)))
        self.assertEqual(sorted(rounds["toApp"]), heard(("any", 3), ("app", 3)))
        self.assertEqual(sorted(rounds["toAnyLabel"]), heard(("any", 4), ("window", 4), ("anyLabel", 4)))
        self.assertEqual(sorted(rounds["emit"]), heard(("any", 5), ("window", 5), ("anyLabel", 5), ("app", 5)))
        self.assertEqual(sorted(rounds["afterUnlisten"]), heard(("any", 6), ("anyLabel", 6)))
        self.assertEqual(sorted(rounds["afterUnregister"]), heard(("anyLabel", 7), ("app", 7)))
        self.assertTrue(seen["recordOnAnswer"])
        self.assertTrue(seen["recordKept"])
        self.assertTrue(seen["recordKeptAfterUnregister"])
        self.assertEqual(seen["recordShape"], ["handlerId", "target"])
        self.assertEqual(seen["recordTarget"], {"kind": "Window", "label": "main"})
        ids = seen["ids"]
        self.assertEqual(len(set(ids)), len(ids))
        self.assertTrue(all(0 < i < 2 ** 32 for i in ids))

        self.assertEqual(seen["echoed"]["payload"], {
            "text": "it's \"quoted\" </script><script>window.pwned = 1</script> \u2028 end", "list": [1, None, True]})
        self.assertEqual(seen["echoed"]["event"], "echo")
        self.assertFalse(seen["pwned"])

        errors = seen["errors"]
        self.assertEqual(errors["space"], ["error", "invalid args `event` for command `listen`: Event name must "
                                                  "include only alphanumeric characters, `-`, `/`, `:` and `_`."])
        self.assertEqual(errors["target"][0], "error")
        self.assertTrue(errors["target"][1].startswith("invalid args `target` for command `listen`: unknown variant"))
        self.assertEqual(errors["label"], ["error", "invalid args `target` for command `listen`: missing field `label`"])
        self.assertEqual(errors["eventId"], ["error", "invalid args `eventId` for command `unlisten`: "
                                                      "invalid type: string \"x\", expected u32"])
        self.assertEqual(errors["neverIssued"], ["ok", None])
        self.assertEqual(errors["anyPayload"], ["ok", None])
        self.assertEqual(self.close_and_wait(shell), 0)

    def test_a_real_resize_and_move_reach_the_window_listeners(self):
        shell = self.start_page("events_window.html")
        self.assertEqual(self.report()["ready"], True)
        window = self.x11.wait_for_window("KOLE-CRM")[0]
        self.x11.move_resize(window, 40, 60, 700, 500)

        resize = move = None
        deadline = time.monotonic() + 30
        while (resize is None or move is None) and time.monotonic() < deadline:
            seen = self.report()
            self.assertNotEqual(seen["who"], "anyLabel", "built-in events skip AnyLabel listeners")
            self.assertNotEqual(seen["who"], "webview", "window events skip Webview listeners")
            if seen["event"] == "orvel://resize" and seen["payload"] == {"width": 700, "height": 500}:
                resize = seen
            if seen["event"] == "orvel://move" and seen["payload"] == {"x": 40, "y": 60}:
                move = seen
        self.assertIsNotNone(resize, "no resize to 700x500")
        self.assertIsNotNone(move, "no move to 40,60")
        self.assertEqual(resize["inner"], [700, 500])
        time.sleep(0.5)
        while not self.server.reports.empty():
            self.assertEqual(self.server.reports.get()["who"], "window")
        self.assertEqual(self.close_and_wait(shell), 0)

    def test_a_close_listener_of_the_window_keeps_it_open_until_it_unlistens(self):
        shell = self.start_page("events_close.html")
        self.assertEqual(self.report(), {"ready": True})
        window = self.x11.wait_for_window("KOLE-CRM")[0]
        self.x11.request_close(window)
        self.assertEqual(self.report(), {"closeRequested": None, "event": "orvel://close-requested"})
        self.assertEqual(self.report(), {"unlistened": True})
        time.sleep(0.5)
        self.assertIsNone(shell.process.poll(), "the page kept the window")
        self.assertTrue(self.x11.visible_windows("KOLE-CRM"))
        self.assertEqual(self.close_and_wait(shell), 0)

    def test_a_listener_left_by_a_reloaded_page_does_not_block_closing(self):
        shell = self.start_page("events_reload.html")
        self.assertEqual(self.report(), {"reloaded": True})
        self.assertEqual(self.close_and_wait(shell), 0)


    def test_a_page_shown_again_by_going_back_still_hears_its_events(self):
        shell = self.start_page("history_a.html")
        self.assertEqual(self.report(), {"listening": True})
        self.assertEqual(self.report(), {"onB": True})
        self.assertEqual(self.report(), {"listening": True}, "the page came back without listening anew")
        window = self.x11.wait_for_window("KOLE-CRM")[0]
        self.x11.move_resize(window, 30, 30, 640, 480)
        seen = self.report()
        while seen != {"resized": {"width": 640, "height": 480}}:
            self.assertIn("resized", seen)
            seen = self.report()
        self.assertEqual(self.close_and_wait(shell), 0)


if __name__ == "__main__":
    unittest.main()
