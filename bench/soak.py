#!/usr/bin/env python3
"""Soak: the shell's memory under steady mixed traffic, minute by minute.

Usage:  python3 bench/soak.py MINUTES [--build build] [--traffic KINDS] [--transports scheme|post]
                                     [--tick-ms 200] [--navigate-every 60] [--kill-every 120] [--wrap "COMMAND"]

The test executable shows bench/pages/soak.html from a loopback server on a private
Xvfb display, with the tests' notification recorder on a private session bus. The page
keeps calling plugin:app|version and plugin:path|join over both transports, emits
events to its own listener and raises about five notifications a second (every other
one with the same tag); it loads its twin page once a minute, and every two minutes
the page process is killed (the shell loads the start page again).

--traffic picks the kinds (comma list of invokes, events, notifications, navigation;
all by default; navigation includes the kills), so that growth can be put down to one;
--transports scheme or post keeps the invokes to one transport. --tick-ms, --navigate-every
and --kill-every set the pace: a run at twenty times the traffic tells memory kept per call
or per page from memory that grows with the hours.
--wrap runs the shell under another program, for example "heaptrack -o /tmp/soak";
the memory figures are still those of the shell's own process and its descendants.

Every minute it prints the shell process's RSS (and its anonymous part), the whole
process tree's RSS, the round-trip p50/p99 of that minute's calls and emits, and what
happened; every five minutes of a run of 15 minutes or more, the growth so far; at the
end, the growth from minute 2 and minute 5 to the end. The run stops by itself after
MINUTES (at most 240): the window is closed as a person closes it.
Figures only: nothing here passes or fails.
"""

import argparse
import os
import queue
import shlex
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

import harness  # noqa: E402
from harness import X11, Display, FixtureServer, NotificationRecorder, SessionBus  # noqa: E402

KINDS = ("invokes", "events", "notifications", "navigation")
SHELL_NAME = "kole_crm_testable"


