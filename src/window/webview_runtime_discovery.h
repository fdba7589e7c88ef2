#pragma once

// Where the installed web view runtime of Windows is, decided from registry, environment
// and file facts only, so that the rules are tested without Windows. The backend answers
// the facts from the real registry and disk; the web view loader and the presence check
// before the first web view both use the answer.
//
// The rules: a browser folder named in WEBVIEW2_BROWSER_EXECUTABLE_FOLDER is the only
// candidate when set (a fixed-version runtime). Otherwise the Evergreen runtime counts
// when the updater registered it: the client key of the stable channel holds its
// version in `pv`, and the client-state key names its folder in `EBWebView`. The
// registrations are tried per machine first, then per user, and the first whose client
// library is on disk is taken; when none has one, the first registered counts.

#include <optional>
#include <string>
#include <string_view>

namespace kole::window {

inline constexpr std::string_view evergreen_stable_channel_guid = "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
inline constexpr std::string_view browser_folder_variable = "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";
// Inside a runtime's version folder: the client library the loader starts the runtime with.
inline constexpr std::string_view runtime_client_library = "EBWebView\\x64\\EmbeddedBrowserWebView.dll";

// The per-machine keys live in the 32-bit registry view, where the updater writes them.
enum class RegistryHive { local_machine_32, current_user };

class RuntimeFacts {
public:
    virtual ~RuntimeFacts() = default;
    // A string value; empty when the key or value is missing or not a string.
    virtual std::optional<std::string> registry_string(RegistryHive hive, const std::string& key,
                                                       const std::string& value) const = 0;
    // An environment variable; empty when unset.
    virtual std::optional<std::string> environment_variable(std::string_view name) const = 0;
    // Whether a file exists; `path` is a Windows path with backslashes.
    virtual bool file_exists(const std::string& path) const = 0;
};

enum class RuntimeSource { fixed_folder, per_machine, per_user };

struct InstalledRuntime {
    RuntimeSource source = RuntimeSource::per_machine;
    // The registered version; empty for a fixed folder.
    std::string version;
    // The folder that holds the runtime's client library, when known (a Windows path).
    std::optional<std::string> folder;
};

// The runtime to use, or nothing when none is installed for this user.
std::optional<InstalledRuntime> find_webview_runtime(const RuntimeFacts& facts);

// A registered version counts when it is dotted numbers and not all zero ("0.0.0.0" is
// what an uninstalled runtime leaves behind).
bool is_registered_version(std::string_view version);

// `folder` and `name` joined with one backslash.
std::string join_windows_path(std::string_view folder, std::string_view name);

// The registry keys of the stable channel's registration.
std::string runtime_client_key(RegistryHive hive);
std::string runtime_client_state_key(RegistryHive hive);

}  // namespace kole::window
