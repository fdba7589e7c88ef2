#!/usr/bin/env bash
# Checks the Windows installer: its tables hold the stamped executable, Microsoft's
# WebView2Loader.dll (the SDK package's own file) with its licence notice, the Start-menu
# shortcut with its AppUserModel ID and toast activator CLSID, the ID's registration (with
# a PNG icon and the activator's CLSID) and the activator's local server; then, in a fresh wine prefix, a silent install puts the
# files and registry values in place, the same version rebuilt replaces it (one product
# stays), a next version
# built here replaces it (one product stays, with the new executable), the package
# replaces that again when downgrades are allowed (else it is refused), and a silent
# uninstall takes it all away.
# Usage: tools/check-msi.sh <package.msi> [Windows build folder, default: the package's]
set -euo pipefail
package=$(realpath "$1")
build=$(realpath "${2:-$(dirname "$package")/..}")
tools=$(dirname "$(realpath "$0")")

fail() { echo "check-msi: $*" >&2; exit 1; }
expect() { grep -q -E -- "$2" <<<"$1" || fail "$3"; }

tables=$(msiinfo tables "$package")
for table in File Shortcut MsiShortcutProperty Registry Component RemoveFile; do
    expect "$tables" "^$table\$" "no $table table"
done
files=$(msiinfo export "$package" File)
shortcut=$(msiinfo export "$package" Shortcut)
property=$(msiinfo export "$package" MsiShortcutProperty)
registry=$(msiinfo export "$package" Registry)
printf '%s\n' "$files" "$shortcut" "$property" "$registry"
expect "$files" $'\tkole_crm\\.exe\t' "no kole_crm.exe"
expect "$files" $'\tWebView2Loader\\.dll\t' "no WebView2Loader.dll"
expect "$files" $'\tWebView2Loader-NOTICE\\.txt\t' "no licence notice of WebView2Loader.dll"
expect "$shortcut" $'^StartMenuShortcut\tProgramMenuFolder\tKOLE-CRM\t' "no Start-menu shortcut KOLE-CRM"
expect "$property" $'\tStartMenuShortcut\t\\{9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3\\} 5\tco\\.lumeqra\\.crm' \
    "the shortcut has no AppUserModel ID"
expect "$registry" $'\t1\tSoftware\\\\Classes\\\\AppUserModelId\\\\co\\.lumeqra\\.crm\\\\?\tDisplayName\tKOLE-CRM\t' \
    "no DisplayName registration"
expect "$registry" $'\tIconUri\t\\[INSTALLDIR\\]co\\.lumeqra\\.crm\\.png\t' "no IconUri naming the installed PNG"
expect "$files" $'[\t|]co\\.lumeqra\\.crm\\.png\t' "no co.lumeqra.crm.png"
# The toast activator's CLSID, as the program defines it.
clsid=$(grep -o -E '"\{[0-9A-F-]{36}\}"' "$tools/../src/config/identity.h" | tr -d '"')
[[ -n $clsid ]] || fail "no toast activator CLSID in src/config/identity.h"
clsid_re=$(sed 's/[{}]/\\&/g' <<<"$clsid")
# Windows keeps the identity's toasts in the notification centre only when it names its
# COM activator ("Send a local toast notification from other types of unpackaged apps").
expect "$registry" $'\t1\tSoftware\\\\Classes\\\\AppUserModelId\\\\co\\.lumeqra\\.crm\\\\?\tCustomActivator\t'"$clsid_re"$'\t' \
    "no CustomActivator registration"
expect "$property" $'\tStartMenuShortcut\t\\{9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3\\} 26\t'"$clsid_re" \
    "the shortcut has no toast activator CLSID"
expect "$registry" $'\t1\tSoftware\\\\Classes\\\\CLSID\\\\'"$clsid_re"$'\\\\LocalServer32\\\\?\t\t"\\[INSTALLDIR\\]kole_crm\\.exe"\t' \
    "no LocalServer32 registration of the toast activator"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# msidump writes the table streams (an Icon folder) into the folder it runs in.
mkdir -p "$work/tables" && (cd "$work" && msidump -t -d "$work/tables" "$package" >/dev/null)
[[ -s "$work/tables/MsiShortcutProperty.idt" ]] || fail "msidump shows no MsiShortcutProperty table"
(cd "$work" && msiextract -C files "$package" >/dev/null)
exe=$(find "$work/files" -name kole_crm.exe -print -quit)
[[ -n $exe ]] || fail "kole_crm.exe not in the cabinet"
grep -a -q '__ORVEL_BUNDLE_TYPE_VAR_MSI' "$exe" || fail "kole_crm.exe is not stamped MSI"
# shellcheck source=/dev/null
source "$build/packaging/package-facts.sh"
# shellcheck source=tools/msi-assembly.sh
source "$tools/msi-assembly.sh"
loader=$(find "$work/files" -name WebView2Loader.dll -print -quit)
[[ -n $loader ]] || fail "WebView2Loader.dll not in the cabinet"
cmp -s "$loader" "$webview2_loader" || fail "WebView2Loader.dll is not the SDK package's loader"
notice=$(find "$work/files" -name WebView2Loader-NOTICE.txt -print -quit)
cmp -s "$notice" "$webview2_notice" || fail "the loader's notice is not the SDK package's NOTICE.txt"

