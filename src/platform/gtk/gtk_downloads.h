#pragma once

#include "platform/gtk/gtk_download_notices.h"
#include "window/download_gate.h"

#include <webkit2/webkit2.h>

#include <filesystem>
#include <map>

namespace kole::platform::gtk {

// Downloads of one web view: saved into the person's download folder under a name
// no existing file has, and announced on the desktop when they finish or fail.
// Responses the web view cannot show are downloaded too, instead of being dropped.
// A download is written under a partial name and takes its final name only when
// complete, so one that fails, is cancelled or is cut off by the window closing
// leaves nothing under the final name. A page starts one download by itself at
// most every little while (window::DownloadGate); further ones are refused and
// announced.
class GtkDownloads {
public:
    explicit GtkDownloads(WebKitWebView* view);
    ~GtkDownloads();
    GtkDownloads(const GtkDownloads&) = delete;
    GtkDownloads& operator=(const GtkDownloads&) = delete;

private:
    struct Transfer {
        std::filesystem::path partial;
        std::string name;
        window::DownloadStart start = window::DownloadStart::by_page;
        bool failed = false;
    };

    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
    static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
    static gboolean on_decide_destination(WebKitDownload* download, char* suggested, gpointer self);
    static void on_failed(WebKitDownload* download, GError* error, gpointer self);
    static void on_finished(WebKitDownload* download, gpointer self);

    static void on_view_destroyed(GtkWidget*, gpointer self);

    void forget(WebKitDownload* download);
    void cut_off_running();
    void refuse(WebKitDownload* download, Transfer& transfer);

    WebKitWebView* m_view;
    WebKitWebContext* m_context;
    GtkDownloadNotices m_notices;
    window::DownloadGate m_gate {window::page_download_quiet};
    // How the latest navigation started; a download that follows one takes it over.
    window::DownloadStart m_next_start = window::DownloadStart::by_page;
    // Each download holds a reference while it runs; none outlives this object's handlers.
    std::map<WebKitDownload*, Transfer> m_transfers;
};

}  // namespace kole::platform::gtk
