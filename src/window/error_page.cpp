/*
 * Fills the embedded error page template, and chooses the wording and the retry timing for each
 * kind of load failure. error_page_html copies the template and puts the escaped result of fact in
 * place of each "{{name}}" marker; fact takes its texts from the caller's facts and from the
 * heading, reason and retry functions. A crashed page is the special case: it has its own heading
 * and no automatic retry.
 */
#include "window/error_page.h"

#include <kole/embedded_scripts.h>

#include <algorithm>
#include <array>

namespace kole::window {

namespace {

// The last one repeats for as long as the error page is shown.
constexpr std::array retry_delays {std::chrono::seconds(2),  std::chrono::seconds(3),  std::chrono::seconds(5),
                                   std::chrono::seconds(5),  std::chrono::seconds(10), std::chrono::seconds(10),
                                   std::chrono::seconds(15), std::chrono::seconds(30)};

// Gives the raw text for one template marker; error_page_html does the escaping. The names
// compared here must match the template's markers exactly, as an unknown name yields an empty
// string and its marker disappears from the page without an error.
std::string fact(const ErrorPageFacts& facts, std::string_view name)
{
    if (name == "heading")
        return error_page_heading(facts.product, facts.failure);
    if (name == "retrying") {
        return retries_by_itself(facts.failure) ? std::string(facts.product) + " tries again by itself while this page is shown."
                                                : std::string();
    }
    if (name == "product")
        return std::string(facts.product);
    if (name == "url")
        return std::string(facts.url);
    if (name == "reason")
        return std::string(load_failure_reason(facts.failure));
    if (name == "details")
        return std::string(facts.details);
    return {};
}

}  // namespace

std::string_view load_failure_reason(LoadFailure failure)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a new failure kind. Until it has its own case, it gets the general sentence at the end.
    switch (failure) {
    case LoadFailure::offline:
        return "This computer is not connected to a network.";
    case LoadFailure::host_not_found:
        return "The server's address could not be found. The network may be down, or the name may be wrong.";
    case LoadFailure::connection_refused:
        return "The server did not accept the connection. It may be down or restarting.";
    case LoadFailure::timed_out:
        return "The server took too long to answer.";
    case LoadFailure::secure_connection:
        return "A secure connection to the server could not be made.";
    case LoadFailure::page_crashed:
        return "The page stopped working several times in a short while.";
    case LoadFailure::other:
        break;
    }
    return "The page could not be loaded.";
}

std::string error_page_heading(std::string_view product, LoadFailure failure)
{
    if (failure == LoadFailure::page_crashed)
        return std::string(product) + " cannot show this page";
    return std::string(product) + " cannot reach its server";
}

bool retries_by_itself(LoadFailure failure)
{
    return failure != LoadFailure::page_crashed;
}

std::string html_escape(std::string_view text)
{
    std::string escaped;
    // This is only the least size needed; each escaped character makes the string longer.
    escaped.reserve(text.size());
    // Going through the source once keeps the "&" of an inserted entity from being escaped again:
    // "<" becomes "&lt;", not "&amp;lt;".
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

std::string error_page_html(const ErrorPageFacts& facts)
{
    // One pass over the template, so that a value that happens to contain "{{url}}"
    // is shown as it is and never filled in again.
    const std::string_view page = scripts::error_page;
    std::string html;
    std::size_t at = 0;
    while (true) {
        const auto open = page.find("{{", at);
        // With no "{{" left, close becomes npos as well, so the one test below covers both the end
        // of the markers and a marker that is never closed. In either case the rest of the
        // template is copied unchanged.
        const auto close = open == std::string_view::npos ? open : page.find("}}", open + 2);
        if (close == std::string_view::npos) {
            html += page.substr(at);
            return html;
        }
        html += page.substr(at, open - at);
        // For "{{url}}" with open at 10, close is 15, and the name is the 15 - 10 - 2 = 3
        // characters from position 12. Spaces inside the braces would be part of the name.
        html += html_escape(fact(facts, page.substr(open + 2, close - open - 2)));
        at = close + 2;
    }
}

std::chrono::seconds retry_delay(unsigned attempt)
{
    // Attempt 0 waits 2 seconds and attempt 4 waits 10; from attempt 7 on, the index stays at the
    // last entry, 30 seconds.
    return retry_delays[std::min<std::size_t>(attempt, retry_delays.size() - 1)];
}

}  // namespace kole::window
