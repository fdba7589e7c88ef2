// The editing commands of predefined menu items.

#include "platform/win32/webview2_host.h"

namespace kole::platform::win32 {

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

}  // namespace kole::platform::win32
