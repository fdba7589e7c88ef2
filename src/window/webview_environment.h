#pragma once

// How the web view's environment is prepared: its profile folders, the browser
// arguments, and the runtime location a fixed-runtime install would point to.

#include "base/result.h"
#include "config/app_config.h"
#include "platform/platform.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace kole::window {

// The profile folders named by the identifier inside the user's data and cache
// folders (on Windows both are the one user data folder). A configured data
// directory replaces both.
platform::ProfileFolders profile_folders(const config::WindowConfig& window, const std::string& identifier,
                                         const std::filesystem::path& data_base,
                                         const std::filesystem::path& cache_base);

// Creates each folder with any missing parents.
Result<void> create_profile_folders(const platform::ProfileFolders& folders);

// The extra browser-engine switches, unless the window supplies its own.
std::string browser_arguments(const config::WindowConfig& window);

// The environment variable a fixed-runtime install sets before the web view starts;
// nothing for any other install mode.
std::optional<std::pair<std::string, std::filesystem::path>>
runtime_environment(const config::WebviewInstallMode& mode, const std::filesystem::path& executable_folder);

}  // namespace kole::window
