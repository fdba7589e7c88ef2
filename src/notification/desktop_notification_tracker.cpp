#include "notification/desktop_notification_tracker.h"

#include "notification/desktop_notification.h"

#include <utility>

namespace kole::notification {

namespace {

using platform::ToastEvent;

// `request` in the place of the server's notification `server_id` (0: none).
DesktopSend replacing(platform::ToastRequest request, std::uint32_t server_id)
{
    if (server_id == 0)
        return {std::move(request), 0};
    if (request.renotify)
        return {std::move(request), 0, server_id};
    return {std::move(request), server_id};
}

}  // namespace

std::string tag_key_of(const platform::ToastRequest& request)
{
    return request.tag.empty() ? std::string() : request.origin + "\n" + request.tag;
}

void DesktopNotificationTracker::add(std::uint64_t id, Entry entry, std::vector<ToastEvent>& evicted)
{
    m_entries.insert_or_assign(id, std::move(entry));
    while (m_entries.size() > limit) {
        const auto oldest = m_entries.begin()->first;
        std::vector<std::uint64_t> gone {oldest};
        // A held toast is newer than the one it waits behind, so it is never the oldest;
        // it goes with that one, whose reply nobody follows any more.
        if (auto slot = m_tags.find(m_entries.begin()->second.tag_key);
            slot != m_tags.end() && slot->second.current == oldest) {
            if (slot->second.held)
                gone.push_back(slot->second.held->id);
            m_tags.erase(slot);
        }
        for (const auto each : gone) {
            if (auto at = m_entries.find(each); at != m_entries.end() && !at->second.withdrawn)
                evicted.push_back({ToastEvent::Kind::closed, each, {}});
            forget(each);
        }
    }
}

void DesktopNotificationTracker::forget(std::uint64_t id)
{
    auto at = m_entries.find(id);
    if (at == m_entries.end())
        return;
    if (const auto server_id = at->second.server_id) {
        if (auto mapped = m_by_server.find(*server_id); mapped != m_by_server.end() && mapped->second == id)
            m_by_server.erase(mapped);
        m_tokens.erase(*server_id);
    }
    m_entries.erase(at);
}

std::optional<DesktopSend> DesktopNotificationTracker::release_tag(const std::string& tag_key, std::uint64_t id,
                                                                   std::uint32_t replaces_id)
{
    auto slot = m_tags.find(tag_key);
    if (tag_key.empty() || slot == m_tags.end() || slot->second.current != id)
        return std::nullopt;
    if (!slot->second.held) {
        m_tags.erase(slot);
        return std::nullopt;
    }
    DesktopSend send = replacing(std::move(*slot->second.held), replaces_id);
    slot->second.held.reset();
    slot->second.current = send.request.id;
    if (auto entry = m_entries.find(send.request.id); entry != m_entries.end())
        entry->second.held = false;
    return send;
}

DesktopFollowUp DesktopNotificationTracker::submit(platform::ToastRequest request)
{
    DesktopFollowUp follow_up;
    const auto id = request.id;
    auto tag_key = tag_key_of(request);
    if (tag_key.empty()) {
        add(id, {}, follow_up.events);
        follow_up.send = DesktopSend {std::move(request), 0};
        return follow_up;
    }
    auto [slot, is_new] = m_tags.try_emplace(tag_key, TagSlot {id, std::nullopt});
    auto current = is_new ? m_entries.end() : m_entries.find(slot->second.current);
    if (current == m_entries.end()) {
        slot->second = TagSlot {id, std::nullopt};
        add(id, tagged(tag_key), follow_up.events);
        follow_up.send = DesktopSend {std::move(request), 0};
        return follow_up;
    }
    if (current->second.server_id) {
        // On screen: the server puts the new one in its place, under the same id.
        const auto replaces_id = *current->second.server_id;
        forget(current->first);
        slot->second.current = id;
        add(id, tagged(tag_key), follow_up.events);
        follow_up.send = replacing(std::move(request), replaces_id);
        return follow_up;
    }
    if (slot->second.held)
        forget(slot->second.held->id);
    slot->second.held = std::move(request);
    auto held = tagged(tag_key);
    held.held = true;
    add(id, std::move(held), follow_up.events);
    return follow_up;
}

DesktopFollowUp DesktopNotificationTracker::accepted(std::uint64_t id, std::uint32_t server_id)
{
    DesktopFollowUp follow_up;
    auto at = m_entries.find(id);
    if (at == m_entries.end())
        return follow_up;  // forgotten meanwhile: the server restarted, or a burst pushed it out
    auto& entry = at->second;
    entry.server_id = server_id;
    m_by_server[server_id] = id;
    const auto tag_key = entry.tag_key;
    if (entry.withdrawn) {
        follow_up.close = server_id;
        forget(id);
        follow_up.send = release_tag(tag_key, id, 0);
        return follow_up;
    }
    auto slot = m_tags.find(tag_key);
    if (!tag_key.empty() && slot != m_tags.end() && slot->second.current == id && slot->second.held) {
        // Replaced before anyone saw it: the newer one goes in its place.
        follow_up.send = release_tag(tag_key, id, server_id);
        forget(id);
    } else {
        follow_up.events.push_back({ToastEvent::Kind::shown, id, {}});
    }
    return follow_up;
}

DesktopFollowUp DesktopNotificationTracker::refused(std::uint64_t id)
{
    DesktopFollowUp follow_up;
    auto at = m_entries.find(id);
    if (at == m_entries.end())
        return follow_up;
    if (!at->second.withdrawn)
        follow_up.events.push_back({ToastEvent::Kind::failed, id, {}});
    const auto tag_key = at->second.tag_key;
    forget(id);
    follow_up.send = release_tag(tag_key, id, 0);
    return follow_up;
}

DesktopFollowUp DesktopNotificationTracker::withdraw(std::uint64_t id)
{
    DesktopFollowUp follow_up;
    auto at = m_entries.find(id);
    if (at == m_entries.end())
        return follow_up;
    auto& entry = at->second;
    if (entry.held) {
        if (auto slot = m_tags.find(entry.tag_key); slot != m_tags.end() && slot->second.held
            && slot->second.held->id == id)
            slot->second.held.reset();
        forget(id);
    } else if (!entry.server_id) {
        entry.withdrawn = true;  // closed as soon as the reply names it
    } else {
        follow_up.close = *entry.server_id;
        const auto tag_key = entry.tag_key;
        forget(id);
        follow_up.send = release_tag(tag_key, id, 0);
    }
    return follow_up;
}

std::vector<ToastEvent> DesktopNotificationTracker::closed(std::uint32_t server_id)
{
    auto mapped = m_by_server.find(server_id);
    if (mapped == m_by_server.end())
        return {};
    const auto id = mapped->second;
    const auto tag_key = m_entries.at(id).tag_key;
    forget(id);
    release_tag(tag_key, id, 0);
    return {{ToastEvent::Kind::closed, id, {}}};
}

std::vector<ToastEvent> DesktopNotificationTracker::action_invoked(std::uint32_t server_id,
                                                                   std::string_view action_key)
{
    auto mapped = m_by_server.find(server_id);
    if (mapped == m_by_server.end() || action_key != default_action)
        return {};
    std::string token;
    if (auto stored = m_tokens.find(server_id); stored != m_tokens.end()) {
        token = std::move(stored->second);
        m_tokens.erase(stored);
    }
    return {{ToastEvent::Kind::clicked, mapped->second, std::move(token)}};
}

void DesktopNotificationTracker::activation_token(std::uint32_t server_id, std::string token)
{
    if (m_by_server.contains(server_id))
        m_tokens.insert_or_assign(server_id, std::move(token));
}

void DesktopNotificationTracker::server_restarted()
{
    m_entries.clear();
    m_by_server.clear();
    m_tags.clear();
    m_tokens.clear();
}

}  // namespace kole::notification
