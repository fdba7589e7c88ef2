"""The release Windows executable on the stand-in runtime (a runtime folder named by the
official loader's browser-folder policy), started again while it runs: the later
start hands over to the running copy and ends with 0; the running window is restored
and becomes the foreground window."""
import os
import shutil
import subprocess
import tempfile
import unittest

from standin_policy import runtime_folder
from window_probe import PROBE, TITLE, probe, state_becomes

WINE = os.environ.get("KOLE_WINE", "wine")
SHELL = os.environ["KOLE_WIN32_SHELL"]
STANDIN = os.environ["KOLE_WEBVIEW2_STANDIN"]


class OneRunningCopy(unittest.TestCase):
    def test_a_later_start_restores_the_running_window_to_the_foreground(self):
        with tempfile.TemporaryDirectory() as runtime:
            library = os.path.join(runtime, "EBWebView", "x64")
            os.makedirs(library)
            shutil.copy(STANDIN, os.path.join(library, "EmbeddedBrowserWebView.dll"))
            environment = dict(os.environ)
            with runtime_folder(SHELL, runtime):
                cover = None
                first = subprocess.Popen([WINE, SHELL], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                         env=environment)
                try:
                    self.assertEqual(probe("wait"), "found")
                    self.assertEqual(probe("minimize"), "minimized")
                    # Another program in front: a minimised window may stay the foreground one.
                    cover = subprocess.Popen([WINE, PROBE, "cover", TITLE], stdout=subprocess.PIPE, text=True)
                    self.assertEqual(cover.stdout.readline().strip(), "covered")
                    self.assertEqual(state_becomes("windows=1 iconic=1 foreground=0"), "windows=1 iconic=1 foreground=0")

                    second = subprocess.run([WINE, SHELL], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                            env=environment, timeout=5)
                    self.assertEqual(second.returncode, 0, second.stderr.decode(errors="replace"))
                    self.assertEqual(state_becomes("windows=1 iconic=0 foreground=1"), "windows=1 iconic=0 foreground=1")
                    self.assertIsNone(first.poll())
                finally:
                    if cover and cover.poll() is None:
                        cover.kill()
                        cover.wait(timeout=30)
                    if first.poll() is None:
                        first.kill()
                        first.wait(timeout=30)
                    first.stderr.close()


if __name__ == "__main__":
    unittest.main()
