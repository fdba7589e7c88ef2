"""Shared pieces of the end-to-end tests.

Each test runs the shell's test executable in a real window on a private Xvfb display,
against fixture pages served on loopback by a server of the test's own. Pages report
what they see by POSTing JSON to /report; the test reads those reports in order.
"""

import ctypes
import ctypes.util
import http.server
import json
import os
import queue
import shutil
import signal
import socketserver
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
SHELL = os.environ.get("KOLE_SHELL", "")
RECORDER = os.environ.get("KOLE_RECORDER", "")


def fixture(name):
    """The bytes of a fixture file."""
    with open(os.path.join(FIXTURES, name), "rb") as handle:
        return handle.read()


class Display:
    """A private Xvfb display, started once per test module."""

    def __init__(self):
        read_fd, write_fd = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1600x1200x24", "-nolisten", "tcp"],
            pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)


class SessionBus:
    """A private D-Bus session bus, so tests never reach a desktop's notifications."""

    def __init__(self, address=None):
        self.process = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"]
            + (["--address=" + address] if address else []),
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.process.stdout.readline().strip()
        self.process.stdout.close()
        if not self.address:
            raise RuntimeError("dbus-daemon did not start")

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)


class NotificationRecorder:
    """The test suite's notification server: one JSON line per notification received."""

    def __init__(self, bus, folder, capabilities=None, capabilities_answer=None):
        """`capabilities`: what the server announces (a list), else "body" and "actions".
        `capabilities_answer`: "error" or "never" for a server whose capabilities cannot be had."""
        self.path = os.path.join(folder, "notifications-%d.jsonl" % time.monotonic_ns())
        open(self.path, "w").close()
        if capabilities_answer is not None and capabilities is None:
            capabilities = ["body", "actions"]
        arguments = [RECORDER, self.path] + ([",".join(capabilities)] if capabilities is not None else []) + \
            ([capabilities_answer] if capabilities_answer is not None else [])
        self.process = subprocess.Popen(arguments, env=dict(os.environ,
                                        DBUS_SESSION_BUS_ADDRESS=bus.address),
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True)
        ready = self.process.stdout.readline().strip()
        self.process.stdout.close()
        if ready != "ready":
            raise RuntimeError("the notification recorder did not start")

    def _lines(self):
        with open(self.path) as handle:
            return [json.loads(line) for line in handle if line.strip()]

    def received(self):
        """The Notify calls, in order, each with the id the server answered."""
        return [line for line in self._lines() if "call" not in line]

    def closed_ids(self):
        """The ids of the CloseNotification calls, in order."""
        return [line["id"] for line in self._lines() if line.get("call") == "CloseNotification"]

    def capability_requests(self):
        """How often the server was asked for its capabilities."""
        return sum(1 for line in self._lines() if line.get("call") == "GetCapabilities")

    def _play(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def click(self, server_id, activation_token=""):
        """The person clicks the notification's body."""
        self._play("click %d %s" % (server_id, activation_token))

    def dismiss(self, server_id):
        """The person dismisses the notification."""
        self._play("dismiss %d" % server_id)

    def wait_for(self, count, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            received = self.received()
            if len(received) >= count:
                return received
            time.sleep(0.05)
        return self.received()

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)


class _Handler(http.server.BaseHTTPRequestHandler):
    server_version = "KoleFixture/1"

    def log_message(self, *args):
        pass

    def _send(self, status, body, content_type="text/html; charset=utf-8", headers=()):
        data = body if isinstance(body, bytes) else body.encode()
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Access-Control-Allow-Origin", "*")
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        path = url.path.lstrip("/") or "index.html"
        page = self.server.fixture.pages.get(path)
        if page is None:
            file_path = os.path.join(FIXTURES, path)
            if not os.path.isfile(file_path):
                self._send(404, "not found", "text/plain")
                return
            with open(file_path, "rb") as handle:
                page = handle.read()
        headers = self.server.fixture.headers.get(path, ())
        time.sleep(self.server.fixture.delays.get(path, 0))
        if path in self.server.fixture.held:
            self.server.fixture.stalled.wait(60)
            self.close_connection = True
            return
        ending = self.server.fixture.cut_off.get(path)
        if ending:
            self._send_part(page, headers, ending)
            return
        # Workers and service workers are taken only with a script's type.
        kind = "text/javascript" if path.endswith(".js") else "text/html; charset=utf-8"
        self._send(200, page, kind, headers=headers)

    def _send_part(self, body, headers, ending):
        """Promises the body twice over, sends it once, then hangs up or stalls."""
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(2 * len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()
        if ending == "stall":
            self.server.fixture.stalled.wait(60)
        self.close_connection = True

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length)
        if self.path.startswith("/report"):
            try:
                report = json.loads(body or b"null")
            except ValueError:
                report = {"unparsable": body.decode(errors="replace")}
            self.server.fixture.reports.put(report)
        self._send(204, b"", "text/plain")

    def do_OPTIONS(self):
        self._send(204, b"", "text/plain", [("Access-Control-Allow-Headers", "*"),
                                            ("Access-Control-Allow-Methods", "GET, POST")])


class _Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A page that navigates away drops its pending report; that is no fault.
        if isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            return
        super().handle_error(request, client_address)


class FixtureServer:
    """Serves tests/e2e/fixtures (plus pages added in code) on 127.0.0.1."""

    def __init__(self, port=0):
        self.pages = {}
        self.headers = {}
        self.delays = {}  # path: seconds before the page is answered
        self.held = set()  # paths never answered: the request waits until the server closes
        # Path -> "hang up" or "stall": the response breaks off after a part of its body.
        self.cut_off = {}
        self.stalled = threading.Event()
        self.reports = queue.Queue()
        self.server = _Server(("127.0.0.1", port), _Handler)
        self.server.fixture = self
        self.port = self.server.server_address[1]
        self.url = "http://127.0.0.1:%d/" % self.port
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def report(self, timeout=30):
        return self.reports.get(timeout=timeout)

    def close(self):
        self.stalled.set()
        self.server.shutdown()
        self.server.server_close()


class Shell:
    """One run of the shell's test executable."""

    def __init__(self, display, frontend_url, home, extra_env=None, bus=None):
        env = dict(os.environ)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        if bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = bus.address
        env.update({
            "DISPLAY": display.name,
            "KOLE_TEST_FRONTEND_URL": frontend_url,
            "HOME": home,
            "XDG_DATA_HOME": os.path.join(home, "data"),
            "XDG_CACHE_HOME": os.path.join(home, "cache"),
            "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "NO_AT_BRIDGE": "1",
        })
        env.update(extra_env or {})
        self.stderr_path = os.path.join(home, "stderr-%d.txt" % time.monotonic_ns())
        self._stderr = open(self.stderr_path, "wb")
        self.stdout_path = os.path.join(home, "stdout-%d.txt" % time.monotonic_ns())
        self._stdout = open(self.stdout_path, "wb")
        self.process = subprocess.Popen([SHELL], env=env, stdout=self._stdout, stderr=self._stderr,
                                        stdin=subprocess.DEVNULL)

    def wait(self, timeout=30):
        try:
            return self.process.wait(timeout=timeout)
        finally:
            self._stderr.flush()

    def stderr(self):
        self._stderr.flush()
        with open(self.stderr_path, "rb") as handle:
            return handle.read().decode(errors="replace")

    def stdout(self):
        """What the shell wrote to standard output (GLib's debug messages go there)."""
        with open(self.stdout_path, "rb") as handle:
            return handle.read().decode(errors="replace")

    def kill(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGKILL)
            self.process.wait(timeout=10)
        self._stderr.close()
        self._stdout.close()


# Xlib's default error handler ends the process. A window found in the tree may be gone
# by the time it is read or sent to (a shell closing, a popup going), so a failed
# request is left to the caller's next look instead.
_X_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_ignore_x_error = _X_ERROR_HANDLER(lambda display, event: 0)


class X11:
    """Just enough Xlib, through ctypes, to find, measure and close windows."""

    class _ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class _Event(ctypes.Union):
        pass

    class _Attributes(ctypes.Structure):
        _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                    ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                    ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                    ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                    ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                    ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                    ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                    ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                    ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]

    _Event._fields_ = [("client", _ClientMessage), ("pad", ctypes.c_long * 24)]

    def __init__(self, display):
        self.lib = ctypes.CDLL(ctypes.util.find_library("X11"))
        lib = self.lib
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XInternAtom.restype = ctypes.c_ulong
        lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        lib.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                   ctypes.POINTER(ctypes.c_uint)]
        lib.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        lib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(X11._Attributes)]
        lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.POINTER(X11._Event)]
        lib.XFlush.argtypes = [ctypes.c_void_p]
        lib.XMoveResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                          ctypes.c_uint, ctypes.c_uint]
        lib.XFree.argtypes = [ctypes.c_void_p]
        lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        lib.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int)]
        lib.XCreateSimpleWindow.restype = ctypes.c_ulong
        lib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                            ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                            ctypes.c_ulong]
        lib.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
        lib.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        lib.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        lib.XSetErrorHandler.argtypes = [_X_ERROR_HANDLER]
        lib.XSetErrorHandler(_ignore_x_error)
        self.display = lib.XOpenDisplay(display.name.encode())
        if not self.display:
            raise RuntimeError("cannot open display " + display.name)
        self.root = lib.XDefaultRootWindow(self.display)

    def close(self):
        self.lib.XCloseDisplay(self.display)

    def _children(self, window):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.lib.XQueryTree(self.display, window, ctypes.byref(root), ctypes.byref(parent),
                                   ctypes.byref(children), ctypes.byref(count)):
            return []
        result = [children[i] for i in range(count.value)]
        if children:
            self.lib.XFree(children)
        return result

    def _name(self, window):
        name = ctypes.c_char_p()
        if self.lib.XFetchName(self.display, window, ctypes.byref(name)) and name.value is not None:
            return name.value.decode(errors="replace")
        return None

    def attributes(self, window):
        attributes = X11._Attributes()
        self.lib.XGetWindowAttributes(self.display, window, ctypes.byref(attributes))
        return attributes

    def visible_windows(self, title=None):
        """Mapped top-level windows (with the given title), as (id, name, width, height)."""
        self.lib.XSync(self.display, 0)
        found = []
        for window in self._children(self.root):
            attributes = self.attributes(window)
            if attributes.map_state != 2:  # IsViewable
                continue
            name = self._name(window)
            # A menu (override-redirect) may carry the program's name as its own.
            if title is None or (name == title and not attributes.override_redirect):
                found.append((window, name, attributes.width, attributes.height))
        return found

    def wait_for_window(self, title, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            windows = self.visible_windows(title)
            if windows:
                return windows[0]
            time.sleep(0.1)
        raise AssertionError("no window titled %r appeared" % title)

    def wm_class(self, window):
        """The window's WM_CLASS as (instance, class): what docks group windows by."""
        class ClassHint(ctypes.Structure):
            _fields_ = [("res_name", ctypes.c_char_p), ("res_class", ctypes.c_char_p)]
        hint = ClassHint()
        self.lib.XGetClassHint.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ClassHint)]
        if not self.lib.XGetClassHint(self.display, window, ctypes.byref(hint)):
            return None
        return (hint.res_name.decode(), hint.res_class.decode())

    def input_focus(self):
        """The window that has the keyboard focus."""
        self.lib.XSync(self.display, 0)
        window, revert = ctypes.c_ulong(), ctypes.c_int()
        self.lib.XGetInputFocus(self.display, ctypes.byref(window), ctypes.byref(revert))
        return window.value

    def has_focus_within(self, window):
        """Whether the keyboard focus is on the window or one of its descendants."""
        focus = self.input_focus()
        pending = [window]
        while pending:
            current = pending.pop()
            if current == focus:
                return True
            pending.extend(self._children(current))
        return False

    def clients(self, title):
        """The windows with the title at any depth (a window manager puts clients in frames),
        as (id, viewable). GTK names every window of its own by the program's name unless
        it has a title: its menus and the hidden leader window of the connection are left out."""
        self.lib.XSync(self.display, 0)
        found, pending = [], self._children(self.root)
        while pending:
            window = pending.pop()
            if self._name(window) == title:
                attributes = self.attributes(window)
                if not attributes.override_redirect and not self._is_client_leader(window):
                    found.append((window, attributes.map_state == 2))
            else:
                pending.extend(self._children(window))
        return found

    def _is_client_leader(self, window):
        """The hidden window that stands for a client's connection names itself as leader."""
        leader = self._property(window, "WM_CLIENT_LEADER", 1,
                                lambda data, count: ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0]
                                if count else 0)
        return leader == window

    def _property(self, window, name, length, read):
        """`read(data, count)` of a window property of at most `length` 32-bit units;
        None when unset."""
        lib = self.lib
        lib.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
            ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        kind, size, count, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        atom = lib.XInternAtom(self.display, name.encode(), 0)
        lib.XSync(self.display, 0)
        if lib.XGetWindowProperty(self.display, window, atom, 0, length, 0, 0, ctypes.byref(kind),
                                  ctypes.byref(size), ctypes.byref(count), ctypes.byref(after),
                                  ctypes.byref(data)) != 0:
            return None
        if not data.value:
            return None
        value = read(data.value, count.value)
        lib.XFree(data)
        return value

    def window_manager_running(self):
        """Whether a window manager has claimed the screen: it names its check window on the root."""
        return bool(self._property(self.root, "_NET_SUPPORTING_WM_CHECK", 1, lambda data, count: count))

    def iconify(self, window):
        """Asks the window manager to minimise the window, as its minimise button does."""
        self.lib.XIconifyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
        self.lib.XIconifyWindow(self.display, window, 0)
        self.lib.XSync(self.display, 0)

    def text_property(self, window, name):
        """A window property of type UTF8_STRING or STRING as text; None when unset."""
        return self._property(window, name, 1024,
                              lambda data, count: ctypes.string_at(data, count).decode(errors="replace"))

    def create_window(self, title):
        """Maps another program's top-level window, to take the focus away."""
        window = self.lib.XCreateSimpleWindow(self.display, self.root, 50, 50, 300, 200, 0, 0, 0)
        self.lib.XStoreName(self.display, window, title.encode())
        self.lib.XMapWindow(self.display, window)
        self.lib.XSync(self.display, 0)
        self.wait_for_window(title)
        return window

    def destroy_window(self, window):
        self.lib.XDestroyWindow(self.display, window)
        self.lib.XSync(self.display, 0)

    def move_resize(self, window, x, y, width, height):
        """Moves and resizes a top-level window, as a user does through the window manager."""
        self.lib.XMoveResizeWindow(self.display, window, x, y, width, height)
        self.lib.XFlush(self.display)

    def request_close(self, window):
        """Asks the window to close, as a window manager's close button does."""
        event = X11._Event()
        event.client.type = 33  # ClientMessage
        event.client.window = window
        event.client.message_type = self.lib.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        event.client.format = 32
        event.client.data[0] = self.lib.XInternAtom(self.display, b"WM_DELETE_WINDOW", 0)
        event.client.data[1] = 0  # CurrentTime
        self.lib.XSendEvent(self.display, window, 0, 0, ctypes.byref(event))
        self.lib.XFlush(self.display)


