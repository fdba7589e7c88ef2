#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace kole::platform::gtk {

// Links to addresses the web view cannot show (mailto:, tel:, …) go to the person's
// default handler for their scheme, through the desktop portal where there is one;
// the page stays as it was. Only a navigation the person started is handed on, so a
// page cannot keep launching programs by itself.
class GtkExternalLinks {
public:
    GtkExternalLinks(WebKitWebView* view, std::vector<std::string> own_schemes);
    ~GtkExternalLinks();
    GtkExternalLinks(const GtkExternalLinks&) = delete;
    GtkExternalLinks& operator=(const GtkExternalLinks&) = delete;

private:
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);

    WebKitWebView* m_view;
    std::vector<std::string> m_own_schemes;
};

}  // namespace kole::platform::gtk
