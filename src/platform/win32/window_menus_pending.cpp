// Monitors, the pointer, menus and predefined-item work are not written for Win32
// yet: the queries answer a clear error, the window actions do nothing.

#include "platform/win32/webview2_host.h"
#include "platform/win32/win32_runtime.h"
#include "platform/win32/win32_window.h"

namespace kole::platform::win32 {

namespace {

Error not_yet(const char* what)
{
    return Error(std::string(what) + " are not available on this platform yet");
}

}  // namespace

// WebView2 has no editing-command call of its own; the page's execCommand does the work
// (not verified against the real runtime yet).
void WebView2Host::run_editing_command(EditingCommand command)
{
    const char* name = "copy";
    switch (command) {
    case EditingCommand::copy: name = "copy"; break;
    case EditingCommand::cut: name = "cut"; break;
    case EditingCommand::paste: name = "paste"; break;
    case EditingCommand::select_all: name = "selectAll"; break;
    case EditingCommand::undo: name = "undo"; break;
    case EditingCommand::redo: name = "redo"; break;
    }
    evaluate_script(std::string("document.execCommand(\"") + name + "\")");
}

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
