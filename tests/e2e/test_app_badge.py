"""The page's badge reaches the launcher entry on the session bus."""

import os
import re
import subprocess
import time
import unittest

from harness import ShellTestCase, fixture

ENTRY = "application://co.lumeqra.crm.desktop"


class LauncherMonitor:
    """Records the launcher entry's Update signals on the tests' bus."""

    def __init__(self, bus, folder):
        self.path = os.path.join(folder, "launcher-%d.txt" % time.monotonic_ns())
        self._output = open(self.path, "wb")
        self.process = subprocess.Popen(
            ["dbus-monitor", "--address", bus.address,
             "type='signal',interface='com.canonical.Unity.LauncherEntry',member='Update'"],
            stdout=self._output, stderr=subprocess.DEVNULL)
        # The monitor is in place once it has given up its own name, which it does right
        # after the bus made it a monitor; only then may the shell start.
        deadline = time.monotonic() + 60
        while "member=NameLost" not in self._text():
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("dbus-monitor did not become a monitor")
            time.sleep(0.05)

    def _text(self):
        self._output.flush()
        with open(self.path) as handle:
            return handle.read()

    def updates(self):
        """Each Update as (application, {property: value})."""
        text = self._text()
        found = []
        for block in ("\n" + text).split("\nsignal ")[1:]:
            if "member=Update" not in block.splitlines()[0]:
                continue
            application = re.search(r'^\s+string "([^"]*)"', block, re.M).group(1)
            properties = {}
            for name, kind, value in re.findall(r'string "([^"]+)"\s+variant\s+(int64|boolean) (\S+)', block):
                properties[name] = int(value) if kind == "int64" else value == "true"
            found.append((application, properties))
        return found

    def wait_for(self, count, timeout=15):
        deadline = time.monotonic() + timeout
        while len(self.updates()) < count and time.monotonic() < deadline:
            time.sleep(0.05)
        return self.updates()

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        self._output.close()


def counted(count):
    return (ENTRY, {"count": count, "count-visible": True, "urgent": False})


MARK = (ENTRY, {"count": 0, "count-visible": False, "urgent": True})
NONE = (ENTRY, {"count": 0, "count-visible": False, "urgent": False})


class AppBadge(ShellTestCase, unittest.TestCase):
    def setUp(self):
        super().setUp()
        self.monitor = LauncherMonitor(self.bus, self.home)

    def tearDown(self):
        self.monitor.close()
        super().tearDown()

    def test_the_top_document_sets_the_badge_and_it_goes_with_the_program(self):
        self.server.pages["index.html"] = fixture("app_badge.html")
        shell = self.start_shell()
        seen = self.report(timeout=60)
        self.assertEqual(seen["types"], ["function", "function"])
        for name in ("five", "many", "mark", "cleared", "seven"):
            with self.subTest(call=name):
                self.assertEqual(seen[name], ["ok", "undefined"])
        for name in ("negative", "notANumber"):
            with self.subTest(call=name):
                self.assertEqual(seen[name][0], "TypeError")
        self.assertEqual(seen["frame"], ["NotAllowedError"])
        self.assertEqual(seen["stranger"], ["NotAllowedError"])

        self.assertEqual(self.monitor.wait_for(5), [counted(5), counted(120), MARK, NONE, counted(7)])
        self.assertEqual(self.close_and_wait(shell), 0)
        self.assertEqual(self.monitor.wait_for(6)[5:], [NONE])


if __name__ == "__main__":
    unittest.main()
