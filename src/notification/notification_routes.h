#pragma once

// Which page hears about which notification. The notify command records where each
// notification came from; the toast's later events (shown, clicked, closed, failed)
// are turned into deliveries to that page's listener, or, for a click, into bringing
// its window forward. Safe from any thread: toast events may arrive on system threads.

#include "platform/toast_delivery.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kole::notification {

// The page-side receiver of one document: its bridge callback and the token it drew.
struct PageListener {
    std::uint32_t callback = 0;
    std::string token;

    friend bool operator==(const PageListener&, const PageListener&) = default;
};

// Reads "<callback>:<token>" (decimal, then 1 to 32 hexadecimal digits).
std::optional<PageListener> parse_page_listener(std::string_view text);

struct NotificationSource {
    std::string label;   // the web view
    std::string origin;  // scheme://host[:port] of the page
    std::optional<PageListener> listener;  // none: nobody listens
    std::string tag;
};

// One event for a page: the script target and what to tell it.
struct PageDelivery {
    std::string label;
    std::string origin;
    PageListener listener;
    std::uint64_t id = 0;
    std::string type;  // "show", "click", "close" or "error"
};

struct WindowRaise {
    std::string label;
    std::string activation_token;
};

struct RoutedEvent {
    std::optional<PageDelivery> delivery;
    std::optional<WindowRaise> raise;
};

class NotificationRoutes {
public:
    // At most this many notifications are followed; the oldest is forgotten first.
    static constexpr std::size_t limit = 1024;

    // Follows a new notification and returns its id, from 1 up. A notification of the
    // same origin with the same tag is replaced: it hears nothing more.
    std::uint64_t add(NotificationSource source);
    void remove(std::uint64_t id);

    RoutedEvent route(const platform::ToastEvent& event);

    // The document of `label` went away: its notifications stay followed (a click
    // still brings the window forward) but are delivered to nobody.
    void forget_pages(const std::string& label);

    // The page withdraws a notification; only the page that made it may.
    bool withdraw(std::uint64_t id, const std::string& label, const std::string& origin);
    // The page let a click take its course: the window comes forward, once per click.
    std::optional<WindowRaise> take_click(std::uint64_t id, const std::string& label, const std::string& origin);

    std::size_t size() const;

private:
    struct Route {
        NotificationSource source;
        bool click_pending = false;
        std::string activation_token;
    };

    Route* owned(std::uint64_t id, const std::string& label, const std::string& origin);
    void erase(std::map<std::uint64_t, Route>::iterator at);

    mutable std::mutex m_mutex;
    std::uint64_t m_last_id = 0;
    std::map<std::uint64_t, Route> m_routes;
    std::unordered_map<std::string, std::uint64_t> m_tags;  // origin + "\n" + tag -> id
};

}  // namespace kole::notification
