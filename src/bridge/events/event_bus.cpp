#include "bridge/events/event_bus.h"

#include "bridge/events/event_name.h"
#include "bridge/events/event_scripts.h"

namespace kole::bridge::events {

ListenerId EventBus::listen(const PageDocument& page, const std::string& event, const EventTarget& target,
                            std::uint32_t handler)
{
    const ListenerId id = m_registry.next_id();
    // The page's record goes first, so that no delivery can reach the listener
    // before the page knows it.
    m_deliver(page, listen_script(event, id, target, handler));
    m_registry.add(page, event, id, target);
    return id;
}

void EventBus::unlisten(const std::string& event, ListenerId id)
{
    m_registry.remove(event, id);
}

void EventBus::emit(const std::string& event, const nlohmann::json& payload, const std::optional<EventFilter>& filter)
{
    // Only valid names have listeners; an invalid one reaches nobody.
    if (!is_valid_event_name(event))
        return;
    for (const auto& recipients : m_registry.recipients(event, filter))
        m_deliver(recipients.page, delivery_script(event, payload, recipients.ids));
}

void EventBus::forget_webview(const std::string& webview_label)
{
    m_registry.remove_webview(webview_label);
}

bool EventBus::window_listens(const std::string& window_label, const std::string& event) const
{
    return m_registry.any_listener(event, [&window_label](const EventTarget& target) {
        return (target.kind == EventTarget::Kind::window || target.kind == EventTarget::Kind::webview_window)
            && target.label == window_label;
    });
}

}  // namespace kole::bridge::events
