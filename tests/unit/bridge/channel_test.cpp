#include "bridge/channel.h"
#include "config/naming.h"
#include "script_check.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using namespace kole;
using namespace kole::bridge;
using kole::bridge::test::read_script_value;
using kole::bridge::test::run_callback_argument;

namespace {

// A JSON string text of exactly `length` bytes.
std::string json_of_length(std::size_t length)
{
    return "\"" + std::string(length - 2, 'z') + "\"";
}

Json json_value_of_length(std::size_t length)
{
    return Json(std::string(length - 2, 'z'));
}

std::string inline_message(std::string_view value, std::uint32_t index)
{
    return "{ message: " + std::string(value) + ", index: " + std::to_string(index) + " }";
}

bool is_fetch_script(std::string_view script, std::uint32_t callback, std::uint32_t data_id,
                     std::optional<std::uint32_t> index)
{
    auto has = [&](const std::string& part) { return script.find(part) != std::string_view::npos; };
    return has("const callbackId = " + std::to_string(callback) + ";")
        && has("const dataId = " + std::to_string(data_id) + ";")
        && has("const index = " + (index ? std::to_string(*index) : std::string("null")) + ";")
        && has("window['" + std::string(naming::bridge_global) + "']")
        && has("'" + std::string(naming::channel_fetch_key) + "'")
        && has("'" + std::string(naming::channel_id_header) + "'") && !has("__CALLBACK_ID__")
        && !has("__DATA_ID__") && !has("__INDEX__") && !has("@NAMING_");
}

platform::Headers channel_header(std::string value)
{
    return { { std::string(naming::channel_id_header), std::move(value) } };
}

std::string failure_text(const InvokeResponse& response)
{
    const auto* failed = std::get_if<InvokeFailure>(&response);
    return failed ? failed->value.get<std::string>() : "<ok>";
}

}  // namespace

TEST(IpcChannel, JsonMessagesBelow8192BytesGoInline)
{
    auto queue = std::make_shared<ChannelDataQueue>();
    Channel channel(ChannelId { 77 }, test::hosted_page(), queue);

    auto script = channel.send_json_script(json_value_of_length(8191));
    EXPECT_EQ(run_callback_argument(script, 77), inline_message(json_of_length(8191), 0));
    EXPECT_EQ(queue->size(), 0u);

    script = channel.send_json_script(json_value_of_length(8192));
    EXPECT_TRUE(is_fetch_script(script, 77, 0, 1)) << script;
    ASSERT_EQ(queue->size(), 1u);
    auto stored = queue->take(0, test::hosted_page());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(std::get<InvokeOkJson>(*stored).json, json_of_length(8192));
}

TEST(IpcChannel, RawMessagesBelow1024BytesGoInline)
{
    auto queue = std::make_shared<ChannelDataQueue>();
    Channel channel(ChannelId { 9 }, test::hosted_page(), queue);

    Bytes small(1023, 255);
    auto script = channel.send_bytes_script(small);
    auto argument = run_callback_argument(script, 9);
    ASSERT_TRUE(argument.has_value());
    EXPECT_TRUE(argument->starts_with("{ message: new Uint8Array([255,255,"));
    EXPECT_TRUE(argument->ends_with("255]).buffer, index: 0 }"));
    EXPECT_EQ(queue->size(), 0u);

    Bytes large(1024, 1);
    script = channel.send_bytes_script(large);
    EXPECT_TRUE(is_fetch_script(script, 9, 0, 1)) << script;
    auto stored = queue->take(0, test::hosted_page());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(std::get<InvokeOkBytes>(*stored).bytes, large);
}

TEST(IpcChannel, IndexesCountUpThroughTheEnd)
{
    auto queue = std::make_shared<ChannelDataQueue>();
    Channel channel(ChannelId { 4 }, test::hosted_page(), queue);
    EXPECT_EQ(run_callback_argument(channel.send_json_script(Json(1)), 4), inline_message("1", 0));
    EXPECT_TRUE(is_fetch_script(channel.send_json_script(json_value_of_length(9000)), 4, 0, 1));
    EXPECT_EQ(run_callback_argument(channel.send_bytes_script(Bytes { 1 }), 4),
              inline_message("new Uint8Array([1]).buffer", 2));
    EXPECT_EQ(run_callback_argument(channel.end_script(), 4), "{ end: true, index: 3 }");
}

TEST(IpcChannel, DataIdsAreSharedByAllChannels)
{
    auto queue = std::make_shared<ChannelDataQueue>();
    Channel first(ChannelId { 1 }, test::hosted_page(), queue);
    Channel second(ChannelId { 2 }, test::hosted_page(), queue);
    EXPECT_TRUE(is_fetch_script(first.send_json_script(json_value_of_length(9000)), 1, 0, 0));
    EXPECT_TRUE(is_fetch_script(second.send_json_script(json_value_of_length(9000)), 2, 1, 0));
    EXPECT_TRUE(is_fetch_script(first.send_bytes_script(Bytes(2000)), 1, 2, 1));
    EXPECT_EQ(queue->size(), 3u);
}

