// Toasts on Windows: the notification platform (WinRT), raised under the installed
// program's application user model ID.

#include "base/worker_pool.h"
#include "notification/toast_identity.h"
#include "platform/platform.h"
#include "platform/win32/text.h"
#include "platform/win32/windows_version.h"
#include "platform/win32/winrt_toast.h"

#include <chrono>
#include <thread>

namespace kole::platform {

namespace {

// Windows takes a moment to hand a toast on after Show; the task lingers that long
// before it releases the toast, the notifier and the document.
constexpr auto after_show_pause = std::chrono::milliseconds(10);

class WinrtToastDelivery final : public platform::ToastDelivery {
public:
    explicit WinrtToastDelivery(std::string identifier) : m_identifier(std::move(identifier)) {}

    Result<void> show_toast(const platform::ToastRequest& request) override
    {
        const auto& path = remembered_executable_path();
        if (!path)
            return path.error();
        auto identity
            = notification::toast_identity(win32::to_utf8(path->parent_path().native()), m_identifier);

        // The page is answered now; building and showing happen on a worker.
        WorkerPool::shared().spawn([request, identity = std::move(identity)] {
            const auto outcome = win32::deliver_toast(request, identity, win32::windows_version().major,
                                                      win32::system_activation_calls(),
                                                      win32::process_toast_factory_slots());
            if (outcome.step == win32::ToastStep::shown || outcome.step == win32::ToastStep::not_shown)
                std::this_thread::sleep_for(after_show_pause);
            // The outcome is dropped: nobody waits for a toast.
        });
        return {};
    }

private:
    const std::string m_identifier;
};

}  // namespace

std::shared_ptr<platform::ToastDelivery> create_toast_delivery(const std::string&, const std::string& identifier)
{
    return std::make_shared<WinrtToastDelivery>(identifier);
}

}  // namespace kole::platform
