#pragma once

// The image files of notifications that came with an icon. The page's image is
// decoded and scaled by the platform into a PNG of its own in a private folder of the
// profile's cache, named after the running profile and the notification's id (never
// after anything the page sent); the desktop reads the file from there. A file lives
// as long as its notification: it goes when the notification closes, fails, is
// withdrawn or replaced, and at exit; files a crashed run of the same profile left
// behind go at the next start. Copies on other profiles may share the cache folder:
// each touches only the files of its own profile. Safe from any thread.

#include "base/result.h"
#include "platform/private_folder.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kole::notification {

// The platform's decoder: image bytes in, the PNG to write out (see platform/icon_image.h).
using IconEncoder = std::function<Result<std::vector<std::uint8_t>>(std::span<const std::uint8_t> image,
                                                                    std::uint32_t max_side, std::uint64_t max_pixels)>;

// The folder inside the profile's cache folder that holds the icon files.
inline constexpr std::string_view icon_folder_name = "notification-icons";

// "<owner>-<id>.png".
std::string icon_file_name(std::string_view owner, std::uint64_t id);

// The owner part of the file names of the profile whose data lives in `profile_data`
// (one running copy per profile): window::profile_hash.
std::string icon_owner(const std::filesystem::path& profile_data);

class NotificationIcons {
public:
    // The page's script sends at most this many bytes; more are not looked at.
    static constexpr std::size_t byte_limit = 1024 * 1024;
    // The written image fits in a square of this side.
    static constexpr std::uint32_t max_side = 256;
    // Larger images are refused before they are decoded.
    static constexpr std::uint64_t max_pixels = 4096 * 4096;
    // At most this many files are kept; the oldest goes first.
    static constexpr std::size_t file_limit = 128;

    NotificationIcons(std::unique_ptr<platform::PrivateFolder> folder, std::string owner, IconEncoder encoder);

    // Removes the files of this profile in the folder: none of them belongs to a
    // notification of this run. Other names, and other profiles' files, stay.
    void remove_stale();

    // Notification `id` is about to be shown, with `image` when the page sent one.
    // An earlier notification with the same `tag_key` (empty: none) is replaced on the
    // desktop, so its file goes. Returns the new file's path, or nothing when there is
    // no image or it cannot be read as one.
    std::optional<std::filesystem::path> prepare(std::uint64_t id, const std::string& tag_key,
                                                 std::optional<std::span<const std::uint8_t>> image);

    // The notification went away (closed, failed, withdrawn): its file goes.
    void release(std::uint64_t id);
    // At exit.
    void release_all();

    std::size_t size() const;

private:
    void release_locked(std::uint64_t id);

    const std::unique_ptr<platform::PrivateFolder> m_folder;
    const std::string m_owner;
    const IconEncoder m_encoder;
    mutable std::mutex m_mutex;
    std::map<std::uint64_t, std::string> m_files;  // id -> tag key
    std::unordered_map<std::string, std::uint64_t> m_tags;  // tag key -> id
};

}  // namespace kole::notification
