// Feeds arbitrary bytes through everything that reads page input on the invoke channel:
// the IPC scheme request parser, the message-post parser, the argument reader and the
// channel value and fetch readers; and what was read through the readers behind the
// commands: event payloads, menu definitions, notification options and path pieces.
// Beyond not crashing, every script built from a value (answers, channel messages,
// listener records and event deliveries) is run in node against a stand-in bridge,
// and the value must arrive there equal to what was sent, an own "__proto__" included.
//
// Input layout for the IPC request: byte 0 picks the method and which well-formed
// headers to add (so that the parser gets past its first checks); then lines up to the
// first empty line: the URL path, then "Name: value" headers; the rest is the body.
// The message-post parser and the readers take the whole input as text.

#include "bridge/callback_script.h"
#include "bridge/channel.h"
#include "bridge/command_args.h"
#include "bridge/commands/menu_commands.h"
#include "bridge/commands/path_rules.h"
#include "bridge/events/event_name.h"
#include "bridge/events/event_scripts.h"
#include "bridge/json_text.h"
#include "bridge/ipc_request.h"
#include "bridge/ipc_response.h"
#include "bridge/message_post.h"
#include "config/naming.h"
#include "notification/notification_options.h"
#include "script_checker.h"
#include "unit/bridge/fake_window.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace kole;
using namespace kole::bridge;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

