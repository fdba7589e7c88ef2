#pragma once

// The plugins of the application in registration order, behind one lock. Plugins are
// called one at a time, in order, with the lock held: a plugin must not call back
// into the store from its hooks.

#include "bridge/plugin.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kole::app {

class PluginStore {
public:
    // Registers a plugin and runs its initialisation at once (the built-in sets).
    Result<void> register_and_initialize(std::shared_ptr<bridge::Plugin> plugin,
                                         const std::optional<nlohmann::json>& settings);
    // Registers a plugin whose initialisation runs later, in initialize_all().
    void add(std::shared_ptr<bridge::Plugin> plugin);

    // Initialises every plugin not yet initialised, in order; stops at the first failure.
    Result<void> initialize_all(const std::function<std::optional<nlohmann::json>(std::string_view)>& settings);

    void deliver(const bridge::RunEvent& event);
    bool allow_navigation(std::string_view url);
    std::vector<std::string> initialization_scripts();
    std::shared_ptr<bridge::Plugin> find(std::string_view name);
    std::vector<std::string> names();

private:
    struct Entry {
        std::shared_ptr<bridge::Plugin> plugin;
        bool initialized = false;
    };
    std::unique_lock<std::mutex> lock() { return std::unique_lock(m_mutex); }

    std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

}  // namespace kole::app
