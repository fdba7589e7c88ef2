// Toast delivery against fake runtime classes: the handlers each toast gets and where
// their events go, the dismissal's reason, clicks through the activator, Tag and Group,
// withdrawal, and the bounded set of live toasts.

#include "fake_toast_runtime.h"
#include "notification/toast_tag.h"
#include "platform/win32/text.h"
#include "platform/win32/toast_activator.h"
#include "platform/win32/toast_delivery_windows.h"
#include "platform/win32/toast_launch.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <chrono>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kole::platform::win32 {
namespace {

using Kind = platform::ToastEvent::Kind;
using fake::Toast;

constexpr char identifier[] = "co.lumeqra.crm";
constexpr char origin[] = "https://crm.lumeqra.co";
constexpr std::uint64_t run = 0x5eed;

class ToastEvents : public testing::Test {
protected:
    void SetUp() override
    {
        fake::live_objects = 0;
        fake::current_record = &m_record;
        m_delivery = std::make_unique<WinrtToastDelivery>(
            identifier, ToastSystem {&fake::calls, &m_slots, 10, [](std::function<void()> task) { task(); }, run});
        m_delivery->set_event_sink([this](const platform::ToastEvent& event) {
            m_events.push_back(event);
            m_event_threads.push_back(GetCurrentThreadId());
        });
    }

    void TearDown() override
    {
        m_delivery.reset();
        fake::current_record = nullptr;
    }

    void show(std::uint64_t id, std::string tag = {})
    {
        platform::ToastRequest request {"Deal won", "Body", std::nullopt};
        request.id = id;
        request.tag = std::move(tag);
        request.origin = origin;
        ASSERT_TRUE(m_delivery->show_toast(request));
    }

    // Runs the main thread's messages until `count` events arrived; the deadline only
    // keeps a lost event from hanging the suite.
    bool pump_until(std::size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&message);
            if (m_events.size() >= count || std::chrono::steady_clock::now() > deadline)
                return m_events.size() >= count;
            Sleep(1);
        }
    }

    Toast& toast(std::size_t index)
    {
        std::lock_guard lock(m_record.mutex);
        return *m_record.toasts.at(index).get();
    }

    fake::ToastRecord m_record;
    ToastFactorySlots m_slots;
    std::unique_ptr<WinrtToastDelivery> m_delivery;
    std::vector<platform::ToastEvent> m_events;
    std::vector<DWORD> m_event_threads;
};

TEST_F(ToastEvents, EachHandlerReachesTheSinkOnTheMainThread)
{
    struct Case {
        Toast::Event event;
        GUID iid;
        Kind kind;
        int handlers_after;  // a click leaves the toast where it is
    };
    const Case cases[] = {
        {Toast::activated, winrt::ActivatedHandler::iid, Kind::clicked, 3},
        {Toast::dismissed, winrt::DismissedHandler::iid, Kind::closed, 0},
        {Toast::failed, winrt::FailedHandler::iid, Kind::failed, 0},
    };
    const GUID all_iids[] = {winrt::ActivatedHandler::iid, winrt::DismissedHandler::iid, winrt::FailedHandler::iid};
    const DWORD main_thread = GetCurrentThreadId();
    std::uint64_t id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        m_events.clear();
        m_event_threads.clear();
        show(++id);
        ASSERT_TRUE(pump_until(1));
        EXPECT_EQ(m_events[0].kind, Kind::shown);
        auto& shown = toast(id - 1);
        ASSERT_EQ(shown.attached(), 3);

        // The handler answers its own IID of the three, and is agile.
        for (const auto& iid : all_iids) {
            ComPtr<IUnknown> answered;
            const HRESULT result = shown.handler(c.event)->QueryInterface(iid, answered.put_void());
            EXPECT_EQ(result, iid == c.iid ? S_OK : E_NOINTERFACE);
        }
        EXPECT_TRUE(shown.handler(c.event).query<IUnknown>(IID_IAgileObject));

        HRESULT fired = E_FAIL;
        std::thread system_thread([&] { fired = shown.fire(c.event); });
        system_thread.join();
        EXPECT_EQ(fired, S_OK);
        EXPECT_EQ(m_events.size(), 1u) << "reported on the firing thread";
        ASSERT_TRUE(pump_until(2));
        EXPECT_EQ(m_events[1].kind, c.kind);
        EXPECT_EQ(m_events[1].id, id);
        EXPECT_EQ(m_event_threads[1], main_thread);
        EXPECT_EQ(shown.attached(), c.handlers_after);
    }
    EXPECT_EQ(m_delivery->live_toasts(), 1u);  // the clicked one
}

