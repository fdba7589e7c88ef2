/*
 * Maps numeric ids to shared objects, each stored with the page document that created it. A lookup
 * hands out a shared pointer, so an object fetched before its entry is removed lives until its
 * last holder lets go. Removal moves the pointers out under the mutex and drops them after it is
 * released, so a destructor may call back into the table without deadlock.
 */
#include "bridge/commands/resource_table.h"

#include <limits>
#include <string>
#include <vector>

namespace kole::bridge {

Result<ResourceId> ResourceTable::add(std::shared_ptr<Resource> resource, PageDocument owner)
{
    std::lock_guard guard(m_mutex);
    // Zero is not handed out, which leaves max() usable ids; refusing at that size guarantees that
    // the search below finds a free one.
    if (m_entries.size() >= std::numeric_limits<ResourceId>::max())
        return Error("the resource table is full");
    // The counter wraps to 0 after 4294967295, so later ids may meet entries that are still open.
    while (m_next == 0 || m_entries.contains(m_next))
        ++m_next;
    const ResourceId id = m_next++;
    m_entries.emplace(id, Entry {std::move(resource), std::move(owner)});
    return id;
}

std::shared_ptr<Resource> ResourceTable::get(ResourceId id) const
{
    std::lock_guard guard(m_mutex);
    auto found = m_entries.find(id);
    return found == m_entries.end() ? nullptr : found->second.resource;
}

bool ResourceTable::close(ResourceId id)
{
    std::shared_ptr<Resource> removed;
    {
        std::lock_guard guard(m_mutex);
        auto found = m_entries.find(id);
        if (found == m_entries.end())
            return false;
        removed = std::move(found->second.resource);
        m_entries.erase(found);
    }
    return true;  // `removed` is released here, outside the lock
}

void ResourceTable::forget_before(const std::string& webview_label, std::uint64_t load)
{
    std::vector<std::shared_ptr<Resource>> removed;
    {
        std::lock_guard guard(m_mutex);
        for (auto entry = m_entries.begin(); entry != m_entries.end();) {
            const auto& owner = entry->second.owner;
            // With `load` 3, entries from loads 1 and 2 go and those from load 3 on stay.
            if (owner.webview_label != webview_label || owner.load >= load) {
                ++entry;
                continue;
            }
            removed.push_back(std::move(entry->second.resource));
            entry = m_entries.erase(entry);
        }
    }
    // `removed` is released here, outside the lock
}

std::string invalid_resource_message(ResourceId id)
{
    return "The resource id " + std::to_string(id) + " is invalid.";
}

}  // namespace kole::bridge
