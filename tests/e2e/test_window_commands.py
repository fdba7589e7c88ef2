"""The window set against the live window, drag regions, and page-built menus."""

import os
import time
import unittest

from harness import FIXTURES, ShellTestCase
from pointer import Pointer, WindowManager


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as handle:
        return handle.read()


class WindowCommands(ShellTestCase, unittest.TestCase):
    def open_page(self, name, timeout=60):
        self.server.pages["index.html"] = fixture(name)
        shell = self.start_shell()
        return shell, self.report(timeout=timeout)

    def test_queries_answer_for_the_live_window(self):
        shell, seen = self.open_page("window_commands.html")
        for key in ("titleNoLabel", "titleNullLabel", "titleEmptyLabel", "titleMain"):
            self.assertEqual(seen[key], ["ok", "KOLE-CRM"], key)
        refused = "Command plugin:window|%s not allowed by ACL"
        expected = {
            "titleOther": ["error", "window not found"],
            "titleBadLabel": ["error", "invalid args `label` for command `title`: "
                                       "invalid type: integer `7`, expected a string"],
            "bytesPayload": ["error", "invalid args `label` for command `title`: command title expected a value "
                                      "for key label but the IPC call used a bytes payload"],
            "activityName": ["error", "Command activity_name not found"],
            "sceneIdentifier": ["error", "Command scene_identifier not found"],
            "setTitle": ["error", refused % "set_title"],
            "startDragging": ["error", refused % "start_dragging"],
            "trayNew": ["error", "Command new not found"],
            "webview": ["error", "Command plugin:webview|get_all_webviews not allowed by ACL"],
            "image": ["error", "Command plugin:image|new not allowed by ACL"],
            "get_all_windows": ["ok", ["main"]],
            "is_fullscreen": ["ok", False],
            "is_minimized": ["ok", False],
            "is_maximized": ["ok", False],
            "is_decorated": ["ok", True],
            "is_resizable": ["ok", True],
            "is_maximizable": ["ok", True],
            "is_minimizable": ["ok", True],
            "is_closable": ["ok", True],
            "is_visible": ["ok", True],
            "is_enabled": ["ok", True],
            "is_always_on_top": ["ok", False],
            "theme": ["ok", "light"],
            "monitorOutside": ["ok", None],
            "monitorBadPoint": ["error", "invalid args `x` for command `monitor_from_point`: "
                                         "invalid type: string \"left\", expected f64"],
        }
        for key, value in expected.items():
            self.assertEqual(seen[key], value, key)

        # Sizes are physical pixels: the page's own view of its viewport, times its ratio.
        ratio = seen["devicePixelRatio"]
        self.assertEqual(seen["scale_factor"], ["ok", ratio])
        inner = seen["inner_size"][1]
        self.assertEqual((inner["width"], inner["height"]),
                         (seen["innerWidth"] * ratio, seen["innerHeight"] * ratio))
        outer = seen["outer_size"][1]
        self.assertGreaterEqual(outer["width"], inner["width"])
        self.assertGreaterEqual(outer["height"], inner["height"])
        self.assertEqual(set(seen["inner_position"][1]), {"x", "y"})
        self.assertEqual(set(seen["cursor_position"][1]), {"x", "y"})

        # The test display is one 1600x1200 screen.
        monitors = seen["available_monitors"][1]
        self.assertEqual(len(monitors), 1)
        monitor = monitors[0]
        self.assertEqual(set(monitor), {"name", "size", "position", "workArea", "scaleFactor"})
        self.assertEqual(monitor["size"], {"width": 1600, "height": 1200})
        self.assertEqual(monitor["position"], {"x": 0, "y": 0})
        self.assertEqual(monitor["scaleFactor"], 1)
        self.assertEqual(seen["current_monitor"], ["ok", monitor])
        self.assertEqual(seen["monitorInside"], ["ok", monitor])
        self.assertIn(seen["primary_monitor"], (["ok", monitor], ["ok", None]))
        self.assertEqual(self.close_and_wait(shell), 0)


