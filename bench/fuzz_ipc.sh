#!/usr/bin/env bash
# Fuzzes the invoke channel's readers (IPC requests, message-post messages, command
# arguments, event payloads, menu definitions, notification options, path pieces) with
# libFuzzer under ASan+UBSan for 60 seconds, or the seconds given. Every answer, channel
# message, listener record and event delivery script is run in node, where its value
# must arrive as sent. Inputs may reach 1 MiB, enough for payloads nested far deeper
# than the reader allows.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

./tools/install-deps.sh --fuzz

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOLE_PLATFORM=none \
    -DKOLE_SANITIZE=ON -DKOLE_BUILD_FUZZ=ON -DKOLE_BUILD_BENCH=OFF
cmake --build build-fuzz -j"$(nproc)" --target kole_ipc_fuzz

corpus=build-fuzz/ipc-corpus
mkdir -p "$corpus"
cp -n tests/fuzz/seeds/* "$corpus"/ 2>/dev/null || true
./build-fuzz/tests/fuzz/kole_ipc_fuzz -max_total_time="$seconds" -max_len=1048576 -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 "$corpus"
