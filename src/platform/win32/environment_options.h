#pragma once

// The options object handed to the runtime with the environment: browser arguments,
// language, and the switches the shell keeps off (single sign-on, exclusive profile
// access, custom crash reporting, browser extensions).

#include "platform/win32/com_object.h"
#include "platform/win32/webview2.h"

#include <string>

namespace kole::platform::win32 {

struct EnvironmentSettings {
    std::wstring additional_browser_arguments;
    std::wstring language;
    // The oldest runtime the shell works with; newer interfaces are asked for and
    // done without when missing.
    std::wstring target_compatible_browser_version = L"86.0.616.0";
    bool allow_single_sign_on = false;
    bool exclusive_user_data_folder_access = false;
    bool custom_crash_reporting = false;
    bool tracking_prevention = true;
    bool browser_extensions = false;
};

class EnvironmentOptions final
    : public ComObject<ICoreWebView2EnvironmentOptions, ICoreWebView2EnvironmentOptions2,
                       ICoreWebView2EnvironmentOptions3, ICoreWebView2EnvironmentOptions5,
                       ICoreWebView2EnvironmentOptions6> {
public:
    explicit EnvironmentOptions(EnvironmentSettings settings) : m_settings(std::move(settings)) {}

    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override;
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override;
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override;
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override;
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override;
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override;
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override;
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override;
    HRESULT STDMETHODCALLTYPE get_ExclusiveUserDataFolderAccess(BOOL* enabled) override;
    HRESULT STDMETHODCALLTYPE put_ExclusiveUserDataFolderAccess(BOOL enabled) override;
    HRESULT STDMETHODCALLTYPE get_IsCustomCrashReportingEnabled(BOOL* enabled) override;
    HRESULT STDMETHODCALLTYPE put_IsCustomCrashReportingEnabled(BOOL enabled) override;
    HRESULT STDMETHODCALLTYPE get_EnableTrackingPrevention(BOOL* enabled) override;
    HRESULT STDMETHODCALLTYPE put_EnableTrackingPrevention(BOOL enabled) override;
    HRESULT STDMETHODCALLTYPE get_AreBrowserExtensionsEnabled(BOOL* enabled) override;
    HRESULT STDMETHODCALLTYPE put_AreBrowserExtensionsEnabled(BOOL enabled) override;

private:
    EnvironmentSettings m_settings;
};

// A copy of `text` in memory from CoTaskMemAlloc, which the caller frees with
// CoTaskMemFree: how COM hands out strings. Null when memory runs out.
LPWSTR co_task_string(std::wstring_view text);

}  // namespace kole::platform::win32
