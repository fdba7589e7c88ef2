#!/usr/bin/env bash
# Builds the Windows installer with wixl: kole_crm.exe (stamped "MSI") from the Windows
# cross build, then the rows wixl cannot write (the shortcut's AppUserModel ID, the
# folder removals) imported with msibuild. Prints the path of the MSI.
# Usage: tools/build-msi.sh [Windows build folder, default build-win32]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-win32}

./tools/install-deps.sh --packages >&2
cmake --preset win32 -B "$build" >&2
cmake --build "$build" -j"$(nproc)" --target kole_crm >&2

# shellcheck source=/dev/null
source "$build/packaging/package-facts.sh"
msi_sources="$build/packaging/msi"
package="$build/packages/$product_name-$version.msi"
mkdir -p "$build/packages"
rm -f "$package"
wixl -a x64 -D ExeSource="$build/$build_name.exe" -D IconSource="$build/src/platform/win32/kole_crm.ico" \
     -o "$package" "$msi_sources/kole_crm.wxs" >&2
for table in MsiShortcutProperty RemoveFile; do
    msibuild "$package" -i "$msi_sources/$table.idt" >&2
done
echo "$package"
