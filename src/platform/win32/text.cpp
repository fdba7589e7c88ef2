/*
 * Converts strings between UTF-8 and UTF-16 with the system's own calls, each in two passes: the
 * first measures, the second fills a string of exactly that size. Empty or failing input gives an
 * empty string.
 */
#include "platform/win32/text.h"

#include "platform/win32/windows_headers.h"

#include <objbase.h>

#include <climits>

namespace kole::platform::win32 {

std::wstring to_utf16(std::string_view text)
{
    // The system takes the length as an int and fails on zero. An explicit length also means that
    // no terminator is counted and embedded nulls are kept.
    if (text.empty() || text.size() > INT_MAX)
        return {};
    const int length = static_cast<int>(text.size());
    const int needed = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    if (needed <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(needed), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), needed);
    return wide;
}

std::string to_utf8(std::wstring_view text)
{
    if (text.empty() || text.size() > INT_MAX)
        return {};
    const int length = static_cast<int>(text.size());
    // For UTF-8 the last two arguments, the default character and its flag, must be null or the
    // call fails.
    const int needed = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return {};
    std::string narrow(static_cast<std::size_t>(needed), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, narrow.data(), needed, nullptr, nullptr);
    return narrow;
}

std::string take_co_task_string(wchar_t* text)
{
    if (!text)
        return {};
    std::string converted = to_utf8(text);
    CoTaskMemFree(text);
    return converted;
}

}  // namespace kole::platform::win32
