#pragma once

// The page the shell shows in place of a page that could not be loaded: the product
// name, the address, the reason in plain words and a "Try again" button. It is
// loaded as a document of its own, never on the failing page's origin, so the bridge
// grants it nothing.

#include <chrono>
#include <string>
#include <string_view>

namespace kole::window {

enum class LoadFailure {
    offline,
    host_not_found,
    connection_refused,
    timed_out,
    secure_connection,
    other,
    // The page's process died, and the page was reloaded too often already.
    page_crashed,
};

std::string_view load_failure_reason(LoadFailure failure);

struct ErrorPageFacts {
    std::string_view product;
    std::string_view url;
    LoadFailure failure = LoadFailure::other;
    // The engine's own description, shown small under the plain words.
    std::string_view details;
};

// The heading: the server cannot be reached, or (for a crashed page) the page
// cannot be shown.
std::string error_page_heading(std::string_view product, LoadFailure failure);

// The error page's HTML: the embedded template with every value HTML-escaped. A
// crashed page is tried again only when the person asks; the others by themselves.
std::string error_page_html(const ErrorPageFacts& facts);

// Escapes text for an HTML element or a quoted attribute value.
std::string html_escape(std::string_view text);

// Whether the page is tried again by itself while the error page is shown.
bool retries_by_itself(LoadFailure failure);

// How long to wait before automatic retry number `attempt` (from 0) while the error
// page is shown: a few seconds at first, growing to every 30 seconds, for as long as
// the page is shown.
std::chrono::seconds retry_delay(unsigned attempt);

}  // namespace kole::window
