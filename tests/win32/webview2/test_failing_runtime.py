"""The release Windows executable with the stand-in runtime in a fixed-version runtime
folder (named by WEBVIEW2_BROWSER_EXECUTABLE_FOLDER) whose environment creation fails:
the failure on stderr with the system's text, and exit status 101."""
import os
import shutil
import subprocess
import tempfile
import unittest

WINE = os.environ.get("KOLE_WINE", "wine")
SHELL = os.environ["KOLE_WIN32_SHELL"]
STANDIN = os.environ["KOLE_WEBVIEW2_STANDIN"]

PREFIX = "Failed to setup app: failed to create webview: WebView2 error: "


class FailingRuntime(unittest.TestCase):
    def test_environment_failure_gives_the_system_text_and_exit_101(self):
        with tempfile.TemporaryDirectory() as runtime:
            library = os.path.join(runtime, "EBWebView", "x64")
            os.makedirs(library)
            shutil.copy(STANDIN, os.path.join(library, "EmbeddedBrowserWebView.dll"))
            environment = dict(os.environ)
            environment["WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"] = "Z:" + runtime.replace("/", "\\")
            environment["KOLE_STANDIN_ENVIRONMENT_RESULT"] = "80070005"  # E_ACCESSDENIED
            shell = subprocess.run([WINE, SHELL], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                   env=environment, timeout=120)
        text = shell.stderr.decode("utf-8")
        self.assertEqual(shell.returncode, 101, repr(text))
        lines = text.splitlines()
        self.assertEqual(len(lines), 1, repr(text))
        self.assertTrue(lines[0].startswith(PREFIX), repr(text))
        system_text = lines[0][len(PREFIX):]
        self.assertTrue(system_text.strip(), repr(text))
        self.assertNotIn("0x80070005", system_text)  # the system has a text for this code


if __name__ == "__main__":
    unittest.main()
