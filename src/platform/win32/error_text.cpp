/*
 * Turns error codes into UTF-8 messages. The public functions ask system_text first and use
 * unknown_error when it comes back empty, so the result always has something to show.
 */
#include "platform/win32/error_text.h"

#include "platform/win32/text.h"
#include "platform/win32/windows_headers.h"

#include <cstdio>

namespace kole::platform::win32 {

namespace {

std::string system_text(DWORD code)
{
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in `buffer`, hence
    // the cast of a pointer to a pointer. IGNORE_INSERTS leaves placeholders such as %1 as they
    // are, because no arguments are passed.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                            | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text;
    if (length && buffer)
        text.assign(buffer, length);
    if (buffer)
        LocalFree(buffer);
    // The system's texts end with a line break.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    return to_utf8(text);
}

std::string unknown_error(std::uint32_t code)
{
    // The longest result is 16 characters of text, 8 hex digits and the terminator: 25 in all.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "unknown error 0x%08X", static_cast<unsigned>(code));
    return buffer;
}

}  // namespace

std::string hresult_text(std::int32_t hresult)
{
    const auto code = static_cast<DWORD>(hresult);
    std::string text = system_text(code);
    // Second try with the bare Win32 code: 0x80070005 has facility 7, which is FACILITY_WIN32, and
    // code 5.
    if (text.empty() && HRESULT_FACILITY(hresult) == FACILITY_WIN32)
        text = system_text(HRESULT_CODE(hresult));
    return text.empty() ? unknown_error(code) : text;
}

std::string last_error_text(std::uint32_t code)
{
    std::string text = system_text(code);
    return text.empty() ? unknown_error(code) : text;
}

std::string last_error_text()
{
    return last_error_text(GetLastError());
}

}  // namespace kole::platform::win32
