/*
 * Checks how one running instance per profile is named and how a later start picks the token it
 * hands over. instance_name joins a cleaned application identifier with a part derived from the
 * profile folder, and instance_object_path turns that name into a D-Bus path. The two helpers test
 * the results against the D-Bus naming rules, apart from the exact texts expected.
 */
#include "window/single_instance.h"

#include <gtest/gtest.h>

#include <regex>

namespace kole::window {
namespace {

// The D-Bus rules for a well-known name: at least two elements of [A-Za-z0-9_-], none
// starting with a digit, at most 255 characters. Windows object names take the same.
bool is_bus_name(const std::string& name)
{
    // The group after the first element must occur at least once, which requires a dot. The
    // expression is static so that it is compiled only once.
    static const std::regex element_list(R"([A-Za-z_-][A-Za-z0-9_-]*(\.[A-Za-z_-][A-Za-z0-9_-]*)+)");
    return name.size() <= 255 && std::regex_match(name, element_list);
}

// Path elements are stricter than name elements: a hyphen is not allowed, which is why
// instance_name replaces it. An empty element, as in "//", is refused too.
bool is_object_path(const std::string& path)
{
    static const std::regex elements(R"((/[A-Za-z0-9_]+)+)");
    return std::regex_match(path, elements);
}

TEST(SingleInstance, NamesAreValidBusNamesAndObjectPathsForAnyIdentifier)
{
    struct Case {
        const char* identifier;
        const char* prefix;
    };
    // A hyphen or space becomes "_", a leading digit gets "_" in front, and empty elements between
    // dots vanish. The accented letter takes two bytes in UTF-8 and so becomes two underscores. A
    // single element such as "one" still yields a valid name because the profile element follows
    // it.
    const Case cases[] = {
        {"co.lumeqra.crm", "co.lumeqra.crm.profile_"},
        {"com.example.my-app", "com.example.my_app.profile_"},
        {"org.7zip.x", "org._7zip.x.profile_"},
        {"one", "one.profile_"},
        {"a..b.", "a.b.profile_"},
        {"ex ample.caf\xc3\xa9", "ex_ample.caf__.profile_"},
    };
    for (const auto& c : cases) {
        const auto name = instance_name(c.identifier, "/home/someone/.local/share/co.lumeqra.crm");
        EXPECT_TRUE(is_bus_name(name)) << name;
        EXPECT_TRUE(is_object_path(instance_object_path(name))) << name;
        EXPECT_EQ(name.rfind(c.prefix, 0), 0u) << name;
        // Sixteen characters follow the prefix whatever the identifier is, so the length of the
        // profile path does not affect the length of the name.
        EXPECT_EQ(name.size(), std::string(c.prefix).size() + 16) << name;
    }
    EXPECT_EQ(instance_object_path("co.lumeqra.crm.profile_00ff"), "/co/lumeqra/crm/profile_00ff");
}

TEST(SingleInstance, OneProfileOneNameAndOtherProfilesOthers)
{
    const std::filesystem::path profile = "/home/someone/.local/share/co.lumeqra.crm";
    // The same identifier and profile must give the same name each time, or a second start could
    // not find the first. A different folder must give another name, so that separate profiles can
    // run side by side.
    EXPECT_EQ(instance_name("co.lumeqra.crm", profile), instance_name("co.lumeqra.crm", profile));
    EXPECT_NE(instance_name("co.lumeqra.crm", profile),
              instance_name("co.lumeqra.crm", "/home/other/.local/share/co.lumeqra.crm"));
    EXPECT_NE(instance_name("co.lumeqra.crm", profile), instance_name("co.lumeqra.crm", "/tmp/run-1/data/co.lumeqra.crm"));
}

TEST(SingleInstance, TheRunningWindowSystemsTokenFirstThenWhateverWasGiven)
{
    struct Case {
        StartupTokens tokens;
        WindowSystem system;
        const char* token;
    };
    // The first token belongs to Wayland and the second to X11. The one of the running system
    // wins, an empty one falls back to the other, and two empty ones give an empty text.
    const Case cases[] = {
        {{"wl-token", "x-id_TIME42"}, WindowSystem::x11, "x-id_TIME42"},
        {{"wl-token", "x-id_TIME42"}, WindowSystem::wayland, "wl-token"},
        {{"wl-token", ""}, WindowSystem::x11, "wl-token"},
        {{"", "x-id_TIME42"}, WindowSystem::wayland, "x-id_TIME42"},
        {{"", ""}, WindowSystem::x11, ""},
        {{"", ""}, WindowSystem::wayland, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(token_for(c.tokens, c.system), c.token)
            << c.tokens.activation_token << " / " << c.tokens.startup_id;
}

}  // namespace
}  // namespace kole::window