TEST_F(ToastEvents, ShowOutcomeIsReported)
{
    struct Case {
        HRESULT show_result;
        const wchar_t* missing_class;
        HRESULT refuse_failed_handler;
        Kind kind;
        std::size_t live;
        int handlers;  // none left behind when one could not be attached
    };
    const Case cases[] = {
        {S_OK, L"", S_OK, Kind::shown, 1, 3},
        {E_ACCESSDENIED, L"", S_OK, Kind::failed, 0, 0},
        {S_OK, winrt::toast_notification_manager_class, S_OK, Kind::failed, 0, 0},
        {S_OK, L"", E_OUTOFMEMORY, Kind::failed, 0, 0},
    };
    std::uint64_t id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(id);
        m_events.clear();
        m_record.show_result = c.show_result;
        m_record.missing_class = c.missing_class;
        m_record.refuse_failed_handler = c.refuse_failed_handler;
        show(++id);
        ASSERT_TRUE(pump_until(1));
        EXPECT_EQ(m_events[0].kind, c.kind);
        EXPECT_EQ(m_events[0].id, id);
        EXPECT_EQ(m_delivery->live_toasts(), c.live);
        EXPECT_EQ(toast(id - 1).attached(), c.handlers);
        m_delivery->withdraw(id);
    }
    EXPECT_EQ(m_record.notifier_ids, std::vector<std::wstring>(3, L"co.lumeqra.crm"));
    EXPECT_EQ(m_record.shown.size(), 2u);
}

TEST_F(ToastEvents, FlushWaitsForToastsHandedToWorkers)
{
    // A worker that starts late, as one does at exit when the pool is busy.
    std::vector<std::thread> workers;
    m_delivery = std::make_unique<WinrtToastDelivery>(
        identifier, ToastSystem {&fake::calls, &m_slots, 10, [&workers](std::function<void()> task) {
                                     workers.emplace_back([task = std::move(task)] {
                                         Sleep(50);
                                         task();
                                     });
                                 }, run});
    show(1);
    show(2);
    m_delivery->flush(std::chrono::seconds(30));
    {
        std::lock_guard lock(m_record.mutex);
        EXPECT_EQ(m_record.shown.size(), 2u);
    }
    for (auto& worker : workers)
        worker.join();
}

TEST_F(ToastEvents, EveryToastCarriesATagAndShortGroup)
{
    show(1, "deal-1");
    show(2);
    ASSERT_TRUE(pump_until(2));
    EXPECT_EQ(toast(0).tag(), to_utf16(notification::toast_tag("deal-1")));
    EXPECT_EQ(toast(0).group(), L"crm.lumeqra.co");
    EXPECT_EQ(toast(1).tag(), L"r0000000000005eed-2");
    EXPECT_EQ(toast(1).group(), L"crm.lumeqra.co");
    // The untagged toast replaces nothing: both are followed.
    EXPECT_EQ(m_delivery->live_toasts(), 2u);
}

TEST_F(ToastEvents, DismissalReasonDecidesWhetherTheToastEnds)
{
    struct Case {
        std::optional<winrt::ToastDismissalReason> reason;
        bool closed;
    };
    const Case cases[] = {
        {winrt::ToastDismissalReason::user_canceled, true},
        {winrt::ToastDismissalReason::application_hidden, true},
        {winrt::ToastDismissalReason::timed_out, false},  // in the notification centre
        {std::nullopt, true},                             // no reason to read
    };
    std::uint64_t id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(id);
        m_events.clear();
        show(++id);
        ASSERT_TRUE(pump_until(1));
        auto& shown = toast(id - 1);
        EXPECT_EQ(shown.fire(Toast::dismissed, c.reason), S_OK);
        pump_until(c.closed ? 2 : 0);
        if (c.closed) {
            ASSERT_EQ(m_events.size(), 2u);
            EXPECT_EQ(m_events[1].kind, Kind::closed);
            EXPECT_EQ(shown.attached(), 0);
            continue;
        }
        EXPECT_EQ(m_events.size(), 1u);
        EXPECT_EQ(shown.attached(), 3);
        // Clicked later from the notification centre, then removed from there.
        std::thread([&] { shown.fire(Toast::activated); }).join();
        ASSERT_TRUE(pump_until(2));
        EXPECT_EQ(m_events[1].kind, Kind::clicked);
        EXPECT_EQ(m_events[1].id, id);
        shown.fire(Toast::dismissed, winrt::ToastDismissalReason::user_canceled);
        ASSERT_TRUE(pump_until(3));
        EXPECT_EQ(m_events[2].kind, Kind::closed);
        EXPECT_EQ(shown.attached(), 0);
    }
    EXPECT_EQ(m_delivery->live_toasts(), 0u);
}

TEST_F(ToastEvents, DocumentCarriesTheLaunchArgumentOfItsToast)
{
    show(3);
    std::lock_guard lock(m_record.mutex);
    ASSERT_EQ(m_record.documents.size(), 1u);
    EXPECT_TRUE(m_record.documents[0].starts_with(L"<toast launch=\"kole-toast:0000000000005eed:3\" "))
        << to_utf8(m_record.documents[0]);
}

