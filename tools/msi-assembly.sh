# shellcheck shell=bash
# Sourced by build-msi.sh and check-msi.sh: makes an MSI of `version` holding `exe` from
# the installer sources a Windows build folder configured, then imports the rows wixl
# cannot write (the shortcut's AppUserModel ID, the folder removals, the Upgrade rows)
# with msibuild.
# The caller has sourced the build folder's package-facts.sh.
# Usage: assemble_msi <build folder> <version> <exe> <output.msi>
assemble_msi() {
    local build=$1 msi_version=$2 exe=$3 package=$4
    local sources="$build/packaging/msi"
    rm -f "$package"
    # wixl looks its sources up below the folder it runs in and refuses absolute paths:
    # it runs in / with every path relative to it.
    # The paths are made relative to / here, before the move, as the caller gave them
    # relative to its own folder.
    local exe_source icon_source icon_png_source loader_source notice_source output wxs
    exe_source=$(realpath --relative-to=/ "$exe")
    loader_source=$(realpath --relative-to=/ "$webview2_loader")
    notice_source=$(realpath --relative-to=/ "$webview2_notice")
    icon_source=$(realpath --relative-to=/ "$build/src/platform/win32/kole_crm.ico")
    icon_png_source=$(realpath --relative-to=/ "$build/src/platform/win32/kole_crm.png")
    output=$(realpath --relative-to=/ "$package")
    wxs=$(realpath --relative-to=/ "$sources/kole_crm.wxs")
    (cd / && wixl -a x64 -D Version="$msi_version" -D ExeSource="$exe_source" -D IconSource="$icon_source" \
                  -D IconPngSource="$icon_png_source" \
                  -D LoaderSource="$loader_source" -D LoaderNoticeSource="$notice_source" \
                  -o "$output" "$wxs") >&2
    local table
    for table in MsiShortcutProperty RemoveFile; do
        msibuild "$package" -i "$sources/$table.idt" >&2
    done
    # The Upgrade rows in place of wixl's, which knows no AllowDowngrades: every older
    # version is replaced, and the same version too (a rebuilt package has a new product
    # code: left in place it would be a second entry); a newer one too when downgrades
    # are allowed, else it is only detected and wixl's launch condition refuses the install.
    local rows
    rows=$(mktemp -d)
    {
        printf 'UpgradeCode\tVersionMin\tVersionMax\tLanguage\tAttributes\tRemove\tActionProperty\n'
        printf 's38\tS20\tS20\tS255\ti4\tS255\ts72\nUpgrade\tUpgradeCode\tVersionMin\tVersionMax\tLanguage\tAttributes\n'
        # 257: features migrate, the lowest version counts; 769: the highest counts too;
        # 2: detect only.
        if [[ $msi_allow_downgrades == true ]]; then
            printf '%s\t0.0.0\t\t\t257\t\tWIX_UPGRADE_DETECTED\n' "$msi_upgrade_code"
        else
            printf '%s\t0.0.0\t%s\t\t769\t\tWIX_UPGRADE_DETECTED\n' "$msi_upgrade_code" "$msi_version"
            printf '%s\t%s\t\t\t2\t\tWIX_DOWNGRADE_DETECTED\n' "$msi_upgrade_code" "$msi_version"
        fi
    } >"$rows/Upgrade.idt"
    msibuild "$package" -i "$rows/Upgrade.idt" >&2
    rm -rf "$rows"
    if [[ $msi_allow_downgrades == true ]]; then
        msibuild "$package" -q "DELETE FROM \`LaunchCondition\` WHERE \`Condition\` = 'NOT WIX_DOWNGRADE_DETECTED'" >&2
    fi
}
