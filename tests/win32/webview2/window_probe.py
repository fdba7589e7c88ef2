"""The shell's windows under wine, read by the tests' window probe
(`KOLE_INSTANCE_PROBE`)."""
import os
import subprocess
import time

WINE = os.environ.get("KOLE_WINE", "wine")
PROBE = os.environ["KOLE_INSTANCE_PROBE"]
TITLE = "KOLE-CRM"


def probe(command):
    return subprocess.run([WINE, PROBE, command, TITLE], stdout=subprocess.PIPE, text=True,
                          timeout=90).stdout.strip()


def state_becomes(expected, attempts=20):
    """The windows' state, read until it is `expected` (the running copy acts on the
    hand-over from its message loop) or the attempts are used up."""
    for _ in range(attempts):
        state = probe("state")
        if state == expected:
            break
        time.sleep(0.25)
    return state
