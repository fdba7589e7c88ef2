"""The release Windows executable under wine, where no web view runtime is installed:
the missing-runtime dialog, then exit status 101 with the setup failure on stderr."""
import glob
import os
import shutil
import subprocess
import unittest

WINE = os.environ.get("KOLE_WINE", "wine")
SHELL = os.environ["KOLE_WIN32_SHELL"]
PROBE = os.environ["KOLE_WINDOW_PROBE"]
PREFIX = os.environ["WINEPREFIX"]

# The loader's "not found" (HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) ends the line.
FAILURE = "Failed to setup app: runtime error: Could not find the webview runtime, make sure it is installed (0x80070002)"


def local_app_data():
    folders = glob.glob(os.path.join(PREFIX, "drive_c", "users", "*", "AppData", "Local"))
    folders = [folder for folder in folders if "Public" not in folder]
    if len(folders) != 1:
        raise AssertionError(f"expected one user's local application data folder, found {folders}")
    return folders[0]


class MissingRuntime(unittest.TestCase):
    def test_dialog_closes_with_escape_then_exit_101(self):
        data_folder = os.path.join(local_app_data(), "co.lumeqra.crm")
        shutil.rmtree(data_folder, ignore_errors=True)

        probe = subprocess.Popen([WINE, PROBE, "Error", "90000"], stdout=subprocess.PIPE, text=True)
        shell = subprocess.Popen([WINE, SHELL], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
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

        # A task dialog, found by its title, and closed by Escape.
        self.assertRegex(found, r"^found class=#32770 after_ms=\d+$")
        self.assertEqual(closed, "closed")
        self.assertEqual(shell.returncode, 101)
        text = stderr.decode("utf-8")
        self.assertEqual(text.splitlines(), [FAILURE], repr(text))
        self.assertIn(text[len(FAILURE):], ("\n", "\r\n"))
        # The user data folder is made before the runtime is looked for.
        self.assertTrue(os.path.isdir(data_folder), data_folder)


if __name__ == "__main__":
    unittest.main()
