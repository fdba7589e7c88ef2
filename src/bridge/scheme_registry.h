#pragma once

// The names of the custom URL schemes that the shell serves (the IPC scheme and the
// asset scheme among them). Pages served under "<name>.localhost" count as the
// shell's own.

#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace kole::bridge {

class SchemeRegistry {
public:
    void register_scheme(std::string_view name);
    bool contains(std::string_view name) const;

private:
    mutable std::mutex m_mutex;
    std::set<std::string, std::less<>> m_names;
};

}  // namespace kole::bridge