export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine msiexec /i "$package" /qn
user=$(wine cmd /c echo %USERNAME% 2>/dev/null | tr -d '\r')
programs="$WINEPREFIX/drive_c/users/$user/AppData/Local/Programs"
menu="$WINEPREFIX/drive_c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
wineserver -w
[[ -f "$programs/KOLE-CRM/kole_crm.exe" ]] || fail "not installed under the local programs folder"
[[ -f "$programs/KOLE-CRM/WebView2Loader.dll" ]] || fail "WebView2Loader.dll is not beside kole_crm.exe"
[[ -f "$programs/KOLE-CRM/WebView2Loader-NOTICE.txt" ]] || fail "the loader's notice is not installed"
[[ -f "$menu/KOLE-CRM.lnk" ]] || fail "no Start-menu shortcut"
grep -q -A3 'AppUserModelId\\\\co.lumeqra.crm\]' "$WINEPREFIX/user.reg" || fail "no AppUserModelId key"
grep -q '"DisplayName"="KOLE-CRM"' "$WINEPREFIX/user.reg" || fail "no DisplayName value"
grep -q -i -F "\"CustomActivator\"=\"$clsid\"" "$WINEPREFIX/user.reg" || fail "no CustomActivator value"
grep -q -F 'KOLE-CRM\\co.lumeqra.crm.png"' "$WINEPREFIX/user.reg" || fail "IconUri does not name the installed PNG"
cmp -s "$programs/KOLE-CRM/co.lumeqra.crm.png" "$build/src/platform/win32/kole_crm.png" \
    || fail "the installed icon is not the build's PNG"
# wine's registry file doubles each backslash.
server_key="CLSID\\\\$clsid\\\\LocalServer32]"
server_entry=$(grep -i -F -A3 "$server_key" "$WINEPREFIX/user.reg" || true)
grep -q -F 'KOLE-CRM\\kole_crm.exe' <<<"$server_entry" \
    || fail "no LocalServer32 of the toast activator naming the installed executable"

# How many products of this name the installer has on record for the user.
products() { cat "$WINEPREFIX"/*.reg | grep -c '"ProductName"="KOLE-CRM"' || true; }
[[ $(products) == 1 ]] || fail "installed, but $(products) products are on record"

# The same version rebuilt (a new product code) replaces the installed one.
assemble_msi "$build" "$version" "$exe" "$work/rebuilt.msi"
wine msiexec /i "$work/rebuilt.msi" /qn
wineserver -w
[[ $(products) == 1 ]] || fail "after a rebuilt package of the same version $(products) products are on record"

# The next version: the same package with a marked executable and the patch number one up.
IFS=. read -r major minor patch <<<"$version"
mkdir -p "$work/next"
cp "$exe" "$work/next/kole_crm.exe"
printf 'kole-check-next-version' >>"$work/next/kole_crm.exe"
next="$work/next/$product_name-next.msi"
assemble_msi "$build" "$major.$minor.$((patch + 1))" "$work/next/kole_crm.exe" "$next"
marked() { grep -a -q 'kole-check-next-version' "$programs/KOLE-CRM/kole_crm.exe"; }
wine msiexec /i "$next" /qn
wineserver -w
[[ $(products) == 1 ]] || fail "after the upgrade $(products) products are on record"
marked || fail "the upgrade left the old executable"
installed=$next
if [[ $msi_allow_downgrades == true ]]; then
    wine msiexec /i "$package" /qn
    wineserver -w
    [[ $(products) == 1 ]] || fail "after the downgrade $(products) products are on record"
    ! marked || fail "the downgrade left the newer executable"
    installed=$package
else
    ! wine msiexec /i "$package" /qn || fail "an older version installed over a newer one"
    wineserver -w
    marked || fail "the refused downgrade changed the executable"
fi

wine msiexec /x "$installed" /qn
wineserver -w
[[ ! -e "$programs/KOLE-CRM" ]] || fail "the program folder is left after uninstall"
[[ ! -e "$menu/KOLE-CRM.lnk" ]] || fail "the shortcut is left after uninstall"
! grep -q 'AppUserModelId\\\\co.lumeqra.crm\]' "$WINEPREFIX/user.reg" || fail "the registration is left after uninstall"
! grep -q -i -F "$server_key" "$WINEPREFIX/user.reg" || fail "the toast activator's registration is left after uninstall"
[[ $(products) == 0 ]] || fail "the product is still on record after uninstall"
echo "check-msi: $package passed ($(stat -c %s "$package") bytes)"
