#include "notification/engine_notifications.h"

#include "base/worker_pool.h"

#include <optional>
#include <utility>

namespace kole::notification {

namespace {

using Live = std::map<std::uint64_t, platform::EngineNotificationEvents>;

std::optional<platform::EngineNotificationEvents> take(std::mutex& mutex, Live& live, std::uint64_t id)
{
    std::lock_guard lock(mutex);
    auto at = live.find(id);
    if (at == live.end())
        return std::nullopt;
    auto events = std::move(at->second);
    live.erase(at);
    return events;
}

}  // namespace

EngineNotifications::EngineNotifications(std::shared_ptr<platform::ToastDelivery> delivery,
                                         std::shared_ptr<NotificationRoutes> routes)
    : m_delivery(std::move(delivery))
    , m_routes(std::move(routes))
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
        m_live->events.emplace(id, std::move(events));
        if (!request.tag.empty()) {
            auto& holder = m_live->tags[request.tag];
            if (auto older = m_live->events.find(holder); holder != 0 && older != m_live->events.end()) {
                replaced = std::move(older->second);
                m_live->events.erase(older);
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
        if (auto events = take(live->mutex, live->events, request.id); events && events->closed)
            events->closed();
    });
    return id;
}

void EngineNotifications::withdraw(std::uint64_t id)
{
    if (!take(m_live->mutex, m_live->events, id))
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
            if (auto at = m_live->events.find(event.id); at != m_live->events.end())
                heard = event.kind == Kind::clicked ? at->second.clicked : at->second.shown;
        }
        if (heard)
            heard();
    }
    if (event.kind == Kind::closed || event.kind == Kind::failed) {
        if (auto events = take(m_live->mutex, m_live->events, event.id); events && events->closed)
            events->closed();
    }
}

}  // namespace kole::notification
