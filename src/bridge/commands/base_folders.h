#pragma once

// The numbered base folders of "resolve_directory": which folder each number names on
// Windows (known folders) and on Linux (XDG folders), and where the Linux ones come
// from (environment variables and the user-dirs file).

#include "base/result.h"
#include "bridge/commands/path_rules.h"
#include "platform/platform.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kole::bridge {

inline constexpr std::string_view unknown_path_message = "unknown path";

// What a platform supplies: its known folders, and the folder holding the executable.
struct FolderSource {
    PathForm form = PathForm::posix;
    std::function<std::optional<std::string>(platform::KnownFolder)> known_folder;
    std::function<std::optional<std::string>()> resource_folder;
};

// The folder numbered `number` with `path` appended, in `source`'s form. Below the
// resource folder `path` is first made relative (see resource_relative); elsewhere
// an absolute `path` replaces the folder. "unknown path" for a number without a folder
// and for a folder the platform cannot supply.
Result<std::string> resolve_directory(const FolderSource& source, std::string_view identifier, std::uint32_t number,
                                      std::optional<std::string_view> path);

// What the Linux folders are read from: environment variables and whole files.
struct FolderEnvironment {
    std::function<std::optional<std::string>(std::string_view name)> variable;
    std::function<std::optional<std::string>(const std::string& path)> read_file;
};

// The process's own environment and file system.
FolderEnvironment process_environment();

// A known folder on Linux: the XDG base folders ($XDG_DATA_HOME, $XDG_CONFIG_HOME,
// $XDG_CACHE_HOME, each with its default below $HOME), the user folders named in
// $XDG_CONFIG_HOME/user-dirs.dirs, $HOME and the temporary folder. Nothing when the
// folder is not configured.
std::optional<std::string> xdg_known_folder(const FolderEnvironment& environment, platform::KnownFolder folder);

}  // namespace kole::bridge
