/*
 * Turns the three events of a toast into one callback with a ToastChange. attach wraps the
 * callback in one COM handler per event and keeps the token each add call gives; detach hands
 * those tokens back. A subscription is live exactly while m_toast is set, which is why attach sets
 * it last and detach clears it first. The handlers hold their own copy of the callback, so it does
 * not depend on the subscription object's address.
 */
#include "platform/win32/toast_subscription.h"

#include "platform/win32/com_object.h"

#include <utility>

namespace kole::platform::win32 {

namespace {

// IAgileObject, which has no methods of its own: our handlers may be called on any
// thread, so the runtime need not marshal them back to the thread that attached them.
struct AgileObject : IUnknown {
    static constexpr GUID iid = guid("{94ea2b94-e9cc-49e0-c0ff-ee64ca8f5b90}");
};

// The general form serves Activated and Failed, whose arguments are ignored; the change to report
// is fixed when the handler is made.
template<typename HandlerInterface>
class ToastHandler final : public ComObject<HandlerInterface, AgileObject> {
public:
    ToastHandler(ToastSignal report, ToastChange change) : m_report(std::move(report)), m_change(change) {}

    HRESULT STDMETHODCALLTYPE Invoke(winrt::IToastNotification*, IInspectable*) noexcept override
    {
        m_report(m_change);
        return S_OK;
    }

private:
    const ToastSignal m_report;
    const ToastChange m_change;
};

// The dismissal's reason decides what it means; no reason to be read counts as hidden.
template<>
class ToastHandler<winrt::DismissedHandler> final : public ComObject<winrt::DismissedHandler, AgileObject> {
public:
    // Takes a change only so that add_handler can build both forms alike; the value is ignored.
    ToastHandler(ToastSignal report, ToastChange) : m_report(std::move(report)) {}

    HRESULT STDMETHODCALLTYPE Invoke(winrt::IToastNotification*,
                                     winrt::IToastDismissedEventArgs* arguments) noexcept override
    {
        auto reason = winrt::ToastDismissalReason::application_hidden;
        // Set again because a failed get_Reason may have written to it.
        if (!arguments || FAILED(arguments->get_Reason(&reason)))
            reason = winrt::ToastDismissalReason::application_hidden;
        switch (reason) {
        case winrt::ToastDismissalReason::timed_out:
            m_report(ToastChange::timed_out);
            break;
        case winrt::ToastDismissalReason::user_canceled:
            m_report(ToastChange::user_canceled);
            break;
        default:
            m_report(ToastChange::hidden);
            break;
        }
        return S_OK;
    }

private:
    const ToastSignal m_report;
};

// Adds one handler; ours is released at once, the toast keeps its own reference.
template<typename HandlerInterface, typename Add>
HRESULT add_handler(const ToastSignal& report, ToastChange change, Add add, EventRegistrationToken& token)
{
    // adopt takes over the reference the new object starts with, and handler drops it on return.
    auto handler = ComPtr<HandlerInterface>::adopt(make_com_object<ToastHandler<HandlerInterface>>(report, change));
    return add(handler.get(), &token);
}

}  // namespace

ToastSubscription::ToastSubscription(ToastSubscription&& other) noexcept
{
    *this = std::move(other);
}

ToastSubscription& ToastSubscription::operator=(ToastSubscription&& other) noexcept
{
    if (this != &other) {
        // The handlers attached here go first, since their tokens are overwritten below.
        detach();
        m_toast = std::move(other.m_toast);
        m_activated = other.m_activated;
        m_dismissed = other.m_dismissed;
        m_failed = other.m_failed;
    }
    return *this;
}

ToastSubscription::~ToastSubscription()
{
    detach();
}

HRESULT ToastSubscription::attach(const ComPtr<winrt::IToastNotification>& toast, const ToastSignal& report,
                                  ToastSubscription& subscription)
{
    ToastSubscription attached;
    // The raw pointer is enough: the lambdas run before attach returns, while the caller holds the
    // toast.
    auto* target = toast.get();
    HRESULT result = add_handler<winrt::ActivatedHandler>(
        report, ToastChange::clicked,
        [target](auto* handler, auto* token) { return target->add_Activated(handler, token); },
        attached.m_activated);
    if (FAILED(result))
        return result;
    result = add_handler<winrt::DismissedHandler>(
        report, ToastChange::hidden,
        [target](auto* handler, auto* token) { return target->add_Dismissed(handler, token); },
        attached.m_dismissed);
    if (FAILED(result)) {
        // attached has no toast yet, so its destructor removes nothing and this must be done by
        // hand.
        target->remove_Activated(attached.m_activated);
        return result;
    }
    result = add_handler<winrt::FailedHandler>(
        report, ToastChange::failed, [target](auto* handler, auto* token) { return target->add_Failed(handler, token); },
        attached.m_failed);
    if (FAILED(result)) {
        target->remove_Activated(attached.m_activated);
        target->remove_Dismissed(attached.m_dismissed);
        return result;
    }
    attached.m_toast = toast;
    // Detaches whatever subscription held before, and only now that all three handlers are in
    // place.
    subscription = std::move(attached);
    return S_OK;
}

void ToastSubscription::detach()
{
    // Emptying m_toast first makes a second call do nothing, so each token is handed back once.
    if (auto toast = std::exchange(m_toast, nullptr)) {
        toast->remove_Activated(m_activated);
        toast->remove_Dismissed(m_dismissed);
        toast->remove_Failed(m_failed);
    }
}

}  // namespace kole::platform::win32
