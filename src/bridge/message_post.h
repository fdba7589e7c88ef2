#pragma once

// The message-post transport: the JSON text a page sends through window.ipc when it
// cannot use the IPC scheme, and the scripts that carry the answers back.

#include "base/result.h"
#include "base/url.h"
#include "bridge/channel.h"
#include "bridge/invoke.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace kole::bridge {

// Whether the page has given up on the IPC scheme for the rest of its life.
enum class CustomProtocolIpc { available, blocked };

struct MessagePost {
    InvokeRequest request;  // labels left empty
    CustomProtocolIpc custom_protocol_ipc = CustomProtocolIpc::available;
};

// Reads a posted message strictly: unknown top-level members are refused, the members of
// `options` other than `headers` and `customProtocolIpcBlocked` belong to the caller and
// are ignored. Fails with the JSON reader's message.
Result<MessagePost> parse_message_post(std::string_view text, const Url& page_url);

// The script that reports an unreadable message in the page's console.
std::string message_post_error_script(std::string_view reader_message);

// Whether an answer may travel through the response channel, whose large bodies are
// fetched over the IPC scheme.
enum class ResponseChannel { usable, unusable };
ResponseChannel response_channel_for(std::string_view cmd, CustomProtocolIpc custom_protocol_ipc);

// Large JSON objects and arrays go to the page as a JSON.parse('...') string instead of
// a script literal, unless that form would not fit in a JavaScript string.
inline constexpr std::size_t max_literal_json_length = 10240;
inline constexpr std::size_t json_parse_form_limit = (std::size_t { 1 } << 30) - 2;

enum class JsonScriptForm { literal, json_parse };

// The length of "JSON.parse('<escaped json_text>')".
std::size_t json_parse_form_length(std::string_view json_text);

// Picks the form from the text's first byte ('\0' for an empty text), its length and
// the length its JSON.parse form would have.
JsonScriptForm choose_json_script_form(char first_byte, std::size_t json_length, std::size_t form_length);

// Whether an object or array text may hold a member named "__proto__", spelled out or
// with escapes. In a script literal such a member would set the prototype instead of
// becoming a member; JSON.parse keeps it.
bool may_name_prototype(std::string_view json_text);

// A valid JSON text as a script expression, in the chosen form; texts that may name
// the prototype always go through JSON.parse (when that form fits).
std::string json_script_value(std::string_view json_text);

// Most answers call one page callback with one JSON value; the rest (the response
// channel) are a script of their own.
struct CallbackAnswer {
    std::uint32_t callback = 0;
    std::string json;  // a valid JSON text
};
using MessagePostAnswer = std::variant<CallbackAnswer, std::string>;

// Where a posted call's answer goes: its two callbacks in the document that asked.
struct AnswerAddress {
    std::uint32_t callback = 0;
    std::uint32_t error = 0;
    PageDocument document;
};

// The answer to a posted call with `response`.
MessagePostAnswer message_post_answer(InvokeResponse response, const AnswerAddress& to, ResponseChannel channel,
                                      ChannelDataQueue& queue);

// The answer as a script to evaluate in the page.
std::string message_post_answer_script(MessagePostAnswer answer);

// The answer as the text that rides a posted message's reply: the callback id, one
// space and the JSON text, which the page's shim reads back with JSON.parse.
std::string message_post_reply_text(const CallbackAnswer& answer);

// The script that answers a posted call with `response`. `request` needs the ids, the
// page URL, the web view label and the document's load, not the body.
std::string message_post_response_script(InvokeResponse response, const InvokeRequest& request,
                                         ResponseChannel channel, ChannelDataQueue& queue);

}  // namespace kole::bridge
