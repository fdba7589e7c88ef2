/*
 * Checks the search for an installed WebView2 runtime without reading the real machine: a fake
 * answers registry, environment and file questions from containers that a test fills. Once the
 * facts are in place, the tests call find_webview_runtime and compare the source, folder and
 * version it reports. Between them they fix the registry keys per hive, the version strings that
 * count as registered, the order in which registrations are tried, and the precedence of a folder
 * named by the environment. A fake left unfilled stands for a machine without the runtime.
 */
#include "window/webview_runtime_discovery.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

namespace kole::window {
namespace {

// Apart from the case of SOFTWARE, the machine keys equal the user keys. The real registry ignores
// case, but the fake's map compares exactly, so the code under test has to ask with the spelling
// given here for each hive.
constexpr char machine_client[] = "SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr char machine_state[]
    = "SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr char user_client[] = "Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr char user_state[] = "Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

constexpr char machine_application[] = "C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application";
constexpr char user_application[] = "C:\\Users\\zoe\\AppData\\Local\\Microsoft\\EdgeWebView\\Application";

class FakeFacts final : public RuntimeFacts {
public:
    std::optional<std::string> registry_string(RegistryHive hive, const std::string& key,
                                               const std::string& value) const override
    {
        // Hive, key and value name must all match, so a search that asks the right key in the
        // wrong hive finds nothing.
        auto found = registry.find({hive, key, value});
        if (found == registry.end())
            return std::nullopt;
        return found->second;
    }
    std::optional<std::string> environment_variable(std::string_view name) const override
    {
        // Any other variable reads as unset. The member is an optional so that a test can tell an
        // unset variable from one that is set but empty.
        if (name == browser_folder_variable)
            return fixed_folder;
        return std::nullopt;
    }
    // Paths are compared as plain strings: a doubled backslash or another spelling of the same
    // file counts as missing.
    bool file_exists(const std::string& path) const override { return files.contains(path); }

