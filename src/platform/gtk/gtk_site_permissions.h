#pragma once

// What a page asks the person for — camera, microphone, screen, location, clipboard,
// pointer lock, protected content — asked on the shell's window for the hosted origin
// alone, and answered from the answers file in the profile folder.

#include "platform/gtk/gtk_window.h"

#include <webkit2/webkit2.h>

#include <filesystem>
#include <string>

namespace kole::platform::gtk {

// Wires `view` up; what this keeps lives as long as the view. `origin` may be empty:
// then every request is refused without a prompt.
void attach_site_permissions(WebKitWebView* view, GtkShellWindow& window, const std::string& origin,
                             const std::filesystem::path& answers_file);

}  // namespace kole::platform::gtk
