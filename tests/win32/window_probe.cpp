// Waits for a top-level window with a given title, prints its class and the time it
// took, then presses Escape in it. Used by the end-to-end tests to answer the shell's
// dialog the way a user would.
// Usage: kole_window_probe <title> <timeout in ms>

#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: kole_window_probe <title> <timeout ms>\n");
        return 2;
    }
    const wchar_t* title = argv[1];
    const ULONGLONG timeout = std::wcstoul(argv[2], nullptr, 10);
    const ULONGLONG start = GetTickCount64();
    HWND window = nullptr;
    while (!(window = FindWindowW(nullptr, title)) || !IsWindowVisible(window)) {
        if (GetTickCount64() - start > timeout) {
            std::printf("timeout\n");
            return 1;
        }
        Sleep(10);
    }
    wchar_t class_name[64] = {};
    GetClassNameW(window, class_name, 64);
    std::printf("found class=%ls after_ms=%llu\n", class_name, GetTickCount64() - start);
    std::fflush(stdout);

    // Escape as keyboard input to the dialog's focused control, the way a key press
    // arrives: the dialog's own message loop turns it into a cancel.
    SetForegroundWindow(window);
    Sleep(200);
    DWORD thread = GetWindowThreadProcessId(window, nullptr);
    GUITHREADINFO gui {};
    gui.cbSize = sizeof gui;
    HWND target = window;
    if (GetGUIThreadInfo(thread, &gui) && gui.hwndFocus && IsChild(window, gui.hwndFocus))
        target = gui.hwndFocus;

    const LPARAM down = 1 | (MapVirtualKeyW(VK_ESCAPE, MAPVK_VK_TO_VSC) << 16);
    PostMessageW(target, WM_KEYDOWN, VK_ESCAPE, down);
    PostMessageW(target, WM_KEYUP, VK_ESCAPE, down | (1u << 30) | (1u << 31));

    // The dialog is gone once the shell has handled the key.
    while (IsWindow(window)) {
        if (GetTickCount64() - start > timeout) {
            std::printf("still open\n");
            return 1;
        }
        Sleep(10);
    }
    std::printf("closed\n");
    return 0;
}
