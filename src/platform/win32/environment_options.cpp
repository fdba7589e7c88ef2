/*
 * Implements the COM property pairs through which the runtime reads its start options. Each method
 * hands one field of m_settings to one of four helpers, for text or flags, reading or writing. A
 * getter returns what the constructor was given until the matching setter replaces it. Text
 * crosses the interface as a fresh copy, so the caller never holds a pointer into m_settings.
 */
#include "platform/win32/environment_options.h"

#include <cstring>

namespace kole::platform::win32 {

LPWSTR co_task_string(std::wstring_view text)
{
    // Sized in bytes with room for the terminator: "en-US" has 5 characters and takes 6 * 2 = 12
    // bytes.
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (!copy)
        return nullptr;
    // Copied by length, since a string view need not end in a null character.
    std::memcpy(copy, text.data(), text.size() * sizeof(wchar_t));
    copy[text.size()] = L'\0';
    return copy;
}

namespace {

// The caller owns the copy. When memory runs out, *value is left null and the result says so.
HRESULT get_text(const std::wstring& source, LPWSTR* value)
{
    if (!value)
        return E_POINTER;
    *value = co_task_string(source);
    return *value ? S_OK : E_OUTOFMEMORY;
}

HRESULT put_text(std::wstring& target, LPCWSTR value)
{
    // A std::wstring cannot be assigned from a null pointer, so null is swapped for a literal
    // first.
    target = value ? value : L"";
    return S_OK;
}

HRESULT get_flag(bool source, BOOL* value)
{
    if (!value)
        return E_POINTER;
    *value = source ? TRUE : FALSE;
    return S_OK;
}

HRESULT put_flag(bool& target, BOOL value)
{
    // BOOL is an integer, and any nonzero value counts as true: 5 is stored as true and read back
    // as TRUE, which is 1.
    target = value != FALSE;
    return S_OK;
}

}  // namespace

HRESULT EnvironmentOptions::get_AdditionalBrowserArguments(LPWSTR* value)
{
    return get_text(m_settings.additional_browser_arguments, value);
}
HRESULT EnvironmentOptions::put_AdditionalBrowserArguments(LPCWSTR value)
{
    return put_text(m_settings.additional_browser_arguments, value);
}
HRESULT EnvironmentOptions::get_Language(LPWSTR* value) { return get_text(m_settings.language, value); }
HRESULT EnvironmentOptions::put_Language(LPCWSTR value) { return put_text(m_settings.language, value); }
// Starts from the default in EnvironmentSettings unless the settings passed in replaced it.
HRESULT EnvironmentOptions::get_TargetCompatibleBrowserVersion(LPWSTR* value)
{
    return get_text(m_settings.target_compatible_browser_version, value);
}
HRESULT EnvironmentOptions::put_TargetCompatibleBrowserVersion(LPCWSTR value)
{
    return put_text(m_settings.target_compatible_browser_version, value);
}
HRESULT EnvironmentOptions::get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow)
{
    return get_flag(m_settings.allow_single_sign_on, allow);
}
HRESULT EnvironmentOptions::put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow)
{
    return put_flag(m_settings.allow_single_sign_on, allow);
}
HRESULT EnvironmentOptions::get_ExclusiveUserDataFolderAccess(BOOL* enabled)
{
    return get_flag(m_settings.exclusive_user_data_folder_access, enabled);
}
HRESULT EnvironmentOptions::put_ExclusiveUserDataFolderAccess(BOOL enabled)
{
    return put_flag(m_settings.exclusive_user_data_folder_access, enabled);
}
HRESULT EnvironmentOptions::get_IsCustomCrashReportingEnabled(BOOL* enabled)
{
    return get_flag(m_settings.custom_crash_reporting, enabled);
}
HRESULT EnvironmentOptions::put_IsCustomCrashReportingEnabled(BOOL enabled)
{
    return put_flag(m_settings.custom_crash_reporting, enabled);
}
// The one flag that is on by default; the other four start as false.
HRESULT EnvironmentOptions::get_EnableTrackingPrevention(BOOL* enabled)
{
    return get_flag(m_settings.tracking_prevention, enabled);
}
HRESULT EnvironmentOptions::put_EnableTrackingPrevention(BOOL enabled)
{
    return put_flag(m_settings.tracking_prevention, enabled);
}
HRESULT EnvironmentOptions::get_AreBrowserExtensionsEnabled(BOOL* enabled)
{
    return get_flag(m_settings.browser_extensions, enabled);
}
HRESULT EnvironmentOptions::put_AreBrowserExtensionsEnabled(BOOL enabled)
{
    return put_flag(m_settings.browser_extensions, enabled);
}

}  // namespace kole::platform::win32
