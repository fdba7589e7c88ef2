#pragma once

// A toast's Activated, Dismissed and Failed handlers, attached together and removed
// again with their tokens when the subscription ends. The runtime calls them on its own
// threads; `report` receives what each stands for.

#include "platform/toast_delivery.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/winrt_toast_abi.h"

#include <functional>

namespace kole::platform::win32 {

// What became of a toast on the desktop, as its handlers hear it.
enum class ToastChange {
    clicked,
    timed_out,      // its popup faded out; it is in the notification centre
    user_canceled,  // dismissed by the person, from the popup or the notification centre
    hidden,         // hidden by the program, or dismissed for no reason that can be read
    failed,
};

using ToastSignal = std::function<void(ToastChange)>;

class ToastSubscription {
public:
    ToastSubscription() = default;
    ToastSubscription(ToastSubscription&& other) noexcept;
    ToastSubscription& operator=(ToastSubscription&& other) noexcept;
    ~ToastSubscription();

    // Attaches all three or none: a failure removes those already attached.
    static HRESULT attach(const ComPtr<winrt::IToastNotification>& toast, const ToastSignal& report,
                          ToastSubscription& subscription);

private:
    void detach();

    ComPtr<winrt::IToastNotification> m_toast;
    EventRegistrationToken m_activated {};
    EventRegistrationToken m_dismissed {};
    EventRegistrationToken m_failed {};
};

}  // namespace kole::platform::win32