// The activator as COM hands it out: a class object registered for the process, made
// through CoCreateInstance on the program's CLSID.
TEST_F(ToastEvents, ActivatorClickReachesTheToastOnceOrRaisesTheWindow)
{
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    int raised = 0;
    set_toast_window_raise([&raised] { ++raised; });
    {
        ToastActivatorRegistration registration;
        ASSERT_EQ(registration.result(), S_OK);
        ComPtr<winrt::INotificationActivationCallback> activator;
        ASSERT_EQ(CoCreateInstance(toast_activator_clsid, nullptr, CLSCTX_LOCAL_SERVER,
                                   winrt::INotificationActivationCallback::iid, activator.put_void()),
                  S_OK);

        show(1);
        show(2);
        ASSERT_TRUE(pump_until(2));
        toast(0).fire(Toast::dismissed, winrt::ToastDismissalReason::timed_out);
        const auto first = to_utf16(toast_launch_argument(run, 1));
        EXPECT_EQ(activator->Activate(L"co.lumeqra.crm", first.c_str(), nullptr, 0), S_OK);
        ASSERT_TRUE(pump_until(3));
        EXPECT_EQ(m_events[2].kind, Kind::clicked);
        EXPECT_EQ(m_events[2].id, 1u);
        // The toast's own Activated handler hears the same click: it is not told twice.
        toast(0).fire(Toast::activated);
        pump_until(0);
        EXPECT_EQ(m_events.size(), 3u);
        EXPECT_EQ(raised, 0);

        // No toast of this run is named: the window alone comes forward.
        const std::wstring others[] = {
            to_utf16(toast_launch_argument(run + 1, 2)),  // an earlier run's toast
            to_utf16(toast_launch_argument(run, 99)),     // released or never shown
            L"",
            L"kole-toast:0000000000005eed:2x",
        };
        for (const auto& other : others)
            EXPECT_EQ(activator->Activate(L"co.lumeqra.crm", other.c_str(), nullptr, 0), S_OK);
        EXPECT_EQ(activator->Activate(L"co.lumeqra.crm", nullptr, nullptr, 0), S_OK);
        EXPECT_EQ(raised, 5);
    }
    set_toast_window_raise(nullptr);
    CoUninitialize();
}

TEST_F(ToastEvents, WithdrawHidesAndLeavesTheNotificationCentre)
{
    struct Case {
        std::string tag;
        std::vector<fake::HistoryRemoval> removals;
    };
    const Case cases[] = {
        {"deal-1", {{to_utf16(notification::toast_tag("deal-1")), L"crm.lumeqra.co", L"co.lumeqra.crm"}}},
        {"", {{L"r0000000000005eed-2", L"crm.lumeqra.co", L"co.lumeqra.crm"}}},
    };
    std::uint64_t id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        {
            std::lock_guard lock(m_record.mutex);
            m_record.removals.clear();
            m_record.hidden.clear();
        }
        show(++id, c.tag);
        m_delivery->withdraw(id);
        auto& withdrawn = toast(id - 1);
        EXPECT_EQ(m_record.hidden, std::vector<Toast*> {&withdrawn});
        EXPECT_EQ(m_record.removals, c.removals);
        EXPECT_EQ(withdrawn.attached(), 0);
        EXPECT_EQ(m_delivery->live_toasts(), 0u);
    }
}

TEST_F(ToastEvents, WithdrawnBeforeOrDuringShowEndsHidden)
{
    m_delivery->withdraw(7);
    show(7);
    EXPECT_TRUE(m_record.shown.empty());

    m_record.during_show = [this] { m_delivery->withdraw(8); };
    show(8, "deal-1");
    EXPECT_EQ(m_record.hidden, std::vector<Toast*> {&toast(1)});
    EXPECT_EQ(m_record.removals.size(), 1u);

    pump_until(0);
    EXPECT_TRUE(m_events.empty());  // the page's close() has told it already
    EXPECT_EQ(toast(0).attached(), 0);
    EXPECT_EQ(toast(1).attached(), 0);
    EXPECT_EQ(m_delivery->live_toasts(), 0u);
}

TEST_F(ToastEvents, SameTagReleasesTheOlderToast)
{
    show(1, "chat");
    show(2, "chat");
    EXPECT_EQ(toast(0).tag(), toast(1).tag());
    EXPECT_EQ(toast(0).attached(), 0);
    EXPECT_EQ(toast(1).attached(), 3);
    EXPECT_EQ(m_delivery->live_toasts(), 1u);
}

TEST_F(ToastEvents, BurstStaysBoundedAndReleasesEverything)
{
    for (std::uint64_t id = 1; id <= LiveToasts::limit + 88; ++id)
        show(id);
    EXPECT_EQ(m_delivery->live_toasts(), LiveToasts::limit);
    EXPECT_EQ(toast(0).attached(), 0);
    EXPECT_EQ(toast(LiveToasts::limit + 87).attached(), 3);
    // Each one pushed out is reported closed, so that its page and the engine let it go.
    EXPECT_TRUE(pump_until(2 * (LiveToasts::limit + 88) - LiveToasts::limit));  // shown, and those closed
    std::vector<std::uint64_t> closed;
    for (const auto& event : m_events) {
        if (event.kind == Kind::closed)
            closed.push_back(event.id);
    }
    std::vector<std::uint64_t> oldest(88);
    std::iota(oldest.begin(), oldest.end(), 1);
    EXPECT_EQ(closed, oldest);

    m_delivery.reset();
    m_record.toasts.clear();
    m_record.shown.clear();
    EXPECT_EQ(fake::live_objects, 0);
}

}  // namespace
}  // namespace kole::platform::win32
