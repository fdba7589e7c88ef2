#pragma once

// The runtime's own notification permission: allowed for the hosted origin, where the
// page's frames, workers and service worker ask it, and denied to every other origin.
// Other kinds of permission stay the runtime's to decide.

#include "platform/win32/webview2.h"

#include <string>

namespace kole::platform::win32 {

// Whether the document or worker at `uri` is of the granted origin (none when empty).
bool is_granted_origin(const std::string& uri, const std::string& granted_origin);

// The answer to a request of `kind` from the document at `uri`; DEFAULT leaves it alone.
COREWEBVIEW2_PERMISSION_STATE permission_answer(COREWEBVIEW2_PERMISSION_KIND kind, const std::string& uri,
                                                     const std::string& granted_origin);

// Reads the request and sets its state where permission_answer has one.
HRESULT answer_permission_request(ICoreWebView2PermissionRequestedEventArgs& args,
                                  const std::string& granted_origin);

}  // namespace kole::platform::win32
