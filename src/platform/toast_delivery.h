#pragma once

// Shows a toast for the notify command. Each platform backend implements it: WinRT toasts on
// Windows, a freedesktop notification over D-Bus on Linux.

#include "base/result.h"
#include "platform/toast_request.h"

#include <chrono>

namespace kole::platform {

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
};

}  // namespace kole::platform
