#!/usr/bin/env bash
# Builds the Windows installer with wixl: kole_crm.exe (stamped "MSI") from the Windows
# cross build, assembled by tools/msi-assembly.sh. Prints the path of the MSI.
# Usage: tools/build-msi.sh [Windows build folder, default build-win32]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-win32}

./tools/install-deps.sh --packages >&2
cmake --preset win32 -B "$build" >&2
cmake --build "$build" -j"$(nproc)" --target kole_crm >&2

# shellcheck source=/dev/null
source "$build/packaging/package-facts.sh"
# shellcheck source=tools/msi-assembly.sh
source tools/msi-assembly.sh
package="$build/packages/$product_name-$version.msi"
mkdir -p "$build/packages"
assemble_msi "$build" "$version" "$build/$build_name.exe" "$package"
echo "$package"
