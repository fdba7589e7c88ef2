#pragma once

// What one page call carries into the shell, and what goes back. Both transports
// (the IPC scheme and message-post) produce the same InvokeRequest.

#include "base/url.h"
#include "platform/platform.h"

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace kole::bridge {

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

// The payload of a call: a JSON value, or raw bytes (ArrayBuffer, typed arrays).
using InvokeBody = std::variant<Json, Bytes>;

struct InvokeRequest {
    std::string cmd;  // the command key, e.g. "plugin:app|version"
    std::uint32_t callback = 0;
    std::uint32_t error = 0;
    Url page_url;
    InvokeBody body;
    platform::Headers headers;
    std::string invoke_key;
    std::string webview_label;
    std::string window_label;
    // The web view's document count when the call arrived: which document sent it.
    std::uint64_t document_load = 0;
};

// Success with a JSON text, success with raw bytes, or failure with a JSON value.
struct InvokeOkJson {
    std::string json;
    // Written by the shell's own JSON writer, so valid JSON: message-post need not read
    // it again before it reaches the page.
    bool written_by_shell = false;
};
struct InvokeOkBytes {
    Bytes bytes;
};
struct InvokeFailure {
    Json value;
};
using InvokeResponse = std::variant<InvokeOkJson, InvokeOkBytes, InvokeFailure>;

inline InvokeResponse ok_json(const Json& value) { return InvokeOkJson{value.dump(), true}; }
inline InvokeResponse failure(std::string message) { return InvokeFailure{Json(std::move(message))}; }

// Answers one request. Called once, from any thread, at any later time.
using Responder = std::function<void(InvokeResponse)>;

}  // namespace kole::bridge
