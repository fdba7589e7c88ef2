#include "platform/win32/owned_hstring.h"

#include <winstring.h>

namespace kole::platform::win32 {

OwnedHString OwnedHString::create(std::wstring_view text)
{
    OwnedHString string;
    string.m_result = WindowsCreateString(text.data(), static_cast<UINT32>(text.size()), &string.m_string);
    if (FAILED(string.m_result))
        string.m_string = nullptr;
    return string;
}

OwnedHString::~OwnedHString()
{
    // The empty string is the null HSTRING, which needs no deleting.
    if (m_string)
        WindowsDeleteString(m_string);
}

}  // namespace kole::platform::win32
