#include "bridge/commands/base_folders.h"

#include "bridge/commands/path_forms.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kole::bridge {

namespace {

using platform::KnownFolder;

enum class FolderKind { known, resource };
// What follows the folder: nothing, the application identifier, or identifier/logs.
enum class AppSuffix { none, identifier, logs };

struct BaseFolder {
    std::uint32_t number;
    FolderKind kind;
    KnownFolder known;
    AppSuffix suffix = AppSuffix::none;
};

constexpr BaseFolder resource_entry {11, FolderKind::resource, KnownFolder::home};

constexpr std::array windows_folders {
    BaseFolder {1, FolderKind::known, KnownFolder::music},
    BaseFolder {2, FolderKind::known, KnownFolder::local_app_data},
    BaseFolder {3, FolderKind::known, KnownFolder::roaming_app_data},
    BaseFolder {4, FolderKind::known, KnownFolder::roaming_app_data},
    BaseFolder {5, FolderKind::known, KnownFolder::local_app_data},
    BaseFolder {6, FolderKind::known, KnownFolder::documents},
    BaseFolder {7, FolderKind::known, KnownFolder::downloads},
    BaseFolder {8, FolderKind::known, KnownFolder::pictures},
    BaseFolder {9, FolderKind::known, KnownFolder::public_share},
    BaseFolder {10, FolderKind::known, KnownFolder::videos},
    resource_entry,
    BaseFolder {12, FolderKind::known, KnownFolder::temp},
    BaseFolder {13, FolderKind::known, KnownFolder::roaming_app_data, AppSuffix::identifier},
    BaseFolder {14, FolderKind::known, KnownFolder::roaming_app_data, AppSuffix::identifier},
    BaseFolder {15, FolderKind::known, KnownFolder::local_app_data, AppSuffix::identifier},
    BaseFolder {16, FolderKind::known, KnownFolder::local_app_data, AppSuffix::identifier},
    BaseFolder {17, FolderKind::known, KnownFolder::local_app_data, AppSuffix::logs},
    BaseFolder {18, FolderKind::known, KnownFolder::desktop},
    BaseFolder {21, FolderKind::known, KnownFolder::home},
    BaseFolder {23, FolderKind::known, KnownFolder::templates},
};

// On Linux the numbers keep their roles, with the XDG folder closest to each.
constexpr std::array linux_folders {
    BaseFolder {1, FolderKind::known, KnownFolder::music},
    BaseFolder {2, FolderKind::known, KnownFolder::cache},
    BaseFolder {3, FolderKind::known, KnownFolder::config},
    BaseFolder {4, FolderKind::known, KnownFolder::local_app_data},
    BaseFolder {5, FolderKind::known, KnownFolder::local_app_data},
    BaseFolder {6, FolderKind::known, KnownFolder::documents},
    BaseFolder {7, FolderKind::known, KnownFolder::downloads},
    BaseFolder {8, FolderKind::known, KnownFolder::pictures},
    BaseFolder {9, FolderKind::known, KnownFolder::public_share},
    BaseFolder {10, FolderKind::known, KnownFolder::videos},
    resource_entry,
    BaseFolder {12, FolderKind::known, KnownFolder::temp},
    BaseFolder {13, FolderKind::known, KnownFolder::config, AppSuffix::identifier},
    BaseFolder {14, FolderKind::known, KnownFolder::local_app_data, AppSuffix::identifier},
    BaseFolder {15, FolderKind::known, KnownFolder::local_app_data, AppSuffix::identifier},
    BaseFolder {16, FolderKind::known, KnownFolder::cache, AppSuffix::identifier},
    BaseFolder {17, FolderKind::known, KnownFolder::local_app_data, AppSuffix::logs},
    BaseFolder {18, FolderKind::known, KnownFolder::desktop},
    BaseFolder {21, FolderKind::known, KnownFolder::home},
    BaseFolder {23, FolderKind::known, KnownFolder::templates},
};

template<std::size_t N>
std::optional<BaseFolder> find_folder(const std::array<BaseFolder, N>& table, std::uint32_t number)
{
    for (const auto& entry : table) {
        if (entry.number == number)
            return entry;
    }
    return std::nullopt;
}

std::optional<std::string> nonempty_variable(const FolderEnvironment& environment, std::string_view name)
{
    auto value = environment.variable(name);
    if (!value || value->empty())
        return std::nullopt;
    return value;
}

// An XDG base folder: the variable when it holds an absolute path (relative ones are
// invalid and ignored), else the default below $HOME.
std::optional<std::string> xdg_base(const FolderEnvironment& environment, std::string_view variable,
                                    std::string_view below_home)
{
    if (auto value = environment.variable(variable); value && value->starts_with('/'))
        return value;
    auto home = nonempty_variable(environment, "HOME");
    if (!home)
        return std::nullopt;
    return posix_path::append(*home, below_home);
}

// The value of `key` in a user-dirs file: lines of the form KEY="$HOME/Music" or
// KEY="/absolute/path", with backslash escapes inside the quotes and "#" comments.
std::optional<std::string> user_dirs_value(std::string_view contents, std::string_view key,
                                           const std::optional<std::string>& home)
{
    std::optional<std::string> found;
    std::istringstream lines {std::string(contents)};
    std::string line;
    while (std::getline(lines, line)) {
        std::string_view rest = line;
        rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
        if (!rest.starts_with(key))
            continue;
        rest.remove_prefix(key.size());
        rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
        if (!rest.starts_with("=\""))
            continue;
        rest.remove_prefix(2);
        std::string value;
        bool closed = false;
        for (std::size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] == '"') {
                closed = true;
                break;
            }
            if (rest[i] == '\\' && i + 1 < rest.size())
                ++i;
            value += rest[i];
        }
        if (!closed)
            continue;
        std::string_view text = value;
        std::string path;
        if (text == "$HOME" || text.starts_with("$HOME/")) {
            if (!home)
                continue;
            path = posix_path::append(*home, text.substr(std::min<std::size_t>(6, text.size())));
        } else if (text.starts_with('/')) {
            path = text;
        } else {
            continue;
        }
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        found = path;  // the last line for a key wins
    }
    return found;
}

