#pragma once

// The IPC scheme handler's decisions, without a web view: which requests are answered
// at once (preflight, refused methods, malformed calls) and how a POST becomes an
// InvokeRequest. The caller looks up the web view, fills in the labels and dispatches.

#include "base/result.h"
#include "bridge/invoke.h"
#include "platform/platform.h"

#include <optional>
#include <variant>

namespace kole::bridge {

// The answer to anything but POST: the CORS preflight for OPTIONS, 405 for the rest.
// nullopt for POST, which goes on to the web view lookup and parse_ipc_post.
std::optional<platform::SchemeResponse> answer_ipc_method(const platform::SchemeRequest& request);

// The answer when the request's web view no longer exists.
platform::SchemeResponse webview_gone_response();

// Reads a POST into a call, stopping at the first problem with its text. The labels of
// the result are left empty.
Result<InvokeRequest> read_ipc_call(platform::SchemeRequest request);

// read_ipc_call, with a problem turned into its 500 text/plain answer.
std::variant<InvokeRequest, platform::SchemeResponse> parse_ipc_post(platform::SchemeRequest request);

}  // namespace kole::bridge
