#pragma once

// WebKit's own notifications: permission for the one granted origin (and nobody
// else), the permission state the engine answers, and what it shows handed to the
// shell, whose clicks and closes go back to WebKit.

#include "platform/engine_notification.h"

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

namespace kole::platform::gtk {

class GtkRuntime;

// Wires `view` (and its context) up; what this keeps lives as long as the view.
// `origin` may be empty (nobody is granted) and `sink` null (nothing is shown).
void attach_engine_notifications(WebKitWebContext* context, WebKitWebView* view, GtkRuntime& runtime,
                                 const std::string& label, const std::string& origin,
                                 std::shared_ptr<EngineNotificationSink> sink);

}  // namespace kole::platform::gtk
