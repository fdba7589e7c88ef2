// Monitors, the pointer, menus and predefined-item work are not written for Win32
// yet: the queries answer a clear error, the actions do nothing.

#include "platform/win32/win32_runtime.h"
#include "platform/win32/win32_window.h"

namespace kole::platform::win32 {

namespace {

Error not_yet(const char* what)
{
    return Error(std::string(what) + " are not available on this platform yet");
}

}  // namespace

std::optional<Monitor> Win32Window::current_monitor() const
{
    return std::nullopt;
}

void Win32Window::perform(WindowAction, const std::string&, const std::string&) {}

Result<void> Win32Window::set_menu_bar(std::optional<std::vector<MenuEntry>>, MenuActivated)
{
    return not_yet("menus");
}

Result<void> Win32Window::popup_menu(std::vector<MenuEntry>, std::optional<PhysicalPosition>, MenuActivated)
{
    return not_yet("menus");
}

Result<std::vector<Monitor>> Win32Runtime::monitors() const
{
    return not_yet("monitor queries");
}

Result<std::optional<Monitor>> Win32Runtime::primary_monitor() const
{
    return not_yet("monitor queries");
}

Result<CursorPosition> Win32Runtime::cursor_position() const
{
    return not_yet("pointer queries");
}

}  // namespace kole::platform::win32
