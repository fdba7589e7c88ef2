"""Work per call that a busy machine cannot move: instructions counted with callgrind,
and the pinning of the benchmark's processes to one CPU.

Each program runs the round-trip page twice under callgrind, with FEW and with MANY
calls after the same warm-up; its web process is counted too (valgrind follows it). The
difference of the two runs' totals, over MANY - FEW, is what one call costs each
process: start-up, loading and the warm-up cancel out. Work driven by timers (painting,
collection) still lands in the counts, so the figures move by some per cent from run
to run, never by the factor that timings move by on a shared machine.
"""

import glob
import os
import tempfile
import time

FEW, MANY = 100, 600

VALGRIND = ["valgrind", "--tool=callgrind", "--trace-children=yes",
            # Only the window process and its web process do a call's work.
            "--trace-children-skip=*WebKitNetworkProcess*,*WebKitGPUProcess*,*bwrap*,*dbus*",
            "--dump-line=no", "--compress-strings=no", "--compress-pos=no"]


def _read_totals(folder, window_pid):
    """{"window": Ir, "web": Ir} from the callgrind files in `folder`. Children that the
    window process forks and that end without running another program (spawn helpers)
    write files of their own, holding the parent's counts up to the fork: only the
    window process's own file and the web process's count."""
    totals = {}
    for path in glob.glob(os.path.join(folder, "callgrind.*")):
        command_line, pid, total = "", None, None
        with open(path, errors="replace") as handle:
            for line in handle:
                if line.startswith("cmd:"):
                    command_line = line
                elif line.startswith("pid:"):
                    pid = int(line.split()[1])
                elif line.startswith(("totals:", "summary:")):
                    total = int(line.split()[1])
        if total is None:
            continue
        if "WebKitWebProcess" in command_line:
            totals["web"] = totals.get("web", 0) + total
        elif pid == window_pid:
            totals["window"] = total
    return totals


def _counted_run(launch, program, url, calls, server):
    with tempfile.TemporaryDirectory(prefix="kole-callgrind-") as folder, \
            tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as home:
        prefix = VALGRIND + ["--callgrind-out-file=" + os.path.join(folder, "callgrind.%p")]
        process = launch(program, url + "&count=%d" % calls, home, prefix)
        server.report(timeout=1800)
        # An ordinary end, so that valgrind writes its counts; the web process ends by
        # itself once its window process has gone.
        process.terminate()
        process.wait(timeout=300)
        deadline = time.monotonic() + 120
        totals = _read_totals(folder, process.pid)
        while len(totals) < 2 and time.monotonic() < deadline:
            time.sleep(1)
            totals = _read_totals(folder, process.pid)
        return totals


def instructions_per_call(launch, server, transport, command):
    """{program: {"window": instructions, "web": instructions}} for one call of
    `command` over `transport`, in each process of the floor and of the shell."""
    query = "roundtrip.html?transport=%s&cmds=%s" % (transport, command)
    figures = {}
    for program in ("floor", "shell"):
        few = _counted_run(launch, program, server.url + query, FEW, server)
        many = _counted_run(launch, program, server.url + query, MANY, server)
        figures[program] = {kind: (many.get(kind, 0) - few.get(kind, 0)) / (MANY - FEW)
                            for kind in ("window", "web")}
    return figures


def pin_to_one_cpu(pids):
    """Pins the given processes and every thread of this one to the first CPU this
    process may use; returns what undoes it. Programs started from here on inherit the
    pin (their web engine processes too)."""
    cpu = min(os.sched_getaffinity(0))
    threads = [int(tid) for tid in os.listdir("/proc/self/task")]
    before = {pid: os.sched_getaffinity(pid) for pid in list(pids) + threads}
    for pid in before:
        os.sched_setaffinity(pid, {cpu})

    def unpin():
        for pid, cpus in before.items():
            try:
                os.sched_setaffinity(pid, cpus)
            except OSError:
                pass  # a thread that has ended

    return unpin


def steal_percent(seconds=2.0):
    """The share of CPU time the host took from this machine over `seconds`."""
    def sample():
        with open("/proc/stat") as handle:
            fields = [int(value) for value in handle.readline().split()[1:]]
        return fields[7] if len(fields) > 7 else 0, sum(fields)

    steal_before, total_before = sample()
    time.sleep(seconds)
    steal_after, total_after = sample()
    return 100.0 * (steal_after - steal_before) / max(1, total_after - total_before)
