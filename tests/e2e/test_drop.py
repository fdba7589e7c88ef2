"""Files dragged onto the window from another program, with real XDND under Xvfb."""

import os
import subprocess
import time
import unittest

from harness import FIXTURES, ShellTestCase

DRAG_SOURCE = os.environ.get("KOLE_DRAG_SOURCE", "")


class Drop(ShellTestCase, unittest.TestCase):
    def drag(self, path, x, y, ending):
        """Drags the file from the drag source's window to the root position (x, y)."""
        done = subprocess.run([DRAG_SOURCE, path, str(x), str(y), ending], capture_output=True, text=True,
                              env=dict(os.environ, DISPLAY=self.display.name), timeout=30)
        self.assertEqual((done.returncode, done.stdout.strip()), (0, "drag ended"), done.stderr)

    def drag_event(self):
        """The page's next report of a drag event of the shell's."""
        seen = self.report()
        self.assertNotIn("htmlEvent", seen, "the page saw the dragged file itself")
        return seen

    def test_a_dropped_file_reaches_the_drag_listeners_and_not_the_page(self):
        with open(os.path.join(FIXTURES, "events_drop.html"), "rb") as handle:
            self.server.pages["index.html"] = handle.read()
        shell = self.start_shell()
        self.assertEqual(self.report(), {"ready": True})
        window = self.x11.wait_for_window("KOLE-CRM")[0]
        # Clear of the drag source's window at the screen's top-left corner.
        self.x11.move_resize(window, 300, 200, 600, 400)
        self.assertEqual(self.report(), {"resized": {"width": 600, "height": 400}})

        dropped = os.path.join(self.home, "dropped file's name.txt")
        open(dropped, "w").close()
        # A drag that passes over the window and goes back is an enter and a leave.
        self.drag(dropped, 300 + 100, 200 + 100, "leave")
        enter = self.drag_event()
        self.assertEqual((enter["event"], enter["payload"]["paths"]), ("orvel://drag-enter", [dropped]))
        self.assertEqual(self.drag_event(), {"event": "orvel://drag-leave", "payload": None})

        # A drop is an enter and a drop, with no leave between them or after.
        self.drag(dropped, 300 + 200, 200 + 150, "drop")
        enter = self.drag_event()
        self.assertEqual((enter["event"], enter["payload"]["paths"]), ("orvel://drag-enter", [dropped]))
        position = enter["payload"]["position"]
        self.assertTrue(0 <= position["x"] < 600 and 0 <= position["y"] < 400, position)
        self.assertEqual(self.drag_event(), {"event": "orvel://drag-drop",
                                              "payload": {"paths": [dropped], "position": {"x": 200, "y": 150}}})
        time.sleep(0.5)
        self.assertEqual(list(self.server.reports.queue), [])

        # Text and web links from other programs are no files: nobody hears of them.
        self.drag("text:some words", 300 + 200, 200 + 150, "drop")
        self.drag("link:https://example.com/page", 300 + 200, 200 + 150, "drop")
        time.sleep(0.5)
        self.assertEqual(list(self.server.reports.queue), [])
        self.assertEqual(self.close_and_wait(shell), 0)


if __name__ == "__main__":
    unittest.main()
