#include "bridge/scheme_registry.h"

namespace kole::bridge {

void SchemeRegistry::register_scheme(std::string_view name)
{
    std::lock_guard lock(m_mutex);
    m_names.emplace(name);
}

bool SchemeRegistry::contains(std::string_view name) const
{
    std::lock_guard lock(m_mutex);
    return m_names.find(name) != m_names.end();
}

}  // namespace kole::bridge