std::optional<std::string_view> user_dirs_key(KnownFolder folder)
{
    switch (folder) {
    case KnownFolder::desktop: return "XDG_DESKTOP_DIR";
    case KnownFolder::documents: return "XDG_DOCUMENTS_DIR";
    case KnownFolder::downloads: return "XDG_DOWNLOAD_DIR";
    case KnownFolder::music: return "XDG_MUSIC_DIR";
    case KnownFolder::pictures: return "XDG_PICTURES_DIR";
    case KnownFolder::public_share: return "XDG_PUBLICSHARE_DIR";
    case KnownFolder::templates: return "XDG_TEMPLATES_DIR";
    case KnownFolder::videos: return "XDG_VIDEOS_DIR";
    default: return std::nullopt;
    }
}

}  // namespace

std::optional<std::string> xdg_known_folder(const FolderEnvironment& environment, KnownFolder folder)
{
    switch (folder) {
    case KnownFolder::local_app_data:
    case KnownFolder::roaming_app_data:
        return xdg_base(environment, "XDG_DATA_HOME", ".local/share");
    case KnownFolder::cache:
        return xdg_base(environment, "XDG_CACHE_HOME", ".cache");
    case KnownFolder::config:
        return xdg_base(environment, "XDG_CONFIG_HOME", ".config");
    case KnownFolder::home:
        return nonempty_variable(environment, "HOME");
    case KnownFolder::temp:
        return nonempty_variable(environment, "TMPDIR").value_or("/tmp");
    default:
        break;
    }
    const auto key = user_dirs_key(folder);
    const auto config = xdg_base(environment, "XDG_CONFIG_HOME", ".config");
    if (!key || !config)
        return std::nullopt;
    const auto contents = environment.read_file(posix_path::append(*config, "user-dirs.dirs"));
    if (!contents)
        return std::nullopt;
    return user_dirs_value(*contents, *key, nonempty_variable(environment, "HOME"));
}

FolderEnvironment process_environment()
{
    FolderEnvironment environment;
    environment.variable = [](std::string_view name) -> std::optional<std::string> {
        const char* value = std::getenv(std::string(name).c_str());
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    environment.read_file = [](const std::string& path) -> std::optional<std::string> {
        std::ifstream file(path, std::ios::binary);
        if (!file)
            return std::nullopt;
        std::ostringstream contents;
        contents << file.rdbuf();
        return contents.str();
    };
    return environment;
}

Result<std::string> resolve_directory(const FolderSource& source, std::string_view identifier, std::uint32_t number,
                                      std::optional<std::string_view> path)
{
    const auto entry = source.form == PathForm::windows ? find_folder(windows_folders, number)
                                                        : find_folder(linux_folders, number);
    if (!entry)
        return Error(std::string(unknown_path_message));
    const auto folder = entry->kind == FolderKind::resource ? source.resource_folder()
                                                            : source.known_folder(entry->known);
    if (!folder || folder->empty())
        return Error(std::string(unknown_path_message));

    std::string resolved = *folder;
    if (entry->suffix != AppSuffix::none)
        resolved = path_rules::append(source.form, resolved, identifier);
    if (entry->suffix == AppSuffix::logs)
        resolved = path_rules::append(source.form, resolved, "logs");
    if (path) {
        const std::string appended = entry->kind == FolderKind::resource
            ? path_rules::resource_relative(source.form, *path)
            : std::string(*path);
        resolved = path_rules::append(source.form, resolved, appended);
    }
    return source.form == PathForm::windows ? path_rules::strip_long_path_prefix(resolved) : resolved;
}

}  // namespace kole::bridge
