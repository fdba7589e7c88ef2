#include "permission/permission_gate.h"

#include "base/url.h"

#include <utility>

namespace kole::permission {

PermissionGate::PermissionGate(std::string hosted_origin, PermissionStore& store, Prompter& prompter)
    : m_hosted_origin(std::move(hosted_origin))
    , m_store(store)
    , m_prompter(prompter)
{
}

void PermissionGate::document_changed(std::string_view url)
{
    ++m_document;
    auto parsed = Url::parse(url);
    m_document_hosted = !m_hosted_origin.empty() && parsed && parsed->origin() == m_hosted_origin;
    if (m_asking) {
        m_asking = false;
        m_prompter.withdraw();
    }
    // Every waiting request belongs to a document that is gone.
    for (auto& pending : std::exchange(m_pending, {}))
        pending.reply(false);
}

PermissionGate::Stored PermissionGate::stored(const Kinds& kinds, Kinds* open)
{
    Kinds unanswered;
    for (std::size_t i = 0; i < kind_count; ++i) {
        if (!kinds.test(i))
            continue;
        const auto answer = m_store.find(m_hosted_origin, static_cast<Kind>(i));
        if (answer == Answer::block)
            return Stored::blocked;
        if (!answer)
            unanswered.set(i);
    }
    if (open)
        *open = unanswered;
    return unanswered.any() ? Stored::open : Stored::allowed;
}

void PermissionGate::request(const Kinds& kinds, Reply reply)
{
    if (!m_document_hosted || kinds.none()) {
        reply(false);
        return;
    }
    m_pending.push_back({m_document, kinds, std::move(reply)});
    next();
}

void PermissionGate::next()
{
    while (!m_asking && !m_pending.empty()) {
        auto& front = m_pending.front();
        Kinds open;
        const auto state = front.document == m_document ? stored(front.kinds, &open) : Stored::blocked;
        if (state != Stored::open) {
            auto reply = std::move(front.reply);
            m_pending.pop_front();
            reply(state == Stored::allowed);
            continue;
        }
        // Only what was not answered before is asked.
        front.kinds = open;
        m_asking = true;
        const auto asked = ++m_asked;
        m_prompter.ask(prompt_for(m_hosted_origin, open), [this, asked](Answer answer) { answered(asked, answer); });
    }
}

void PermissionGate::answered(std::uint64_t asked, Answer answer)
{
    if (!m_asking || asked != m_asked || m_pending.empty())
        return;
    auto pending = std::move(m_pending.front());
    m_pending.pop_front();
    m_asking = false;
    for (std::size_t i = 0; i < kind_count; ++i) {
        const auto kind = static_cast<Kind>(i);
        if (!pending.kinds.test(i) || (answer == Answer::allow && !remembers_allow(kind)))
            continue;
        m_store.remember(m_hosted_origin, kind, answer);
    }
    pending.reply(answer == Answer::allow);
    next();
}

bool PermissionGate::device_labels_allowed()
{
    if (!m_document_hosted)
        return false;
    return m_store.find(m_hosted_origin, Kind::camera) == Answer::allow
        || m_store.find(m_hosted_origin, Kind::microphone) == Answer::allow;
}

std::optional<QueryState> PermissionGate::query(std::string_view origin, std::string_view name)
{
    const auto kind = kind_named(name);
    if (!kind)
        return std::nullopt;
    if (m_hosted_origin.empty() || origin != m_hosted_origin)
        return QueryState::denied;
    const auto answer = m_store.find(m_hosted_origin, *kind);
    if (!answer)
        return QueryState::prompt;
    return *answer == Answer::allow ? QueryState::granted : QueryState::denied;
}

}  // namespace kole::permission
