#!/usr/bin/env python3
"""How long the shell's main loop is held while a page uploads a large invoke body.

Usage (from the build folder's parent):  python3 bench/upload_bench.py [build-folder] [MiB] [runs]

The page sends one invoke whose payload is MiB (default 200) bytes and, meanwhile,
calls plugin:app|version again and again; every such call needs the main loop. The
longest of those calls during the upload, next to the longest in a quiet second
before, is the time the loop was held as the page sees it. The shell's own loop meter (a
command of the test executable) gives the longest wait of a task posted to the loop,
which leaves out the engine's share. Median of the runs (3 by default). Figures only.
"""

import os
import statistics
import sys
import tempfile

from run_bench import SHELL, launch, page  # noqa: E402  (also puts the harness on the path)
from harness import Display, FixtureServer  # noqa: E402

MIB = int(sys.argv[2]) if len(sys.argv) > 2 else 200
RUNS = int(sys.argv[3]) if len(sys.argv) > 3 else 3


def main():
    if not os.path.exists(SHELL):
        sys.exit("missing %s: build the project first" % SHELL)
    display = Display()
    server = FixtureServer()
    server.pages["upload.html"] = page("upload.html")
    runs = []
    try:
        for _ in range(RUNS):
            with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as home:
                process = launch("shell", server.url + "upload.html?mb=%d" % MIB, home, display)
                runs.append(server.report(timeout=600))
                process.kill()
                process.wait(timeout=120)  # a tree holding the upload takes a while to go
    finally:
        server.close()
        display.close()
    print("main loop during a %d MiB invoke (median of %d runs)" % (MIB, len(runs)))
    for key, label in (("quiet", "quiet second before"), ("during", "during the upload")):
        print("  %-20s longest call %8.1f ms   p50 %6.2f ms   %6.0f calls"
              % (label, statistics.median(r[key]["max_ms"] for r in runs),
                 statistics.median(r[key]["p50_ms"] for r in runs),
                 statistics.median(r[key]["calls"] for r in runs)))
    for key, label in (("loop_quiet", "quiet"), ("loop_during", "during")):
        print("  shell loop, %-8s longest wait %8.1f ms   p50 %6.2f ms   %6.0f probes"
              % (label, statistics.median(r[key]["max_ms"] for r in runs),
                 statistics.median(r[key]["p50_ms"] for r in runs),
                 statistics.median(r[key]["samples"] for r in runs)))
    print("  upload answered in %.0f ms (answer %s)" % (statistics.median(r["upload_ms"] for r in runs),
                                                       runs[0]["answer"]))


if __name__ == "__main__":
    main()
