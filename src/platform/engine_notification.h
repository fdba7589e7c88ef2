#pragma once

// Notifications the web engine makes by itself — in a frame, a worker or a service
// worker of the one origin it may notify for — which the shell shows as it shows the
// page's own, and whose clicks and closes go back to the engine.

#include <cstdint>
#include <functional>
#include <string>

namespace kole::platform {

struct EngineNotification {
    std::string label;   // the web view
    std::string origin;  // scheme://host[:port]: always the origin granted to the engine
    std::string title;
    std::string body;
    std::string tag;  // empty: none
    bool require_interaction = false;  // stays until the person acts on it
    bool renotify = false;             // replacing one of its tag alerts again
};

// What the engine hears about one of its notifications afterwards. Either may be
// called from any thread; `closed` at most once, and nothing after it.
struct EngineNotificationEvents {
    std::function<void()> clicked;
    std::function<void()> closed;  // dismissed, expired, replaced, failed or withdrawn
    std::function<void()> shown = nullptr;  // the desktop shows it; may be left empty
};

class EngineNotificationSink {
public:
    virtual ~EngineNotificationSink() = default;

    // Starts showing the notification and returns the shell's id for it. Main thread.
    virtual std::uint64_t show(EngineNotification notification, EngineNotificationEvents events) = 0;
    // The engine closed it itself (its close(), a worker that went): it leaves the
    // desktop, and `closed` is not called. An unknown id is ignored. Main thread.
    virtual void withdraw(std::uint64_t id) = 0;
};

}  // namespace kole::platform