platform::SchemeRequest split_request(std::string_view input)
{
    platform::SchemeRequest request;
    unsigned flags = input.empty() ? 0 : static_cast<unsigned char>(input.front());
    if (!input.empty())
        input.remove_prefix(1);

    constexpr const char* methods[] = { "POST", "POST", "OPTIONS", "GET" };
    request.method = methods[flags & 3];
    if (flags & 4)
        request.headers.emplace_back("Content-Type", "application/json");
    if (flags & 8)
        request.headers.emplace_back(naming::invoke_key_header, "key");
    if (flags & 16)
        request.headers.emplace_back("Origin", "https://crm.lumeqra.co");
    if (flags & 32)
        request.headers.emplace_back(naming::callback_header, "1");
    if (flags & 64)
        request.headers.emplace_back(naming::error_header, "2");

    auto next_line = [&input]() {
        auto end = input.find('\n');
        auto line = input.substr(0, end);
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
        return line;
    };
    request.url = "http://ipc.localhost/" + std::string(next_line());
    while (!input.empty()) {
        auto line = next_line();
        if (line.empty())
            break;
        auto colon = line.find(':');
        auto value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
        if (value.starts_with(' '))
            value.remove_prefix(1);
        request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    request.body.assign(input.begin(), input.end());
    return request;
}

void read_arguments(const InvokeBody& body)
{
    CommandArgs args("fuzz", body);
    for (const char* key : { "a", "event", "handler", "options", "" }) {
        (void)args.required<std::string>(key);
        (void)args.optional<bool>(key);
        (void)args.required<std::uint32_t>(key);
        (void)args.optional<std::int32_t>(key);
        (void)args.required<std::uint64_t>(key);
        (void)args.optional<double>(key);
        (void)args.required<Json>(key);
        (void)args.optional<std::vector<std::string>>(key);
        (void)args.required<ChannelId>(key);
    }
}

// The JSON text of a value as the page should see it arrive.
std::string sent_text(const Json& value)
{
    return write_json_lossy(value);
}

// A script that should hand `value` to `callback`, checked in node when it is one.
void require_answer(const std::string& script, std::uint32_t callback, const std::string& expected, bool bytes = false)
{
    static const std::string prefix = "window." + std::string(naming::bridge_global) + ".runCallback(";
    if (!script.starts_with(prefix))
        return;  // fetched through the channel-data command: no value in the script
    fuzz::require_arrives_as_sent(
        {{"kind", "answer"}, {"script", script}, {"callback", callback}, {"expected", expected}, {"bytes", bytes}});
}

// Channel messages, inline or parked, and the listener record and delivery of an event
// carrying `value`.
void check_deliveries(const Json& value, const std::string& event_name)
{
    auto queue = std::make_shared<ChannelDataQueue>();
    Channel channel(ChannelId {7}, ChannelOwner {}, queue);
    const std::string expected = sent_text(value);
    auto script = channel.send_json_script(value);
    if (script.find(naming::channel_fetch_key) == std::string::npos) {
        fuzz::require_arrives_as_sent(
            {{"kind", "channel"}, {"script", script}, {"callback", 7}, {"index", 0}, {"expected", expected}});
    }

    const std::string event = events::is_valid_event_name(event_name) ? event_name : "fuzz:event";
    const events::EventTarget target = events::read_event_target(Json {{"kind", "Window"}, {"label", "main"}}).value();
    const events::ListenerId id = 42;
    fuzz::require_arrives_as_sent({{"kind", "event"},
                                   {"listen", events::listen_script(event, id, target, 9)},
                                   {"delivery", events::delivery_script(event, value, std::span(&id, 1))},
                                   {"event", event},
                                   {"id", id},
                                   {"handler", 9},
                                   {"target", R"({"kind":"Window","label":"main"})"},
                                   {"expected", expected}});
}

// The readers behind the commands, on the members of a payload object.
void read_command_inputs(const InvokeBody& body)
{
    const auto* payload = std::get_if<Json>(&body);
    if (!payload || !payload->is_object())
        return;
    if (auto options = payload->find("options"); options != payload->end())
        (void)notification::read_notification_options(*options);
    (void)notification::read_notification_options(*payload);

    if (auto pieces = CommandArgs("fuzz", body).optional<std::vector<std::string>>("paths"); pieces && *pieces) {
        for (auto form : {PathForm::windows, PathForm::posix}) {
            (void)path_rules::join(form, **pieces);
            (void)path_rules::resolve(form, form == PathForm::windows ? "C:\\work" : "/work", **pieces);
            for (const auto& piece : **pieces) {
                (void)path_rules::normalize(form, piece);
                (void)path_rules::dirname(form, piece);
                (void)path_rules::basename(form, piece, std::nullopt);
                (void)path_rules::extname(form, piece);
                (void)path_rules::is_absolute(form, piece);
                (void)path_rules::resource_relative(form, piece);
                (void)path_rules::strip_long_path_prefix(piece);
            }
        }
    }

    // A menu built from the definition, then filled from its items.
    static test::FakeShell shell;
    auto menus = std::make_shared<MenuCommands>(shell.host(), std::make_shared<ResourceTable>(),
                                                std::make_shared<ChannelDataQueue>(), "KOLE-CRM", "1.0.0");
    std::optional<std::uint32_t> rid;
    for (const char* command : {"new", "append", "items"}) {
        InvokeRequest request;
        request.cmd = command;
        request.webview_label = "main";
        request.window_label = "main";
        Json arguments = *payload;
        if (rid)
            arguments["rid"] = *rid;
        request.body = std::move(arguments);
        Responder responder = [&rid](InvokeResponse response) {
            if (auto* ok = std::get_if<InvokeOkJson>(&response); ok && !rid) {
                auto created = Json::parse(ok->json, nullptr, false);
                if (created.is_object() && created.contains("rid") && created["rid"].is_number_unsigned())
                    rid = created["rid"].get<std::uint32_t>();
            }
        };
        menus->handle_command(command, request, responder);
    }
}

void answer(const InvokeRequest& request, ChannelDataQueue& queue)
{
    std::string prefix = "window." + std::string(naming::bridge_global) + ".runCallback(";
    const auto* json = std::get_if<Json>(&request.body);
    InvokeResponse responses[] = {
        json ? ok_json(*json) : InvokeResponse { InvokeOkBytes { std::get<Bytes>(request.body) } },
        InvokeFailure { json ? *json : Json(request.cmd) },
        InvokeOkJson { request.cmd },
    };
    for (const auto& response : responses) {
        (void)ipc_response(response);
        for (auto channel : { ResponseChannel::usable, ResponseChannel::unusable }) {
            auto script = message_post_response_script(response, request, channel, queue);
            check(script.starts_with(prefix) || script.find(naming::channel_fetch_key) != std::string::npos);
        }
    }
    // What each answer should arrive as, on the transport that evaluates it.
    if (json) {
        const auto sent = sent_text(*json);
        require_answer(message_post_response_script(ok_json(*json), request, ResponseChannel::unusable, queue),
                       request.callback, sent);
        require_answer(message_post_response_script(ok_json(*json), request, ResponseChannel::usable, queue),
                       request.callback, sent);
        require_answer(message_post_response_script(InvokeFailure { *json }, request, ResponseChannel::unusable, queue),
                       request.error, sent);
        check_deliveries(*json, request.cmd);
    } else {
        const auto& bytes = std::get<Bytes>(request.body);
        const auto sent = bytes_json_array(bytes);
        require_answer(message_post_response_script(InvokeOkBytes { bytes }, request, ResponseChannel::unusable, queue),
                       request.callback, sent);
        require_answer(message_post_response_script(InvokeOkBytes { bytes }, request, ResponseChannel::usable, queue),
                       request.callback, sent, true);
    }
    // Parked bodies come back through the fetch command, ids counting from 0.
    for (std::uint32_t id = 0; queue.size() > 0 && id < 64; ++id) {
        InvokeRequest fetch;
        fetch.page_url = request.page_url;
        fetch.webview_label = request.webview_label;
        fetch.headers = { { std::string(naming::channel_id_header), std::to_string(id) } };
        auto fetched = fetch_channel_data(fetch, queue);
        check(!std::holds_alternative<InvokeFailure>(fetched));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    ChannelDataQueue queue;

    auto request = split_request(input);
    if (auto early = answer_ipc_method(request)) {
        check(early->status == 200 || early->status == 405);
    } else {
        auto parsed = parse_ipc_post(request);
        if (auto* call = std::get_if<InvokeRequest>(&parsed)) {
            read_arguments(call->body);
            read_command_inputs(call->body);
            answer(*call, queue);
        } else {
            const int status = std::get<platform::SchemeResponse>(parsed).status;
            check(status == 500 || status == 413);
        }
    }

    static const Url page_url = Url::parse(naming::frontend_url).value();
    auto post = parse_message_post(input, page_url);
    if (post.ok()) {
        read_arguments(post->request.body);
        read_command_inputs(post->request.body);
        answer(post->request, queue);
    } else {
        check(message_post_error_script(post.error().message()).starts_with("console.error("));
    }

    (void)parse_channel_value(input);
    queue.push(InvokeOkJson { "0" }, ChannelOwner {});
    InvokeRequest fetch;
    fetch.headers = { { std::string(naming::channel_id_header), std::string(input) } };
    (void)fetch_channel_data(fetch, queue);
    return 0;
}