class Keyboard:
    """Key presses as a person makes them, through the XTEST extension."""

    _names = {"ctrl": "Control_L", "alt": "Alt_L", "shift": "Shift_L", " ": "space", "-": "minus", ".": "period"}

    def __init__(self, display):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XStringToKeysym.restype = ctypes.c_ulong
        self.x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        self.x.XRaiseWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x.XOpenDisplay(display.name.encode())
        if not self.display:
            raise RuntimeError("cannot open display " + display.name)

    def close(self):
        self.x.XCloseDisplay(self.display)

    def focus(self, window):
        """Gives the window the keyboard focus, as a window manager would on a click."""
        self.x.XRaiseWindow(self.display, window)
        self.x.XSetInputFocus(self.display, window, 2, 0)  # RevertToParent, CurrentTime
        self.x.XSync(self.display, 0)
        time.sleep(0.3)

    def _keycode(self, name):
        keysym = self.x.XStringToKeysym(self._names.get(name, name).encode())
        code = self.x.XKeysymToKeycode(self.display, keysym) if keysym else 0
        if not code:
            raise ValueError("no key for %r" % name)
        return code

    def press(self, combination):
        """Presses and releases a combination such as "ctrl+f", "F5" or "alt+Left"."""
        codes = [self._keycode(name) for name in combination.split("+")]
        for code in codes:
            self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        for code in reversed(codes):
            self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x.XSync(self.display, 0)
        time.sleep(0.05)

    def type(self, text):
        """Types lower-case letters, digits and spaces."""
        for character in text:
            self.press(character)


