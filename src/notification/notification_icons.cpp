#include "notification/notification_icons.h"

#include <system_error>
#include <utility>
#include <vector>

namespace kole::notification {

std::string icon_file_name(std::uint64_t id)
{
    return std::to_string(id) + ".png";
}

NotificationIcons::NotificationIcons(std::filesystem::path folder, IconWriter writer)
    : m_folder(std::move(folder))
    , m_writer(std::move(writer))
{
}

void NotificationIcons::remove_stale()
{
    std::error_code error;
    std::vector<std::filesystem::path> stale;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder, error))
        stale.push_back(entry.path());
    for (const auto& path : stale)
        std::filesystem::remove_all(path, error);
}

std::optional<std::filesystem::path> NotificationIcons::prepare(std::uint64_t id, const std::string& tag_key,
                                                                std::optional<std::span<const std::uint8_t>> image)
{
    if (!tag_key.empty()) {
        std::lock_guard lock(m_mutex);
        if (auto replaced = m_tags.find(tag_key); replaced != m_tags.end())
            release_locked(replaced->second);
    }
    if (!image || image->empty() || image->size() > byte_limit || !m_writer)
        return std::nullopt;

    std::error_code error;
    std::filesystem::create_directories(m_folder, error);
    auto file = m_folder / icon_file_name(id);
    // Decoding may take a while; other notifications need not wait for it.
    if (auto written = m_writer(*image, max_side, max_pixels, file); !written) {
        std::filesystem::remove(file, error);
        return std::nullopt;
    }

    std::lock_guard lock(m_mutex);
    m_files.insert_or_assign(id, tag_key);
    if (!tag_key.empty())
        m_tags.insert_or_assign(tag_key, id);
    while (m_files.size() > file_limit)
        release_locked(m_files.begin()->first);
    return file;
}

void NotificationIcons::release(std::uint64_t id)
{
    std::lock_guard lock(m_mutex);
    release_locked(id);
}

void NotificationIcons::release_all()
{
    std::lock_guard lock(m_mutex);
    while (!m_files.empty())
        release_locked(m_files.begin()->first);
}

std::size_t NotificationIcons::size() const
{
    std::lock_guard lock(m_mutex);
    return m_files.size();
}

void NotificationIcons::release_locked(std::uint64_t id)
{
    auto at = m_files.find(id);
    if (at == m_files.end())
        return;
    if (auto tag = m_tags.find(at->second); tag != m_tags.end() && tag->second == id)
        m_tags.erase(tag);
    m_files.erase(at);
    std::error_code error;
    std::filesystem::remove(m_folder / icon_file_name(id), error);
}

}  // namespace kole::notification
