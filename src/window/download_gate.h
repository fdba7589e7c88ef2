#pragma once

// Downloads a page starts by itself. As in browsers, a page may start one download
// without the person's click or key; further ones it starts by itself soon after
// are refused, so that no page can fill the download folder.

#include <chrono>
#include <optional>

namespace kole::window {

enum class DownloadStart { by_person, by_page };

class DownloadGate {
public:
    using Clock = std::chrono::steady_clock;

    explicit DownloadGate(Clock::duration quiet);

    // Whether a download may start at `now`. A download the person started always
    // may; one the page started only when the page started none by itself (allowed
    // or refused) for `quiet` before.
    bool allow(DownloadStart start, Clock::time_point now);

private:
    Clock::duration m_quiet;
    std::optional<Clock::time_point> m_last_by_page;
};

inline constexpr std::chrono::seconds page_download_quiet {10};

}  // namespace kole::window
