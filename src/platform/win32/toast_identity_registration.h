#pragma once

// The registration Windows needs before it shows toasts of a program that no installer
// registered: HKCU\Software\Classes\AppUserModelId\<identity> with DisplayName,
// IconUri and CustomActivator, the toast activator's CLSID, without which Windows does
// not keep the program's toasts in the notification centre. Written only when the key
// is missing (the installer's key, or one a person made, is left as it is), and never
// removed by the program: the installer's uninstall removes the key it wrote. A key an
// earlier version of the program wrote, before it named the activator, is recognised by
// its own DisplayName and IconUri and gains CustomActivator alone.

#include "platform/win32/windows_headers.h"

#include <filesystem>
#include <string>

namespace kole::platform::win32 {

enum class IdentityRegistration {
    written,    // the key was missing and now holds the values
    completed,  // the program's own earlier key gained CustomActivator
    present,    // the key was there: nothing was changed
    failed,     // the key could not be read or written
};

// `root` is HKEY_CURRENT_USER outside the tests. `icon_png` is the icon's PNG file;
// an empty path leaves IconUri out. `activator` is the activator's CLSID in braces.
IdentityRegistration register_identity_key(HKEY root, const std::wstring& identity, const std::wstring& display_name,
                                           const std::filesystem::path& icon_png, const std::wstring& activator);

// The executable's own icon (its icon group's 256-pixel image, stored as a PNG) written
// as a new file in `folder` (made when missing; refused when it is a link or junction).
// Returns the file's path, or an empty path when the executable holds no such image or
// the file cannot be written.
std::filesystem::path write_own_icon_png(const std::filesystem::path& folder);

}  // namespace kole::platform::win32
