/*
 * Answers questions about this machine's registry, environment and files, converting UTF-8 text to
 * UTF-16 for the system calls and back. Both string lookups ask for the size first and then read,
 * and every failure becomes nullopt, so a caller cannot tell a missing value from an unreadable
 * one. Nothing is cached.
 */
#include "platform/win32/runtime_facts.h"

#include "platform/win32/text.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/windows_headers.h"

namespace kole::platform::win32 {

std::optional<std::string> SystemRuntimeFacts::registry_string(window::RegistryHive hive, const std::string& key,
                                                               const std::string& value) const
{
    const bool machine = hive == window::RegistryHive::local_machine_32;
    HKEY opened = nullptr;
    // The machine hive is read in its 32-bit view, whatever the bitness of this process.
    const REGSAM access = KEY_QUERY_VALUE | (machine ? KEY_WOW64_32KEY : 0);
    if (RegOpenKeyExW(machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, to_utf16(key).c_str(), 0, access, &opened)
        != ERROR_SUCCESS)
        return std::nullopt;
    UniqueRegistryKey owned(opened);

    const std::wstring name = to_utf16(value);
    DWORD size = 0;
    // RRF_RT_REG_SZ refuses values of any other type; they count as missing.
    if (RegGetValueW(opened, nullptr, name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    // The size is in bytes. If 8 are reported for "1.2" with its terminator, the buffer gets 5
    // characters; the second call sets 8 again, which leaves 4, and the loop drops the null.
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (RegGetValueW(opened, nullptr, name.c_str(), RRF_RT_REG_SZ, nullptr, text.data(), &size) != ERROR_SUCCESS)
        return std::nullopt;
    text.resize(size / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0')
        text.pop_back();
    return to_utf8(text);
}

std::optional<std::string> SystemRuntimeFacts::environment_variable(std::string_view name) const
{
    const std::wstring wide_name = to_utf16(name);
    const DWORD needed = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (needed == 0)
        return std::nullopt;
    std::wstring value(needed, L'\0');
    const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), needed);
    // A variable that is set but empty gives length 0 and counts as missing; one that grew between
    // the calls does too.
    if (length == 0 || length >= needed)
        return std::nullopt;
    value.resize(length);
    return to_utf8(value);
}

bool SystemRuntimeFacts::file_exists(const std::string& path) const
{
    const DWORD attributes = GetFileAttributesW(to_utf16(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace kole::platform::win32
