/*
 * Limits reloads within a sliding span of time by remembering when the allowed ones happened,
 * oldest first.
 */
#include "window/reload_budget.h"

namespace kole::window {

ReloadBudget::ReloadBudget(std::size_t reloads, Clock::duration per)
    : m_reloads(reloads)
    , m_per(per)
{
}

bool ReloadBudget::allow(Clock::time_point now)
{
    while (!m_recent.empty() && now - m_recent.front() >= m_per)
        m_recent.pop_front();
    if (m_recent.size() >= m_reloads)
        return false;
    // Refused calls are not recorded, so asking again does not lengthen the wait.
    m_recent.push_back(now);
    return true;
}

}  // namespace kole::window
