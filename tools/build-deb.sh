#!/usr/bin/env bash
# Builds the Debian package of the shell: /usr/bin/kole_crm stamped "DEB", its desktop
# entry, its AppStream metadata and its icon in the hicolor theme. Prints the path of the package.
# Usage: tools/build-deb.sh [build folder, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

./tools/install-deps.sh --packages >&2
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
cmake --build "$build" -j"$(nproc)" --target kole_crm kole_stamp kole_icon_png >&2

# shellcheck source=/dev/null
source "$build/packaging/package-facts.sh"
facts="$build/packaging/deb"
work="$build/packages/deb"
root="$work/root"
rm -rf "$work"
mkdir -p "$root/DEBIAN" "$root/usr/bin" "$root/usr/share/applications" "$root/usr/share/metainfo" \
         "$root/usr/share/doc/$deb_package" \
         "$root/usr/share/icons/hicolor/16x16/apps" "$root/usr/share/icons/hicolor/256x256/apps"

# The executable: stripped of what only a debugger needs, then stamped (the marker
# sits in read-only data, which stripping keeps).
install -m 0755 "$build/$build_name" "$root/usr/bin/$build_name"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$root/usr/bin/$build_name"
"$build/kole_stamp" "$root/usr/bin/$build_name" "$stamp_prefix" DEB

install -m 0644 "$facts/$identifier.desktop" "$root/usr/share/applications/$identifier.desktop"
install -m 0644 "$facts/$identifier.metainfo.xml" "$root/usr/share/metainfo/$identifier.metainfo.xml"
"$build/packaging/kole_icon_png" 1 "$root/usr/share/icons/hicolor/16x16/apps/$identifier.png"
"$build/packaging/kole_icon_png" 16 "$root/usr/share/icons/hicolor/256x256/apps/$identifier.png"
chmod 0644 "$root"/usr/share/icons/hicolor/*/apps/*.png
install -m 0644 "$facts/copyright" "$root/usr/share/doc/$deb_package/copyright"
gzip -9n -c "$facts/changelog" > "$root/usr/share/doc/$deb_package/changelog.gz"
chmod 0644 "$root/usr/share/doc/$deb_package/changelog.gz"

# The run-time libraries the executable links, as package dependencies.
mkdir -p "$work/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$deb_package" "$deb_package" > "$work/debian/control"
depends=$(cd "$work" && dpkg-shlibdeps -O "root/usr/bin/$build_name" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[[ -n "$depends" ]] || { echo "build-deb: no dependencies found for $build_name" >&2; exit 1; }
installed_size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
sed -e "s/%DEPENDS%/$depends/" -e "s/%INSTALLED_SIZE%/$installed_size/" "$facts/control" > "$root/DEBIAN/control"

package="$build/packages/${deb_package}_${version}_${deb_architecture}.deb"
dpkg-deb --root-owner-group -Zxz --build "$root" "$package" >&2
echo "$package"
