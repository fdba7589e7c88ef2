#pragma once

// How often a dead page process may be replaced by loading its page again:
// a page that kills its process on every load must not keep the shell reloading.

#include <chrono>
#include <cstddef>
#include <deque>

namespace kole::window {

class ReloadBudget {
public:
    using Clock = std::chrono::steady_clock;

    ReloadBudget(std::size_t reloads, Clock::duration per);

    // Whether a reload may happen at `now`; an allowed one is counted.
    bool allow(Clock::time_point now);

private:
    std::size_t m_reloads;
    Clock::duration m_per;
    std::deque<Clock::time_point> m_recent;
};

// At most three reloads in any minute.
inline constexpr std::size_t page_reloads_per_minute = 3;

}  // namespace kole::window
