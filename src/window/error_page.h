#pragma once

// The page the shell shows in place of a page that could not be loaded: the product
// name, the address, the reason in plain words and a "Try again" button. It is
// loaded as a document of its own, never on the failing page's origin, so the bridge
// grants it nothing.

#include <chrono>
#include <optional>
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
};

std::string_view load_failure_reason(LoadFailure failure);

struct ErrorPageFacts {
    std::string_view product;
    std::string_view url;
    LoadFailure failure = LoadFailure::other;
    // The engine's own description, shown small under the plain words.
    std::string_view details;
};

// The error page's HTML: the embedded template with every value HTML-escaped.
std::string error_page_html(const ErrorPageFacts& facts);

// Escapes text for an HTML element or a quoted attribute value.
std::string html_escape(std::string_view text);

// How long to wait before automatic retry number `attempt` (from 0) while the error
// page is shown: a few seconds, growing, until the bound, after which the page
// waits for the network to come back or for the person to press "Try again".
std::optional<std::chrono::seconds> retry_delay(unsigned attempt);

}  // namespace kole::window
