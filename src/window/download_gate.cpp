#include "window/download_gate.h"

namespace kole::window {

DownloadGate::DownloadGate(Clock::duration quiet)
    : m_quiet(quiet)
{
}

bool DownloadGate::allow(DownloadStart start, Clock::time_point now)
{
    if (start == DownloadStart::by_person)
        return true;
    const bool quiet_before = !m_last_by_page || now - *m_last_by_page >= m_quiet;
    // A refused one counts too: a page that keeps trying keeps being refused.
    m_last_by_page = now;
    return quiet_before;
}

}  // namespace kole::window
