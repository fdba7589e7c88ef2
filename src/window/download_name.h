#pragma once

// Where a download lands and what the desktop is told about it. Downloads never
// overwrite a file: a taken name gets " (1)", " (2)", … before its extension.

#include "base/result.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kole::window {

// The longest file name a download gets, in bytes: file systems take 255, and the
// name leaves room for a number (" (9999)"), the partial-download suffix and the
// web engine's own temporary suffix (".wkdownload", 11 bytes).
inline constexpr std::size_t max_download_name_bytes = 255 - 7 - 5 - 11;

// A download is written under the final name + this, and renamed when complete.
inline constexpr std::string_view partial_download_suffix = ".part";

// The file name a download may use: the last part of what the server or page
// suggested, without control characters, shortened to max_download_name_bytes;
// "download" when nothing usable remains.
std::string download_file_name(std::string_view suggested);

// Cuts a name to at most `max_bytes` bytes at a UTF-8 character boundary, keeping
// its extension (both parts of "tar.gz" and the like) when that leaves any stem.
std::string shorten_file_name(std::string_view name, std::size_t max_bytes);

// "export.csv" with n = 2 gives "export (2).csv"; n = 0 gives the name unchanged.
std::string numbered_file_name(std::string_view name, unsigned n);

enum class Claim { claimed, taken, failed };

// Tries "name", "name (1)", … in `folder` until `claim` takes one (creating it, so
// that nothing else can), and returns that path. Gives up after a bounded number of
// names, or at once when `claim` fails for a reason other than a taken name.
Result<std::filesystem::path> claim_download_path(const std::filesystem::path& folder, std::string_view name,
                                                  const std::function<Claim(const std::filesystem::path&)>& claim);

// The announcements of a finished and of a failed download.
struct DownloadNotice {
    std::string summary;  // plain text
    std::string body;     // notification markup, escaped like every other body
};
DownloadNotice download_finished_notice(std::string_view product, const std::filesystem::path& saved);
DownloadNotice download_failed_notice(std::string_view product, std::string_view file_name, std::string_view reason);
// The announcement of a download refused because the page started too many by itself.
DownloadNotice download_refused_notice(std::string_view product, std::string_view file_name);

}  // namespace kole::window
