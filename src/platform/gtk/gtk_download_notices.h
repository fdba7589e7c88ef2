#pragma once

#include <gio/gio.h>

#include <filesystem>
#include <string>

namespace kole::platform::gtk {

// Desktop notifications about downloads, sent from the main loop over the session
// bus. Clicking a "downloaded" notification opens the folder that holds the file.
class GtkDownloadNotices {
public:
    GtkDownloadNotices();
    ~GtkDownloadNotices();
    GtkDownloadNotices(const GtkDownloadNotices&) = delete;
    GtkDownloadNotices& operator=(const GtkDownloadNotices&) = delete;

    void finished(const std::filesystem::path& saved);
    void failed(const std::string& file_name, const std::string& reason);
    void refused(const std::string& file_name);

    // What the bus callbacks need; it outlives this object while a call is out.
    struct Shared;

private:
    Shared* m_shared;
};

}  // namespace kole::platform::gtk
