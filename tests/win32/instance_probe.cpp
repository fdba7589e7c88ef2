// Looks at the shell's main windows from another process, the way the end-to-end tests
// need it when a second start hands over to the first.
// Usage: kole_instance_probe wait|minimize|cover|state <title>
//   wait      waits up to 60 s for a visible top-level window of the main class with the
//             title, then prints "found"
//   minimize  minimises that window, then prints "minimized" once it is
//   cover     shows a window of its own in the foreground, prints "covered" and keeps
//             it for 30 s: another program the person has turned to
//   state     prints "windows=<count> iconic=<0|1> foreground=<0|1>" for the windows of
//             the main class with the title
//   command   waits as `wait` does, then prints the command line the window's process
//             was started with, read from its process parameters

#include <windows.h>
#include <winternl.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr wchar_t main_class[] = L"Window Class";

struct Search {
    const wchar_t* title;
    std::vector<HWND> found;
};

BOOL CALLBACK collect(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<Search*>(data);
    wchar_t class_name[64] = {};
    wchar_t title[256] = {};
    GetClassNameW(window, class_name, 64);
    GetWindowTextW(window, title, 256);
    if (std::wcscmp(class_name, main_class) == 0 && std::wcscmp(title, search->title) == 0)
        search->found.push_back(window);
    return TRUE;
}

std::vector<HWND> main_windows(const wchar_t* title)
{
    Search search {title, {}};
    EnumWindows(collect, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool wait_until(bool (*done)(HWND), HWND window)
{
    const ULONGLONG deadline = GetTickCount64() + 60000;
    while (!done(window)) {
        if (GetTickCount64() > deadline)
            return false;
        Sleep(20);
    }
    return true;
}

HWND wait_for_window(const wchar_t* title)
{
    const ULONGLONG deadline = GetTickCount64() + 60000;
    for (;;) {
        for (HWND window : main_windows(title))
            if (IsWindowVisible(window))
                return window;
        if (GetTickCount64() > deadline)
            return nullptr;
        Sleep(20);
    }
}

int cover()
{
    HWND window = CreateWindowExW(0, L"STATIC", L"Another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 200,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetForegroundWindow(window);
    const ULONGLONG deadline = GetTickCount64() + 500;
    while (GetForegroundWindow() != window && GetTickCount64() < deadline)
        Sleep(20);
    std::printf(GetForegroundWindow() == window ? "covered\n" : "not in front\n");
    std::fflush(stdout);
    const ULONGLONG end = GetTickCount64() + 30000;
    MSG message;
    while (GetTickCount64() < end) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        Sleep(10);
    }
    return 0;
}

// What the process was started with: its PEB's process parameters, read from outside.
std::wstring command_line_of(HWND window)
{
    DWORD process_id = 0;
    GetWindowThreadProcessId(window, &process_id);
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, process_id);
    if (!process)
        return L"";
    std::wstring text;
    PROCESS_BASIC_INFORMATION basic {};
    PEB peb {};
    RTL_USER_PROCESS_PARAMETERS parameters {};
    if (NT_SUCCESS(NtQueryInformationProcess(process, ProcessBasicInformation, &basic, sizeof basic, nullptr))
        && ReadProcessMemory(process, basic.PebBaseAddress, &peb, sizeof peb, nullptr)
        && ReadProcessMemory(process, peb.ProcessParameters, &parameters, sizeof parameters, nullptr)) {
        text.resize(parameters.CommandLine.Length / sizeof(wchar_t));
        if (!ReadProcessMemory(process, parameters.CommandLine.Buffer, text.data(), parameters.CommandLine.Length,
                               nullptr))
            text.clear();
    }
    CloseHandle(process);
    return text;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: kole_instance_probe wait|minimize|cover|state|command <title>\n");
        return 2;
    }
    const wchar_t* command = argv[1];
    const wchar_t* title = argv[2];
    if (std::wcscmp(command, L"state") == 0) {
        const auto windows = main_windows(title);
        const HWND foreground = GetForegroundWindow();
        bool iconic = false;
        bool in_front = false;
        for (HWND window : windows) {
            iconic = iconic || IsIconic(window);
            in_front = in_front || window == foreground;
        }
        std::printf("windows=%zu iconic=%d foreground=%d\n", windows.size(), iconic, in_front);
        return 0;
    }
    if (std::wcscmp(command, L"cover") == 0)
        return cover();
    HWND window = wait_for_window(title);
    if (!window) {
        std::printf("timeout\n");
        return 1;
    }
    if (std::wcscmp(command, L"minimize") == 0) {
        ShowWindow(window, SW_MINIMIZE);
        if (!wait_until([](HWND shown) { return IsIconic(shown) != FALSE; }, window)) {
            std::printf("still shown\n");
            return 1;
        }
        std::printf("minimized\n");
        return 0;
    }
    if (std::wcscmp(command, L"command") == 0) {
        std::printf("%ls\n", command_line_of(window).c_str());
        return 0;
    }
    std::printf("found\n");
    return 0;
}
