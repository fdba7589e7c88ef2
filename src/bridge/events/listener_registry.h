#pragma once

// The shell's record of page listeners: per web view label and event name, the
// listener ids with their targets. Shared by the command handlers (any thread) and
// the window's event handlers (main thread), so it sits behind a lock.

#include "bridge/events/event_target.h"
#include "bridge/page_document.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kole::bridge::events {

using ListenerId = std::uint32_t;

// The listeners of one web view that an event reaches, and the document they live in.
struct Recipients {
    PageDocument page;
    std::vector<ListenerId> ids;
};

class ListenerRegistry {
public:
    // One counter for the whole application. Ids start at 1, so that no page code
    // mistakes a listener for a missing one.
    ListenerId next_id() { return m_next_id.fetch_add(1, std::memory_order_relaxed); }

    // Records a listener of `page`. A web view holds the listeners of one document: a
    // later document's listener replaces those of earlier ones, and a listener of an
    // earlier document than the one recorded is not kept.
    void add(const PageDocument& page, const std::string& event, ListenerId id, EventTarget target);
    // Removes the listener wherever it is; false when no web view has it.
    bool remove(const std::string& event, ListenerId id);
    // Forgets every listener of a web view, whose page is gone.
    void remove_webview(const std::string& webview_label);

    // Per web view, the listeners of `event` that are "Any" or pass `filter` (all of
    // them without a filter). Web views with none are left out.
    std::vector<Recipients> recipients(const std::string& event, const std::optional<EventFilter>& filter) const;

    // Whether any web view has a listener of `event` whose target satisfies `wanted`.
    bool any_listener(const std::string& event, const std::function<bool(const EventTarget&)>& wanted) const;

private:
    struct Listener {
        ListenerId id;
        EventTarget target;
    };
    using EventListeners = std::map<std::string, std::vector<Listener>, std::less<>>;
    struct WebviewListeners {
        PageDocument page;
        EventListeners events;
    };

    std::atomic<ListenerId> m_next_id {1};
    mutable std::mutex m_mutex;
    std::map<std::string, WebviewListeners, std::less<>> m_webviews;
};

}  // namespace kole::bridge::events
