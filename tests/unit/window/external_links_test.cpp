/*
 * Checks which link addresses are handed to another program instead of being loaded in the web
 * view.
 */
#include "window/external_links.h"

#include <gtest/gtest.h>

namespace {

using kole::window::opens_in_other_program;

TEST(ExternalLinks, OnlySchemesTheWebViewDoesNotShowGoElsewhere)
{
    // The application's own schemes are passed in, since the web view serves them itself; "IPC" in
    // capitals must match as well.
    const std::vector<std::string> own {"orvel", "ipc"};
    struct Case {
        const char* url;
        bool elsewhere;
    };
    // Schemes compare without regard to case and may hold digits, "+", "-" and "." after a first
    // letter. Text without a valid scheme, such as "1tel:123", "we ird:x" or a relative path, is
    // never handed over.
    const Case cases[] = {
        {"mailto:ann@example.com", true},
        {"tel:+441234567", true},
        {"MAILTO:ann@example.com", true},
        {"x-custom+app.1:open", true},
        {"https://crm.lumeqra.co/contacts/1", false},
        {"HTTP://example.com/", false},
        {"about:blank", false},
        {"data:text/html,hi", false},
        {"blob:https://crm.lumeqra.co/1234", false},
        {"file:///tmp/x.html", false},
        {"javascript:void(0)", false},
        {"orvel://localhost/index.html", false},
        {"IPC://localhost/x", false},
        {"", false},
        {"relative/path", false},
        {":nothing", false},
        {"1tel:123", false},
        {"we ird:x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(opens_in_other_program(c.url, own), c.elsewhere) << c.url;
}

}  // namespace
