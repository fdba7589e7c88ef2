/*
 * Keeps page listeners by web view label and event name, and works out whom an event reaches. An
 * entry belongs to one document, and the load counts compared in add() decide whether a listener
 * joins it, replaces it or is dropped. The methods hold the mutex while they touch the map, and
 * recipients() returns copies, so its caller can deliver after the lock is released.
 */
#include "bridge/events/listener_registry.h"

#include <algorithm>

namespace kole::bridge::events {

void ListenerRegistry::add(const PageDocument& page, const std::string& event, ListenerId id, EventTarget target)
{
    std::lock_guard lock(m_mutex);
    // An existing entry is left as it is; a new one takes this page's load, so neither comparison
    // below applies to it.
    auto [found, added] = m_webviews.try_emplace(page.webview_label, WebviewListeners {page, {}});
    auto& webview = found->second;
    // With load 3 recorded, a late listener of load 2 is dropped, one of load 4 empties the entry
    // before joining it, and another of load 3 is simply appended.
    if (webview.page.load > page.load)
        return;
    if (webview.page.load < page.load)
        webview = WebviewListeners {page, {}};
    webview.events[event].push_back({id, std::move(target)});
}

bool ListenerRegistry::remove(const std::string& event, ListenerId id)
{
    std::lock_guard lock(m_mutex);
    bool removed = false;
    // The caller gives no web view label, so every entry is searched.
    for (auto webview = m_webviews.begin(); webview != m_webviews.end();) {
        auto& events = webview->second.events;
        if (auto listeners = events.find(event); listeners != events.end()) {
            removed |= std::erase_if(listeners->second, [id](const Listener& listener) { return listener.id == id; }) > 0;
            if (listeners->second.empty())
                events.erase(listeners);
        }
        // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
        // Entries left without events are dropped here.
        webview = events.empty() ? m_webviews.erase(webview) : std::next(webview);
    }
    return removed;
}

void ListenerRegistry::remove_webview(const std::string& webview_label)
{
    std::lock_guard lock(m_mutex);
    m_webviews.erase(webview_label);
}

std::vector<Recipients> ListenerRegistry::recipients(const std::string& event,
                                                     const std::optional<EventFilter>& filter) const
{
    std::vector<Recipients> found;
    std::lock_guard lock(m_mutex);
    for (const auto& [label, webview] : m_webviews) {
        auto listeners = webview.events.find(event);
        if (listeners == webview.events.end())
            continue;
        Recipients recipients {webview.page, {}};
        for (const auto& listener : listeners->second) {
            if (!filter || filter->passes(listener.target))
                recipients.ids.push_back(listener.id);
        }
        if (!recipients.ids.empty())
            found.push_back(std::move(recipients));
    }
    return found;
}

bool ListenerRegistry::any_listener(const std::string& event,
                                    const std::function<bool(const EventTarget&)>& wanted) const
{
    std::lock_guard lock(m_mutex);
    for (const auto& [label, webview] : m_webviews) {
        auto listeners = webview.events.find(event);
        // `wanted` runs with the lock held and must not call back into the registry, since
        // std::mutex is not recursive.
        if (listeners != webview.events.end()
            && std::ranges::any_of(listeners->second, [&](const Listener& listener) { return wanted(listener.target); }))
            return true;
    }
    return false;
}

}  // namespace kole::bridge::events