class DragRegions(ShellTestCase, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.window_manager = WindowManager(cls.display)
        cls.pointer = Pointer(cls.display)

    @classmethod
    def tearDownClass(cls):
        cls.pointer.close()
        cls.window_manager.close()
        super().tearDownClass()

    def press_and_report(self, origin, x, y, count, report_origin=None):
        self.pointer.click(origin["x"] + x, origin["y"] + y, count)
        # Asks the page to report; the point must be inside the window where it is after
        # the presses, and to the right of the bar.
        report_origin = report_origin or origin
        self.pointer.move(report_origin["x"] + 700, report_origin["y"] + 300)
        return self.report()

    def test_presses_in_a_drag_region(self):
        self.server.pages["index.html"] = fixture("drag_region.html")
        self.start_shell()
        ready = self.report()
        self.assertFalse(ready["state"]["maximized"])
        time.sleep(0.5)
        origin = ready["state"]["inner"]

        single = self.press_and_report(origin, 100, 100, 1)
        self.assertEqual(single["presses"], [{"id": "bar", "detail": 1}])
        # The drag is refused by the gate, so the window stays where it was.
        self.assertEqual(single["state"]["position"], ready["state"]["position"])
        self.assertFalse(single["state"]["maximized"])

        button = self.press_and_report(origin, 340, 40, 1)
        self.assertEqual(button["presses"], [{"id": "button", "detail": 1}])
        self.assertEqual(button["buttonClicks"], 1)
        self.assertFalse(button["state"]["maximized"])

        double = self.press_and_report(origin, 100, 100, 2)
        self.assertEqual(double["presses"], [{"id": "bar", "detail": 1}, {"id": "bar", "detail": 2}])
        if not self.window_manager.running:
            self.skipTest("no window manager to maximize the window")
        self.assertTrue(double["state"]["maximized"])
        # The window goes back to where it was, so the report move is aimed from there.
        again = self.press_and_report(double["state"]["inner"], 100, 100, 2, report_origin=origin)
        self.assertFalse(again["state"]["maximized"])


class Menus(ShellTestCase, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.pointer = Pointer(cls.display)

    @classmethod
    def tearDownClass(cls):
        cls.pointer.close()
        super().tearDownClass()

    def wait_for_popup(self, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            # Besides the menu, GTK maps a tiny helper window off screen: take the largest.
            # A menu may carry the program's name too: the shell's own window is the one
            # that is not override-redirect.
            shells = {window[0] for window in self.x11.visible_windows("KOLE-CRM")}
            popups = [window for window in self.x11.visible_windows() if window[0] not in shells]
            if popups:
                return max(popups, key=lambda window: window[2] * window[3])
            time.sleep(0.1)
        self.fail("no menu window appeared")

    def test_a_page_menu_pops_up_and_reports_its_item(self):
        self.server.pages["index.html"] = fixture("menu_popup.html")
        shell = self.start_shell()
        built = self.report()
        self.assertEqual(built["shown"], ["ok", None])
        self.assertIsNone(built["previousBar"])
        self.assertEqual(built["bar"]["kind"], "Menu")
        # The menu bar sits above the web view, which got smaller.
        self.assertLess(built["heightAfter"], built["heightBefore"])
        self.assertEqual(built["sizeAfter"][0], "ok")
        self.assertEqual(built["sizeAfter"][1]["height"], built["heightAfter"] * built["pixelRatio"])
        self.assertEqual(built["popup"]["id"], "context")
        self.assertEqual([item["id"] for item in built["items"]], ["only-item"])

        popup = self.wait_for_popup()
        attributes = self.x11.attributes(popup[0])
        time.sleep(0.3)
        self.pointer.click(attributes.x + attributes.width // 2, attributes.y + attributes.height // 2)

        after = self.report()
        self.assertEqual(after["activations"], [{"message": "only-item", "index": 0}])
        rid = built["items"][0]["rid"]
        invalid = "The resource id %d is invalid." % rid
        self.assertEqual(after["closeItem"], ["ok", None])
        self.assertEqual(after["closeAgain"], ["error", invalid])
        self.assertEqual(after["textAfterClose"], ["error", invalid])
        self.assertEqual(after["closeMenu"], ["ok", None])
        self.assertEqual(after["popupAfterClose"], ["error", "The resource id %d is invalid." % built["popup"]["rid"]])
        self.assertEqual(after["deep"], ["error", "menu error: menus nest at most 64 deep"])
        self.assertEqual(after["deeper"][0], "error")
        self.assertIn("nesting deeper than 256 levels", after["deeper"][1])
        self.assertTrue(after["unknownPredefined"][1].startswith(
            "invalid args `options` for command `new`: field `item`: unknown variant `Levitate`"), after)
        self.assertEqual(after["wrongKind"], ["error", "unexpected menu item kind"])
        self.assertEqual(after["hugePosition"], ["error", "invalid args `at` for command `popup`: "
                                                          "invalid value: integer `1000000000000000`, expected i32"])
        self.assertEqual(self.close_and_wait(shell), 0)
