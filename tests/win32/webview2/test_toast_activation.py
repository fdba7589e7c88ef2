"""The release Windows executable on the stand-in runtime, and its toast activator as
Windows reaches it for a click in the notification centre: a COM client in another
process makes the activator through CoCreateInstance on the program's CLSID, which COM
finds registered by the running shell (wine has no proxy for the activator's interface,
which Windows registers itself, so Activate is called in-process by the unit tests). A
start with -ToastActivated (as Windows starts the program for a click when it is not
running) starts it as always; another hands over to it."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from standin_policy import clear_runtime_folder, set_runtime_folder
from window_probe import probe, state_becomes

WINE = os.environ.get("KOLE_WINE", "wine")
SHELL = os.environ["KOLE_WIN32_SHELL"]
STANDIN = os.environ["KOLE_WEBVIEW2_STANDIN"]
CLIENT = os.environ["KOLE_TOAST_CLIENT"]
IDENTITY = os.path.join(os.path.dirname(__file__), "..", "..", "..", "src", "config", "identity.h")
WINESERVER = shutil.which("wineserver") or "/usr/lib/wine/wineserver"


def restart_wine():
    """A copy killed by a test never revoked its class object, and wine's class table
    keeps it: the prefix's processes end here (wine tests run one at a time)."""
    subprocess.run([WINESERVER, "-k"], timeout=60)
    subprocess.run([WINESERVER, "-w"], timeout=60)


def clsid():
    with open(IDENTITY, encoding="utf-8") as header:
        return re.search(r'toast_activator_clsid = "(\{[0-9A-F-]{36}\})"', header.read()).group(1)


class ToastActivation(unittest.TestCase):
    def setUp(self):
        restart_wine()
        self.runtime = tempfile.TemporaryDirectory()
        library = os.path.join(self.runtime.name, "EBWebView", "x64")
        os.makedirs(library)
        shutil.copy(STANDIN, os.path.join(library, "EmbeddedBrowserWebView.dll"))
        self.environment = dict(os.environ)
        set_runtime_folder(SHELL, self.runtime.name)
        # What the installer writes: the activator's local server.
        subprocess.run([WINE, "reg", "add", f"HKCU\\Software\\Classes\\CLSID\\{clsid()}\\LocalServer32",
                        "/ve", "/d", "Z:" + SHELL.replace("/", "\\"), "/f"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=90)
        self.processes = []

    def tearDown(self):
        for process in self.processes:
            if process.poll() is None:
                process.kill()
                process.wait(timeout=30)
            for stream in (process.stdout, process.stderr):
                if stream:
                    stream.close()
        clear_runtime_folder(SHELL)
        restart_wine()
        self.runtime.cleanup()

    def start(self, *arguments):
        process = subprocess.Popen([WINE, SHELL, *arguments], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                   env=self.environment)
        self.processes.append(process)
        return process

    def test_com_reaches_the_running_shells_activator(self):
        first = self.start()
        self.assertEqual(probe("wait"), "found")
        reach = subprocess.run([WINE, CLIENT, "reach", "kole-toast:0000000000000001:1"], stdout=subprocess.PIPE,
                               text=True, timeout=90)
        self.assertEqual(reach.stdout.strip(), "reached")
        self.assertIsNone(first.poll())

    def test_a_start_for_a_click_with_no_running_copy_starts_as_always(self):
        first = self.start("-ToastActivated")
        self.assertEqual(probe("wait"), "found")
        self.assertIsNone(first.poll())
        # A second start for a click hands over to it and ends.
        second = subprocess.run([WINE, SHELL, "-ToastActivated"], stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, env=self.environment, timeout=30)
        self.assertEqual(second.returncode, 0, second.stderr.decode(errors="replace"))
        self.assertEqual(state_becomes("windows=1 iconic=0 foreground=1"), "windows=1 iconic=0 foreground=1")
        self.assertIsNone(first.poll())


if __name__ == "__main__":
    unittest.main()
