#pragma once

// An owning Windows Runtime string, made with WindowsCreateString and deleted with
// WindowsDeleteString.

#include "platform/win32/windows_headers.h"
#include <hstring.h>

#include <string_view>
#include <utility>

namespace kole::platform::win32 {

class OwnedHString {
public:
    // A copy of `text`; null (and `ok()` false) when the system refused it.
    static OwnedHString create(std::wstring_view text);

    OwnedHString() = default;
    OwnedHString(OwnedHString&& other) noexcept : m_string(std::exchange(other.m_string, nullptr)), m_result(other.m_result) {}
    OwnedHString& operator=(OwnedHString&& other) noexcept
    {
        std::swap(m_string, other.m_string);
        std::swap(m_result, other.m_result);
        return *this;
    }
    ~OwnedHString();

    HSTRING get() const { return m_string; }
    // The outcome of WindowsCreateString.
    HRESULT result() const { return m_result; }
    bool ok() const { return SUCCEEDED(m_result); }

private:
    HSTRING m_string = nullptr;
    HRESULT m_result = E_FAIL;
};

}  // namespace kole::platform::win32