TEST(IpcChannel, ResponseChannelPassesTheValueItself)
{
    ChannelDataQueue queue;
    EXPECT_EQ(run_callback_argument(response_channel_script(queue, test::hosted_page(), 8, InvokeOkJson { "[1,2]" }), 8), "[1,2]");
    EXPECT_EQ(run_callback_argument(response_channel_script(queue, test::hosted_page(), 8, InvokeOkBytes { { 0, 9 } }), 8),
              "new Uint8Array([0,9]).buffer");
    EXPECT_TRUE(is_fetch_script(response_channel_script(queue, test::hosted_page(), 8, InvokeOkJson { json_of_length(8192) }), 8, 0,
                                std::nullopt));
    EXPECT_TRUE(
        is_fetch_script(response_channel_script(queue, test::hosted_page(), 8, InvokeOkBytes { Bytes(1024) }), 8, 1, std::nullopt));
}

TEST(IpcChannel, FetchCommand)
{
    ChannelDataQueue queue;
    auto json_id = queue.push(InvokeOkJson { "[1]" }, test::hosted_page());
    auto bytes_id = queue.push(InvokeOkBytes { { 5, 6 } }, test::hosted_page());

    auto fetched = fetch_channel_data(test::fetch_from(channel_header(std::to_string(json_id)), test::hosted_page()), queue);
    ASSERT_TRUE(std::holds_alternative<InvokeOkJson>(fetched));
    EXPECT_EQ(std::get<InvokeOkJson>(fetched).json, "[1]");

    // Header names match in any case, and a "+" is allowed.
    std::string lower_name(naming::channel_id_header);
    for (char& c : lower_name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    fetched = fetch_channel_data(test::fetch_from({ { lower_name, "+" + std::to_string(bytes_id) } }, test::hosted_page()), queue);
    ASSERT_TRUE(std::holds_alternative<InvokeOkBytes>(fetched));
    EXPECT_EQ(std::get<InvokeOkBytes>(fetched).bytes, (Bytes { 5, 6 }));

    // Fetching removes the entry.
    EXPECT_EQ(failure_text(fetch_channel_data(test::fetch_from(channel_header(std::to_string(json_id)), test::hosted_page()), queue)), "data not found");
    EXPECT_EQ(queue.size(), 0u);
}

TEST(IpcChannel, FetchCommandErrors)
{
    ChannelDataQueue queue;
    queue.push(InvokeOkJson { "0" }, test::hosted_page());
    struct Case {
        std::optional<std::string> header;
        const char* expected;
    } cases[] = {
        { std::nullopt, "missing channel id header" },
        { "", "missing channel id header" },
        { "abc", "missing channel id header" },
        { "-1", "missing channel id header" },
        { " 0", "missing channel id header" },
        { "0 ", "missing channel id header" },
        { "4294967296", "missing channel id header" },
        { "\xD9\xA0", "missing channel id header" },
        { "1", "data not found" },
        { "4294967295", "data not found" },
    };
    for (const auto& c : cases) {
        platform::Headers headers = c.header ? channel_header(*c.header) : platform::Headers {};
        EXPECT_EQ(failure_text(fetch_channel_data(test::fetch_from(headers, test::hosted_page()), queue)), c.expected) << c.header.value_or("<none>");
    }
    EXPECT_EQ(queue.size(), 1u);
}

TEST(IpcChannel, PluginServesOnlyFetch)
{
    auto queue = std::make_shared<ChannelDataQueue>();
    auto id = queue->push(InvokeOkJson { "true" }, test::hosted_page());
    ChannelDataPlugin plugin(queue);
    EXPECT_EQ(plugin.name(), naming::channel_set_name);

    InvokeRequest request = test::fetch_from(channel_header(std::to_string(id)), test::hosted_page());
    std::optional<InvokeResponse> answer;
    Responder responder = [&](InvokeResponse response) { answer = std::move(response); };
    EXPECT_FALSE(plugin.handle_command("get", request, responder));
    EXPECT_FALSE(answer.has_value());
    EXPECT_TRUE(plugin.handle_command("fetch", request, responder));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(std::get<InvokeOkJson>(*answer).json, "true");
}

TEST(IpcChannel, ChannelValues)
{
    EXPECT_EQ(parse_channel_value("__CHANNEL__:0")->callback, 0u);
    EXPECT_EQ(parse_channel_value("__CHANNEL__:+42")->callback, 42u);
    EXPECT_EQ(parse_channel_value("__CHANNEL__:4294967295")->callback, 4294967295u);
    for (const char* text : { "", "__CHANNEL__:", "__CHANNEL__:-1", "__CHANNEL__:4294967296", "__CHANNEL__:1 ",
                              "__channel__:1", "CHANNEL:1", "1", "__CHANNEL__:0x1" }) {
        auto parsed = parse_channel_value(text);
        ASSERT_FALSE(parsed.ok()) << text;
        EXPECT_EQ(parsed.error().message(), "invalid channel value `" + std::string(text)
                                                + "`, expected a string in the `__CHANNEL__:ID` format");
    }
}

TEST(IpcChannel, QueueIdsStayUniqueAcrossThreads)
{
    ChannelDataQueue queue;
    constexpr int threads = 4;
    constexpr int pushes = 500;
    std::vector<std::vector<std::uint32_t>> ids(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < pushes; ++i)
                ids[t].push_back(queue.push(InvokeOkJson { std::to_string(i) }, test::hosted_page()));
        });
    }
    for (auto& worker : workers)
        worker.join();
    std::set<std::uint32_t> unique;
    for (const auto& list : ids)
        unique.insert(list.begin(), list.end());
    EXPECT_EQ(unique.size(), std::size_t { threads * pushes });
    EXPECT_EQ(*unique.rbegin(), std::uint32_t { threads * pushes - 1 });
    EXPECT_EQ(queue.size(), std::size_t { threads * pushes });
}

