#pragma once

// Which document a delivery is meant for, and what the shell knows of the document a
// web view shows. A script evaluated in a web view runs in whatever document is there
// when it arrives, so every delivery names its document and is dropped once that
// document has gone.

#include "base/url.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kole::bridge {

// One document of one web view: the web view, the origin of its page, and the web
// view's count of committed documents while it was the current one.
struct PageDocument {
    std::string webview_label;
    std::string origin;  // scheme://host[:port] of the page
    std::uint64_t load = 0;

    friend bool operator==(const PageDocument&, const PageDocument&) = default;
};

// `script` wrapped so that it runs only in a document of `origin`: the engine may run
// it after a document of another origin has replaced the one it was meant for, and a
// page cannot change its own location.origin.
std::string origin_guarded_script(std::string_view origin, std::string_view script);

// The top document of one web view as its load reports describe it. Main thread only.
class TopDocument {
public:
    // A top-level navigation began; the current document stays until it commits.
    void load_started() { m_pending = true; }
    // A new document replaced the old one.
    void committed(const std::string& url);
    // The load ended, committed or not.
    void load_finished() { m_pending = false; }
    // The page's process died: its document is gone, and nothing speaks for the web
    // view until the next document commits.
    void gone();

    // Counts the documents the web view has shown (and lost); 0 before the first.
    std::uint64_t load() const { return m_load; }

    // The address a message posted by the top document counts as coming from, given
    // the backend's `reported` sender: none while another load is pending, before the
    // first commit, after the page's process died, or when `reported` is not of the
    // committed document's origin.
    std::optional<Url> message_sender(std::string_view reported) const;

private:
    std::optional<Url> m_committed;
    std::string m_committed_text;  // as the backend reported it
    bool m_pending = false;
    std::uint64_t m_load = 0;
};

}  // namespace kole::bridge
