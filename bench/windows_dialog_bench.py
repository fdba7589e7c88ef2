#!/usr/bin/env python3
"""Time from start to the missing-runtime dialog under wine: the release kole_crm.exe next
to a minimal Win32 program that opens a task dialog, in the same run. Prints figures;
asserts nothing. Run on a display (xvfb-run) with the Windows build's prefix:

    WINEPREFIX=$PWD/build-win32/wineprefix WINEDEBUG=-all \\
        xvfb-run -a python3 bench/windows_dialog_bench.py build-win32 [rounds]
"""
import os
import statistics
import subprocess
import sys
import time


def time_to_dialog(wine, program, probe):
    probe_process = subprocess.Popen([wine, probe, "Error", "60000"], stdout=subprocess.PIPE, text=True)
    time.sleep(1.0)  # the probe's own wine start-up is not part of the figure
    start = time.monotonic()
    shown = subprocess.Popen([wine, program], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    line = probe_process.stdout.readline()
    elapsed = time.monotonic() - start
    # Only the time to the dialog counts; wine's own task dialog may ignore Escape, so
    # both programs are simply ended.
    for process in (probe_process, shown):
        process.kill()
        process.wait()
    probe_process.stdout.close()
    if not line.startswith("found"):
        raise RuntimeError(f"no dialog from {program}: {line!r}")
    return elapsed


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build-win32"
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    wine = os.environ.get("KOLE_WINE", "/usr/lib/wine/wine64")
    probe = os.path.join(build, "tests", "win32", "kole_window_probe.exe")
    programs = {
        "kole_crm.exe": os.path.join(build, "kole_crm.exe"),
        "minimal TaskDialog program": os.path.join(build, "bench", "windows", "kole_taskdialog_floor.exe"),
    }
    # One warm-up each, so that both find wine's files in the page cache.
    for program in programs.values():
        time_to_dialog(wine, program, probe)
    times = {name: [] for name in programs}
    for _ in range(rounds):
        for name, program in programs.items():
            times[name].append(time_to_dialog(wine, program, probe))
    size = os.path.getsize(programs["kole_crm.exe"])
    print(f"kole_crm.exe size: {size} bytes ({size / 1024 / 1024:.2f} MiB)")
    for name, values in times.items():
        print(f"{name}: start to dialog median {statistics.median(values) * 1000:.0f} ms, "
              f"min {min(values) * 1000:.0f} ms, max {max(values) * 1000:.0f} ms over {rounds} runs")


if __name__ == "__main__":
    main()
