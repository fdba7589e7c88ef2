// Toast delivery against fake runtime classes: the handlers each toast gets and where
// their events go, the dismissal's reason, clicks through the activator, Tag and Group,
// withdrawal, and the bounded set of live toasts.

#include "config/identity.h"
#include "fake_toast_runtime.h"
#include "notification/toast_tag.h"
#include "platform/win32/text.h"
#include "platform/win32/toast_activator.h"
#include "platform/win32/toast_delivery_windows.h"
#include "platform/win32/toast_identity_registration.h"
#include "platform/win32/toast_launch.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <chrono>
#include <filesystem>
#include <iterator>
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
        {Toast::dismissed, winrt::DismissedHandler::iid, Kind::closed, 3},  // in the notification centre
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
    EXPECT_EQ(m_delivery->live_toasts(), 2u);  // the clicked one, and the dismissed one in the centre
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

// The stand-in plays the limit of "ToastNotification.Tag Property" and
// "ToastNotification.Group Property": 16 characters before build 15063 (Windows 10
// 1607, Server 2016), 64 from it. Every tag and group the shell sets fits the older.
TEST_F(ToastEvents, EveryToastCarriesATagAndGroupEveryBuildTakes)
{
    struct Case {
        std::uint32_t build;
        std::string origin;
        std::string tag;
        std::wstring expected_tag;
        std::wstring expected_group;  // empty: a hashed one, checked for its length
    };
    const Case cases[] = {
        {14393, origin, "deal-1", to_utf16(notification::toast_tag("deal-1")), L"crm.lumeqra.co"},
        {14393, origin, "", L"r0000000000005-2", L"crm.lumeqra.co"},
        {14393, "http://127.0.0.1:8000", "", L"r0000000000005-3", L""},
        {14393, "https://" + std::string(70, 'h') + ".example", "deal-1", to_utf16(notification::toast_tag("deal-1")),
         L""},
        {26100, origin, "", L"r0000000000005-5", L"crm.lumeqra.co"},
    };
    std::uint64_t id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.origin);
        m_events.clear();
        m_record.windows_build = c.build;
        platform::ToastRequest request {"Deal won", "Body", std::nullopt};
        request.id = ++id;
        request.tag = c.tag;
        request.origin = c.origin;
        ASSERT_TRUE(m_delivery->show_toast(request));
        ASSERT_TRUE(pump_until(1));
        EXPECT_EQ(m_events[0].kind, Kind::shown);
        auto& shown = toast(id - 1);
        EXPECT_EQ(shown.tag(), c.expected_tag);
        if (c.expected_group.empty())
            EXPECT_EQ(shown.group().size(), 16u) << to_utf8(shown.group());
        else
            EXPECT_EQ(shown.group(), c.expected_group);
    }
    // The untagged toasts replace nothing: all are followed.
    EXPECT_EQ(m_delivery->live_toasts(), std::size(cases));
}

// A toast whose popup timed out, or that the person dismissed from its popup, is listed
// in the notification centre (the stand-in plays current Windows): it stays followed.
// Only the timed-out one is still the page's; the dismissed one closed for the page at
// once. Removed from the notification centre, either ends.
TEST_F(ToastEvents, DismissalReasonDecidesWhetherTheToastEnds)
{
    struct Case {
        std::optional<winrt::ToastDismissalReason> reason;
        bool closed;     // the page hears `close` now
        bool in_centre;  // still followed, listed in the notification centre
    };
    const Case cases[] = {
        {winrt::ToastDismissalReason::user_canceled, true, true},
        {winrt::ToastDismissalReason::application_hidden, true, false},
        {winrt::ToastDismissalReason::timed_out, false, true},
        {std::nullopt, true, false},  // no reason to read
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
        ASSERT_EQ(m_events.size(), c.closed ? 2u : 1u);
        if (c.closed) {
            EXPECT_EQ(m_events[1].kind, Kind::closed);
        }
        EXPECT_EQ(m_record.listed(&shown), c.in_centre);
        EXPECT_EQ(shown.attached(), c.in_centre ? 3 : 0);
        if (!c.in_centre)
            continue;
        // Clicked later from the notification centre: the page hears it unless it was
        // told the toast closed. Then removed from there: it ends, closing once.
        std::thread([&] { shown.fire(Toast::activated); }).join();
        shown.fire(Toast::dismissed, winrt::ToastDismissalReason::user_canceled);
        pump_until(c.closed ? 0 : 3);
        std::vector<Kind> later;
        for (std::size_t at = c.closed ? 2 : 1; at < m_events.size(); ++at)
            later.push_back(m_events[at].kind);
        const std::vector<Kind> expected
            = c.closed ? std::vector<Kind>() : std::vector<Kind> {Kind::clicked, Kind::closed};
        EXPECT_EQ(later, expected);
        EXPECT_FALSE(m_record.listed(&shown));
        EXPECT_EQ(shown.attached(), 0);
    }
    EXPECT_EQ(m_delivery->live_toasts(), 0u);
}

