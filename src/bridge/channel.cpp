#include "bridge/channel.h"

#include "bridge/callback_script.h"
#include "bridge/header_values.h"
#include "bridge/json_text.h"
#include "bridge/message_post.h"
#include "config/naming.h"

#include <kole/embedded_scripts.h>

namespace kole::bridge {

namespace {

void replace_placeholder(std::string& script, std::string_view placeholder, std::string_view value)
{
    for (auto at = script.find(placeholder); at != std::string::npos; at = script.find(placeholder, at + value.size()))
        script.replace(at, placeholder.size(), value);
}

std::string fetch_script(std::uint32_t callback, std::uint32_t data_id, std::optional<std::uint32_t> index)
{
    std::string script(scripts::channel_fetch);
    replace_placeholder(script, "__CALLBACK_ID__", std::to_string(callback));
    replace_placeholder(script, "__DATA_ID__", std::to_string(data_id));
    replace_placeholder(script, "__INDEX__", index ? std::to_string(*index) : "null");
    return script;
}

// Without an index the value is passed on its own (the response channel).
std::string delivery_script(ChannelDataQueue& queue, const ChannelOwner& owner, std::uint32_t callback,
                            ChannelData data, std::optional<std::uint32_t> index)
{
    std::optional<std::string> inline_value;
    if (const auto* json = std::get_if<InvokeOkJson>(&data)) {
        if (json->json.size() < inline_json_limit)
            inline_value = json_script_value(json->json);
    } else {
        const auto& bytes = std::get<InvokeOkBytes>(data).bytes;
        if (bytes.size() < inline_bytes_limit)
            inline_value = array_buffer_expression(bytes);
    }

    if (!inline_value)
        return fetch_script(callback, queue.push(std::move(data), owner), index);
    if (!index)
        return run_callback_script(callback, *inline_value);
    return run_callback_script(callback, "{ message: " + *inline_value + ", index: " + std::to_string(*index) + " }");
}

}  // namespace

ChannelOwner channel_owner_of(const InvokeRequest& request)
{
    return channel_owner_of(request.webview_label, request.page_url, request.document_load);
}

ChannelOwner channel_owner_of(const std::string& webview_label, const Url& page_url, std::uint64_t document_load)
{
    return { webview_label, page_url.scheme() + "://" + page_url.host_with_port(), document_load };
}

std::uint32_t ChannelDataQueue::push(ChannelData data, ChannelOwner owner)
{
    auto id = m_next_id.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard lock(m_mutex);
    m_entries.insert_or_assign(id, Entry { std::move(data), std::move(owner) });
    return id;
}

std::optional<ChannelData> ChannelDataQueue::take(std::uint32_t id, const ChannelOwner& requester)
{
    std::lock_guard lock(m_mutex);
    auto entry = m_entries.find(id);
    if (entry == m_entries.end() || !(entry->second.owner == requester))
        return std::nullopt;
    auto data = std::move(entry->second.data);
    m_entries.erase(entry);
    return data;
}

void ChannelDataQueue::forget_before(const std::string& webview_label, std::uint64_t load)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [&](const auto& entry) {
        const auto& owner = entry.second.owner;
        return owner.webview_label == webview_label && owner.load < load;
    });
}

std::size_t ChannelDataQueue::size() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

Result<ChannelId> parse_channel_value(std::string_view text)
{
    if (text.starts_with(channel_value_prefix)) {
        if (auto id = parse_u32_decimal(text.substr(channel_value_prefix.size())))
            return ChannelId { *id };
    }
    return Error("invalid channel value `" + std::string(text) + "`, expected a string in the `"
                 + std::string(channel_value_prefix) + "ID` format");
}

Channel::Channel(ChannelId id, ChannelOwner owner, std::shared_ptr<ChannelDataQueue> queue)
    : m_id(id)
    , m_owner(std::move(owner))
    , m_queue(std::move(queue))
{
}

std::string Channel::send_json_script(const nlohmann::json& message)
{
    return delivery_script(*m_queue, m_owner, m_id.callback, InvokeOkJson { write_json_lossy(message) },
                           next_index());
}

std::string Channel::send_bytes_script(std::span<const std::uint8_t> bytes)
{
    return delivery_script(*m_queue, m_owner, m_id.callback, InvokeOkBytes { Bytes(bytes.begin(), bytes.end()) },
                           next_index());
}

std::string Channel::end_script()
{
    return run_callback_script(m_id.callback, "{ end: true, index: " + std::to_string(next_index()) + " }");
}

std::string response_channel_script(ChannelDataQueue& queue, const ChannelOwner& owner, std::uint32_t callback,
                                    InvokeOkJson answer)
{
    return delivery_script(queue, owner, callback, std::move(answer), std::nullopt);
}

std::string response_channel_script(ChannelDataQueue& queue, const ChannelOwner& owner, std::uint32_t callback,
                                    InvokeOkBytes answer)
{
    return delivery_script(queue, owner, callback, std::move(answer), std::nullopt);
}

InvokeResponse fetch_channel_data(const InvokeRequest& request, ChannelDataQueue& queue)
{
    const auto* header = find_header(request.headers, naming::channel_id_header);
    auto id = header && is_visible_ascii(*header) ? parse_u32_decimal(*header) : std::nullopt;
    if (!id)
        return failure("missing channel id header");
    auto data = queue.take(*id, channel_owner_of(request));
    if (!data)
        return failure("data not found");
    return std::visit([](auto&& body) -> InvokeResponse { return std::move(body); }, std::move(*data));
}

ChannelDataPlugin::ChannelDataPlugin(std::shared_ptr<ChannelDataQueue> queue)
    : m_queue(std::move(queue))
{
}

std::string_view ChannelDataPlugin::name() const
{
    return naming::channel_set_name;
}

bool ChannelDataPlugin::handle_command(std::string_view command, InvokeRequest& request, Responder& responder)
{
    if (command != "fetch")
        return false;
    responder(fetch_channel_data(request, *m_queue));
    return true;
}

}  // namespace kole::bridge
