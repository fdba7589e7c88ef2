#include "window/webview_runtime_discovery.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

namespace kole::window {
namespace {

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
        auto found = registry.find({hive, key, value});
        if (found == registry.end())
            return std::nullopt;
        return found->second;
    }
    std::optional<std::string> environment_variable(std::string_view name) const override
    {
        if (name == browser_folder_variable)
            return fixed_folder;
        return std::nullopt;
    }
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
    for (const char* version : {"", "0.0.0.0", "0", ".1", "1.", "1..2", "1.2.3.4 ", "abc", "-1.0"})
        EXPECT_FALSE(is_registered_version(version)) << version;
}

TEST(WebViewRuntimeDiscovery, NothingInstalled)
{
    FakeFacts facts;
    EXPECT_FALSE(find_webview_runtime(facts));
    // An uninstalled runtime leaves its keys with an empty or zero version.
    facts.registry[{RegistryHive::local_machine_32, machine_client, "pv"}] = "0.0.0.0";
    facts.registry[{RegistryHive::current_user, user_client, "pv"}] = "";
    EXPECT_FALSE(find_webview_runtime(facts));
}

TEST(WebViewRuntimeDiscovery, PerMachineBeforePerUser)
{
    FakeFacts facts;
    facts.registry[{RegistryHive::current_user, user_client, "pv"}] = "119.0.1.2";
    facts.registry[{RegistryHive::current_user, user_state, "EBWebView"}] = user_application;
    facts.files.insert(std::string(user_application) + "\\119.0.1.2\\EBWebView\\x64\\EmbeddedBrowserWebView.dll");

    auto user = find_webview_runtime(facts);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->source, RuntimeSource::per_user);
    EXPECT_EQ(user->version, "119.0.1.2");
    EXPECT_EQ(user->folder, std::string(user_application) + "\\119.0.1.2");

    facts.registry[{RegistryHive::local_machine_32, machine_client, "pv"}] = "120.0.2210.91";
    auto machine = find_webview_runtime(facts);
    ASSERT_TRUE(machine);
    EXPECT_EQ(machine->source, RuntimeSource::per_machine);
    EXPECT_EQ(machine->version, "120.0.2210.91");
    // Registered, but without a folder of its own on record: the loader finds it.
    EXPECT_FALSE(machine->folder);

    facts.registry[{RegistryHive::local_machine_32, machine_state, "EBWebView"}] = std::string(machine_application) + "\\";
    EXPECT_FALSE(find_webview_runtime(facts)->folder) << "the client library is missing";
    facts.files.insert(std::string(machine_application)
                       + "\\120.0.2210.91\\EBWebView\\x64\\EmbeddedBrowserWebView.dll");
    EXPECT_EQ(find_webview_runtime(facts)->folder, std::string(machine_application) + "\\120.0.2210.91");
}

TEST(WebViewRuntimeDiscovery, FixedFolderFromTheEnvironmentIsTheOnlyCandidate)
{
    FakeFacts facts;
    facts.registry[{RegistryHive::local_machine_32, machine_client, "pv"}] = "120.0.2210.91";
    facts.fixed_folder = "D:\\Runtime";
    EXPECT_FALSE(find_webview_runtime(facts)) << "a named folder without the runtime is not replaced";

    facts.files.insert("D:\\Runtime\\EBWebView\\x64\\EmbeddedBrowserWebView.dll");
    auto fixed = find_webview_runtime(facts);
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->source, RuntimeSource::fixed_folder);
    EXPECT_EQ(fixed->folder, "D:\\Runtime");
    EXPECT_EQ(fixed->version, "");

    facts.fixed_folder = "";
    EXPECT_EQ(find_webview_runtime(facts)->source, RuntimeSource::per_machine) << "an empty variable is unset";
}

}  // namespace
}  // namespace kole::window
