#pragma once

// Channels: ordered message streams from the shell to one page callback. Small messages
// go inline in the delivery script; large ones wait in the channel data queue until the
// page fetches them with the channel-data fetch command.

#include "base/result.h"
#include "bridge/invoke.h"
#include "bridge/page_document.h"
#include "bridge/plugin.h"
#include "platform/platform.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include <nlohmann/json.hpp>

namespace kole::bridge {

// A channel in a command argument: this prefix and the callback id in decimal.
inline constexpr std::string_view channel_value_prefix = "__CHANNEL__:";

// Messages at least this long are fetched instead of being written into the script.
inline constexpr std::size_t inline_json_limit = 8192;
inline constexpr std::size_t inline_bytes_limit = 1024;

// A parked message body, answered exactly as it was stored.
using ChannelData = std::variant<InvokeOkJson, InvokeOkBytes>;

// Who may fetch a parked body, and where a channel's messages go: the document of the
// page it was parked for. Ids are easy to guess, so no other page may take it.
using ChannelOwner = PageDocument;

// The owner of the page that sent `request`.
ChannelOwner channel_owner_of(const InvokeRequest& request);
// The same for a page at `page_url`.
ChannelOwner channel_owner_of(const std::string& webview_label, const Url& page_url, std::uint64_t document_load);

// Bodies waiting to be fetched, under ids counted up from 0 for the whole application.
// Safe to use from any thread.
class ChannelDataQueue {
public:
    std::uint32_t push(ChannelData data, ChannelOwner owner);
    // Removes and returns the body stored under `id` when `requester` owns it; a body
    // that belongs to someone else stays where it is.
    std::optional<ChannelData> take(std::uint32_t id, const ChannelOwner& requester);
    // Drops the bodies parked for the web view's documents before `load`: those
    // documents have gone and will never fetch them.
    void forget_before(const std::string& webview_label, std::uint64_t load);
    std::size_t size() const;

private:
    struct Entry {
        ChannelData data;
        ChannelOwner owner;
    };

    mutable std::mutex m_mutex;
    std::unordered_map<std::uint32_t, Entry> m_entries;
    std::atomic<std::uint32_t> m_next_id { 0 };
};

struct ChannelId {
    std::uint32_t callback = 0;
};

// Reads "__CHANNEL__:<id>". The error is the final text for the page, not a reason to
// be wrapped in the invalid-args text.
Result<ChannelId> parse_channel_value(std::string_view text);

// The sending end of one channel. Each call produces the script to evaluate in the page
// that owns the callback; messages are numbered from 0 in the order of the calls.
class Channel {
public:
    // `owner`: the page that passed the channel, the only one that may fetch its bodies.
    Channel(ChannelId id, ChannelOwner owner, std::shared_ptr<ChannelDataQueue> queue);
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    ChannelId id() const { return m_id; }
    // The document the channel's messages are for.
    const ChannelOwner& owner() const { return m_owner; }

    std::string send_json_script(const nlohmann::json& message);
    std::string send_bytes_script(std::span<const std::uint8_t> bytes);
    // The end-of-stream record; it takes the next index like a message.
    std::string end_script();

private:
    std::uint32_t next_index() { return m_next_index.fetch_add(1, std::memory_order_relaxed); }

    ChannelId m_id;
    ChannelOwner m_owner;
    std::shared_ptr<ChannelDataQueue> m_queue;
    std::atomic<std::uint32_t> m_next_index { 0 };
};

// Delivery of a success answer to `callback` of `owner`'s page through the same
// mechanism, without the { message, index } wrapper. `answer.json` must be valid JSON.
std::string response_channel_script(ChannelDataQueue& queue, const ChannelOwner& owner, std::uint32_t callback,
                                    InvokeOkJson answer);
std::string response_channel_script(ChannelDataQueue& queue, const ChannelOwner& owner, std::uint32_t callback,
                                    InvokeOkBytes answer);

// The channel-data fetch command: the data id comes from the channel-id header; only
// the body's owner gets it.
InvokeResponse fetch_channel_data(const InvokeRequest& request, ChannelDataQueue& queue);

// The command set that serves the fetch command.
class ChannelDataPlugin final : public Plugin {
public:
    explicit ChannelDataPlugin(std::shared_ptr<ChannelDataQueue> queue);

    std::string_view name() const override;
    bool handle_command(std::string_view command, InvokeRequest& request, Responder& responder) override;

private:
    std::shared_ptr<ChannelDataQueue> m_queue;
};

}  // namespace kole::bridge
