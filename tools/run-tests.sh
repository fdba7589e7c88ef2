#!/usr/bin/env bash
# Builds and runs every test: unit, differential and end-to-end tests on the normal
# build, then the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer,
# then the Windows build's tests under wine.
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/install-deps.sh --tests
(cd tests/differential && npm ci --no-audit --no-fund --loglevel=error)

jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")

# The sanitizer build holds only the platform-free code and its unit tests.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKOLE_PLATFORM=none -DKOLE_SANITIZE=ON -DKOLE_BUILD_BENCH=OFF
cmake --build build-asan -j"$jobs" --target kole_unit_tests kole_toast_document_probe
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j"$jobs" -L unit)

# The Linux installer package: built from the release build above, then installed,
# run and removed again.
./tools/check-deb.sh "$(./tools/build-deb.sh build)"

if ! command -v dotnet >/dev/null; then
    echo "No dotnet (.NET SDK) on PATH: Microsoft's SDK packages cannot be restored; the Windows build and its tests are skipped."
    exit 0
fi

# The Windows build, cross-compiled with mingw-w64: the unit suite, the backend's own
# tests and the end-to-end tests run under wine (in a prefix inside build-win32).
cmake --preset win32
cmake --build build-win32 -j"$jobs"
(cd build-win32 && ctest --output-on-failure -j"$jobs")

# The Windows installer, from the Windows build above: its tables, then a silent
# install and uninstall in a fresh wine prefix.
./tools/check-msi.sh "$(./tools/build-msi.sh build-win32)"
