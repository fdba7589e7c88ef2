"""The test prefix's runtime folder for one program: the browser-folder policy of the
official WebView2 loader (HKLM, value named by the program's file name). The loader
under wine reads neither WEBVIEW2_BROWSER_EXECUTABLE_FOLDER nor the per-user
policies: wine runs every process elevated, at high integrity."""
import contextlib
import os
import subprocess

WINE = os.environ.get("KOLE_WINE", "wine")
KEY = r"HKLM\Software\Policies\Microsoft\Edge\WebView2\BrowserExecutableFolder"


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def set_runtime_folder(program, folder):
    subprocess.run([WINE, "reg", "add", KEY, "/v", os.path.basename(program), "/t", "REG_SZ",
                    "/d", windows_path(folder), "/f"], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=120)


def clear_runtime_folder(program):
    subprocess.run([WINE, "reg", "delete", KEY, "/v", os.path.basename(program), "/f"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)


@contextlib.contextmanager
def runtime_folder(program, folder):
    """`folder` is the runtime of `program` while the block runs."""
    set_runtime_folder(program, folder)
    try:
        yield
    finally:
        clear_runtime_folder(program)
