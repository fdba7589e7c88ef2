"""The program as the MSI installs it, on the stand-in runtime, and its toast activator
as Windows reaches it for a click in the notification centre: a COM client in another
process makes the activator through CoCreateInstance on the program's CLSID and calls
Activate, which crosses processes through the interface's proxy and stub (built from
the SDK's IDL and registered in the test prefix, as Windows registers its own). With no
copy running, COM starts the installed executable from the LocalServer32 the installer
wrote, appending its own -Embedding argument ("LocalServer32" in Microsoft's COM
documentation), and waits for the class to be registered."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from standin_policy import clear_runtime_folder, set_runtime_folder
from window_probe import PROBE, TITLE, probe, state_becomes

WINE = os.environ.get("KOLE_WINE", "wine")
BUILD = os.environ["KOLE_BUILD_DIR"]
SHELL = os.environ["KOLE_WIN32_SHELL"]
STANDIN = os.environ["KOLE_WEBVIEW2_STANDIN"]
CLIENT = os.environ["KOLE_TOAST_CLIENT"]
SOURCE = os.path.join(os.path.dirname(__file__), "..", "..", "..")
WINESERVER = shutil.which("wineserver") or "/usr/lib/wine/wineserver"
# A click on a toast of no run of this copy: the window alone comes forward.
LAUNCH = "kole-toast:0000000000000001:1"


def restart_wine():
    """A copy killed by a test never revoked its class object, and wine's class table
    keeps it: the prefix's processes end here (wine tests run one at a time)."""
    subprocess.run([WINESERVER, "-k"], timeout=60)
    subprocess.run([WINESERVER, "-w"], timeout=60)


def wine(*arguments, **options):
    return subprocess.run([WINE, *arguments], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                          timeout=180, **options)


def build_msi(folder):
    """The package of this build, as tools/build-msi.sh assembles it."""
    package = os.path.join(folder, "kole-crm.msi")
    script = ('source "$1/packaging/package-facts.sh" && source "$2/tools/msi-assembly.sh" '
              '&& assemble_msi "$1" "$version" "$3" "$4"')
    subprocess.run(["bash", "-c", script, "assemble", BUILD, SOURCE, SHELL, package], check=True,
                   stdout=subprocess.DEVNULL, timeout=300)
    return package


def installed_executable():
    programs = wine("cmd", "/c", "echo", "%LOCALAPPDATA%\\Programs\\KOLE-CRM\\kole_crm.exe").stdout.strip()
    return wine("winepath", "-u", programs).stdout.strip()


def clsid():
    with open(os.path.join(SOURCE, "src", "config", "identity.h"), encoding="utf-8") as header:
        return re.search(r'toast_activator_clsid = "(\{[0-9A-F-]{36}\})"', header.read()).group(1)


def mirror_local_server():
    """Wine's COM reads classes from HKLM alone, where Windows merges in the user's
    HKCU\\Software\\Classes: the LocalServer32 the installer wrote there is copied, as
    Windows would see it."""
    user_key = f"HKCU\\Software\\Classes\\CLSID\\{clsid()}\\LocalServer32"
    listed = wine("reg", "query", user_key, "/ve").stdout
    command = re.search(r"REG_SZ\s+(.+)", listed).group(1).strip()
    wine("reg", "add", machine_key(), "/ve", "/d", command, "/f", check=True)
    return command


def machine_key():
    return f"HKLM\\Software\\Classes\\CLSID\\{clsid()}\\LocalServer32"


def activate(argument):
    return subprocess.run([WINE, CLIENT, "activate", argument], stdout=subprocess.PIPE, text=True,
                          timeout=120).stdout.strip()


class ToastActivation(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        restart_wine()
        cls.work = tempfile.TemporaryDirectory()
        library = os.path.join(cls.work.name, "runtime", "EBWebView", "x64")
        os.makedirs(library)
        shutil.copy(STANDIN, os.path.join(library, "EmbeddedBrowserWebView.dll"))
        cls.package = build_msi(cls.work.name)
        wine("msiexec", "/i", cls.package, "/qn", check=True)
        subprocess.run([WINESERVER, "-w"], timeout=60)
        cls.shell = installed_executable()
        assert os.path.isfile(cls.shell), cls.shell
        set_runtime_folder(cls.shell, os.path.join(cls.work.name, "runtime"))
        # The installer's LocalServer32: the installed executable, quoted, no arguments.
        assert re.fullmatch(r'"C:\\.*\\KOLE-CRM\\kole_crm\.exe"', mirror_local_server(), re.IGNORECASE)

    @classmethod
    def tearDownClass(cls):
        wine("reg", "delete", machine_key(), "/f")
        clear_runtime_folder(cls.shell)
        restart_wine()
        wine("msiexec", "/x", cls.package, "/qn")
        subprocess.run([WINESERVER, "-w"], timeout=60)
        cls.work.cleanup()

    def setUp(self):
        restart_wine()
        self.processes = []

    def tearDown(self):
        for process in self.processes:
            if process.poll() is None:
                process.kill()
                process.wait(timeout=30)
            for stream in (process.stdout, process.stderr):
                if stream:
                    stream.close()
        restart_wine()

    def start(self, *arguments):
        process = subprocess.Popen([WINE, self.shell, *arguments], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE)
        self.processes.append(process)
        return process

    def test_a_click_from_another_process_brings_the_running_copy_forward(self):
        first = self.start()
        self.assertEqual(probe("wait"), "found")
        self.assertEqual(probe("minimize"), "minimized")
        cover = subprocess.Popen([WINE, PROBE, "cover", TITLE], stdout=subprocess.PIPE, text=True)
        self.processes.append(cover)
        self.assertEqual(cover.stdout.readline().strip(), "covered")
        self.assertEqual(state_becomes("windows=1 iconic=1 foreground=0"), "windows=1 iconic=1 foreground=0")

        self.assertEqual(activate(LAUNCH), "activated")
        self.assertEqual(state_becomes("windows=1 iconic=0 foreground=1"), "windows=1 iconic=0 foreground=1")
        self.assertIsNone(first.poll())

    def test_com_starts_the_installed_program_for_a_click(self):
        self.assertEqual(probe("state"), "windows=0 iconic=0 foreground=0")
        # COM starts the program and hands it the call once its class is registered.
        self.assertEqual(activate(LAUNCH), "activated")
        self.assertEqual(probe("wait"), "found")
        self.assertEqual(state_becomes("windows=1 iconic=0 foreground=1"), "windows=1 iconic=0 foreground=1")
        # Started from LocalServer32, with COM's own argument.
        self.assertRegex(probe("command"), re.compile(r"KOLE-CRM\\kole_crm\.exe\"? +-Embedding$", re.IGNORECASE))

    def test_a_start_while_com_starts_the_program_hands_over(self):
        client = subprocess.Popen([WINE, CLIENT, "activate", LAUNCH], stdout=subprocess.PIPE, text=True)
        self.processes.append(client)
        self.assertEqual(probe("wait"), "found")
        second = subprocess.run([WINE, self.shell], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                timeout=60)
        self.assertEqual(second.returncode, 0, second.stderr.decode(errors="replace"))
        self.assertEqual(client.communicate(timeout=120)[0].strip(), "activated")
        self.assertEqual(state_becomes("windows=1 iconic=0 foreground=1"), "windows=1 iconic=0 foreground=1")


if __name__ == "__main__":
    unittest.main()
