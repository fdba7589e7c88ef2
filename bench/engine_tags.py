#!/usr/bin/env python3
"""The shell's memory after the engine shows thousands of notifications, each with a
tag of its own, and the notification server closes none.

Usage:  python3 bench/engine_tags.py [--count 5000] [--build build]

A frame of the hosted origin raises the notifications (through WebKit, so the shell
follows them as the engine's), 50 every 20 ms, with the tests' notification recorder on
a private session bus. Prints the shell process's RSS (and its anonymous part) once the
page has loaded, once the recorder has them all, and 30 s later.
Figures only: nothing here passes or fails.
"""

import argparse
import os
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

import harness  # noqa: E402
from harness import Display, FixtureServer, NotificationRecorder, SessionBus  # noqa: E402
from soak import SHELL_NAME, status_kib  # noqa: E402


def reading(pid, label):
    print("%-28s shell %7.1f MiB (anon %7.1f MiB)" % (label, status_kib(pid, "VmRSS") / 1024,
                                                      status_kib(pid, "RssAnon") / 1024), flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--count", type=int, default=5000)
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    harness.SHELL = os.path.join(build, SHELL_NAME)
    harness.RECORDER = os.path.join(build, "tests", "e2e", "kole_notify_recorder")

    with open(os.path.join(HERE, "pages", "engine_tags.html"), "rb") as handle:
        page = handle.read()
    home = tempfile.mkdtemp(prefix="kole-engine-tags-")
    display, bus = Display(), SessionBus()
    recorder = NotificationRecorder(bus, home)
    server = FixtureServer()
    server.pages["engine_tags.html"] = page
    shell = harness.Shell(display, server.url + "engine_tags.html?count=%d" % options.count, home, bus=bus)
    try:
        pid = shell.process.pid
        if server.report(timeout=120).get("kind") != "loaded":
            raise RuntimeError("the page did not load")
        reading(pid, "loaded")
        if server.report(timeout=300).get("kind") != "raised":
            raise RuntimeError("the page did not raise its notifications")
        deadline = time.monotonic() + 300
        while len(recorder.received()) < options.count and time.monotonic() < deadline:
            time.sleep(0.2)
        print("%d notifications reached the server, %d closed by it"
              % (len(recorder.received()), len(recorder.closed_ids())), flush=True)
        reading(pid, "all at the server")
        time.sleep(30)
        reading(pid, "30 s later")
    finally:
        shell.kill()
        server.close()
        recorder.close()
        bus.close()
        display.close()
        shutil.rmtree(home, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
