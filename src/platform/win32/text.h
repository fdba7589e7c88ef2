#pragma once

// The backend's one UTF-8 <-> UTF-16 pair; nothing else converts strings. Invalid
// sequences become U+FFFD rather than failing, because every caller passes the text
// on to the system or the page.

#include <string>
#include <string_view>

namespace kole::platform::win32 {

std::wstring to_utf16(std::string_view text);
std::string to_utf8(std::wstring_view text);

// Takes a string that COM allocated (CoTaskMemAlloc), converting it and freeing the
// original; null is the empty string.
std::string take_co_task_string(wchar_t* text);

}  // namespace kole::platform::win32
