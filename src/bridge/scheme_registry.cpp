#include "bridge/scheme_registry.h"

#include <atomic>

namespace kole::bridge {

namespace {

std::uint64_t next_stamp()
{
    static std::atomic<std::uint64_t> last {0};
    return ++last;
}

}  // namespace

SchemeRegistry::SchemeRegistry()
    : m_stamp(next_stamp())
{
}

void SchemeRegistry::register_scheme(std::string_view name)
{
    std::lock_guard lock(m_mutex);
    if (m_names.emplace(name).second)
        m_stamp = next_stamp();
}

bool SchemeRegistry::contains(std::string_view name) const
{
    std::lock_guard lock(m_mutex);
    return m_names.find(name) != m_names.end();
}

std::uint64_t SchemeRegistry::stamp() const
{
    std::lock_guard lock(m_mutex);
    return m_stamp;
}

}  // namespace kole::bridge
