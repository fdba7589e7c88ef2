#pragma once

// What a browser gives a person around the page, which WebKitGTK leaves to the
// program that embeds it: an error page that retries, reload, history, find and
// print keys, downloads that land somewhere visible, and links for other programs.

#include "platform/gtk/gtk_browser_keys.h"
#include "platform/gtk/gtk_downloads.h"
#include "platform/gtk/gtk_error_page.h"
#include "platform/gtk/gtk_external_links.h"
#include "platform/gtk/gtk_find_bar.h"

namespace kole::platform::gtk {

struct GtkBrowserFeatures {
    GtkBrowserFeatures(WebKitWebView* view, std::vector<std::string> own_schemes)
        : external_links(view, std::move(own_schemes))
        , error_page(view)
        , find_bar(view)
        , keys(view, error_page, find_bar)
        , downloads(view)
    {
    }

    GtkExternalLinks external_links;
    GtkErrorPage error_page;
    GtkFindBar find_bar;
    GtkBrowserKeys keys;
    GtkDownloads downloads;
};

}  // namespace kole::platform::gtk