    std::map<std::tuple<RegistryHive, std::string, std::string>, std::string> registry;
    std::optional<std::string> fixed_folder;
    std::set<std::string> files;
};

TEST(WebViewRuntimeDiscovery, KeysOfTheStableChannel)
{
    EXPECT_EQ(runtime_client_key(RegistryHive::local_machine_32), machine_client);
    EXPECT_EQ(runtime_client_state_key(RegistryHive::local_machine_32), machine_state);
    EXPECT_EQ(runtime_client_key(RegistryHive::current_user), user_client);
    EXPECT_EQ(runtime_client_state_key(RegistryHive::current_user), user_state);
}

TEST(WebViewRuntimeDiscovery, RegisteredVersions)
{
    for (const char* version : {"120.0.2210.91", "1", "0.0.0.1", "131.0.2903.112"})
        EXPECT_TRUE(is_registered_version(version)) << version;
    // Refused are the empty text, versions of zeros alone, an empty part at the front, the end or
    // in the middle, a trailing space, letters and a sign.
    for (const char* version : {"", "0.0.0.0", "0", ".1", "1.", "1..2", "1.2.3.4 ", "abc", "-1.0"})
        EXPECT_FALSE(is_registered_version(version)) << version;
}

TEST(WebViewRuntimeDiscovery, NothingInstalled)
{
    FakeFacts facts;
    EXPECT_FALSE(find_webview_runtime(facts));
    // An uninstalled runtime leaves its keys with an empty or zero version.
    facts.registry[{RegistryHive::local_machine_32, machine_client, "pv"}] = "0.0.0.0";
    // The value exists here but is empty, which is a different answer from an absent one. With the
    // zero version in the other hive, the search has to pass over both.
    facts.registry[{RegistryHive::current_user, user_client, "pv"}] = "";
    EXPECT_FALSE(find_webview_runtime(facts));
}

// What one hive holds: a version under the client key, the folder under the
// client-state key, and whether the client library is in that folder.
struct Registration {
    // Also names the folder below Application that holds the library, so it has to match the
    // folder a case expects.
    const char* version;
    bool folder_on_record = true;
    bool library_on_disk = true;
};

void register_runtime(FakeFacts& facts, RegistryHive hive, const Registration& registration)
{
    const bool machine = hive == RegistryHive::local_machine_32;
    const std::string application = machine ? machine_application : user_application;
    facts.registry[{hive, machine ? machine_client : user_client, "pv"}] = registration.version;
    // The recorded folder ends in a backslash while the expected folders contain a single one
    // before the version, so the search must join "...\Application\" and "120.0.2210.91" without
    // doubling it.
    if (registration.folder_on_record)
        facts.registry[{hive, machine ? machine_state : user_state, "EBWebView"}] = application + "\\";
    // Independent of the recorded folder: a case can have a folder on record whose library is
    // gone, as after files were deleted by hand.
    if (registration.library_on_disk)
        facts.files.insert(application + "\\" + registration.version + "\\EBWebView\\x64\\EmbeddedBrowserWebView.dll");
}

TEST(WebViewRuntimeDiscovery, EachRegistrationInTurnUntilOneHasItsClientLibrary)
{
    const std::string machine_folder = std::string(machine_application) + "\\120.0.2210.91";
    const std::string user_folder = std::string(user_application) + "\\119.0.1.2";
    struct Case {
        const char* name;
        // An empty optional means that nothing at all is written for that hive, unlike a
        // registration with a zero version.
        std::optional<Registration> machine;
        std::optional<Registration> user;
        RuntimeSource source;
        // Empty when a registration is reported without a usable folder; source and version are
        // still expected then.
        std::optional<std::string> folder;
    } cases[] = {
        {"per user only", std::nullopt, Registration {"119.0.1.2"}, RuntimeSource::per_user, user_folder},
        {"both whole: per machine first", Registration {"120.0.2210.91"}, Registration {"119.0.1.2"},
         RuntimeSource::per_machine, machine_folder},
        {"per machine library gone", Registration {"120.0.2210.91", true, false}, Registration {"119.0.1.2"},
         RuntimeSource::per_user, user_folder},
        {"per machine folder not on record", Registration {"120.0.2210.91", false, false},
         Registration {"119.0.1.2"}, RuntimeSource::per_user, user_folder},
        {"per machine uninstalled", Registration {"0.0.0.0"}, Registration {"119.0.1.2"}, RuntimeSource::per_user,
         user_folder},
        // Without any library on disk the first registration stands, for a loader
        // beside the executable to find.
        {"per machine alone, library gone", Registration {"120.0.2210.91", true, false}, std::nullopt,
         RuntimeSource::per_machine, std::nullopt},
        {"neither has its library", Registration {"120.0.2210.91", false, false},
         Registration {"119.0.1.2", true, false}, RuntimeSource::per_machine, std::nullopt},
        {"per user alone, library gone", std::nullopt, Registration {"119.0.1.2", true, false},
         RuntimeSource::per_user, std::nullopt},
    };
    for (const auto& c : cases) {
        // Fresh facts for each case, so no registration or file leaks into the next one.
        FakeFacts facts;
        if (c.machine)
            register_runtime(facts, RegistryHive::local_machine_32, *c.machine);
        if (c.user)
            register_runtime(facts, RegistryHive::current_user, *c.user);
        auto found = find_webview_runtime(facts);
        ASSERT_TRUE(found) << c.name;
        EXPECT_EQ(found->source, c.source) << c.name;
        EXPECT_EQ(found->folder, c.folder) << c.name;
        // Reads the registration of the expected source, so a case must fill in the hive that its
        // source names; otherwise an empty optional would be dereferenced.
        EXPECT_EQ(found->version, c.source == RuntimeSource::per_machine ? c.machine->version : c.user->version)
            << c.name;
    }
}

TEST(WebViewRuntimeDiscovery, FixedFolderFromTheEnvironmentIsTheOnlyCandidate)
{
    FakeFacts facts;
    // This registration stays in place for the whole test. It would be reported by itself even
    // without its library, so an empty result below shows that the named folder shut it out.
    facts.registry[{RegistryHive::local_machine_32, machine_client, "pv"}] = "120.0.2210.91";
    facts.fixed_folder = "D:\\Runtime";
    EXPECT_FALSE(find_webview_runtime(facts)) << "a named folder without the runtime is not replaced";

    // A fixed folder holds EBWebView directly, with no version folder in between as in the
    // registered layout.
    facts.files.insert("D:\\Runtime\\EBWebView\\x64\\EmbeddedBrowserWebView.dll");
    auto fixed = find_webview_runtime(facts);
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->source, RuntimeSource::fixed_folder);
    EXPECT_EQ(fixed->folder, "D:\\Runtime");
    // The version stays empty although 120.0.2210.91 is registered: that number belongs to another
    // runtime.
    EXPECT_EQ(fixed->version, "");

    facts.fixed_folder = "";
    EXPECT_EQ(find_webview_runtime(facts)->source, RuntimeSource::per_machine) << "an empty variable is unset";
}

}  // namespace
}  // namespace kole::window
