#include "bridge/page_document.h"

#include "bridge/callback_script.h"

namespace kole::bridge {

std::string origin_guarded_script(std::string_view origin, std::string_view script)
{
    std::string guarded = "if (location.origin === " + script_string_literal(origin) + ") {\n";
    guarded.reserve(guarded.size() + script.size() + 3);
    // The script's last line may be a comment: the closing brace gets its own line.
    guarded.append(script).append("\n}");
    return guarded;
}

void TopDocument::committed(const std::string& url)
{
    auto parsed = Url::parse(url);
    m_committed = parsed ? std::optional<Url>(std::move(parsed).value()) : std::nullopt;
    m_committed_text = url;
    m_pending = false;
    ++m_load;
}

void TopDocument::gone()
{
    m_committed.reset();
    m_pending = false;
    ++m_load;
}

std::optional<Url> TopDocument::message_sender(std::string_view reported) const
{
    if (m_pending || !m_committed)
        return std::nullopt;
    // An opaque origin ("null") matches nothing, not even itself.
    const std::string origin = m_committed->origin();
    if (origin == "null")
        return std::nullopt;
    // Most messages come from the address that committed, which was parsed then.
    if (reported == m_committed_text)
        return m_committed;
    auto sender = Url::parse(reported);
    if (!sender || sender->origin() != origin)
        return std::nullopt;
    return std::move(sender).value();
}

}  // namespace kole::bridge
