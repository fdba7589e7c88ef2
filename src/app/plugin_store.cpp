#include "app/plugin_store.h"

namespace kole::app {

Result<void> PluginStore::register_and_initialize(std::shared_ptr<bridge::Plugin> plugin,
                                                  const std::optional<nlohmann::json>& settings)
{
    auto guard = lock();
    if (auto initialized = plugin->initialize(settings); !initialized)
        return initialized.error().with_context("plugin " + std::string(plugin->name()) + " failed to initialize: ");
    m_entries.push_back({std::move(plugin), true});
    return {};
}

void PluginStore::add(std::shared_ptr<bridge::Plugin> plugin)
{
    auto guard = lock();
    m_entries.push_back({std::move(plugin), false});
}

Result<void>
PluginStore::initialize_all(const std::function<std::optional<nlohmann::json>(std::string_view)>& settings)
{
    auto guard = lock();
    for (auto& entry : m_entries) {
        if (entry.initialized)
            continue;
        entry.initialized = true;
        if (auto initialized = entry.plugin->initialize(settings(entry.plugin->name())); !initialized)
            return initialized.error().with_context("plugin " + std::string(entry.plugin->name())
                                                    + " failed to initialize: ");
    }
    return {};
}

void PluginStore::deliver(const bridge::RunEvent& event)
{
    auto guard = lock();
    for (auto& entry : m_entries)
        entry.plugin->on_event(event);
}

bool PluginStore::allow_navigation(std::string_view url)
{
    auto guard = lock();
    for (auto& entry : m_entries) {
        if (!entry.plugin->on_navigation(url))
            return false;
    }
    return true;
}

std::vector<std::string> PluginStore::initialization_scripts()
{
    auto guard = lock();
    std::vector<std::string> scripts;
    for (auto& entry : m_entries) {
        if (auto script = entry.plugin->initialization_script())
            scripts.push_back(std::move(*script));
    }
    return scripts;
}

std::shared_ptr<bridge::Plugin> PluginStore::find(std::string_view name)
{
    auto guard = lock();
    for (auto& entry : m_entries) {
        if (entry.plugin->name() == name)
            return entry.plugin;
    }
    return nullptr;
}

std::vector<std::string> PluginStore::names()
{
    auto guard = lock();
    std::vector<std::string> names;
    for (auto& entry : m_entries)
        names.emplace_back(entry.plugin->name());
    return names;
}

}  // namespace kole::app
