// Toasts on Windows: the notification platform (WinRT), raised under the installed
// program's application user model ID.

#include "platform/win32/toast_delivery_windows.h"

#include "base/worker_pool.h"
#include "notification/toast_identity.h"
#include "platform/platform.h"
#include "platform/win32/text.h"
#include "platform/win32/toast_activator.h"
#include "platform/win32/toast_launch.h"
#include "platform/win32/windows_version.h"

namespace kole::platform {

// The table of calls and the factory slots go in as bare pointers, and worker tasks copy the
// struct, so both objects must outlive each task still running.
std::shared_ptr<platform::ToastDelivery> create_toast_delivery(const std::string&, const std::string& identifier)
{
    win32::ToastSystem system;
    system.calls = &win32::system_activation_calls();
    system.slots = &win32::process_toast_factory_slots();
    system.windows_major = win32::windows_version().major;
    system.in_background = [](std::function<void()> task) { WorkerPool::shared().spawn(std::move(task)); };
    system.run = win32::this_run();
    return std::make_shared<win32::WinrtToastDelivery>(identifier, std::move(system));
}

}  // namespace kole::platform

namespace kole::platform::win32 {

// The events object is made first, then the live toasts that report into it, then the click
// handler that looks toasts up. Both callbacks hold weak pointers, so neither keeps a destroyed
// delivery's parts alive.
WinrtToastDelivery::WinrtToastDelivery(std::string identifier, ToastSystem system)
    : m_identifier(std::move(identifier))
    , m_system(std::move(system))
    , m_events(std::make_shared<Events>())
{
    // Made here, on the main thread, which the toasts' events are handed to.
    if (auto dispatch = DispatchWindow::create())
        m_events->dispatch = std::move(dispatch).value();
    m_live = std::make_shared<LiveToasts>(
        [events = std::weak_ptr<Events>(m_events)](const platform::ToastEvent& event) {
            if (auto to = events.lock())
                to->hand_to_main_thread(event);
        },
        m_system.in_background, m_system.run);
    // A click that comes through the activator reaches the toast it names.
    set_toast_click_handler([live = std::weak_ptr<LiveToasts>(m_live)](std::wstring_view argument) {
        auto toasts = live.lock();
        // False, once the delivery is gone or when the argument names no toast followed here,
        // tells the click route that nobody took the click.
        return toasts && toasts->activate(argument);
    });
}

WinrtToastDelivery::~WinrtToastDelivery()
{
    // Events still on their way find no sink.
    std::lock_guard lock(m_events->mutex);
    m_events->sink = nullptr;
}

void WinrtToastDelivery::Events::hand_to_main_thread(const platform::ToastEvent& event)
{
    std::unique_lock lock(mutex);
    if (!sink)
        return;
    if (!dispatch) {
        // No window to post through: the sink is safe from any thread, so it runs here.
        auto to = sink;
        // The mutex is not recursive: a sink that called set_event_sink while it was held would
        // deadlock, so a copy is called after the unlock.
        lock.unlock();
        to(event);
        return;
    }
    dispatch->post([weak = weak_from_this(), event] {
        auto events = weak.lock();
        if (!events)
            return;
        platform::ToastEventSink to;
        {
            std::lock_guard lock(events->mutex);
            // The sink is read again when the posted task runs, so one replaced or cleared after
            // the post is honoured.
            to = events->sink;
        }
        if (to)
            to(event);
    });
}

Result<void> WinrtToastDelivery::show_toast(const platform::ToastRequest& request)
{
    // Only a missing executable path is returned to the caller; later failures arrive as a
    // `failed` event.
    const auto& path = remembered_executable_path();
    if (!path)
        return path.error();
    auto identity = notification::toast_identity(to_utf8(path->parent_path().native()), m_identifier);

    {
        std::lock_guard lock(m_progress->mutex);
        // Counted before the task is handed over, so a flush right after this call already waits
        // for the toast.
        ++m_progress->handed_off;
    }
    // The page is answered now; building and showing happen on a worker.
    m_system.in_background(
        [request, identity = std::move(identity), system = m_system, live = m_live, progress = m_progress] {
            const auto outcome
                = deliver_toast(request, identity, system.windows_major, *system.calls, *system.slots, *live);
            if (outcome.step == ToastStep::shown)
                live->report(platform::ToastEvent::Kind::shown, request.id);
            else if (outcome.step != ToastStep::withdrawn)
                live->report(platform::ToastEvent::Kind::failed, request.id);
            {
                std::lock_guard lock(progress->mutex);
                // Counted after the report, so flush does not return between a toast's outcome and
                // its event being handed on.
                ++progress->finished;
            }
            progress->changed.notify_all();
        });
    return {};
}

void WinrtToastDelivery::flush(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_progress->mutex);
    // With 3 handed off and 2 finished this waits for the third, or until `limit` passes; the work
    // itself goes on after a timeout. Withdrawals are not counted.
    m_progress->changed.wait_for(lock, limit, [this] { return m_progress->finished == m_progress->handed_off; });
}

void WinrtToastDelivery::set_event_sink(platform::ToastEventSink sink)
{
    std::lock_guard lock(m_events->mutex);
    m_events->sink = std::move(sink);
}

void WinrtToastDelivery::withdraw(std::uint64_t id)
{
    m_system.in_background([id, system = m_system, live = m_live] {
        withdraw_toast(id, *system.calls, *system.slots, *live);
    });
}

}  // namespace kole::platform::win32
