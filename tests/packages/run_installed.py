#!/usr/bin/env python3
"""Runs an installed shell on a private Xvfb display until its window shows, then
closes the window as a window manager would, and expects a normal exit (code 0).

Usage: run_installed.py <executable> <window title>
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import X11, Display  # noqa: E402


def main():
    executable, title = sys.argv[1], sys.argv[2]
    display = Display()
    try:
        with tempfile.TemporaryDirectory(prefix="kole-installed-") as home:
            # A home of its own, so the profile folder it creates goes away with it.
            env = dict(os.environ, DISPLAY=display.name, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                       XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_CONFIG_HOME=os.path.join(home, "config"))
            env.pop("DBUS_SESSION_BUS_ADDRESS", None)
            shell = subprocess.Popen([executable], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            try:
                x11 = X11(display)
                window = x11.wait_for_window(title, timeout=60)
                print("window %r shown, %dx%d" % (window[1], window[2], window[3]))
                x11.request_close(window[0])
                code = shell.wait(timeout=30)
                x11.close()
            finally:
                if shell.poll() is None:
                    shell.kill()
                    shell.wait()
            if code != 0:
                sys.exit("%s ended with %d: %s" % (executable, code, shell.stderr.read().decode(errors="replace")))
    finally:
        display.close()


if __name__ == "__main__":
    main()
