#!/usr/bin/env python3
"""Prints the shell's start-up and bridge figures next to those of the floor program.

Usage (from the build folder's parent):  python3 bench/run_bench.py [build-folder]

Everything runs on a private Xvfb display against pages served on loopback:
- start-up: median time from process start to the page's load event, and peak RSS of
  the whole process tree (the program and its web engine processes), over 5 runs;
- round trips: three rounds in which the floor and the shell take turns, each of 2000
  sequential calls per command after warm-up, the commands taking turns in batches of
  100 (p50 and p99 of per-call time in those batches, since the page's clock is coarse),
  calls per second, and Promise.all of 1000 calls; the medians of the rounds, over the
  IPC scheme and over message-post;
- work per call that a busy machine cannot move (read these on a shared machine):
  instructions per version call in each process (window and web) of the floor and of
  the shell, counted with callgrind over two numbers of calls (their difference; see
  work_counts.py), on both
  transports; and the p50 ratio of the version round trip with every process of the
  benchmark pinned to one CPU (KOLE_BENCH_ONLY=work runs this part alone);
- with a recording notification server on a private session bus (run under
  dbus-run-session), the notify round trip in a rotation of its own (so that its
  sends to the bus, which go on after each answer, land in no other command's
  batch), next to the version round trip, five
  bursts of 1000 notifications with the memory after each and after a rest, and one
  burst of 1000 with one tag: how many notifications it leaves on the desktop.
- events, over both transports: an emit from the page to its own listener until the
  listener runs, beside the version round trip in the same run; one emit to 100
  listeners (script evaluations per emit, time per listener on the page); and, over
  the IPC scheme, the latency of 20 native resizes from the X request to the page's
  resize listener (KOLE_BENCH_ONLY=events runs this part alone).
KOLE_BENCH_ONLY=trips runs the round trips (and the notify rotation) alone.
Figures only: nothing here passes or fails.
"""

import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

from harness import X11, Display, FixtureServer  # noqa: E402
from work_counts import FEW, MANY, instructions_per_call, pin_to_one_cpu, steal_percent  # noqa: E402

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build"))
SHELL = os.path.join(BUILD, "kole_crm_testable")
FLOOR = os.path.join(BUILD, "bench", "kole_floor_webview")
RECORDER = os.path.join(BUILD, "tests", "e2e", "kole_notify_recorder")


def page(name):
    with open(os.path.join(HERE, "pages", name), "rb") as handle:
        return handle.read()


def tree_memory_kib(pid, field, descend=True):
    """Sum of a /proc status field (VmHWM: peak, VmRSS: now) over the process and, with
    `descend`, its descendants (the web engine's processes)."""
    total = 0
    pending = [pid]
    while pending:
        current = pending.pop()
        try:
            with open("/proc/%d/status" % current) as handle:
                for line in handle:
                    if line.startswith(field + ":"):
                        total += int(line.split()[1])
            if descend:
                with open("/proc/%d/task/%d/children" % (current, current)) as handle:
                    pending.extend(int(child) for child in handle.read().split())
        except OSError:
            pass
    return total


