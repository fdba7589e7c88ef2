#pragma once

// The IPC scheme handler's decisions, without a web view: which requests are answered
// at once (preflight, refused methods, malformed calls) and how a POST becomes an
// InvokeRequest. The caller looks up the web view, fills in the labels and dispatches.

#include "base/result.h"
#include "bridge/invoke.h"
#include "platform/platform.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <variant>

namespace kole::bridge {

// The answer to anything but POST: the CORS preflight for OPTIONS, 405 for the rest.
// nullopt for POST, which goes on to the web view lookup and parse_ipc_post.
std::optional<platform::SchemeResponse> answer_ipc_method(const platform::SchemeRequest& request);

// The answer when the request's web view no longer exists.
platform::SchemeResponse webview_gone_response();

// The most body a call may carry: far above any real payload, so that a page cannot
// make the shell read or parse without end. Raw bytes may be larger, for uploads.
inline constexpr std::size_t max_json_body_bytes = std::size_t {64} << 20;
inline constexpr std::size_t max_bytes_body_bytes = std::size_t {1} << 30;

// The access-control list's answer to a call it refuses, judged from the call's
// command and origin (its body still unread), or nothing when the call may run.
using IpcRefusal = std::function<std::optional<InvokeResponse>(std::string_view cmd, const Url& page_url)>;

// What a POST's headers decide before its body is read: a malformed call is answered
// (with read_ipc_call's texts), a call whose invoke key `key_matches` refuses is
// dropped, a call that `refusal` refuses gets its answer, and any other call's body is
// read up to the bound of its content type.
platform::SchemeScreening screen_ipc_post(const platform::SchemeRequest& head,
                                          const std::function<bool(std::string_view key)>& key_matches,
                                          const IpcRefusal& refusal);

// Reads a POST into a call, stopping at the first problem with its text. The labels of
// the result are left empty.
Result<InvokeRequest> read_ipc_call(platform::SchemeRequest request);

// read_ipc_call, with a problem turned into its 500 text/plain answer, and a body over
// its bound into 413.
std::variant<InvokeRequest, platform::SchemeResponse> parse_ipc_post(platform::SchemeRequest request);

}  // namespace kole::bridge