TEST(IpcChannel, MessagesReadBackAsTheSentValues)
{
    auto queue = std::make_shared<ChannelDataQueue>();
    Channel channel(ChannelId { 1 }, test::hosted_page(), queue);
    Json value = { { "text", "line\u2028sep \"quoted\" </script>" }, { "n", { 1, 2.5, nullptr } } };
    auto argument = run_callback_argument(channel.send_json_script(value), 1);
    ASSERT_TRUE(argument.has_value());
    std::string_view message = *argument;
    ASSERT_TRUE(message.starts_with("{ message: ") && message.ends_with(", index: 0 }"));
    message = message.substr(11, message.size() - 11 - 12);
    EXPECT_EQ(read_script_value(message), value);
}

// Data ids are counted from 0, so any page could guess them: a parked body goes only to
// the web view and origin it was parked for, and stays for them when another asks.
TEST(IpcChannel, OnlyTheOwnerFetchesAParkedBody)
{
    ChannelDataQueue queue;
    auto id = queue.push(InvokeOkJson { "\"secret\"" }, test::hosted_page());
    const platform::Headers headers = channel_header(std::to_string(id));
    const ChannelOwner strangers[] = {
        { "main", "https://evil.example" },
        { "main", "http://crm.lumeqra.co" },
        { "main", "https://crm.lumeqra.co:8443" },
        { "main", "https://sub.crm.lumeqra.co" },
        { "other", "https://crm.lumeqra.co" },
        { "main", "https://crm.lumeqra.co", 1 },  // the next document of the same origin
    };
    for (const auto& stranger : strangers) {
        EXPECT_EQ(failure_text(fetch_channel_data(test::fetch_from(headers, stranger), queue)), "data not found")
            << stranger.webview_label << " " << stranger.origin;
    }
    EXPECT_EQ(queue.size(), 1u);

    // Any page of the owner's origin, in the owner's web view, may take it.
    auto fetched = fetch_channel_data(test::fetch_from(headers, test::hosted_page()), queue);
    ASSERT_TRUE(std::holds_alternative<InvokeOkJson>(fetched));
    EXPECT_EQ(std::get<InvokeOkJson>(fetched).json, "\"secret\"");

    InvokeRequest request;
    request.webview_label = "main";
    request.page_url = Url::parse("https://crm.lumeqra.co/deals?id=4#top").value();
    EXPECT_EQ(channel_owner_of(request), test::hosted_page());
    request.document_load = 7;
    EXPECT_EQ(channel_owner_of(request).load, 7u);
}

// A document that has gone never fetches what was parked for it.
TEST(IpcChannel, BodiesOfGoneDocumentsAreDropped)
{
    ChannelDataQueue queue;
    const ChannelOwner first { "main", "https://crm.lumeqra.co", 1 };
    const ChannelOwner second { "main", "https://crm.lumeqra.co", 2 };
    const ChannelOwner elsewhere { "other", "https://crm.lumeqra.co", 1 };
    queue.push(InvokeOkJson { "1" }, first);
    auto kept = queue.push(InvokeOkJson { "2" }, second);
    auto kept_elsewhere = queue.push(InvokeOkJson { "3" }, elsewhere);
    queue.forget_before("main", 2);
    EXPECT_EQ(queue.size(), 2u);
    EXPECT_TRUE(queue.take(kept, second));
    EXPECT_TRUE(queue.take(kept_elsewhere, elsewhere));
}
