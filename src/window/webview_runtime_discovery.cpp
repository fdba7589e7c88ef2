#include "window/webview_runtime_discovery.h"

namespace kole::window {

namespace {

std::string update_key(RegistryHive hive, std::string_view kind)
{
    std::string key = hive == RegistryHive::local_machine_32 ? "SOFTWARE" : "Software";
    key += "\\Microsoft\\EdgeUpdate\\";
    key += kind;
    key += '\\';
    key += evergreen_stable_channel_guid;
    return key;
}

std::optional<InstalledRuntime> registered_runtime(const RuntimeFacts& facts, RegistryHive hive)
{
    auto version = facts.registry_string(hive, runtime_client_key(hive), "pv");
    if (!version || !is_registered_version(*version))
        return std::nullopt;
    InstalledRuntime runtime {hive == RegistryHive::local_machine_32 ? RuntimeSource::per_machine
                                                                      : RuntimeSource::per_user,
                              *version, std::nullopt};
    // The folder is an extra the loader can use; a registration without it still counts.
    if (auto application = facts.registry_string(hive, runtime_client_state_key(hive), "EBWebView");
        application && !application->empty()) {
        std::string folder = join_windows_path(*application, *version);
        if (facts.file_exists(join_windows_path(folder, runtime_client_library)))
            runtime.folder = std::move(folder);
    }
    return runtime;
}

}  // namespace

bool is_registered_version(std::string_view version)
{
    if (version.empty() || version.front() == '.' || version.back() == '.')
        return false;
    bool non_zero = false;
    char previous = '\0';
    for (char c : version) {
        if (c == '.') {
            if (previous == '.')
                return false;
        } else if (c >= '0' && c <= '9') {
            non_zero = non_zero || c != '0';
        } else {
            return false;
        }
        previous = c;
    }
    return non_zero;
}

std::string join_windows_path(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    while (!path.empty() && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();
    path += '\\';
    path += name;
    return path;
}

std::string runtime_client_key(RegistryHive hive)
{
    return update_key(hive, "Clients");
}

std::string runtime_client_state_key(RegistryHive hive)
{
    return update_key(hive, "ClientState");
}

std::optional<InstalledRuntime> find_webview_runtime(const RuntimeFacts& facts)
{
    if (auto fixed = facts.environment_variable(browser_folder_variable); fixed && !fixed->empty()) {
        if (!facts.file_exists(join_windows_path(*fixed, runtime_client_library)))
            return std::nullopt;
        return InstalledRuntime {RuntimeSource::fixed_folder, {}, *fixed};
    }
    // A registration whose client library is gone (a broken per-machine install) gives
    // way to the next one that has its library; failing that, the first registration
    // still counts, for a loader beside the executable.
    std::optional<InstalledRuntime> first_registered;
    for (RegistryHive hive : {RegistryHive::local_machine_32, RegistryHive::current_user}) {
        auto runtime = registered_runtime(facts, hive);
        if (runtime && runtime->folder)
            return runtime;
        if (!first_registered)
            first_registered = std::move(runtime);
    }
    return first_registered;
}

}  // namespace kole::window
