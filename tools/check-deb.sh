#!/usr/bin/env bash
# Checks the Debian package: its files and dependencies, the stamp of its executable,
# its AppStream metadata (appstreamcli), lintian, and a real install: the installed shell runs to its window on a virtual
# display and exits normally, and removing the package takes every file away again.
# Installs into this machine (as root); no container is needed.
# Usage: tools/check-deb.sh <package.deb>
set -euo pipefail
cd "$(dirname "$0")/.."
package=$(realpath "$1")

fail() { echo "check-deb: $*" >&2; exit 1; }
expect() { grep -q -E -- "$2" <<<"$1" || fail "$3"; }

info=$(dpkg-deb -I "$package")
contents=$(dpkg-deb -c "$package")
echo "$info"
echo "$contents"
name=$(dpkg-deb -f "$package" Package)

expect "$info" '^ Depends:.*libwebkit2gtk-4\.1-0' "no dependency on the WebKitGTK runtime"
expect "$info" '^ Depends:.*libgtk-3-0' "no dependency on the GTK runtime"
expect "$info" '^ Recommends:.*hunspell-en-us' "no spelling dictionaries recommended"
for file in ./usr/bin/kole_crm ./usr/share/applications/co.lumeqra.crm.desktop \
            ./usr/share/metainfo/co.lumeqra.crm.metainfo.xml \
            ./usr/share/icons/hicolor/16x16/apps/co.lumeqra.crm.png \
            ./usr/share/icons/hicolor/256x256/apps/co.lumeqra.crm.png; do
    expect "$contents" " ${file//./\\.}\$" "missing $file"
done
grep -v -q ' root/root ' <<<"$contents" && fail "files not owned by root"
# The package's files are read into a folder first: a reader that stops at its first
# match would end the writer of a pipeline early, and pipefail would count that a failure.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$package" "$unpacked"
grep -a -q '__ORVEL_BUNDLE_TYPE_VAR_DEB' "$unpacked/usr/bin/kole_crm" || fail "the executable is not stamped DEB"
desktop=$(<"$unpacked/usr/share/applications/co.lumeqra.crm.desktop")
for line in '^Name=KOLE-CRM$' '^Exec=kole_crm$' '^Icon=co\.lumeqra\.crm$' '^Categories=.+;$' \
            '^StartupWMClass=co\.lumeqra\.crm$'; do
    expect "$desktop" "$line" "desktop entry lacks $line"
done
# The AppStream metadata names the desktop entry and passes the validator.
metainfo="$unpacked/usr/share/metainfo/co.lumeqra.crm.metainfo.xml"
expect "$(<"$metainfo")" '<launchable type="desktop-id">co\.lumeqra\.crm\.desktop<' \
    "the AppStream metadata does not name the desktop entry"
appstreamcli validate --no-net --pedantic "$metainfo" \
    || fail "the AppStream metadata does not validate"

lintian --fail-on error --tag-display-limit 0 "$package"

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$package"
status=0
python3 tests/packages/run_installed.py /usr/bin/kole_crm KOLE-CRM || status=$?
"${sudo[@]}" dpkg --purge "$name"
((status == 0)) || fail "the installed shell did not run to its window and exit normally"
for file in /usr/bin/kole_crm /usr/share/applications/co.lumeqra.crm.desktop \
            /usr/share/metainfo/co.lumeqra.crm.metainfo.xml /usr/share/icons/hicolor/256x256/apps/co.lumeqra.crm.png /usr/share/doc/"$name"; do
    [[ ! -e $file ]] || fail "$file left behind after removal"
done
echo "check-deb: $package passed ($(stat -c %s "$package") bytes)"
