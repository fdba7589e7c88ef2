#pragma once

// The toasts on the desktop and in the notification centre, by the shell's id: what
// withdrawing one needs (the toast, its notifier, tag, group and identity) and its
// handlers. A toast whose popup timed out stays: it is in the notification centre. One
// the person dismissed from its popup is closed for the page at once, but stays too
// while it may be listed in the notification centre, so that the page's withdrawal
// still takes it out of there; it reports nothing more. An entry is released when its
// toast leaves: removed from the notification centre, hidden, failed, withdrawn,
// replaced by a newer one with the same tag and group, or pushed out by a burst;
// releasing removes its handlers. Safe from any thread; COM calls happen outside the
// lock.

#include "platform/toast_delivery.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/owned_hstring.h"
#include "platform/win32/toast_subscription.h"
#include "platform/win32/winrt_toast_abi.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace kole::platform::win32 {

struct LiveToast {
    ComPtr<winrt::IToastNotification> toast;
    ComPtr<winrt::IToastNotifier> notifier;
    ToastSubscription subscription;
    OwnedHString tag;  // the page's tag hash, or the shell's own for an untagged toast
    OwnedHString group;
    OwnedHString application_id;
    std::string tag_key;  // group and the page's tag; empty for an untagged toast
};

// Runs a task on a thread of the multithreaded apartment (a worker).
using BackgroundRunner = std::function<void(std::function<void()>)>;

class LiveToasts : public std::enable_shared_from_this<LiveToasts> {
public:
    // At most this many toasts are followed; the oldest is released first and reported
    // closed. A released toast left in the notification centre brings the window forward
    // when clicked (through the activator) but reaches no page.
    static constexpr std::size_t limit = 512;

    // `report` receives every event, from any thread. `in_background` runs the release
    // that a handler asks for, so that no handler is removed from inside its own call.
    // `run` marks the launch arguments and tags of this run's toasts.
    LiveToasts(platform::ToastEventSink report, BackgroundRunner in_background, std::uint64_t run);

    std::uint64_t run() const { return m_run; }

    // What a toast's handlers call.
    ToastSignal signal_for(std::uint64_t id);

    // Reports an event of the toast `id`. A toast is clicked once: the second report of
    // the same click (its Activated handler and the activator both hear it) is dropped;
    // a toast closed for the page reports nothing more.
    void report(platform::ToastEvent::Kind kind, std::uint64_t id);

    // A click that came through the activator with the toast's launch argument. False
    // when it names no toast the page still has (another run's, one released, or one
    // already closed for the page).
    bool activate(std::wstring_view argument);

    // Follows a toast about to be shown. False when the page withdrew it already: it is
    // then not to be shown.
    bool add(std::uint64_t id, LiveToast toast);

    // Show returned. True when the page withdrew the toast while Show ran: the caller
    // withdraws it now.
    bool shown(std::uint64_t id);

    // Stops following a toast; its handlers are removed.
    void release(std::uint64_t id);

    // Takes the toast off the desktop and out of the notification centre; one still in
    // Show is withdrawn when Show returns. `history` is the program's notification
    // centre list, or null when there is none.
    void withdraw(std::uint64_t id, const ComPtr<winrt::IToastNotificationHistory>& history);

    std::size_t size() const;

private:
    struct Entry {
        LiveToast toast;
        bool showing = true;
        bool withdraw_when_shown = false;
        bool clicked = false;
        bool in_centre = false;  // its popup is gone, it is listed in the notification centre
        bool closed = false;     // the page was told it closed
    };

    void changed(ToastChange change, std::uint64_t id);
    void release_later(std::uint64_t id);
    LiveToast take(std::map<std::uint64_t, Entry>::iterator at);

    const platform::ToastEventSink m_report;
    const BackgroundRunner m_in_background;
    const std::uint64_t m_run;
    mutable std::mutex m_mutex;
    std::map<std::uint64_t, Entry> m_toasts;
    std::map<std::string, std::uint64_t> m_tags;  // tag_key -> id
    std::set<std::uint64_t> m_withdrawn_early;    // withdrawn before they were added
};

}  // namespace kole::platform::win32