class ShellTestCase:
    """Mixin for unittest.TestCase: a display per module and a home folder per test."""

    display = None

    @classmethod
    def setUpClass(cls):
        if not SHELL:
            raise RuntimeError("KOLE_SHELL names no test executable; run the tests through ctest")
        cls.display = Display()
        cls.x11 = X11(cls.display)
        cls.bus = SessionBus()

    @classmethod
    def tearDownClass(cls):
        cls.bus.close()
        cls.x11.close()
        cls.display.close()

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="kole-e2e-")
        self.server = FixtureServer()
        self.shells = []

    def tearDown(self):
        for shell in self.shells:
            shell.kill()
        self.server.close()
        shutil.rmtree(self.home, ignore_errors=True)

    def start_shell(self, frontend_url=None, home=None, extra_env=None):
        shell = Shell(self.display, frontend_url or self.server.url, home or self.home, extra_env, self.bus)
        self.shells.append(shell)
        return shell

    def report(self, timeout=30):
        """The page's next report; when none comes, fails with what the shells said."""
        try:
            return self.server.report(timeout=timeout)
        except queue.Empty:
            said = "\n".join("exit status %s, stderr:\n%s" % (shell.process.poll(), shell.stderr()[-4000:])
                             for shell in self.shells)
            self.fail("no report from the page within %s s\n%s" % (timeout, said))

    def close_and_wait(self, shell, title="KOLE-CRM"):
        # The window found may go before the request reaches it: then ask again.
        deadline = time.monotonic() + 30
        while True:
            window = self.x11.wait_for_window(title)
            self.x11.request_close(window[0])
            try:
                return shell.wait(timeout=min(5, max(0.1, deadline - time.monotonic())))
            except subprocess.TimeoutExpired:
                if time.monotonic() >= deadline:
                    raise


class InputShellTestCase(ShellTestCase):
    """A shell test that presses keys and moves and clicks the pointer as a person does."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        from pointer import Pointer
        cls.pointer = Pointer(cls.display)
        cls.keyboard = Keyboard(cls.display)

    @classmethod
    def tearDownClass(cls):
        cls.keyboard.close()
        cls.pointer.close()
        super().tearDownClass()


class NotifyingShellTestCase(ShellTestCase):
    """A shell test with the recording notification server in the desktop's place."""

    def setUp(self):
        super().setUp()
        self.recorder = NotificationRecorder(self.bus, self.home)

    def tearDown(self):
        self.recorder.close()
        super().tearDown()
