/*
 * Calls the DPI functions of user32 and shcore through pointers looked up by name, so the program
 * still starts on a Windows that lacks them. Each library is loaded on first use and kept in a
 * static, and the queries keep their pointers the same way, null included. A null pointer or a
 * failed call leads to a device context query or to AdjustWindowRectEx. Awareness comes first,
 * since Windows gives an unaware process scaled numbers.
 */
#include "platform/win32/dpi.h"

#include "platform/win32/native_library.h"

namespace kole::platform::win32 {

namespace {

using SetProcessDpiAwarenessContextFunction = BOOL WINAPI(DPI_AWARENESS_CONTEXT);
using SetProcessDpiAwarenessFunction = HRESULT WINAPI(int);
using SetProcessDPIAwareFunction = BOOL WINAPI();
using GetDpiForWindowFunction = UINT WINAPI(HWND);
using GetDpiForMonitorFunction = HRESULT WINAPI(HMONITOR, int, UINT*, UINT*);
using AdjustWindowRectExForDpiFunction = BOOL WINAPI(RECT*, DWORD, BOOL, DWORD, UINT);

constexpr int process_per_monitor_dpi_aware = 2;
constexpr int monitor_effective_dpi = 0;

const NativeLibrary& user32()
{
    static const auto library = NativeLibrary::load_system(L"user32.dll");
    return library;
}

const NativeLibrary& shcore()
{
    static const auto library = NativeLibrary::load_system(L"shcore.dll");
    return library;
}

// The DPI of the screen `window` is drawn on; the desktop's when `window` is null.
UINT screen_dpi(HWND window)
{
    // Stays at 96 when there is no device context or it reports nothing positive.
    UINT dpi = base_dpi;
    if (HDC context = GetDC(window)) {
        if (int device_dpi = GetDeviceCaps(context, LOGPIXELSX); device_dpi > 0)
            dpi = static_cast<UINT>(device_dpi);
        ReleaseDC(window, context);
    }
    return dpi;
}

}  // namespace

void declare_process_dpi_awareness()
{
    static bool declared = false;
    if (declared)
        return;
    // Set before the attempt, so a failed one is not repeated.
    declared = true;

    if (auto* set_context = user32().symbol<SetProcessDpiAwarenessContextFunction>("SetProcessDpiAwarenessContext")) {
        // A Windows that has this function but not the v2 context refuses the first call, and
        // plain per-monitor is tried.
        if (!set_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2))
            set_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
        return;
    }
    if (auto* set_awareness = shcore().symbol<SetProcessDpiAwarenessFunction>("SetProcessDpiAwareness")) {
        set_awareness(process_per_monitor_dpi_aware);
        return;
    }
    if (auto* set_aware = user32().symbol<SetProcessDPIAwareFunction>("SetProcessDPIAware"))
        set_aware();
}

UINT window_dpi(HWND window)
{
    static auto* const get_dpi = user32().symbol<GetDpiForWindowFunction>("GetDpiForWindow");
    if (get_dpi) {
        // Zero means the handle is not a valid window; the device context query answers then.
        if (UINT dpi = get_dpi(window))
            return dpi;
    }
    return screen_dpi(window);
}

UINT monitor_dpi(HMONITOR monitor)
{
    static auto* const get_dpi = shcore().symbol<GetDpiForMonitorFunction>("GetDpiForMonitor");
    UINT x = 0;
    UINT y = 0;
    // The effective DPI is the same on both axes, so x stands for both.
    if (get_dpi && SUCCEEDED(get_dpi(monitor, monitor_effective_dpi, &x, &y)) && x > 0)
        return x;
    return screen_dpi(nullptr);
}

RECT window_rect_for_client(RECT client, DWORD style, DWORD extended_style, UINT dpi)
{
    static auto* const adjust_for_dpi
        = user32().symbol<AdjustWindowRectExForDpiFunction>("AdjustWindowRectExForDpi");
    RECT rect = client;
    if (!adjust_for_dpi || !adjust_for_dpi(&rect, style, FALSE, extended_style, dpi)) {
        // Starts again from the client rectangle, as a failed call may have changed it. The older
        // function takes no DPI, so `dpi` has no effect here.
        rect = client;
        AdjustWindowRectEx(&rect, style, FALSE, extended_style);
    }
    return rect;
}

}  // namespace kole::platform::win32
