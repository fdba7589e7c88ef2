#pragma once

// Follows the desktop notifications the shell has sent, between the shell's ids and the
// notification server's: which Notify to send (and what it replaces), which events a
// reply or a signal of the server means, and which notifications to close. Kept apart
// from the D-Bus code so that it is testable without a server; not thread-safe, the
// backend holds a lock around it.

#include "platform/toast_delivery.h"
#include "platform/toast_request.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kole::notification {

// What a notification replaces on the desktop: the same tag from the same origin.
// Empty for a notification without a tag.
std::string tag_key_of(const platform::ToastRequest& request);

// A Notify call to make. A renotify does not replace in place, which servers show
// without a new popup: the one it replaces is closed first and it is sent anew.
struct DesktopSend {
    platform::ToastRequest request;
    std::uint32_t replaces_id = 0;
    std::optional<std::uint32_t> close_first {};  // CloseNotification with this server id, before Notify
};

// What to do after a reply or a withdrawal.
struct DesktopFollowUp {
    std::vector<platform::ToastEvent> events;
    std::optional<DesktopSend> send;
    std::optional<std::uint32_t> close;  // CloseNotification with this server id
};

class DesktopNotificationTracker {
public:
    // At most this many notifications are followed; the oldest is forgotten first and
    // reported closed, so that whoever holds it lets it go too.
    static constexpr std::size_t limit = 512;

    // A new toast, in `send`: sent now, or, while one of the same tag and origin is
    // still waiting for the server's reply, held until that reply names the id to
    // replace. A newer toast of the tag takes the place of a held one, which is then
    // never sent. `events` reports the ones it pushed out.
    DesktopFollowUp submit(platform::ToastRequest request);

    // The server's reply to Notify: the id it gave, or a refusal.
    DesktopFollowUp accepted(std::uint64_t id, std::uint32_t server_id);
    DesktopFollowUp refused(std::uint64_t id);

    // The page took the toast back. Reports nothing: the page knows.
    DesktopFollowUp withdraw(std::uint64_t id);

    // The server's signals. Ids that are not ours (other programs') are ignored.
    std::vector<platform::ToastEvent> closed(std::uint32_t server_id);
    std::vector<platform::ToastEvent> action_invoked(std::uint32_t server_id, std::string_view action_key);
    void activation_token(std::uint32_t server_id, std::string token);

    // A new server knows none of the old ids.
    void server_restarted();

    std::size_t size() const { return m_entries.size(); }

private:
    struct Entry {
        std::string tag_key;  // empty: no tag
        std::optional<std::uint32_t> server_id;
        bool held = false;       // waiting behind another of its tag
        bool withdrawn = false;  // taken back before the reply came
    };
    struct TagSlot {
        std::uint64_t current = 0;  // sent, or on its way
        std::optional<platform::ToastRequest> held;
    };

    static Entry tagged(std::string tag_key)
    {
        Entry entry;
        entry.tag_key = std::move(tag_key);
        return entry;
    }
    // Follows `id`; the closed events of the ones pushed out go to `evicted`.
    void add(std::uint64_t id, Entry entry, std::vector<platform::ToastEvent>& evicted);
    void forget(std::uint64_t id);
    // `id` leaves its tag's slot; a held toast of the tag, if any, is sent instead.
    std::optional<DesktopSend> release_tag(const std::string& tag_key, std::uint64_t id, std::uint32_t replaces_id);

    std::map<std::uint64_t, Entry> m_entries;
    std::unordered_map<std::uint32_t, std::uint64_t> m_by_server;
    std::unordered_map<std::string, TagSlot> m_tags;
    std::unordered_map<std::uint32_t, std::string> m_tokens;
};

}  // namespace kole::notification
