#pragma once

// What a browser gives a person around the page, which WebKitGTK leaves to the
// program that embeds it: an error page that retries, reload, history, find and
// print keys, and downloads that land somewhere visible.

#include "platform/gtk/gtk_browser_keys.h"
#include "platform/gtk/gtk_downloads.h"
#include "platform/gtk/gtk_error_page.h"
#include "platform/gtk/gtk_find_bar.h"

namespace kole::platform::gtk {

struct GtkBrowserFeatures {
    explicit GtkBrowserFeatures(WebKitWebView* view)
        : error_page(view)
        , find_bar(view)
        , keys(view, error_page, find_bar)
        , downloads(view)
    {
    }

    GtkErrorPage error_page;
    GtkFindBar find_bar;
    GtkBrowserKeys keys;
    GtkDownloads downloads;
};

}  // namespace kole::platform::gtk
