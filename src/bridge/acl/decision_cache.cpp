#include "bridge/acl/decision_cache.h"

#include <functional>

namespace kole::acl {

namespace {

    std::size_t hash_of(const DecisionKey& key)
    {
        std::size_t hash = 0;
        for (std::string_view part : { key.key, key.window_label, key.webview_label, key.page_url })
            hash = (hash * 31) ^ std::hash<std::string_view> {}(part);
        return hash;
    }

}  // namespace

std::shared_ptr<const Authorization> DecisionCache::find(const DecisionKey& key, std::uint64_t schemes_stamp) const
{
    if (schemes_stamp != m_schemes_stamp)
        return nullptr;
    const std::size_t hash = hash_of(key);
    for (std::size_t i = 0; i < m_size; ++i) {
        const Entry& entry = m_entries[i];
        if (entry.hash == hash && entry.key == key.key && entry.page_url == key.page_url
            && entry.window_label == key.window_label && entry.webview_label == key.webview_label)
            return entry.decision;
    }
    return nullptr;
}

void DecisionCache::remember(const DecisionKey& key, std::uint64_t schemes_stamp,
                             std::shared_ptr<const Authorization> decision)
{
    if (schemes_stamp != m_schemes_stamp) {
        for (std::size_t i = 0; i < m_size; ++i)
            m_entries[i] = Entry {};
        m_size = 0;
        m_next = 0;
        m_schemes_stamp = schemes_stamp;
    }
    Entry& entry = m_entries[m_next];
    entry.hash = hash_of(key);
    entry.key.assign(key.key);
    entry.window_label.assign(key.window_label);
    entry.webview_label.assign(key.webview_label);
    entry.page_url.assign(key.page_url);
    entry.decision = std::move(decision);
    m_next = (m_next + 1) % capacity;
    if (m_size < capacity)
        ++m_size;
}

}  // namespace kole::acl
