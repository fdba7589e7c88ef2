#!/usr/bin/env bash
# Builds the release shell and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target kole_crm

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "No display is set: running the shell on a virtual display (xvfb-run)." >&2
    exec xvfb-run -a ./build/kole_crm
fi
exec ./build/kole_crm
