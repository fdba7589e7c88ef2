#include "notification/notification_icons.h"

#include "window/single_instance.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kole::notification {

std::string icon_file_name(std::string_view owner, std::uint64_t id)
{
    return std::string(owner) + "-" + std::to_string(id) + ".png";
}

std::string icon_owner(const std::filesystem::path& profile_data)
{
    // The hash that names the profile's running copy names its files too.
    return window::profile_hash(profile_data);
}

namespace {

// Whether `name` is one the shell gives a file of `owner`: "<owner>-<digits>.png".
bool is_file_of(std::string_view name, std::string_view owner)
{
    constexpr std::string_view extension = ".png";
    if (!name.starts_with(owner) || name.size() <= owner.size() + 1 + extension.size() || name[owner.size()] != '-'
        || !name.ends_with(extension))
        return false;
    const auto digits = name.substr(owner.size() + 1, name.size() - owner.size() - 1 - extension.size());
    return std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

NotificationIcons::NotificationIcons(std::unique_ptr<platform::PrivateFolder> folder, std::string owner,
                                     IconEncoder encoder)
    : m_folder(std::move(folder))
    , m_owner(std::move(owner))
    , m_encoder(std::move(encoder))
{
}

void NotificationIcons::remove_stale()
{
    for (const auto& name : m_folder->names()) {
        if (is_file_of(name, m_owner))
            m_folder->remove_file(name);
    }
}

std::optional<std::filesystem::path> NotificationIcons::prepare(std::uint64_t id, const std::string& tag_key,
                                                                std::optional<std::span<const std::uint8_t>> image)
{
    if (!tag_key.empty()) {
        std::lock_guard lock(m_mutex);
        if (auto replaced = m_tags.find(tag_key); replaced != m_tags.end())
            release_locked(replaced->second);
    }
    if (!image || image->empty() || image->size() > byte_limit || !m_encoder)
        return std::nullopt;

    // Decoding may take a while; other notifications need not wait for it.
    auto png = m_encoder(*image, max_side, max_pixels);
    if (!png)
        return std::nullopt;
    // A file made new: a name already taken (an id of an earlier run's file that could
    // not be removed) gives no icon rather than writing through whatever is there.
    auto file = m_folder->write_new_file(icon_file_name(m_owner, id), *png);
    if (!file)
        return std::nullopt;

    std::lock_guard lock(m_mutex);
    m_files.insert_or_assign(id, tag_key);
    if (!tag_key.empty())
        m_tags.insert_or_assign(tag_key, id);
    while (m_files.size() > file_limit)
        release_locked(m_files.begin()->first);
    return *file;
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
    m_folder->remove_file(icon_file_name(m_owner, id));
}

}  // namespace kole::notification
