#pragma once

// The `path` command set: path texts in the running system's form, and the numbered
// base folders.

#include "bridge/commands/base_folders.h"
#include "bridge/plugin.h"

#include <cstddef>
#include <functional>
#include <string>

namespace kole::bridge {

// More pieces than any real path has components (a Windows path holds at most 32767
// characters): `resolve` and `join` refuse a longer list rather than hold the loop.
inline constexpr std::size_t max_path_pieces = 16384;

class PathCommands final : public Plugin {
public:
    // The working directory, or the system's reason why it cannot be read.
    using CurrentDirectory = std::function<Result<std::string>()>;

    PathCommands(FolderSource folders, std::string identifier, CurrentDirectory current_directory = process_directory);

    std::string_view name() const override { return "path"; }
    std::optional<std::string> initialization_script() const override;
    bool handle_command(std::string_view command, InvokeRequest& request, Responder& responder) override;

    static Result<std::string> process_directory();

private:
    FolderSource m_folders;
    std::string m_identifier;
    CurrentDirectory m_current_directory;
};

}  // namespace kole::bridge
