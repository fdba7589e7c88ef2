// A minimal Win32 program: one task dialog titled "Error" with an OK button, then exit.
// The start-up benchmark compares the shell's time to its missing-runtime dialog with this.

#include <windows.h>

#include <commctrl.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    TASKDIALOGCONFIG config {};
    config.cbSize = sizeof config;
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
    config.dwCommonButtons = TDCBF_OK_BUTTON;
    config.pszWindowTitle = L"Error";
    config.pszMainIcon = TD_ERROR_ICON;
    config.pszContent = L"A minimal task dialog.";
    TaskDialogIndirect(&config, nullptr, nullptr, nullptr);
    return 0;
}
