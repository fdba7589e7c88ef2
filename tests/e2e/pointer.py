"""Synthetic pointer input through the XTEST extension, and a window manager to run
for tests that need one (maximizing is the window manager's work)."""

import ctypes
import ctypes.util
import shutil
import subprocess
import time

from harness import X11


class Pointer:
    """Moves the pointer and presses its buttons on a display, as a user would."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(display.name.encode())
        if not self.display:
            raise RuntimeError("cannot open display " + display.name)

    def close(self):
        self.x11.XCloseDisplay(self.display)

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, int(x), int(y), 0)
        self.x11.XSync(self.display, 0)
        time.sleep(0.1)

    def click(self, x, y, count=1, button=1):
        """Clicks a button: 1 is the left one, 8 and 9 the side buttons (back, forward)."""
        self.move(x, y)
        for _ in range(count):
            self.xtst.XTestFakeButtonEvent(self.display, button, 1, 0)
            self.xtst.XTestFakeButtonEvent(self.display, button, 0, 0)
            self.x11.XSync(self.display, 0)
            time.sleep(0.05)
        time.sleep(0.2)


class WindowManager:
    """openbox on the display, when installed; None of it otherwise."""

    def __init__(self, display):
        self.process = None
        program = shutil.which("openbox")
        if program:
            self.process = subprocess.Popen([program, "--sm-disable"], env={"DISPLAY": display.name, "HOME": "/tmp"},
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self._wait_until_managing(display)

    def _wait_until_managing(self, display):
        """Returns once the window manager has claimed the screen, so that the first window
        a test maps is already managed; a busy machine may take seconds to start it."""
        x11 = X11(display)
        try:
            deadline = time.monotonic() + 60
            while not x11.window_manager_running():
                if self.process.poll() is not None or time.monotonic() > deadline:
                    raise RuntimeError("the window manager did not start")
                time.sleep(0.05)
        finally:
            x11.close()

    @property
    def running(self):
        return self.process is not None and self.process.poll() is None

    def close(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)
