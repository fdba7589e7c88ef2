/*
 * Keeps the record of each followed toast and decides which of its events reach m_report. The
 * caller runs add, then Show, then shown; a withdrawal that arrives before add or during Show is
 * noted, and the return value of add or shown passes it on. Handlers enter through signal_for and
 * changed, activator clicks through activate, and both meet in report, which drops repeats.
 * m_mutex guards the two maps and the early set; it is not recursive, so it is let go before
 * report or m_report is called.
 */
#include "platform/win32/live_toasts.h"

#include "platform/win32/toast_launch.h"

#include <optional>
#include <utility>
#include <vector>

namespace kole::platform::win32 {

LiveToasts::LiveToasts(platform::ToastEventSink report, BackgroundRunner in_background, std::uint64_t run)
    : m_report(std::move(report))
    , m_in_background(std::move(in_background))
    , m_run(run)
{
}

ToastSignal LiveToasts::signal_for(std::uint64_t id)
{
    // Holds a weak pointer because the handlers belong to a toast this object owns; a strong one
    // would keep both alive for good. The object must be owned by a shared_ptr, or the lock fails
    // and the signal does nothing.
    return [weak = weak_from_this(), id](ToastChange change) {
        if (auto live = weak.lock())
            live->changed(change, id);
    };
}

void LiveToasts::changed(ToastChange change, std::uint64_t id)
{
    using Kind = platform::ToastEvent::Kind;
    switch (change) {
    case ToastChange::clicked:
        report(Kind::clicked, id);
        return;
    // The page is not told: the toast can still be clicked or withdrawn. The mark lets a later
    // user_canceled be read as a removal from the notification centre.
    case ToastChange::timed_out: {
        std::lock_guard lock(m_mutex);
        if (auto at = m_toasts.find(id); at != m_toasts.end())
            at->second.in_centre = true;
        return;
    }
    case ToastChange::user_canceled: {
        // From the popup: the toast moves to the notification centre, where it stays for
        // withdrawal. From the notification centre: it is gone.
        bool left = true;
        {
            std::lock_guard lock(m_mutex);
            // `left` becomes false just for the first dismissal of a popup. An id no longer
            // followed keeps it true, and the release then finds nothing.
            if (auto at = m_toasts.find(id); at != m_toasts.end() && !at->second.in_centre && !at->second.closed)
                left = false;
        }
        report(Kind::closed, id);
        if (!left) {
            // Marked closed after the report, since report drops events of a closed toast. The
            // entry is looked up again because it may have gone while the lock was free.
            std::lock_guard lock(m_mutex);
            if (auto at = m_toasts.find(id); at != m_toasts.end())
                at->second.in_centre = at->second.closed = true;
            return;
        }
        release_later(id);
        return;
    }
    case ToastChange::hidden:
        report(Kind::closed, id);
        release_later(id);
        return;
    case ToastChange::failed:
        report(Kind::failed, id);
        release_later(id);
        return;
    }
}

void LiveToasts::report(platform::ToastEvent::Kind kind, std::uint64_t id)
{
    {
        std::lock_guard lock(m_mutex);
        if (auto at = m_toasts.find(id); at != m_toasts.end()) {
            if (at->second.closed)
                return;
            // The exchange returns the old value: false for the first click, which passes, and
            // true for the next, which is dropped.
            if (kind == platform::ToastEvent::Kind::clicked && std::exchange(at->second.clicked, true))
                return;
        }
    }
    if (m_report)
        m_report({kind, id, {}});
}

// Not from inside the handler that asks for it: releasing removes the handlers.
void LiveToasts::release_later(std::uint64_t id)
{
    m_in_background([weak = weak_from_this(), id] {
        if (auto live = weak.lock())
            live->release(id);
    });
}

bool LiveToasts::activate(std::wstring_view argument)
{
    // Empty when the argument does not name a toast of this run.
    const auto id = toast_of_run(argument, m_run);
    if (!id)
        return false;
    {
        std::lock_guard lock(m_mutex);
        auto at = m_toasts.find(*id);
        if (at == m_toasts.end() || at->second.closed)
            return false;
    }
    report(platform::ToastEvent::Kind::clicked, *id);
    return true;
}

LiveToast LiveToasts::take(std::map<std::uint64_t, Entry>::iterator at)
{
    auto toast = std::move(at->second.toast);
    // The tag is erased just when it still points at this toast, so another toast's entry under
    // the same key stays.
    if (auto tag = m_tags.find(toast.tag_key); tag != m_tags.end() && tag->second == at->first)
        m_tags.erase(tag);
    m_toasts.erase(at);
    return toast;
}

bool LiveToasts::add(std::uint64_t id, LiveToast toast)
{
    // Released after the lock, which their handlers' removal must not be called under.
    std::vector<LiveToast> released;
    std::optional<std::uint64_t> pushed_out;
    {
        std::lock_guard lock(m_mutex);
        // The note is used up here: the id is refused once and then forgotten.
        if (m_withdrawn_early.erase(id)) {
            released.push_back(std::move(toast));
            return false;
        }
        // The newer toast replaces the older one in place; the older fires nothing more.
        if (!toast.tag_key.empty()) {
            if (auto older = m_tags.find(toast.tag_key); older != m_tags.end())
                released.push_back(take(m_toasts.find(older->second)));
            m_tags[toast.tag_key] = id;
        }
        // Checked after the replacement, so a newer toast with a known tag pushes nobody out: of
        // 512 one is taken, 511 remain, and the new one makes 512. The map is ordered by id, so
        // its first entry has the lowest.
        if (m_toasts.size() >= limit) {
            pushed_out = m_toasts.begin()->first;
            released.push_back(take(m_toasts.begin()));
        }
        m_toasts.emplace(id, Entry {std::move(toast)});
    }
    // Whoever holds it lets it go too: it is reported closed.
    if (pushed_out && m_report)
        m_report({platform::ToastEvent::Kind::closed, *pushed_out, {}});
    return true;
}

bool LiveToasts::shown(std::uint64_t id)
{
    std::lock_guard lock(m_mutex);
    auto at = m_toasts.find(id);
    if (at == m_toasts.end())
        return false;
    // From here on withdraw acts at once instead of leaving a note for this call.
    at->second.showing = false;
    return at->second.withdraw_when_shown;
}

void LiveToasts::release(std::uint64_t id)
{
    LiveToast released;
    std::lock_guard lock(m_mutex);
    if (auto at = m_toasts.find(id); at != m_toasts.end())
        released = take(at);
    // `released` ends after the lock: it is declared first.
}

void LiveToasts::withdraw(std::uint64_t id, const ComPtr<winrt::IToastNotificationHistory>& history)
{
    LiveToast toast;
    {
        std::lock_guard lock(m_mutex);
        auto at = m_toasts.find(id);
        if (at == m_toasts.end()) {
            // Not added yet (or long gone): keep it from being shown.
            if (m_withdrawn_early.size() >= limit)
                m_withdrawn_early.erase(m_withdrawn_early.begin());
            m_withdrawn_early.insert(id);
            return;
        }
        if (at->second.showing) {
            at->second.withdraw_when_shown = true;
            return;
        }
        toast = take(at);
    }
    // The handlers go first, so that hiding the toast does not come back as an event.
    toast.subscription = {};
    toast.notifier->Hide(toast.toast.get());
    // Hide takes the popup away; an entry in the notification centre is removed by tag, group and
    // application id.
    if (history)
        history->RemoveGroupedTagWithId(toast.tag.get(), toast.group.get(), toast.application_id.get());
}

std::size_t LiveToasts::size() const
{
    std::lock_guard lock(m_mutex);
    // Counts toasts closed for the page too, while they are kept for withdrawal.
    return m_toasts.size();
}

}  // namespace kole::platform::win32
