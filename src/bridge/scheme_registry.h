#pragma once

// The names of the custom URL schemes that the shell serves (the IPC scheme and the
// asset scheme among them). Pages served under "<name>.localhost" count as the
// shell's own.

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace kole::bridge {

class SchemeRegistry {
public:
    SchemeRegistry();

    void register_scheme(std::string_view name);
    bool contains(std::string_view name) const;

    // Tells this registry with these names from any other registry, or this one with
    // other names: what was decided from it holds while the stamp stays.
    std::uint64_t stamp() const;

private:
    mutable std::mutex m_mutex;
    std::set<std::string, std::less<>> m_names;
    std::uint64_t m_stamp;
};

}  // namespace kole::bridge
