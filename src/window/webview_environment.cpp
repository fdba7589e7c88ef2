#include "window/webview_environment.h"

#include <system_error>

namespace kole::window {

platform::ProfileFolders profile_folders(const config::WindowConfig& window, const std::string& identifier,
                                         const std::filesystem::path& data_base,
                                         const std::filesystem::path& cache_base)
{
    if (window.data_directory)
        return {*window.data_directory, *window.data_directory};
    return {data_base / identifier, cache_base / identifier};
}

Result<void> create_profile_folders(const platform::ProfileFolders& folders)
{
    for (const auto& folder : {folders.data, folders.cache}) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error)
            return Error("failed to create the folder " + folder.string() + ": " + error.message());
        if (!std::filesystem::is_directory(folder, error))
            return Error("failed to create the folder " + folder.string() + ": not a directory");
    }
    return {};
}

std::string browser_arguments(const config::WindowConfig& window)
{
    if (window.additional_browser_args)
        return *window.additional_browser_args;
    std::string arguments = "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection";
    arguments += " --autoplay-policy=no-user-gesture-required";
    if (window.proxy_url) {
        const auto& proxy = *window.proxy_url;
        const auto port = proxy.port_or_known_default();
        const std::string host_port = proxy.host() + (port ? ":" + std::to_string(*port) : "");
        if (proxy.scheme() == "http")
            arguments += " --proxy-server=http://" + host_port;
        else if (proxy.scheme() == "socks5")
            arguments += " --proxy-server=socks5://" + host_port;
    }
    return arguments;
}

std::optional<std::pair<std::string, std::filesystem::path>>
runtime_environment(const config::WebviewInstallMode& mode, const std::filesystem::path& executable_folder)
{
    if (mode.kind != config::WebviewInstallMode::Kind::fixed_runtime)
        return std::nullopt;
    return std::pair {std::string("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"), executable_folder / mode.fixed_runtime_path};
}

}  // namespace kole::window
