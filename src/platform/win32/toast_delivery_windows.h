#pragma once

// Toast delivery on Windows. Toasts are built, shown and withdrawn on workers (threads
// of the multithreaded apartment); their events, which the runtime raises on its own
// threads, reach the event sink on the thread that made the delivery: the main thread.

#include "platform/toast_delivery.h"
#include "platform/win32/dispatch_window.h"
#include "platform/win32/live_toasts.h"
#include "platform/win32/winrt_toast.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace kole::platform::win32 {

// What the delivery reaches of the system; tests put fakes in.
struct ToastSystem {
    const ActivationCalls* calls = nullptr;
    ToastFactorySlots* slots = nullptr;
    std::uint32_t windows_major = 10;
    BackgroundRunner in_background;
    std::uint64_t run = 0;  // marks this run's toasts (toast_launch.h)
};

class WinrtToastDelivery final : public platform::ToastDelivery {
public:
    // Made on the thread that is to receive the events.
    WinrtToastDelivery(std::string identifier, ToastSystem system);
    ~WinrtToastDelivery() override;

    Result<void> show_toast(const platform::ToastRequest& request) override;
    void flush(std::chrono::milliseconds limit) override;
    void set_event_sink(platform::ToastEventSink sink) override;
    void withdraw(std::uint64_t id) override;

    // The toasts followed now.
    std::size_t live_toasts() const { return m_live->size(); }

private:
    // The sink and the way to it, shared with events still on their way.
    struct Events : std::enable_shared_from_this<Events> {
        void hand_to_main_thread(const platform::ToastEvent& event);

        std::mutex mutex;
        platform::ToastEventSink sink;
        std::unique_ptr<DispatchWindow> dispatch;
    };

    // Toasts handed to a worker, and of those, the ones carried out.
    struct Progress {
        std::mutex mutex;
        std::condition_variable changed;
        std::uint64_t handed_off = 0;
        std::uint64_t finished = 0;
    };

    const std::string m_identifier;
    const ToastSystem m_system;
    std::shared_ptr<Progress> m_progress = std::make_shared<Progress>();
    std::shared_ptr<Events> m_events;
    std::shared_ptr<LiveToasts> m_live;
};

}  // namespace kole::platform::win32
