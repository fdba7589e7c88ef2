/*
 * Registers the program's toast identity under the current user's registry classes and supplies
 * the icon that the registration points to. Start-up first probes for the key: when it opens, no
 * icon is written and the key is at most completed with the activator; otherwise the executable's
 * own icon is saved as a PNG and a new key is filled in. Both paths end in register_identity_key,
 * which opens the key again and decides by what it finds then, so a key that appears after the
 * probe is still respected. Registry values pass through two small helpers that read and write
 * text.
 */
#include "platform/win32/toast_identity_registration.h"

#include "config/identity.h"
#include "platform/platform.h"
#include "platform/private_folder.h"
#include "platform/win32/text.h"

#include <cstdint>
#include <cwchar>
#include <optional>
#include <span>
#include <string_view>

namespace kole::platform::win32 {

namespace {

// The trailing backslash matters: the identity is appended directly.
constexpr wchar_t identities_key[] = L"Software\\Classes\\AppUserModelId\\";
constexpr int own_icon_group = 32512;
constexpr std::string_view png_signature = "\x89PNG\r\n\x1a\n";
constexpr char icon_file_name[] = "toast-identity.png";
constexpr wchar_t custom_activator[] = L"CustomActivator";

bool set_text(HKEY key, const wchar_t* name, const std::wstring& value)
{
    // The size is in bytes and counts the terminating null, as REG_SZ requires: "ab" gives (2 + 1)
    // * 2 = 6.
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes) == ERROR_SUCCESS;
}

// The value, when the key holds it as text.
std::optional<std::wstring> text_value(HKEY key, const wchar_t* subkey, const wchar_t* name)
{
    DWORD size = 0;
    // The first call only asks for the size. RRF_NOEXPAND returns an expandable string as stored,
    // with its %NAME% parts intact, and RegGetValueW demands it when REG_EXPAND_SZ is accepted.
    if (RegGetValueW(key, subkey, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, nullptr, &size)
        != ERROR_SUCCESS)
        return std::nullopt;
    std::wstring text(size / sizeof(wchar_t), L'\0');
    // A value that grew since the size was asked no longer fits, so the call fails and the value
    // counts as absent.
    if (RegGetValueW(key, subkey, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, text.data(),
                     &size)
        != ERROR_SUCCESS)
        return std::nullopt;
    // The reported size includes the terminator: 6 bytes make 3 characters, and this cuts them
    // back to the 2 of "ab".
    text.resize(wcsnlen(text.c_str(), text.size()));
    return text;
}

// A key without CustomActivator that holds exactly what an earlier version of the
// program wrote (its display name, and its own icon file or none) is that version's:
// it gains CustomActivator, and nothing else changes. Any other key is left alone.
IdentityRegistration complete_own_key(HKEY key, const std::wstring& display_name, const std::filesystem::path& icon_png,
                                      const std::wstring& activator)
{
    // Any text here settles it, even another activator's CLSID: it is never replaced.
    if (text_value(key, nullptr, custom_activator))
        return IdentityRegistration::present;
    const auto icon = text_value(key, nullptr, L"IconUri");
    // A missing DisplayName compares unequal to any name, so such a key is not taken for the
    // program's own. A missing IconUri is accepted, because a key is written without one when no
    // icon could be saved.
    if (text_value(key, nullptr, L"DisplayName") != display_name || (icon && *icon != icon_png.native()))
        return IdentityRegistration::present;
    HKEY writable = nullptr;
    // The caller's handle was opened for reading only. A null subkey opens the same key again as a
    // new handle with write access, which is closed here while the caller closes its own.
    if (RegOpenKeyExW(key, nullptr, 0, KEY_SET_VALUE, &writable) != ERROR_SUCCESS)
        return IdentityRegistration::failed;
    const bool written = set_text(writable, custom_activator, activator);
    RegCloseKey(writable);
    return written ? IdentityRegistration::completed : IdentityRegistration::failed;
}

// Looks in the running executable's own module. The view points into the loaded module, so nothing
// is freed; a resource that is missing or cannot be loaded gives an empty view.
std::string_view resource_bytes(LPCWSTR name, LPCWSTR type)
{
    HRSRC found = FindResourceW(nullptr, name, type);
    HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    return data ? std::string_view(static_cast<const char*>(data), SizeofResource(nullptr, found)) : std::string_view();
}

}  // namespace

