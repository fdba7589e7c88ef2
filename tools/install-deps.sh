#!/usr/bin/env bash
# Installs, from Debian's packages, what building the shell needs; with --tests, also
# what its tests need. Skips apt entirely when everything is already there.
set -euo pipefail

packages=(build-essential cmake pkg-config nlohmann-json3-dev libgtk-3-dev libwebkit2gtk-4.1-dev
          libsoup-3.0-dev xvfb xauth)
if [[ "${1:-}" == "--tests" ]]; then
    packages+=(libgtest-dev libgmock-dev googletest libbenchmark-dev python3 nodejs npm dbus dbus-bin
               libglib2.0-bin clang libclang-rt-14-dev time)
fi

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]} == 0)); then
    exit 0
fi

sudo=()
if [[ $(id -u) -ne 0 ]]; then
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
