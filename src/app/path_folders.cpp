#include "app/path_folders.h"

#include "platform/platform.h"

namespace kole::app {

namespace {

std::string utf8(const std::filesystem::path& path)
{
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

bridge::FolderSource running_folder_source()
{
    bridge::FolderSource source;
    source.resource_folder = []() -> std::optional<std::string> {
        const auto& executable = platform::remembered_executable_path();
        return executable ? std::optional(utf8(executable->parent_path())) : std::nullopt;
    };
    if (platform::path_convention() == platform::PathConvention::windows) {
        source.form = bridge::PathForm::windows;
        source.known_folder = [](platform::KnownFolder folder) -> std::optional<std::string> {
            const auto path = platform::known_folder(folder);
            return path ? std::optional(utf8(*path)) : std::nullopt;
        };
    } else {
        // The XDG rules, read here rather than through the toolkit, so that an
        // unconfigured user folder stays unknown instead of falling back to $HOME.
        source.form = bridge::PathForm::posix;
        source.known_folder = [environment = bridge::process_environment()](platform::KnownFolder folder) {
            return bridge::xdg_known_folder(environment, folder);
        };
    }
    return source;
}

}  // namespace kole::app
