#pragma once

// Turning answers into IPC scheme responses. Every answer of the IPC scheme, transport
// errors included, is readable cross-origin and exposes the response-kind header.

#include "bridge/invoke.h"
#include "platform/platform.h"

#include <string>

namespace kole::bridge {

// Adds "Access-Control-Allow-Origin: *" and exposes the response-kind header.
void add_common_ipc_headers(platform::Headers& headers);

// A transport-level answer: `status` with a text/plain body and no response kind.
platform::SchemeResponse ipc_text_response(int status, std::string text);

// A command's answer: 200 with response kind "ok" (JSON or raw bytes) or "error" (the
// failure value as JSON).
platform::SchemeResponse ipc_response(InvokeResponse response);

}  // namespace kole::bridge
