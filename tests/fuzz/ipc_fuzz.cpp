// Feeds arbitrary bytes through everything that reads page input on the invoke channel:
// the IPC scheme request parser, the message-post parser, the argument reader and the
// channel value and fetch readers. Beyond not crashing, the scripts built from what
// was read must stay runCallback calls.
//
// Input layout for the IPC request: byte 0 picks the method and which well-formed
// headers to add (so that the parser gets past its first checks); then lines up to the
// first empty line: the URL path, then "Name: value" headers; the rest is the body.
// The message-post parser and the readers take the whole input as text.

#include "bridge/channel.h"
#include "bridge/command_args.h"
#include "bridge/ipc_request.h"
#include "bridge/ipc_response.h"
#include "bridge/message_post.h"
#include "config/naming.h"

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
            answer(*call, queue);
        } else {
            check(std::get<platform::SchemeResponse>(parsed).status == 500);
        }
    }

    static const Url page_url = Url::parse(naming::frontend_url).value();
    auto post = parse_message_post(input, page_url);
    if (post.ok()) {
        read_arguments(post->request.body);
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
