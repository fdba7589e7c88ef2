#pragma once

#include "platform/gtk/gtk_download_notices.h"

#include <webkit2/webkit2.h>

#include <filesystem>
#include <map>

namespace kole::platform::gtk {

// Downloads of one web view: saved into the person's download folder under a name
// no existing file has, and announced on the desktop when they finish or fail.
// Responses the web view cannot show are downloaded too, instead of being dropped.
class GtkDownloads {
public:
    explicit GtkDownloads(WebKitWebView* view);
    ~GtkDownloads();
    GtkDownloads(const GtkDownloads&) = delete;
    GtkDownloads& operator=(const GtkDownloads&) = delete;

private:
    struct Transfer {
        std::filesystem::path path;
        std::string name;
        bool failed = false;
    };

    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
    static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
    static gboolean on_decide_destination(WebKitDownload* download, char* suggested, gpointer self);
    static void on_failed(WebKitDownload* download, GError* error, gpointer self);
    static void on_finished(WebKitDownload* download, gpointer self);

    void forget(WebKitDownload* download);

    WebKitWebView* m_view;
    WebKitWebContext* m_context;
    GtkDownloadNotices m_notices;
    // Each download holds a reference while it runs; none outlives this object's handlers.
    std::map<WebKitDownload*, Transfer> m_transfers;
};

}  // namespace kole::platform::gtk
