#pragma once

// Access decisions already made. The capability is compiled in and never changes while
// the program runs, so the decision for one command, window, web view and page address
// holds for as long as the shell's schemes stay the same. The whole address is part of
// the key, so a page of another origin never meets a decision made for another page.
// A page that keeps changing its address (pushState) only replaces older entries.

#include "bridge/acl/authorization.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kole::acl {

struct DecisionKey {
    std::string_view key;
    std::string_view window_label;
    std::string_view webview_label;
    std::string_view page_url;
};

// Not locked: its owner locks.
class DecisionCache {
public:
    static constexpr std::size_t capacity = 64;

    // The decision remembered for `key` while the scheme registry had `schemes_stamp`,
    // or null.
    std::shared_ptr<const Authorization> find(const DecisionKey& key, std::uint64_t schemes_stamp) const;
    // Remembers a decision made under `schemes_stamp`; once the cache is full, the
    // oldest entry makes room. A new stamp forgets everything made under the old one.
    void remember(const DecisionKey& key, std::uint64_t schemes_stamp, std::shared_ptr<const Authorization> decision);

    std::size_t size() const { return m_size; }

private:
    struct Entry {
        std::size_t hash = 0;
        std::string key;
        std::string window_label;
        std::string webview_label;
        std::string page_url;
        std::shared_ptr<const Authorization> decision;
    };

    std::array<Entry, capacity> m_entries;
    std::size_t m_size = 0;
    std::size_t m_next = 0;  // the entry that makes room next
    std::uint64_t m_schemes_stamp = 0;
};

}  // namespace kole::acl
