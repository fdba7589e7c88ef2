#include "platform/win32/missing_runtime_dialog.h"

#include "config/naming.h"
#include "platform/win32/native_library.h"
#include "platform/win32/text.h"
#include "platform/win32/windows_headers.h"
#include "window/missing_runtime.h"

#include <bit>
#include <commctrl.h>
#include <shellapi.h>

namespace kole::platform::win32 {

namespace {

using TaskDialogIndirectFunction = HRESULT WINAPI(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

WNDPROC dialog_procedure = nullptr;

// Escape (and Alt+F4) reach a dialog as a cancel command. Ending the dialog on it
// ourselves keeps it cancellable where the task dialog would ignore a cancel without a
// Cancel button (wine does); Windows ends it the same way.
LRESULT CALLBACK cancellable_dialog_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_COMMAND && LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return 0;
    }
    return CallWindowProcW(dialog_procedure, dialog, message, wparam, lparam);
}

HRESULT CALLBACK on_dialog_notification(HWND dialog, UINT notification, WPARAM, LPARAM lparam, LONG_PTR)
{
    if (notification == TDN_CREATED) {
        dialog_procedure = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(cancellable_dialog_procedure)));
    }
    if (notification == TDN_HYPERLINK_CLICKED)
        ShellExecuteW(nullptr, L"open", reinterpret_cast<const wchar_t*>(lparam), nullptr, nullptr, SW_SHOWNORMAL);
    return S_OK;
}

// The task dialog lives in version 6 of the common controls, which the manifest
// selects; without it (or on systems before Vista) a plain message box says the same.
TaskDialogIndirectFunction* task_dialog_indirect()
{
    HMODULE controls = GetModuleHandleW(L"comctl32.dll");
    if (!controls)
        controls = LoadLibraryW(L"comctl32.dll");
    if (!controls)
        return nullptr;
    return std::bit_cast<TaskDialogIndirectFunction*>(GetProcAddress(controls, "TaskDialogIndirect"));
}

}  // namespace

namespace {

// The modal "Error" task dialog with `content` (task dialog markup), or a plain
// message box with `plain` where there is no task dialog.
void show_error_dialog(const std::wstring& content, const std::wstring& plain)
{
    const std::wstring title = to_utf16(window::missing_runtime_dialog_title);
    if (auto* show = task_dialog_indirect()) {
        TASKDIALOGCONFIG config {};
        config.cbSize = sizeof config;
        config.hwndParent = nullptr;
        config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
        config.dwCommonButtons = TDCBF_OK_BUTTON;
        config.pszWindowTitle = title.c_str();
        config.pszMainIcon = TD_ERROR_ICON;
        config.pszContent = content.c_str();
        config.pfCallback = on_dialog_notification;
        if (SUCCEEDED(show(&config, nullptr, nullptr, nullptr)))
            return;
    }
    MessageBoxW(nullptr, plain.c_str(), title.c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace

void show_missing_runtime_dialog()
{
    show_error_dialog(
        to_utf16(window::missing_runtime_dialog_content(naming::webview2_download_url)),
        to_utf16(window::missing_runtime_dialog_content(naming::webview2_download_url, window::LinkMarkup::plain)));
}

void show_runtime_failure_dialog(const std::string& reason)
{
    const std::wstring content = to_utf16(window::runtime_failure_dialog_content(reason));
    show_error_dialog(content, content);
}

}  // namespace kole::platform::win32