def launch(program, url, home, display, prefix=()):
    """Starts the shell or the floor on `url`; `prefix` goes before the command (a
    pinning or counting tool)."""
    env = dict(os.environ, DISPLAY=display.name, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CACHE_HOME=os.path.join(home, "cache"), NO_AT_BRIDGE="1", GTK_A11Y="none")
    if program == "shell":
        env["KOLE_TEST_FRONTEND_URL"] = url
        command = [SHELL]
    else:
        command = [FLOOR, url]
    return subprocess.Popen(list(prefix) + command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def stop(process):
    process.kill()
    process.wait(timeout=10)


def startup(display, server, runs=5):
    server.pages["index.html"] = page("startup.html")
    figures = {}
    for program in ("floor", "shell"):
        times, peaks = [], []
        for _ in range(runs):
            with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as home:
                started = time.monotonic()
                process = launch(program, server.url, home, display)
                server.report(timeout=60)
                times.append((time.monotonic() - started) * 1000)
                time.sleep(0.5)  # let the engine settle before reading the peaks
                peaks.append(tree_memory_kib(process.pid, "VmHWM") / 1024)
                stop(process)
        figures[program] = (statistics.median(times), statistics.median(peaks))
    return figures


def notification_burst(display, server, recorder_log, rounds=5):
    """RSS of the shell (its process tree, and its own process) idle, after each of
    `rounds` bursts of 1000 notifications once the server has them all, and 5 s and
    30 s after the last. Returns the readings and each burst's answer time."""
    server.pages["burst.html"] = page("burst.html")

    def recorded():
        with open(recorder_log) as handle:
            return sum(1 for _ in handle)

    def reading(label):
        return (label, tree_memory_kib(process.pid, "VmRSS") / 1024,
                tree_memory_kib(process.pid, "VmRSS", descend=False) / 1024)

    before = recorded()
    readings, answer_ms = [], []
    with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as home:
        process = launch("shell", server.url + "burst.html?rounds=%d" % rounds, home, display)
        server.report(timeout=60)
        time.sleep(2)
        readings.append(reading("idle"))
        for round_number in range(1, rounds + 1):
            answer_ms.append(server.report(timeout=300)["ms"])
            deadline = time.monotonic() + 60
            while recorded() - before < 1000 * round_number and time.monotonic() < deadline:
                time.sleep(0.1)
            readings.append(reading("after burst %d" % round_number))
        time.sleep(5)
        readings.append(reading("5 s after the last"))
        time.sleep(25)
        readings.append(reading("30 s after the last"))
        stop(process)
    return readings, answer_ms, recorded() - before


def tagged_burst(display, server, recorder_log):
    """One burst of 1000 notifications with one tag: the Notify calls the server got,
    the notifications left on the desktop once the last has arrived (ids not replaced
    or closed), and the shell tree's RSS idle, after the burst and after a rest."""
    server.pages["burst.html"] = page("burst.html")

    def records():
        with open(recorder_log) as handle:
            return [json.loads(line) for line in handle]

    def tree_mib():
        return (tree_memory_kib(process.pid, "VmRSS") / 1024,
                tree_memory_kib(process.pid, "VmRSS", descend=False) / 1024)

    before = len(records())
    with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as home:
        process = launch("shell", server.url + "burst.html?rounds=1&tag=one", home, display)
        server.report(timeout=60)
        time.sleep(2)
        idle = tree_mib()
        answer_ms = server.report(timeout=300)["ms"]
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            latest = records()[before:]
            if any(record.get("summary") == "Burst 0.999" for record in latest):
                break
            time.sleep(0.1)
        after = tree_mib()
        time.sleep(30)
        rested = tree_mib()
        stop(process)
    latest = records()[before:]
    notifies = [record for record in latest if "summary" in record]
    open_ids = {record["id"] for record in notifies} - {record["id"] for record in latest
                                                      if record.get("call") == "CloseNotification"}
    return answer_ms, len(notifies), len(open_ids), (idle, after, rested)


ROUNDS = 3  # the floor and the shell take turns, so that a drifting machine slows both alike
ROUND_CALLS = 2000


VERSION = "plugin:app|version"


def serve_roundtrip_page(server, transport):
    server.pages["roundtrip.html"] = page("roundtrip.html")
    # On message-post the content policy blocks the IPC scheme, so the bridge falls back for good.
    server.headers["roundtrip.html"] = [("Content-Security-Policy", "connect-src 'self'")] if transport == "post" else []


def print_work_figures(display, server):
    """Instructions per call in each process, and the p50 ratio with everything pinned
    to one CPU: figures that a shared machine's load does not move."""
    print("work per %s call (steal %.1f%% as this part began)" % (VERSION, steal_percent()))

    def start(program, url, home, prefix):
        return launch(program, url, home, display, prefix)

    for transport in ("scheme", "post"):
        serve_roundtrip_page(server, transport)
        counts = instructions_per_call(start, server, transport, VERSION)
        print("  instructions per call over %s (callgrind, %d calls minus %d, over the difference)"
              % (transport, MANY, FEW))
        both = {program: figures["window"] + figures["web"] for program, figures in counts.items()}
        for program, figures in counts.items():
            print("    %-6s window process %9.0f  web process %9.0f  both %9.0f"
                  % (program, figures["window"], figures["web"], both[program]))
        floor, shell = counts["floor"], counts["shell"]
        print("    ratio  window process %8.2fx  web process %8.2fx  both %8.2fx"
              % (shell["window"] / floor["window"], shell["web"] / floor["web"], both["shell"] / both["floor"]))

    unpin = pin_to_one_cpu([display.process.pid])
    try:
        for transport in ("scheme", "post"):
            results = round_trips(display, server, transport, [VERSION])
            floor, shell = results["floor"][0], results["shell"][0]
            print("  pinned to one CPU, over %-6s  floor p50 %6.3f ms  shell p50 %6.3f ms  ratio %5.2fx"
                  % (transport, floor["p50_ms"], shell["p50_ms"], shell["p50_ms"] / floor["p50_ms"]))
    finally:
        unpin()


def round_trips(display, server, transport, commands):
    """Per command, the median over the rounds of each round's figures. The floor and the
    shell take turns round by round, each round in the other order: run one after the
    other, a shared machine that slows down for a minute would charge it to one of them."""
    serve_roundtrip_page(server, transport)
    query = "roundtrip.html?transport=%s&calls=%d&cmds=%s" % (transport, ROUND_CALLS, ",".join(commands))
    rounds = {"floor": [], "shell": []}
    for number in range(ROUNDS):
        for program in ("floor", "shell") if number % 2 == 0 else ("shell", "floor"):
            with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as home:
                process = launch(program, server.url + query, home, display)
                rounds[program].append(server.report(timeout=600)["results"])
                stop(process)
    figures = {}
    for program, results in rounds.items():
        figures[program] = [
            dict(cmd=rows[0]["cmd"], **{key: statistics.median(row[key] for row in rows)
                                        for key in ("p50_ms", "p99_ms", "calls_per_s", "burst_1000_ms")})
            for rows in zip(*results)
        ]
    return figures


def event_figures(display, server, transport, resizes):
    """Emit round trips beside version's and one emit to 100 listeners, as the page
    measured them; then, for `resizes` native resizes, the time from the X request to
    the page's listener by the page's wall clock (whole milliseconds, the same machine's
    clock), and to the listener's report reaching us (one loopback fetch more)."""
    server.pages["events.html"] = page("events.html")
    # The content policy blocks the IPC scheme, so the bridge falls back for good.
    server.headers["events.html"] = [("Content-Security-Policy", "connect-src 'self'")] if transport == "post" else []
    with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as home:
        process = launch("shell", server.url + "events.html?transport=" + transport, home, display)
        figures = server.report(timeout=600)["result"]
        by_page, by_report = [], []
        if resizes:
            x11 = X11(display)
            window = x11.wait_for_window("KOLE-CRM")[0]
            for i in range(resizes):
                width = 700 + (i % 2) * 50
                sent_wall, sent = time.time(), time.monotonic()
                x11.move_resize(window, 0, 0, width, 500)
                while True:
                    seen = server.report(timeout=30)
                    if seen.get("resize", {}).get("width") == width:
                        by_report.append((time.monotonic() - sent) * 1000)
                        by_page.append(seen["at"] - sent_wall * 1000)
                        break
                time.sleep(0.1)
            x11.close()
        stop(process)
    return figures, (by_page, by_report)


def print_event_figures(display, server):
    for transport in ("scheme", "post"):
        figures, latencies = event_figures(display, server, transport, resizes=20 if transport == "scheme" else 0)
        print("events over %s (5000 sequential after warm-up, batches taking turns)" % transport)
        rows = [("plugin:app|version", "version"), ("emit until its own listener runs", "emit_own"),
                ("emit until its listener ran and it answered", "emit_own_answered"),
                ("emit until the last of 100 listeners runs", "emit_100")]
        for label, name in rows:
            print("  %-44s p50 %6.3f ms  p99 %6.3f ms" % (label, figures[name]["p50_ms"], figures[name]["p99_ms"]))
        version = figures["version"]["p50_ms"]
        print("  ratio emit to its own listener / version      p50 %5.2fx  (same run; the listener ran before the "
              "emit's answer in %.0f%% of emits)" % (figures["emit_own"]["p50_ms"] / version,
                                                   figures["listener_before_answer"] * 100))
        print("  ratio emit with its answer too / version      p50 %5.2fx" % (figures["emit_own_answered"]["p50_ms"]
                                                                             / version))
        fan = figures["fan"]
        extra_us = (figures["emit_100"]["p50_ms"] - figures["emit_own"]["p50_ms"]) / (fan["listeners"] - 1) * 1000
        print("  emit to %d listeners: %.2f script evaluation(s) per emit; %.2f us per listener on the page "
              "(first to last listener), %.2f us per listener added to the round trip"
              % (fan["listeners"], fan["evaluations_per_emit"], fan["page_us_per_listener"], extra_us))
        by_page, by_report = latencies
        if by_page:
            print("  native resize to the page listener (%d resizes): median %.1f ms by the page's clock "
                  "(1 ms grain), %.2f ms until its report reached us" % (len(by_page), statistics.median(by_page),
                                                                       statistics.median(by_report)))


def print_rows(results):
    # The floor answers every command alike; its first row stands for all.
    floor = results["floor"][0]
    rows = [("floor", floor)] + [("shell " + row["cmd"], row) for row in results["shell"]]
    for name, row in rows:
        print("  %-40s p50 %6.3f ms  p99 %6.3f ms  %8.0f calls/s  burst %7.1f ms"
              % (name, row["p50_ms"], row["p99_ms"], row["calls_per_s"], row["burst_1000_ms"]))
    for row in results["shell"]:
        print("  ratio %-34s p50 %5.2fx" % (row["cmd"], row["p50_ms"] / floor["p50_ms"]))


def print_round_trips(display, server, notify):
    heading = "(medians of %d rounds taking turns with the floor, each %d sequential after warm-up and a " \
              "Promise.all of 1000)" % (ROUNDS, ROUND_CALLS)
    version_p50 = {}
    for transport in ("scheme", "post"):
        results = round_trips(display, server, transport, [VERSION, "plugin:path|join", "plugin:window|inner_size"])
        print("round trips over %s %s" % (transport, heading))
        print_rows(results)
        version, *others = results["shell"]
        version_p50[transport] = version["p50_ms"]
        for row in others:
            print("  ratio %-34s p50 %5.2fx  (to %s, same run)"
                  % (row["cmd"], row["p50_ms"] / version["p50_ms"], version["cmd"]))
    if notify:
        # A rotation of its own: the sends to the bus that follow each answer would
        # otherwise slow the next command's batch.
        results = round_trips(display, server, "scheme", ["plugin:notification|notify"])
        print("notify round trips over scheme, a rotation of its own %s" % heading)
        print_rows(results)
        print("  ratio %-34s p50 %5.2fx  (to %s over scheme, the rotation above)"
              % (results["shell"][0]["cmd"], results["shell"][0]["p50_ms"] / version_p50["scheme"], VERSION))


def main():
    only = os.environ.get("KOLE_BENCH_ONLY")
    only_events = only == "events"
    for path in (SHELL,) if only_events else (SHELL, FLOOR):
        if not os.path.exists(path):
            sys.exit("missing %s: build the project first" % path)
    display = Display()
    server = FixtureServer()
    recorder = None
    notify = bool(os.environ.get("DBUS_SESSION_BUS_ADDRESS")) and os.path.exists(RECORDER)
    if notify:
        recorder_log = tempfile.NamedTemporaryFile(prefix="kole-notify-", suffix=".jsonl", delete=False)
        recorder = subprocess.Popen([RECORDER, recorder_log.name])
        time.sleep(0.5)
    try:
        if only_events:
            print_event_figures(display, server)
            return
        if only == "work":
            print_work_figures(display, server)
            return
        if only == "trips":
            print("steal %.1f%% as the round trips began" % steal_percent())
            print_round_trips(display, server, notify)
            return
        figures = startup(display, server)
        print("start-up to load event (median of 5), peak RSS of the process tree")
        for program, (ms, mib) in figures.items():
            print("  %-6s %8.1f ms %8.1f MiB" % (program, ms, mib))
        print("  ratio  %8.2fx %8.2fx" % (figures["shell"][0] / figures["floor"][0],
                                          figures["shell"][1] / figures["floor"][1]))

        print_round_trips(display, server, notify)
        print_work_figures(display, server)
        print_event_figures(display, server)
        if notify:
            readings, answer_ms, received = notification_burst(display, server, recorder_log.name)
            print("bursts of 1000 notifications: answered in %s ms; %d of %d reached the server"
                  % (", ".join("%.0f" % ms for ms in answer_ms), received, 1000 * len(answer_ms)))
            print("  RSS %-22s %10s %14s" % ("", "shell tree", "shell process"))
            for label, tree, own in readings:
                print("      %-22s %6.1f MiB %10.1f MiB" % (label, tree, own))
            answer, notifies, shown, (idle, after, rested) = tagged_burst(display, server, recorder_log.name)
            print("a burst of 1000 notifications with one tag: answered in %.0f ms; %d Notify call(s) reached the "
                  "server, %d notification(s) shown at the end" % (answer, notifies, shown))
            for index, name in enumerate(("shell tree", "shell process")):
                print("  %-13s RSS idle %6.1f MiB, after the burst %6.1f MiB, 30 s later %6.1f MiB (%+.1f MiB from idle)"
                      % (name, idle[index], after[index], rested[index], rested[index] - idle[index]))
            recorder.terminate()
            recorder.wait(timeout=10)
            with open(recorder_log.name) as handle:
                print("notifications recorded: %d" % sum(1 for _ in handle))
    finally:
        if recorder and recorder.poll() is None:
            recorder.terminate()
        server.close()
        display.close()


if __name__ == "__main__":
    main()
