#include "platform/gtk/gtk_downloads.h"

#include "platform/gtk/glib_ptr.h"
#include "window/download_name.h"

#include <glib/gstdio.h>

#include <cerrno>
#include <utility>
#include <cstdio>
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

// Takes a final name for a download: free itself, with its partial file created
// here, so that no other download or program takes the same name.
window::Claim claim_partial_file(const std::filesystem::path& path)
{
    if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS))
        return window::Claim::taken;
    const auto partial = path.string() + std::string(window::partial_download_suffix);
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::close(fd);
        return window::Claim::claimed;
    }
    return errno == EEXIST ? window::Claim::taken : window::Claim::failed;
}

// WebKit writes into a file of its own beside the destination, and moves it there
// when complete; a download cut off by the program's end may leave it behind.
constexpr std::string_view engine_partial_suffix = ".wkdownload";

void remove_partial_files(const std::filesystem::path& partial)
{
    if (partial.empty())
        return;
    g_unlink(partial.c_str());
    g_unlink((partial.string() + std::string(engine_partial_suffix)).c_str());
}

// WebKit reports a download whose connection closed early as finished; the length
// the server announced tells.
bool cut_short(WebKitDownload* download)
{
    auto* response = webkit_download_get_response(download);
    const guint64 announced = response ? webkit_uri_response_get_content_length(response) : 0;
    return announced > 0 && webkit_download_get_received_data_length(download) < announced;
}

// Gives the complete file its final name, never over a file that took it meanwhile.
Result<std::filesystem::path> move_to_final_name(const std::filesystem::path& partial, std::string_view name)
{
    return window::claim_download_path(partial.parent_path(), name, [&](const std::filesystem::path& path) {
        if (::renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
            return window::Claim::claimed;
        return errno == EEXIST ? window::Claim::taken : window::Claim::failed;
    });
}

}  // namespace

GtkDownloads::GtkDownloads(WebKitWebView* view)
    : m_view(view)
    , m_context(webkit_web_view_get_context(view))
{
    g_signal_connect(m_view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(m_view, "destroy", G_CALLBACK(on_view_destroyed), this);
    g_signal_connect(m_context, "download-started", G_CALLBACK(on_download_started), this);
}

GtkDownloads::~GtkDownloads()
{
    g_signal_handlers_disconnect_by_data(m_view, this);
    g_signal_handlers_disconnect_by_data(m_context, this);
    cut_off_running();
}

void GtkDownloads::on_view_destroyed(GtkWidget*, gpointer self)
{
    // The window is closing; the program may end before this object does.
    static_cast<GtkDownloads*>(self)->cut_off_running();
}

void GtkDownloads::cut_off_running()
{
    // Downloads still running are cut off: what they wrote is no file of anyone's.
    for (auto& [download, transfer] : m_transfers) {
        g_signal_handlers_disconnect_by_data(download, this);
        if (!transfer.failed) {
            webkit_download_cancel(download);
            remove_partial_files(transfer.partial);
        }
        g_object_unref(download);
    }
    m_transfers.clear();
}

gboolean GtkDownloads::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                        gpointer data)
{
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        auto* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        static_cast<GtkDownloads*>(data)->m_next_start = webkit_navigation_action_is_user_gesture(action)
            ? window::DownloadStart::by_person
            : window::DownloadStart::by_page;
        return FALSE;
    }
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
    Transfer transfer;
    transfer.start = std::exchange(self->m_next_start, window::DownloadStart::by_page);
    self->m_transfers.emplace(WEBKIT_DOWNLOAD(g_object_ref(download)), std::move(transfer));
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), self);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), self);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), self);
}

gboolean GtkDownloads::on_decide_destination(WebKitDownload* download, char* suggested, gpointer data)
{
    auto* self = static_cast<GtkDownloads*>(data);
    auto& transfer = self->m_transfers[download];
    transfer.name = window::download_file_name(suggested ? suggested : "");
    if (!self->m_gate.allow(transfer.start, window::DownloadGate::Clock::now())) {
        self->refuse(download, transfer);
        return TRUE;
    }
    const auto folder = download_folder();
    auto path = folder.empty() ? Result<std::filesystem::path>(Error("no download folder"))
                               : window::claim_download_path(folder, transfer.name, claim_partial_file);
    if (!path) {
        transfer.failed = true;
        self->m_notices.failed(transfer.name, path.error().message());
        webkit_download_cancel(download);
        return TRUE;
    }
    transfer.name = path->filename().string();
    transfer.partial = path->string() + std::string(window::partial_download_suffix);
    GCharPtr uri(g_filename_to_uri(transfer.partial.c_str(), nullptr, nullptr));
    // The empty partial file made above is ours to fill.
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
    remove_partial_files(transfer.partial);
    if (transfer.name.empty())
        transfer.name = window::download_file_name("");
    self->m_notices.failed(transfer.name, error && error->message ? error->message : "");
}

void GtkDownloads::on_finished(WebKitDownload* download, gpointer data)
{
    auto* self = static_cast<GtkDownloads*>(data);
    auto& transfer = self->m_transfers[download];
    if (!transfer.failed && !transfer.partial.empty() && cut_short(download)) {
        g_unlink(transfer.partial.c_str());
        self->m_notices.failed(transfer.name, "The connection closed before the whole file came.");
    } else if (!transfer.failed && !transfer.partial.empty()) {
        if (auto saved = move_to_final_name(transfer.partial, transfer.name)) {
            self->m_notices.finished(*saved);
        } else {
            g_unlink(transfer.partial.c_str());
            self->m_notices.failed(transfer.name, saved.error().message());
        }
    }
    self->forget(download);
}

void GtkDownloads::refuse(WebKitDownload* download, Transfer& transfer)
{
    transfer.failed = true;
    m_notices.refused(transfer.name);
    webkit_download_cancel(download);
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
