#pragma once

// The event system's shell side: page listeners come and go through it, and every
// event, from a page or from the shell, is delivered through it as one script per web
// view carrying all the listener ids it reaches there.

#include "bridge/events/event_target.h"
#include "bridge/events/listener_registry.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace kole::bridge::events {

class EventBus {
public:
    // Runs a delivery script in the document it is meant for; safe from any thread,
    // dropped when that document or its web view has gone.
    using Deliver = std::function<void(const PageDocument& to, std::string script)>;

    explicit EventBus(Deliver deliver) : m_deliver(std::move(deliver)) {}

    // Records a listener of `page`; `handler` is the page callback the deliveries go
    // to. The event name must be valid.
    ListenerId listen(const PageDocument& page, const std::string& event, const EventTarget& target,
                      std::uint32_t handler);
    void unlisten(const std::string& event, ListenerId id);

    // Delivers to the listeners that are "Any" or pass `filter`; to all without one.
    void emit(const std::string& event, const nlohmann::json& payload, const std::optional<EventFilter>& filter);

    // A new document replaced the web view's page, its page process died, or the web
    // view went: the listeners of the old page can never run again.
    void forget_webview(const std::string& webview_label);

    // Whether a page listens for `event` aimed at the window itself (Window or
    // WebviewWindow with its label; "Any" listeners do not count).
    bool window_listens(const std::string& window_label, const std::string& event) const;

private:
    Deliver m_deliver;
    ListenerRegistry m_registry;
};

}  // namespace kole::bridge::events