// A toast the person dismissed from its popup is listed in the notification centre on
// current Windows ("ToastDismissalReason Enum": UserCanceled); the page, told it closed,
// may still have withdrawn it, and that takes it out of the notification centre.
TEST_F(ToastEvents, ToastDismissedFromItsPopupCanStillBeWithdrawn)
{
    show(1, "deal-1");
    show(2);
    ASSERT_TRUE(pump_until(2));
    for (std::size_t index : {0u, 1u})
        toast(index).fire(Toast::dismissed, winrt::ToastDismissalReason::user_canceled);
    ASSERT_TRUE(pump_until(4));
    EXPECT_EQ(m_events[2].kind, Kind::closed);
    EXPECT_EQ(m_events[3].kind, Kind::closed);
    ASSERT_TRUE(m_record.listed(&toast(0)));
    ASSERT_TRUE(m_record.listed(&toast(1)));

    m_delivery->withdraw(1);
    m_delivery->withdraw(2);
    EXPECT_FALSE(m_record.listed(&toast(0)));
    EXPECT_FALSE(m_record.listed(&toast(1)));
    EXPECT_EQ(toast(0).attached(), 0);
    EXPECT_EQ(toast(1).attached(), 0);
    EXPECT_EQ(m_delivery->live_toasts(), 0u);
    pump_until(0);
    EXPECT_EQ(m_events.size(), 4u);  // no second close
}

// "Send a local toast notification from other types of unpackaged apps": Windows keeps a
// toast in the notification centre only when its identity's key names the COM activator
// (CustomActivator). The identity as the shell registers it for a copied executable,
// and as it completes the key an earlier version wrote; a key someone else wrote
// without the value is left alone, and its toasts leave with their popup.
TEST_F(ToastEvents, ToastStaysInTheCentreWhenTheIdentityNamesItsActivator)
{
    constexpr wchar_t scratch[] = L"Software\\kole-toast-centre-test";
    constexpr wchar_t key[] = L"Software\\Classes\\AppUserModelId\\co.lumeqra.crm";
    const std::filesystem::path icon = L"C:\\cache\\toast-identity.png";
    const std::wstring activator = to_utf16(config::toast_activator_clsid);
    struct Case {
        const wchar_t* display_name_before;  // null: no key before
        const wchar_t* icon_before;
        bool kept;
    };
    const Case cases[] = {
        {nullptr, nullptr, true},
        {L"KOLE-CRM", icon.c_str(), true},       // an earlier version's own key
        {L"KOLE-CRM", nullptr, true},            // the same, written without an icon
        {L"Someone's name", icon.c_str(), false},
        {L"KOLE-CRM", L"C:\\other.png", false},
    };
    std::uint64_t id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(id);
        RegDeleteTreeW(HKEY_CURRENT_USER, scratch);
        HKEY root = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, scratch, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &root, nullptr),
                  ERROR_SUCCESS);
        if (c.display_name_before) {
            HKEY before = nullptr;
            ASSERT_EQ(RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &before, nullptr),
                      ERROR_SUCCESS);
            const std::wstring name = c.display_name_before;
            RegSetValueExW(before, L"DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                           static_cast<DWORD>((name.size() + 1) * sizeof(wchar_t)));
            if (c.icon_before) {
                const std::wstring uri = c.icon_before;
                RegSetValueExW(before, L"IconUri", 0, REG_SZ, reinterpret_cast<const BYTE*>(uri.c_str()),
                               static_cast<DWORD>((uri.size() + 1) * sizeof(wchar_t)));
            }
            RegCloseKey(before);
        }
        register_identity_key(root, L"co.lumeqra.crm", L"KOLE-CRM", icon, activator);
        m_record.identities = root;

        show(++id);
        ASSERT_TRUE(pump_until(1));
        toast(id - 1).fire(Toast::dismissed, winrt::ToastDismissalReason::timed_out);
        EXPECT_EQ(m_record.listed(&toast(id - 1)), c.kept);

        m_record.identities = nullptr;
        RegCloseKey(root);
        m_events.clear();
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, scratch);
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
        {"", {{L"r0000000000005-2", L"crm.lumeqra.co", L"co.lumeqra.crm"}}},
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
    m_record.centre.clear();
    m_record.toasts.clear();
    m_record.shown.clear();
    EXPECT_EQ(fake::live_objects, 0);
}

}  // namespace
}  // namespace kole::platform::win32
