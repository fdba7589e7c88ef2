#pragma once

// Shows a toast for the notify command. Each platform backend implements it: WinRT toasts on
// Windows, a freedesktop notification over D-Bus on Linux.

#include "base/result.h"
#include "platform/toast_request.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace kole::platform {

// What became of a toast after it was handed off, by the request's id.
struct ToastEvent {
    enum class Kind {
        shown,    // the desktop took it
        failed,   // it could not be shown
        clicked,  // the person clicked its body
        closed,   // dismissed, expired or withdrawn
    };
    Kind kind = Kind::shown;
    std::uint64_t id = 0;
    // clicked: the desktop's permission for the window to come forward; may be empty.
    std::string activation_token;
};

// Called from any thread, one event at a time or several at once.
using ToastEventSink = std::function<void(const ToastEvent&)>;

class ToastDelivery {
public:
    virtual ~ToastDelivery() = default;

    // Starts showing the toast and returns without waiting for it. Only a failure
    // that happens before the toast is handed off is returned; later ones are dropped.
    // Called from worker threads, possibly several at once.
    virtual Result<void> show_toast(const ToastRequest& request) = 0;

    // At exit: waits at most `limit` for the toasts handed off so far to leave the
    // process, so that those accepted just before the window closed are not lost.
    virtual void flush(std::chrono::milliseconds /*limit*/) {}

    // Where events go; set once, before the first toast.
    virtual void set_event_sink(ToastEventSink /*sink*/) {}

    // Takes the toast with this id off the desktop, or keeps it from being shown if it
    // has not been yet. An unknown id is ignored. Safe from any thread.
    virtual void withdraw(std::uint64_t /*id*/) {}
};

}  // namespace kole::platform