IdentityRegistration register_identity_key(HKEY root, const std::wstring& identity, const std::wstring& display_name,
                                           const std::filesystem::path& icon_png, const std::wstring& activator)
{
    const std::wstring path = identities_key + identity;
    HKEY key = nullptr;
    const LSTATUS opened = RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key);
    if (opened == ERROR_SUCCESS) {
        const auto result = complete_own_key(key, display_name, icon_png, activator);
        RegCloseKey(key);
        return result;
    }
    // Only a missing key is created; a key that exists but may not be read, for example, ends as
    // `failed`.
    if (opened != ERROR_FILE_NOT_FOUND)
        return IdentityRegistration::failed;
    DWORD disposition = 0;
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key,
                        &disposition)
        != ERROR_SUCCESS)
        return IdentityRegistration::failed;
    // Another start made it in between: that one writes the values.
    if (disposition != REG_CREATED_NEW_KEY) {
        RegCloseKey(key);
        return IdentityRegistration::present;
    }
    bool written = set_text(key, L"DisplayName", display_name);
    // Here and below set_text stands before `&& written`, so a failed value does not stop the next
    // from being written, yet one failure is enough to make the result `failed`.
    if (!icon_png.empty())
        written = set_text(key, L"IconUri", icon_png.native()) && written;
    written = set_text(key, custom_activator, activator) && written;
    RegCloseKey(key);
    return written ? IdentityRegistration::written : IdentityRegistration::failed;
}

std::filesystem::path write_own_icon_png(const std::filesystem::path& folder_path)
{
    const auto group = resource_bytes(MAKEINTRESOURCEW(own_icon_group), RT_GROUP_ICON);
    if (group.empty())
        return {};
    // Picks the group's entry that fits 256 by 256 best, which may be another size, and returns
    // the id of its RT_ICON resource, or 0.
    const int id = LookupIconIdFromDirectoryEx(reinterpret_cast<PBYTE>(const_cast<char*>(group.data())), TRUE, 256,
                                               256, LR_DEFAULTCOLOR);
    const auto image = id ? resource_bytes(MAKEINTRESOURCEW(id), RT_ICON) : std::string_view();
    // An icon image can also be stored as a bitmap without a file header, which would not be a
    // valid .png file. An empty view fails this test too.
    if (!image.starts_with(png_signature))
        return {};
    // Written like the notifications' icons: inside the folder held open, never through
    // a link, as a new file in place of an earlier run's (removed as itself).
    auto folder = open_private_folder(folder_path);
    if (!folder)
        return {};
    (*folder)->remove_file(icon_file_name);
    auto written = (*folder)->write_new_file(
        icon_file_name, std::span(reinterpret_cast<const std::uint8_t*>(image.data()), image.size()));
    return written ? *written : std::filesystem::path();
}

}  // namespace kole::platform::win32

namespace kole::platform {

void register_toast_identity(const std::string& app_name, const std::string& identifier,
                             const std::filesystem::path& cache_folder)
{
    using namespace win32;
    const std::wstring identity = to_utf16(identifier);
    const auto icon = cache_folder / icon_file_name;
    const std::wstring activator = to_utf16(config::toast_activator_clsid);
    HKEY key = nullptr;
    const std::wstring path = std::wstring(identities_key) + identity;
    // Looked at first, so that a registered program writes no icon file either.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        RegCloseKey(key);
        // `icon` is only the path an earlier run would have used, needed to recognise that run's
        // IconUri; no file has to exist there.
        register_identity_key(HKEY_CURRENT_USER, identity, to_utf16(app_name), icon, activator);
        return;
    }
    // When no icon could be written the path is empty, and the key is made without IconUri.
    register_identity_key(HKEY_CURRENT_USER, identity, to_utf16(app_name), write_own_icon_png(cache_folder),
                          activator);
}

}  // namespace kole::platform
