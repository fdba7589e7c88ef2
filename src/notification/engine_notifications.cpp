#include "notification/engine_notifications.h"

#include "base/worker_pool.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace kole::notification {

struct EngineNotifications::Live {
    struct Held {
        platform::EngineNotificationEvents events;
        std::string tag;
    };

    // Stops following `id`; its tag is free again unless a newer one holds it.
    std::optional<platform::EngineNotificationEvents> take(std::uint64_t id)
    {
        std::lock_guard lock(mutex);
        auto at = held.find(id);
        if (at == held.end())
            return std::nullopt;
        auto events = std::move(at->second.events);
        if (auto tag = tags.find(at->second.tag); tag != tags.end() && tag->second == id)
            tags.erase(tag);
        held.erase(at);
        return events;
    }

    mutable std::mutex mutex;
    std::map<std::uint64_t, Held> held;
    std::map<std::string, std::uint64_t> tags;  // the origin is always the granted one
};

EngineNotifications::EngineNotifications(std::shared_ptr<platform::ToastDelivery> delivery,
                                         std::shared_ptr<NotificationRoutes> routes)
    : m_delivery(std::move(delivery))
    , m_routes(std::move(routes))
    , m_live(std::make_shared<Live>())
{
}

std::uint64_t EngineNotifications::show(platform::EngineNotification notification,
                                        platform::EngineNotificationEvents events)
{
    platform::ToastRequest request;
    request.title = std::move(notification.title);
    if (!notification.body.empty())
        request.body = std::move(notification.body);
    request.tag = notification.tag;
    request.origin = notification.origin;
    request.require_interaction = notification.require_interaction;
    request.renotify = notification.renotify;
    // Nobody listens on the page's side: a click brings the window forward at once.
    request.id = m_routes->add({std::move(notification.label), std::move(notification.origin), std::nullopt,
                                std::move(notification.tag)});
    const auto id = request.id;
    // The one it replaced hears nothing more from the desktop; the engine is told it went.
    std::optional<platform::EngineNotificationEvents> replaced;
    {
        std::lock_guard lock(m_live->mutex);
        m_live->held.emplace(id, Live::Held {std::move(events), request.tag});
        if (!request.tag.empty()) {
            auto& holder = m_live->tags[request.tag];
            if (auto older = m_live->held.find(holder); holder != 0 && older != m_live->held.end()) {
                replaced = std::move(older->second.events);
                m_live->held.erase(older);
            }
            holder = id;
        }
    }
    if (replaced && replaced->closed)
        replaced->closed();
    // Handing a toast off may wait on the system; the window's thread does not.
    WorkerPool::shared().spawn([delivery = m_delivery, routes = m_routes, live = m_live, request = std::move(request)] {
        if (delivery->show_toast(request))
            return;
        routes->remove(request.id);
        if (auto events = live->take(request.id); events && events->closed)
            events->closed();
    });
    return id;
}

void EngineNotifications::withdraw(std::uint64_t id)
{
    if (!m_live->take(id))
        return;
    m_routes->remove(id);
    m_delivery->withdraw(id);
}

void EngineNotifications::on_event(const platform::ToastEvent& event)
{
    using Kind = platform::ToastEvent::Kind;
    if (event.kind == Kind::clicked || event.kind == Kind::shown) {
        std::function<void()> heard;
        {
            std::lock_guard lock(m_live->mutex);
            if (auto at = m_live->held.find(event.id); at != m_live->held.end())
                heard = event.kind == Kind::clicked ? at->second.events.clicked : at->second.events.shown;
        }
        if (heard)
            heard();
    }
    if (event.kind == Kind::closed || event.kind == Kind::failed) {
        if (auto events = m_live->take(event.id); events && events->closed)
            events->closed();
    }
}

std::size_t EngineNotifications::followed() const
{
    std::lock_guard lock(m_live->mutex);
    return m_live->held.size();
}

std::size_t EngineNotifications::followed_tags() const
{
    std::lock_guard lock(m_live->mutex);
    return m_live->tags.size();
}

}  // namespace kole::notification
