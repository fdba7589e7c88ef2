#include "platform/gtk/gtk_downloads.h"

#include "platform/gtk/glib_ptr.h"
#include "window/download_name.h"

#include <glib/gstdio.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kole::platform::gtk {

namespace {

// The person's download folder, made when it is missing. Null when it cannot be.
std::filesystem::path download_folder()
{
    const char* configured = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    std::filesystem::path folder = configured ? std::filesystem::path(configured)
                                              : std::filesystem::path(g_get_home_dir()) / "Downloads";
    if (g_mkdir_with_parents(folder.c_str(), 0755) != 0)
        return {};
    return folder;
}

// Creates the file, so that no other download or program takes the same name.
window::Claim claim_file(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::close(fd);
        return window::Claim::claimed;
    }
    return errno == EEXIST ? window::Claim::taken : window::Claim::failed;
}

}  // namespace

GtkDownloads::GtkDownloads(WebKitWebView* view)
    : m_view(view)
    , m_context(webkit_web_view_get_context(view))
{
    g_signal_connect(m_view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(m_context, "download-started", G_CALLBACK(on_download_started), this);
}

GtkDownloads::~GtkDownloads()
{
    g_signal_handlers_disconnect_by_data(m_view, this);
    g_signal_handlers_disconnect_by_data(m_context, this);
    for (auto& [download, transfer] : m_transfers) {
        g_signal_handlers_disconnect_by_data(download, this);
        g_object_unref(download);
    }
}

gboolean GtkDownloads::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                        gpointer)
{
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    // What the web view can show, and attachments, take WebKit's own way.
    if (webkit_response_policy_decision_is_mime_type_supported(response))
        return FALSE;
    webkit_policy_decision_download(decision);
    return TRUE;
}

void GtkDownloads::on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data)
{
    auto* self = static_cast<GtkDownloads*>(data);
    // Downloads of other web views sharing the context are theirs to announce.
    if (auto* from = webkit_download_get_web_view(download); from && from != self->m_view)
        return;
    self->m_transfers.emplace(WEBKIT_DOWNLOAD(g_object_ref(download)), Transfer {});
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), self);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), self);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), self);
}

gboolean GtkDownloads::on_decide_destination(WebKitDownload* download, char* suggested, gpointer data)
{
    auto* self = static_cast<GtkDownloads*>(data);
    auto& transfer = self->m_transfers[download];
    transfer.name = window::download_file_name(suggested ? suggested : "");
    const auto folder = download_folder();
    auto path = folder.empty() ? Result<std::filesystem::path>(Error("no download folder"))
                               : window::claim_download_path(folder, transfer.name, claim_file);
    if (!path) {
        transfer.failed = true;
        self->m_notices.failed(transfer.name, path.error().message());
        webkit_download_cancel(download);
        return TRUE;
    }
    transfer.path = *path;
    GCharPtr uri(g_filename_to_uri(path->c_str(), nullptr, nullptr));
    // The empty file made above is ours to fill.
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, uri.get());
    return TRUE;
}

void GtkDownloads::on_failed(WebKitDownload* download, GError* error, gpointer data)
{
    auto* self = static_cast<GtkDownloads*>(data);
    auto& transfer = self->m_transfers[download];
    if (transfer.failed)
        return;  // announced already
    transfer.failed = true;
    // What was written is a part of the file only; the name was never anyone else's.
    if (!transfer.path.empty())
        g_unlink(transfer.path.c_str());
    if (transfer.name.empty())
        transfer.name = window::download_file_name("");
    self->m_notices.failed(transfer.name, error && error->message ? error->message : "");
}

void GtkDownloads::on_finished(WebKitDownload* download, gpointer data)
{
    auto* self = static_cast<GtkDownloads*>(data);
    const auto& transfer = self->m_transfers[download];
    if (!transfer.failed && !transfer.path.empty())
        self->m_notices.finished(transfer.path);
    self->forget(download);
}

void GtkDownloads::forget(WebKitDownload* download)
{
    auto found = m_transfers.find(download);
    if (found == m_transfers.end())
        return;
    g_signal_handlers_disconnect_by_data(download, this);
    m_transfers.erase(found);
    g_object_unref(download);
}

}  // namespace kole::platform::gtk
