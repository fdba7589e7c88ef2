"""The release Windows executable with a runtime folder (named by the official loader's
browser-folder policy) whose runtime cannot be loaded or started, and without the
loader beside it: the "Error" dialog first, so that a person without a console sees
why, then the failure on stderr and exit status 101."""
import os
import shutil
import subprocess
import tempfile
import unittest

from standin_policy import runtime_folder

WINE = os.environ.get("KOLE_WINE", "wine")
SHELL = os.environ["KOLE_WIN32_SHELL"]
STANDIN = os.environ["KOLE_WEBVIEW2_STANDIN"]
PROBE = os.environ["KOLE_WINDOW_PROBE"]
LOADER = os.path.join(os.path.dirname(SHELL), "WebView2Loader.dll")

SETUP = "Failed to setup app: "
WEBVIEW2_FAILURE = SETUP + "failed to create webview: WebView2 error: "
MISSING = SETUP + "runtime error: Could not find the webview runtime, make sure it is installed"


def run_shell(shell, environment):
    """Starts `shell`, answers the dialog with Escape; gives what the probe saw and the
    shell's outcome."""
    probe = subprocess.Popen([WINE, PROBE, "Error", "90000"], stdout=subprocess.PIPE, text=True)
    process = subprocess.Popen([WINE, shell], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=environment)
    try:
        found = probe.stdout.readline().strip()
        closed = probe.stdout.readline().strip()
        probe.wait(timeout=30)
        _, stderr = process.communicate(timeout=60)
    finally:
        for running in (probe, process):
            if running.poll() is None:
                running.kill()
        probe.stdout.close()
    return found, closed, process.returncode, stderr.decode("utf-8")


def run_with_client_library(write_library, extra_environment):
    """The shell on a runtime folder whose client library `write_library` makes."""
    with tempfile.TemporaryDirectory() as runtime:
        library = os.path.join(runtime, "EBWebView", "x64")
        os.makedirs(library)
        write_library(os.path.join(library, "EmbeddedBrowserWebView.dll"))
        environment = dict(os.environ)
        environment.update(extra_environment)
        with runtime_folder(SHELL, runtime):
            return run_shell(SHELL, environment)


def run_without_loader():
    """A copy of the shell alone in a folder, with the stand-in as its runtime."""
    with tempfile.TemporaryDirectory() as folder, tempfile.TemporaryDirectory() as runtime:
        library = os.path.join(runtime, "EBWebView", "x64")
        os.makedirs(library)
        shutil.copy(STANDIN, os.path.join(library, "EmbeddedBrowserWebView.dll"))
        shell = shutil.copy(SHELL, os.path.join(folder, os.path.basename(SHELL)))
        with runtime_folder(shell, runtime):
            return run_shell(shell, dict(os.environ))


def not_a_library(path):
    with open(path, "wb") as file:
        file.write(b"MZ this is no library")


class FailingRuntime(unittest.TestCase):
    def check(self, outcome, failure):
        found, closed, status, text = outcome
        self.assertRegex(found, r"^found class=#32770 after_ms=\d+$")
        self.assertEqual(closed, "closed")
        self.assertEqual(status, 101, repr(text))
        lines = text.splitlines()
        self.assertEqual(len(lines), 1, repr(text))
        self.assertTrue(lines[0].startswith(failure), repr(text))
        return lines[0][len(failure):]

    # The loader's version lookup answers HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when it
    # finds no runtime (Microsoft, "WebView2 Win32 C++ Globals",
    # GetAvailableCoreWebView2BrowserVersionString); a runtime folder it cannot read is
    # another failure, shown as what it is. Every failure ends with its code.
    def test_each_failure_shows_the_dialog_then_exits_101(self):
        no_library = lambda path: None
        lookup_failure = WEBVIEW2_FAILURE + "the runtime could not be looked up: "
        cases = [
            ("no runtime in the folder", no_library, {}, MISSING, " (0x80070002)"),
            ("environment creation fails", lambda path: shutil.copy(STANDIN, path),
             {"KOLE_STANDIN_ENVIRONMENT_RESULT": "80070005"}, WEBVIEW2_FAILURE, None),  # E_ACCESSDENIED
            # ERROR_RESOURCE_DATA_NOT_FOUND: the loader reads the runtime's version record.
            ("client library cannot be loaded", not_a_library, {}, lookup_failure, "(0x80070714)"),
            ("client library without a version record", lambda path: shutil.copy(PROBE, path), {},
             lookup_failure, "(0x80070714)"),
        ]
        for name, write_library, extra_environment, failure, code in cases:
            with self.subTest(name):
                rest = self.check(run_with_client_library(write_library, extra_environment), failure)
                if failure == MISSING:
                    self.assertEqual(rest, code)
                elif code:
                    self.assertTrue(rest.endswith(" " + code), repr(rest))
                    self.assertNotIn("unknown error", rest)  # the system has a text for this code
                else:
                    self.assertTrue(rest.strip())
                    self.assertNotIn("0x80070005", rest)  # the system has a text for this code

    def test_a_shell_without_its_loader_says_so_not_that_the_runtime_is_missing(self):
        rest = self.check(run_without_loader(), WEBVIEW2_FAILURE)
        self.assertIn("WebView2Loader.dll could not be loaded: ", rest)

    def test_the_shell_carries_the_official_loader(self):
        with open(LOADER, "rb") as shipped, open(os.environ["KOLE_WEBVIEW2_OFFICIAL_LOADER"], "rb") as official:
            self.assertEqual(shipped.read(), official.read())


if __name__ == "__main__":
    unittest.main()
