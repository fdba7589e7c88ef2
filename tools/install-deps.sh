#!/usr/bin/env bash
# Installs, from Debian's packages, what building the shell needs; with --tests, also
# what its tests need, with --fuzz what the fuzz targets need, with --packages what
# building and checking the installer packages needs. Skips apt entirely
# when everything is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake pkg-config nlohmann-json3-dev libgtk-3-dev libwebkit2gtk-4.1-dev
          libsoup-3.0-dev libidn2-dev xvfb xauth)
# Building and checking the .deb and the MSI (the MSI's install test runs under wine).
packaging=(dpkg-dev lintian appstream wixl msitools wine wine64 x11-utils)
case "${1:-}" in
--packages)
    packages+=("${packaging[@]}")
    ;;
--tests)
    packages+=("${packaging[@]}")
    packages+=(libgtest-dev libgmock-dev googletest libbenchmark-dev dbus-daemon dbus-bin libxtst6 libxtst-dev)
    # gdbus: a test sends a notification server's signals from another connection.
    packages+=(libglib2.0-bin)
    # The Windows build: the mingw-w64 cross compiler, and wine to run its tests.
    packages+=(g++-mingw-w64-x86-64-posix mingw-w64-tools wine64 wine msitools)
    # A window manager for the tests that maximize the window.
    packages+=(openbox)
    # A spelling dictionary, for the test of spell checking in the locale's language.
    packages+=(hunspell-en-us)
    # Puts text on the X clipboard for the test of a page's clipboard read.
    packages+=(xclip)
    # Tools that may come from elsewhere than Debian's packages count when present.
    command -v python3 >/dev/null || packages+=(python3)
    command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)
    ;;
--fuzz)
    packages+=(clang libclang-rt-14-dev)
    # node runs the scripts the fuzz target builds.
    command -v node >/dev/null || packages+=(nodejs)
    ;;
esac

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ $status == "install ok installed" ]] || missing+=("$package")
done
# Microsoft's SDK packages for the Windows build (tools/windows-sdk/windows-sdk.csproj),
# restored with the .NET SDK into .sdk/nuget, where the win32 preset reads them. Without
# dotnet there is no Windows build; run-tests.sh says so and skips it.
restore_windows_sdk() {
    command -v dotnet >/dev/null || return 0
    dotnet restore tools/windows-sdk/windows-sdk.csproj --packages .sdk/nuget --verbosity quiet
}
if [[ ${1:-} == --tests ]]; then
    restore_windows_sdk
fi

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
