/*
 * Works out whether window frames should be light or dark and applies the answer to a window.
 * Three separate readings, the registry value, high contrast and the shell's own opinion, go to
 * window::frame_theme, which decides; a reading that cannot be had is passed on as missing, not as
 * a guess. Applying goes by build number, since Windows has changed how a frame is told to be
 * dark.
 */
#include "platform/win32/theme.h"

#include "platform/win32/native_library.h"
#include "platform/win32/windows_version.h"
#include "window/dark_frame.h"

#include <dwmapi.h>

#include <cwchar>

namespace kole::platform::win32 {

namespace {

using ShouldAppsUseDarkModeFunction = BOOL WINAPI();

constexpr wchar_t personalize_key[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t dark_mode_property[] = L"UseImmersiveDarkModeColors";

std::optional<std::uint32_t> apps_use_light_theme()
{
    DWORD value = 0;
    DWORD size = sizeof value;
    // RRF_RT_REG_DWORD refuses a value of any other type, which then counts as missing.
    if (RegGetValueW(HKEY_CURRENT_USER, personalize_key, L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value,
                     &size)
        != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

bool high_contrast_on()
{
    HIGHCONTRASTW high_contrast {};
    // The system call checks this size, so it must be set first.
    high_contrast.cbSize = sizeof high_contrast;
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof high_contrast, &high_contrast, 0)
        && (high_contrast.dwFlags & HCF_HIGHCONTRASTON);
}

// The shell's unnamed "should apps use dark mode" (uxtheme ordinal 132), present from
// build 17763 on.
std::optional<bool> system_prefers_dark()
{
    if (windows_build_number() < 17763)
        return std::nullopt;
    static const auto uxtheme = NativeLibrary::load_system(L"uxtheme.dll");
    // Looked up by number, so the build check above has to come first. The library is static as
    // well, which keeps it loaded for as long as the pointer is used.
    static auto* const should_use_dark
        = uxtheme.symbol<ShouldAppsUseDarkModeFunction>(MAKEINTRESOURCEA(132));
    if (!should_use_dark)
        return std::nullopt;
    return should_use_dark() != FALSE;
}

}  // namespace

std::uint32_t windows_build_number()
{
    // Read once and kept, as the build cannot change while the process runs.
    static const std::uint32_t build = windows_version().build;
    return build;
}

Theme system_frame_theme()
{
    // Nothing is cached here: each call reads the settings again, so it can be used right after a
    // change.
    return window::frame_theme(apps_use_light_theme(), high_contrast_on(), system_prefers_dark());
}

void apply_frame_theme(HWND window, Theme theme)
{
    // A BOOL rather than a bool, because the window manager reads a four-byte value through the
    // pointer.
    BOOL dark = theme == Theme::dark;
    switch (window::dark_frame_method(windows_build_number())) {
    case window::DarkFrameMethod::dwm_attribute_19:
        DwmSetWindowAttribute(window, window::dwm_attribute_dark_mode_before_20h1, &dark, sizeof dark);
        break;
    case window::DarkFrameMethod::dwm_attribute_20:
        DwmSetWindowAttribute(window, window::dwm_attribute_immersive_dark_mode, &dark, sizeof dark);
        break;
    case window::DarkFrameMethod::window_property:
        SetPropW(window, dark_mode_property, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(dark)));
        break;
    }
    // Windows 10 keeps drawing a shown frame in its old colour until the next
    // activation: the frame is recalculated and drawn again now.
    if (IsWindowVisible(window)) {
        // The flags keep size, position, order and activation as they are; only the frame is
        // worked out anew.
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
        RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    }
}

bool is_theme_setting_change(LPARAM lparam)
{
    const auto* text = reinterpret_cast<const wchar_t*>(lparam);
    // The message may carry no text, hence the null check before comparing.
    return text && std::wcscmp(text, L"ImmersiveColorSet") == 0;
}

}  // namespace kole::platform::win32
