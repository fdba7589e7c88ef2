"""The release Windows executable with a fixed-version runtime folder (named by
WEBVIEW2_BROWSER_EXECUTABLE_FOLDER) whose runtime cannot be loaded or started: the
"Error" dialog first, so that a person without a console sees why, then the failure
on stderr and exit status 101."""
import os
import shutil
import subprocess
import tempfile
import unittest

WINE = os.environ.get("KOLE_WINE", "wine")
SHELL = os.environ["KOLE_WIN32_SHELL"]
STANDIN = os.environ["KOLE_WEBVIEW2_STANDIN"]
PROBE = os.environ["KOLE_WINDOW_PROBE"]

SETUP = "Failed to setup app: "
WEBVIEW2_FAILURE = SETUP + "failed to create webview: WebView2 error: "
MISSING = SETUP + "runtime error: Could not find the webview runtime, make sure it is installed"


def run_with_client_library(write_library, extra_environment):
    """Starts the shell on a runtime folder whose client library `write_library` makes,
    answers the dialog with Escape; gives what the probe saw and the shell's outcome."""
    with tempfile.TemporaryDirectory() as runtime:
        library = os.path.join(runtime, "EBWebView", "x64")
        os.makedirs(library)
        write_library(os.path.join(library, "EmbeddedBrowserWebView.dll"))
        environment = dict(os.environ)
        environment["WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"] = "Z:" + runtime.replace("/", "\\")
        environment.update(extra_environment)
        probe = subprocess.Popen([WINE, PROBE, "Error", "90000"], stdout=subprocess.PIPE, text=True)
        shell = subprocess.Popen([WINE, SHELL], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=environment)
        try:
            found = probe.stdout.readline().strip()
            closed = probe.stdout.readline().strip()
            probe.wait(timeout=30)
            _, stderr = shell.communicate(timeout=60)
        finally:
            for process in (probe, shell):
                if process.poll() is None:
                    process.kill()
            probe.stdout.close()
    return found, closed, shell.returncode, stderr.decode("utf-8")


def not_a_library(path):
    with open(path, "wb") as file:
        file.write(b"MZ this is no library")


class FailingRuntime(unittest.TestCase):
    def test_each_failure_shows_the_dialog_then_exits_101(self):
        cases = [
            ("environment creation fails", lambda path: shutil.copy(STANDIN, path),
             {"KOLE_STANDIN_ENVIRONMENT_RESULT": "80070005"}, WEBVIEW2_FAILURE),  # E_ACCESSDENIED
            ("client library cannot be loaded", not_a_library, {}, MISSING),
            ("client library lacks the entry point", lambda path: shutil.copy(PROBE, path), {}, MISSING),
        ]
        for name, write_library, extra_environment, failure in cases:
            with self.subTest(name):
                found, closed, status, text = run_with_client_library(write_library, extra_environment)
                self.assertRegex(found, r"^found class=#32770 after_ms=\d+$")
                self.assertEqual(closed, "closed")
                self.assertEqual(status, 101, repr(text))
                lines = text.splitlines()
                self.assertEqual(len(lines), 1, repr(text))
                self.assertTrue(lines[0].startswith(failure), repr(text))
                if failure == WEBVIEW2_FAILURE:
                    system_text = lines[0][len(failure):]
                    self.assertTrue(system_text.strip(), repr(text))
                    self.assertNotIn("0x80070005", system_text)  # the system has a text for this code
                else:
                    self.assertEqual(lines[0], failure)


if __name__ == "__main__":
    unittest.main()
