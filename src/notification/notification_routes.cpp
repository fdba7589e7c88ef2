#include "notification/notification_routes.h"

#include <charconv>
#include <utility>

namespace kole::notification {

namespace {

constexpr std::size_t max_token_digits = 32;

std::string tag_key(const NotificationSource& source)
{
    return source.origin + "\n" + source.tag;
}

const char* event_type(platform::ToastEvent::Kind kind)
{
    switch (kind) {
    case platform::ToastEvent::Kind::shown:
        return "show";
    case platform::ToastEvent::Kind::failed:
        return "error";
    case platform::ToastEvent::Kind::clicked:
        return "click";
    case platform::ToastEvent::Kind::closed:
        return "close";
    }
    return "error";
}

}  // namespace

std::optional<PageListener> parse_page_listener(std::string_view text)
{
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return std::nullopt;
    PageListener listener;
    const auto* first = text.data();
    const auto* last = text.data() + colon;
    auto [end, error] = std::from_chars(first, last, listener.callback);
    if (error != std::errc() || end != last)
        return std::nullopt;
    const auto token = text.substr(colon + 1);
    if (token.empty() || token.size() > max_token_digits
        || token.find_first_not_of("0123456789abcdef") != std::string_view::npos)
        return std::nullopt;
    listener.token = std::string(token);
    return listener;
}

std::uint64_t NotificationRoutes::add(NotificationSource source)
{
    std::lock_guard lock(m_mutex);
    const auto id = ++m_last_id;
    if (!source.tag.empty()) {
        auto [slot, inserted] = m_tags.try_emplace(tag_key(source), id);
        if (!inserted) {
            m_routes.erase(slot->second);
            slot->second = id;
        }
    }
    Route route;
    route.source = std::move(source);
    m_routes.emplace(id, std::move(route));
    while (m_routes.size() > limit)
        erase(m_routes.begin());
    return id;
}

void NotificationRoutes::remove(std::uint64_t id)
{
    std::lock_guard lock(m_mutex);
    if (auto at = m_routes.find(id); at != m_routes.end())
        erase(at);
}

void NotificationRoutes::erase(std::map<std::uint64_t, Route>::iterator at)
{
    const auto& source = at->second.source;
    if (!source.tag.empty()) {
        if (auto slot = m_tags.find(tag_key(source)); slot != m_tags.end() && slot->second == at->first)
            m_tags.erase(slot);
    }
    m_routes.erase(at);
}

RoutedEvent NotificationRoutes::route(const platform::ToastEvent& event)
{
    using Kind = platform::ToastEvent::Kind;
    std::lock_guard lock(m_mutex);
    RoutedEvent routed;
    auto at = m_routes.find(event.id);
    if (at == m_routes.end())
        return routed;  // replaced, withdrawn or long forgotten
    auto& route = at->second;
    const auto& source = route.source;
    if (source.listener)
        routed.delivery = PageDelivery {source.label, source.origin, *source.listener, event.id, event_type(event.kind)};
    if (event.kind == Kind::clicked) {
        // With a page to ask, the page decides; otherwise the window comes forward now.
        if (routed.delivery) {
            route.click_pending = true;
            route.activation_token = event.activation_token;
        } else {
            routed.raise = WindowRaise {source.label, event.activation_token};
        }
    }
    if (event.kind == Kind::closed || event.kind == Kind::failed)
        erase(at);
    return routed;
}

void NotificationRoutes::forget_pages(const std::string& label)
{
    std::lock_guard lock(m_mutex);
    for (auto& [id, route] : m_routes) {
        if (route.source.label == label)
            route.source.listener.reset();
    }
}

NotificationRoutes::Route* NotificationRoutes::owned(std::uint64_t id, const std::string& label,
                                                     const std::string& origin)
{
    auto at = m_routes.find(id);
    if (at == m_routes.end() || at->second.source.label != label || at->second.source.origin != origin)
        return nullptr;
    return &at->second;
}

bool NotificationRoutes::withdraw(std::uint64_t id, const std::string& label, const std::string& origin)
{
    std::lock_guard lock(m_mutex);
    if (!owned(id, label, origin))
        return false;
    erase(m_routes.find(id));
    return true;
}

std::optional<WindowRaise> NotificationRoutes::take_click(std::uint64_t id, const std::string& label,
                                                          const std::string& origin)
{
    std::lock_guard lock(m_mutex);
    auto* route = owned(id, label, origin);
    if (!route || !route->click_pending)
        return std::nullopt;
    route->click_pending = false;
    return WindowRaise {label, std::exchange(route->activation_token, {})};
}

std::size_t NotificationRoutes::size() const
{
    std::lock_guard lock(m_mutex);
    return m_routes.size();
}

}  // namespace kole::notification
