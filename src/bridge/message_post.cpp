#include "bridge/message_post.h"

#include "base/json_describe.h"
#include "bridge/callback_script.h"
#include "bridge/json_text.h"
#include "bridge/json_values.h"
#include "config/naming.h"

#include <algorithm>
#include <array>
#include <span>

namespace kole::bridge {

namespace {

using Json = nlohmann::json;

Error unknown_field(std::string_view name, std::span<const std::string_view> known)
{
    std::string message = "unknown field `" + std::string(name) + "`, expected one of ";
    for (std::size_t i = 0; i < known.size(); ++i) {
        if (i != 0)
            message += ", ";
        message += "`" + std::string(known[i]) + "`";
    }
    return Error(message);
}

Error missing_field(std::string_view name)
{
    return Error("missing field `" + std::string(name) + "`");
}

Result<platform::Headers> read_headers(const Json& value)
{
    if (value.is_null())
        return platform::Headers {};
    if (!value.is_object())
        return Error(invalid_type_message(value, "a map"));
    platform::Headers headers;
    for (const auto& [name, header_value] : value.items()) {
        auto text = read_string(header_value);
        if (!text)
            return text.error();
        headers.emplace_back(name, std::move(text.value()));
    }
    return headers;
}

Result<void> read_options(const Json& value, MessagePost& post)
{
    if (value.is_null())
        return {};
    if (!value.is_object())
        return Error(invalid_type_message(value, "a map"));
    if (auto headers = value.find("headers"); headers != value.end()) {
        auto read = read_headers(*headers);
        if (!read)
            return read.error();
        post.request.headers = std::move(read.value());
    }
    if (auto blocked = value.find("customProtocolIpcBlocked"); blocked != value.end() && !blocked->is_null()) {
        auto flag = read_bool(*blocked);
        if (!flag)
            return flag.error();
        post.custom_protocol_ipc = flag.value() ? CustomProtocolIpc::blocked : CustomProtocolIpc::available;
    }
    return {};
}

// What replaces a character in the single-quoted JSON.parse form, and how many bytes
// it replaces; nothing for a byte that stays. Line ends cannot stand raw in a quoted
// string, so they are escaped along with the quote and the backslash.
struct Escape {
    std::string_view text;
    std::size_t replaced = 0;
};

Escape escape_at(std::string_view json, std::size_t at)
{
    switch (json[at]) {
    case '\\':
        return { "\\\\", 1 };
    case '\'':
        return { "\\'", 1 };
    case '\n':
        return { "\\n", 1 };
    case '\r':
        return { "\\r", 1 };
    case '\xE2':
        if (at + 2 < json.size() && json[at + 1] == '\x80' && (json[at + 2] == '\xA8' || json[at + 2] == '\xA9'))
            return { json[at + 2] == '\xA8' ? "\\u2028" : "\\u2029", 3 };
        return {};
    default:
        return {};
    }
}

constexpr std::string_view json_parse_open = "JSON.parse('";
constexpr std::string_view json_parse_close = "')";

std::string json_parse_form(std::string_view json_text, std::size_t form_length)
{
    std::string form;
    form.reserve(form_length);
    form.append(json_parse_open);
    for (std::size_t i = 0; i < json_text.size();) {
        auto escape = escape_at(json_text, i);
        if (escape.replaced == 0) {
            form.push_back(json_text[i++]);
            continue;
        }
        form.append(escape.text);
        i += escape.replaced;
    }
    form.append(json_parse_close);
    return form;
}

CallbackAnswer unwritable_value(std::uint32_t error_callback, std::string_view message)
{
    return {error_callback, script_string_literal(message)};
}

bool begins_object_or_array(std::string_view json_text)
{
    return json_text.starts_with('{') || json_text.starts_with('[');
}

}  // namespace

Result<MessagePost> parse_message_post(std::string_view text, const Url& page_url)
{
    auto parsed = read_json(text);
    if (!parsed)
        return parsed.error();
    Json& message = parsed.value();
    if (!message.is_object())
        return Error(invalid_type_message(message, "an invoke message"));

    constexpr std::array<std::string_view, 6> fields { "cmd", "callback", "error", "payload", "options",
                                                       naming::invoke_key_field };
    for (const auto& [name, value] : message.items()) {
        if (std::ranges::find(fields, std::string_view(name)) == fields.end())
            return unknown_field(name, fields);
    }

    MessagePost post;
    InvokeRequest& request = post.request;

    auto cmd = message.find("cmd");
    if (cmd == message.end())
        return missing_field("cmd");
    auto cmd_text = read_string(*cmd);
    if (!cmd_text)
        return cmd_text.error();
    request.cmd = std::move(cmd_text.value());

    for (auto [name, target] : { std::pair { "callback", &request.callback }, std::pair { "error", &request.error } }) {
        auto member = message.find(name);
        if (member == message.end())
            return missing_field(name);
        auto id = read_u32(*member);
        if (!id)
            return id.error();
        *target = id.value();
    }

    auto payload = message.find("payload");
    if (payload == message.end())
        return missing_field("payload");
    request.body = std::move(*payload);

    if (auto options = message.find("options"); options != message.end()) {
        auto read = read_options(*options, post);
        if (!read)
            return read.error();
    }

    auto key = message.find(naming::invoke_key_field);
    if (key == message.end())
        return missing_field(naming::invoke_key_field);
    auto key_text = read_string(*key);
    if (!key_text)
        return key_text.error();
    request.invoke_key = std::move(key_text.value());

    request.page_url = page_url;
    return post;
}

std::string message_post_error_script(std::string_view reader_message)
{
    return "console.error(" + script_string_literal("JSON error: " + std::string(reader_message)) + ")";
}

ResponseChannel response_channel_for(std::string_view cmd, CustomProtocolIpc custom_protocol_ipc)
{
    if (cmd == naming::channel_fetch_key || custom_protocol_ipc == CustomProtocolIpc::blocked)
        return ResponseChannel::unusable;
    return ResponseChannel::usable;
}

std::size_t json_parse_form_length(std::string_view json_text)
{
    std::size_t length = json_parse_open.size() + json_parse_close.size();
    for (std::size_t i = 0; i < json_text.size();) {
        auto escape = escape_at(json_text, i);
        if (escape.replaced == 0) {
            ++length;
            ++i;
            continue;
        }
        length += escape.text.size();
        i += escape.replaced;
    }
    return length;
}

JsonScriptForm choose_json_script_form(char first_byte, std::size_t json_length, std::size_t form_length)
{
    bool object_or_array = first_byte == '{' || first_byte == '[';
    if (object_or_array && json_length > max_literal_json_length && form_length < json_parse_form_limit)
        return JsonScriptForm::json_parse;
    return JsonScriptForm::literal;
}

bool may_name_prototype(std::string_view json_text)
{
    return begins_object_or_array(json_text)
        && (json_text.find("__proto__") != std::string_view::npos || json_text.find("\\u") != std::string_view::npos);
}

std::string json_script_value(std::string_view json_text)
{
    char first_byte = json_text.empty() ? '\0' : json_text.front();
    const bool names_prototype = may_name_prototype(json_text);
    // Only long texts are worth counting.
    if (!names_prototype && (json_text.size() <= max_literal_json_length || !begins_object_or_array(json_text)))
        return script_safe_json(json_text);
    auto form_length = json_parse_form_length(json_text);
    if (choose_json_script_form(first_byte, json_text.size(), form_length) == JsonScriptForm::json_parse
        || (names_prototype && form_length < json_parse_form_limit))
        return json_parse_form(json_text, form_length);
    return script_safe_json(json_text);
}

MessagePostAnswer message_post_answer(InvokeResponse response, const AnswerAddress& to, ResponseChannel channel,
                                      ChannelDataQueue& queue)
{
    if (auto* ok = std::get_if<InvokeOkJson>(&response)) {
        // The text is about to reach the page as JSON; anything else could run as code.
        if (!ok->written_by_shell && !Json::accept(ok->json)) {
            auto parsed = read_json(ok->json);
            return unwritable_value(to.error, parsed ? "invalid JSON text" : parsed.error().message());
        }
        if (channel == ResponseChannel::usable && begins_object_or_array(ok->json))
            return response_channel_script(queue, to.document, to.callback, std::move(*ok));
        return CallbackAnswer {to.callback, std::move(ok->json)};
    }

    if (auto* ok = std::get_if<InvokeOkBytes>(&response)) {
        if (channel == ResponseChannel::usable)
            return response_channel_script(queue, to.document, to.callback, std::move(*ok));
        return CallbackAnswer {to.callback, bytes_json_array(ok->bytes)};
    }

    auto json = write_json(std::get<InvokeFailure>(response).value);
    if (!json)
        return unwritable_value(to.error, json.error().message());
    return CallbackAnswer {to.error, std::move(json.value())};
}

std::string message_post_answer_script(MessagePostAnswer answer)
{
    if (auto* call = std::get_if<CallbackAnswer>(&answer))
        return run_callback_script(call->callback, json_script_value(call->json));
    return std::move(std::get<std::string>(answer));
}

std::string message_post_reply_text(const CallbackAnswer& answer)
{
    std::string text = std::to_string(answer.callback);
    text.reserve(text.size() + 1 + answer.json.size());
    text.push_back(' ');
    text.append(answer.json);
    return text;
}

std::string message_post_response_script(InvokeResponse response, const InvokeRequest& request,
                                         ResponseChannel channel, ChannelDataQueue& queue)
{
    const AnswerAddress to {request.callback, request.error, channel_owner_of(request)};
    return message_post_answer_script(message_post_answer(std::move(response), to, channel, queue));
}

}  // namespace kole::bridge
