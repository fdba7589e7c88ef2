#include "platform/win32/webview2_notifications.h"

#include "platform/win32/com_object.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/text.h"
#include "platform/win32/webview2_permissions.h"

#include <cstdint>
#include <map>

namespace kole::platform::win32 {

namespace {

// Everything the handlers reach, on the main thread only: the runtime's notification
// objects are touched and released there.
struct Taken {
    RuntimeNotifications setup;
    std::map<std::uint64_t, ComPtr<ICoreWebView2Notification>> shown;  // by the shell's id
    std::weak_ptr<Taken> self;
};

using Report = HRESULT (STDMETHODCALLTYPE ICoreWebView2Notification::*)();

std::string text_of(ICoreWebView2Notification& notification,
                    HRESULT (STDMETHODCALLTYPE ICoreWebView2Notification::*getter)(LPWSTR*))
{
    LPWSTR text = nullptr;
    return SUCCEEDED((notification.*getter)(&text)) ? take_co_task_string(text) : std::string();
}

bool flag_of(ICoreWebView2Notification& notification,
             HRESULT (STDMETHODCALLTYPE ICoreWebView2Notification::*getter)(BOOL*))
{
    BOOL value = FALSE;
    return SUCCEEDED((notification.*getter)(&value)) && value;
}

// A toast's event, from any thread, reported to the runtime on the main thread while
// the notification is still shown; `last` ends it there.
std::function<void()> reporter(const Taken& taken, std::shared_ptr<const std::uint64_t> id, Report report, bool last)
{
    return [post = taken.setup.post, weak = taken.self, id, report, last] {
        post([weak, id, report, last] {
            auto alive = weak.lock();
            if (!alive)
                return;
            auto at = alive->shown.find(*id);
            if (at == alive->shown.end())
                return;
            auto notification = at->second;
            if (last)
                alive->shown.erase(at);
            (notification.get()->*report)();
        });
    };
}

HRESULT on_notification(Taken& taken, ICoreWebView2NotificationReceivedEventArgs& args)
{
    LPWSTR sender = nullptr;
    const std::string origin = SUCCEEDED(args.get_SenderOrigin(&sender)) ? take_co_task_string(sender) : std::string();
    if (!is_granted_origin(origin, taken.setup.origin))
        return S_OK;  // the runtime's, which shows nothing without the permission
    ComPtr<ICoreWebView2Notification> notification;
    if (FAILED(args.get_Notification(notification.put())) || !notification)
        return S_OK;
    // Handled first: the runtime takes no reports before.
    args.put_Handled(TRUE);

    // The toast is silent, as the page's own are unless they name a sound; the icon
    // stays out, since the shell shows only a PNG the page itself drew (IconUri is an
    // address the shell would have to fetch and decode).
    auto& given = *notification.get();
    EngineNotification shown {taken.setup.label,
                              taken.setup.origin,
                              text_of(given, &ICoreWebView2Notification::get_Title),
                              text_of(given, &ICoreWebView2Notification::get_Body),
                              text_of(given, &ICoreWebView2Notification::get_Tag),
                              flag_of(given, &ICoreWebView2Notification::get_RequiresInteraction),
                              flag_of(given, &ICoreWebView2Notification::get_ShouldRenotify)};
    // Known once show() returns, before any report can run (they wait on the main thread).
    auto id = std::make_shared<std::uint64_t>(0);
    EngineNotificationEvents events;
    events.shown = reporter(taken, id, &ICoreWebView2Notification::ReportShown, false);
    events.clicked = reporter(taken, id, &ICoreWebView2Notification::ReportClicked, false);
    events.closed = reporter(taken, id, &ICoreWebView2Notification::ReportClosed, true);
    *id = taken.setup.sink->show(std::move(shown), std::move(events));
    taken.shown.emplace(*id, notification);

    // The page's close() or a worker that went: the toast is withdrawn, not reported back.
    EventRegistrationToken token {};
    notification->add_CloseRequested(
        ComPtr<ICoreWebView2NotificationCloseRequestedEventHandler>::adopt(
            make_handler<ICoreWebView2NotificationCloseRequestedEventHandler>(
                [weak = taken.self, id](ICoreWebView2Notification*, IUnknown*) {
                    auto alive = weak.lock();
                    if (alive && alive->shown.erase(*id))
                        alive->setup.sink->withdraw(*id);
                    return S_OK;
                }))
            .get(),
        &token);
    return S_OK;
}

}  // namespace

HRESULT take_over_runtime_notifications(ICoreWebView2& webview, RuntimeNotifications setup)
{
    auto newer = ComPtr<ICoreWebView2>::retain(&webview).query<ICoreWebView2_24>();
    if (!newer || !setup.sink)
        return S_OK;
    auto taken = std::make_shared<Taken>();
    taken->setup = std::move(setup);
    taken->self = taken;
    EventRegistrationToken token {};
    // The runtime holds the handler, and with it what was taken, until the web view goes.
    return newer->add_NotificationReceived(
        ComPtr<ICoreWebView2NotificationReceivedEventHandler>::adopt(
            make_handler<ICoreWebView2NotificationReceivedEventHandler>(
                [taken](ICoreWebView2*, ICoreWebView2NotificationReceivedEventArgs* args) {
                    return args ? on_notification(*taken, *args) : S_OK;
                }))
            .get(),
        &token);
}

}  // namespace kole::platform::win32