def children_of(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as handle:
            return [int(child) for child in handle.read().split()]
    except OSError:
        return []


def descendants(pid):
    found, waiting = [], [pid]
    while waiting:
        for child in children_of(waiting.pop()):
            found.append(child)
            waiting.append(child)
    return found


def status_kib(pid, field):
    try:
        with open("/proc/%d/status" % pid) as handle:
            for line in handle:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def program_of(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as handle:
            return os.path.basename(handle.read().split(b"\0")[0].decode(errors="replace"))
    except OSError:
        return ""


def find_shell(launched_pid, timeout=30):
    """The shell's own process: the launched one, or one below it when wrapped."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for pid in [launched_pid] + descendants(launched_pid):
            if program_of(pid) == SHELL_NAME:
                return pid
        time.sleep(0.1)
    raise RuntimeError("the shell did not start")


def web_processes(shell_pid):
    return [pid for pid in descendants(shell_pid) if program_of(pid) == "WebKitWebProcess"]


def memory_mib(shell_pid):
    """(shell RSS, shell anonymous RSS, RSS of the shell and all its descendants), MiB."""
    tree = sum(status_kib(pid, "VmRSS") for pid in [shell_pid] + descendants(shell_pid))
    return status_kib(shell_pid, "VmRSS") / 1024, status_kib(shell_pid, "RssAnon") / 1024, tree / 1024


def percentile(values, p):
    if not values:
        return float("nan")
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(p / 100 * len(ordered)))]


class Minute:
    def __init__(self):
        self.invoke_ms, self.event_ms = [], []
        self.calls = self.failures = self.emits = self.heard = self.notifications = 0
        self.loads = self.kills = 0
        self.last_failure = None

    def add(self, tally):
        self.invoke_ms += tally["invokeMs"]
        self.event_ms += tally["eventMs"]
        for name in ("calls", "failures", "emits", "heard", "notifications"):
            setattr(self, name, getattr(self, name) + tally[name])
        self.last_failure = tally.get("lastFailure") or self.last_failure


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("minutes", type=float)
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--traffic", default=",".join(KINDS))
    parser.add_argument("--wrap", default="", help="a command to run the shell under")
    parser.add_argument("--tick-ms", type=int, default=200)
    parser.add_argument("--transports", default="scheme,post", help="the invokes' transports (comma list)")
    parser.add_argument("--kill-every", type=float, default=120, help="seconds between page-process kills")
    parser.add_argument("--navigate-every", type=float, default=60, help="seconds between the page's loads of its twin")
    options = parser.parse_args()
    minutes = min(max(options.minutes, 1), 240)
    traffic = [kind for kind in options.traffic.split(",") if kind]
    unknown = [kind for kind in traffic if kind not in KINDS]
    if unknown:
        sys.exit("unknown traffic kind(s): %s (known: %s)" % (", ".join(unknown), ", ".join(KINDS)))
    build = os.path.abspath(options.build)
    shell = os.path.join(build, SHELL_NAME)
    harness.RECORDER = os.path.join(build, "tests", "e2e", "kole_notify_recorder")
    for path in (shell, harness.RECORDER):
        if not os.path.exists(path):
            sys.exit("missing %s: build the project first" % path)

    with open(os.path.join(HERE, "pages", "soak.html"), "rb") as handle:
        soak_page = handle.read()
    home = tempfile.mkdtemp(prefix="kole-soak-")
    display, bus = Display(), SessionBus()
    recorder = NotificationRecorder(bus, home)
    server = FixtureServer()
    server.pages["soak.html"] = server.pages["soak_b.html"] = soak_page
    query = "soak.html?traffic=%s&tick_ms=%d&transports=%s&nav_s=%g" % (",".join(traffic), options.tick_ms,
                                                                       options.transports, options.navigate_every)
    env = dict(os.environ, DISPLAY=display.name, DBUS_SESSION_BUS_ADDRESS=bus.address, HOME=home,
               XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"),
               XDG_CONFIG_HOME=os.path.join(home, "config"), NO_AT_BRIDGE="1", GTK_A11Y="none",
               KOLE_TEST_FRONTEND_URL=server.url + query)
    launched = subprocess.Popen(shlex.split(options.wrap) + [shell], env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=open(os.path.join(home, "stderr.txt"), "wb"))
    x11, shell_pid = None, None
    try:
        shell_pid = find_shell(launched.pid)
        first = server.report(timeout=300)  # a profiler slows the start a lot
        if first.get("kind") != "loaded":
            raise RuntimeError("unexpected first report: %r" % first)
        print("soak: %.0f min of %s, tick %d ms; shell pid %d%s"
              % (minutes, ", ".join(traffic), options.tick_ms, shell_pid,
                 " under " + options.wrap if options.wrap else ""), flush=True)
        print("%3s %9s %9s %9s %7s %8s %8s %7s %8s %8s %6s %5s %5s %6s"
              % ("min", "shell", "anon", "tree", "calls", "p50 ms", "p99 ms", "heard", "e p50", "e p99",
                 "notes", "loads", "kills", "fails"), flush=True)

        started = time.monotonic()
        end = started + minutes * 60
        kills = "navigation" in traffic
        # Half a minute off the minute marks, so that a reading never finds the page process down.
        next_kill = started + max(options.kill_every - 30, options.kill_every / 2)
        minute, minute_end = Minute(), started + 60
        readings, recoveries, killed_at = {}, [], None
        totals = Minute()
        sent_notes = 0
        while True:
            now = time.monotonic()
            if kills and now >= next_kill:
                for pid in web_processes(shell_pid):
                    os.kill(pid, signal.SIGKILL)
                killed_at = now
                minute.kills += 1
                next_kill += options.kill_every
            if now >= minute_end:
                number = round((minute_end - started) / 60)
                shell_rss, anon, tree = memory_mib(shell_pid)
                readings[number] = (shell_rss, anon, tree)
                print("%3d %7.1f M %7.1f M %7.1f M %7d %8.2f %8.2f %7d %8.2f %8.2f %6d %5d %5d %6d"
                      % (number, shell_rss, anon, tree, minute.calls, percentile(minute.invoke_ms, 50),
                         percentile(minute.invoke_ms, 99), minute.heard, percentile(minute.event_ms, 50),
                         percentile(minute.event_ms, 99), minute.notifications, minute.loads, minute.kills,
                         minute.failures), flush=True)
                if minute.last_failure:
                    print("    last failure: %s" % minute.last_failure[:200], flush=True)
                for name in ("calls", "failures", "emits", "heard", "notifications", "loads", "kills"):
                    setattr(totals, name, getattr(totals, name) + getattr(minute, name))
                sent_notes = totals.notifications
                if minutes >= 15 and number % 5 == 0 and 2 in readings:
                    base = readings[2]
                    print("    after %d min: shell %+.1f MiB, tree %+.1f MiB since minute 2; %d calls, "
                          "%d notifications, %d kills" % (number, shell_rss - base[0], tree - base[2],
                                                          totals.calls, totals.notifications, totals.kills),
                          flush=True)
                minute, minute_end = Minute(), minute_end + 60
            if now >= end:
                break
            if launched.poll() is not None:
                with open(os.path.join(home, "stderr.txt"), "rb") as handle:
                    tail = handle.read()[-2000:].decode(errors="replace")
                raise RuntimeError("the shell ended with status %s; its last words:\n%s" % (launched.returncode, tail))
            try:
                seen = server.report(timeout=max(0.05, min(next_kill if kills else end, minute_end, end) - now))
            except queue.Empty:
                continue
            if seen.get("kind") == "tally":
                minute.add(seen)
            elif seen.get("kind") == "loaded":
                minute.loads += 1
                if killed_at is not None:
                    recoveries.append(time.monotonic() - killed_at)
                    killed_at = None

        received = len(recorder.received())
        print("end: %d calls answered, %d failed; %d emits heard; %d notifications raised, %d reached the "
              "server; %d page loads, %d kills" % (totals.calls, totals.failures, totals.heard, sent_notes,
                                                   received, totals.loads, totals.kills))
        if recoveries:
            print("     page back after a kill in %.1f-%.1f s" % (min(recoveries), max(recoveries)))
        last = max(readings)
        for since in (2, 5):
            if since in readings and last > since:
                print("     minute %d to %d: shell %+.1f MiB (anon %+.1f), tree %+.1f MiB"
                      % (since, last, readings[last][0] - readings[since][0],
                         readings[last][1] - readings[since][1], readings[last][2] - readings[since][2]))
        print("     threads %d, open files %d" % (status_kib(shell_pid, "Threads"),
                                                  len(os.listdir("/proc/%d/fd" % shell_pid))), flush=True)
        # Closed as a person closes it, so that a wrapping profiler sees a normal exit.
        x11 = X11(display)
        x11.request_close(x11.wait_for_window("KOLE-CRM")[0])
        launched.wait(timeout=120)
    finally:
        if launched.poll() is None:
            if shell_pid and shell_pid != launched.pid and program_of(shell_pid) == SHELL_NAME:
                os.kill(shell_pid, signal.SIGKILL)
            launched.kill()
            launched.wait(timeout=10)
        if x11:
            x11.close()
        server.close()
        recorder.close()
        bus.close()
        display.close()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
