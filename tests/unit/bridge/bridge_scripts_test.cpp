#include "bridge/bridge_scripts.h"
#include "bridge/commands/bundle_type.h"

#include <gtest/gtest.h>

namespace {

using namespace kole::bridge;
using kole::platform::WebEngine;

bool contains(const std::string& text, std::string_view part)
{
    return text.find(part) != std::string::npos;
}

TEST(BridgeScripts, ComeInOrderWithEveryPlaceholderFilled)
{
    auto scripts = bridge_scripts({"KEY<&>\"quote", "main", WebEngine::webkit, false,
                                   kole::config::BridgePattern::brownfield, false});
    ASSERT_EQ(scripts.size(), 7u);
    EXPECT_TRUE(contains(scripts[0], "\"isOrvel\""));
    EXPECT_TRUE(contains(scripts[1], "const INVOKE_KEY = \"KEY<&>\\\"quote\";")) << "the key goes in as a JSON string";
    EXPECT_TRUE(contains(scripts[1], "const IPC_URL = \"ipc://localhost/\";"));
    EXPECT_TRUE(contains(scripts[1], "\"Orvel-Invoke-Key\""));
    EXPECT_TRUE(contains(scripts[2], "const label = \"main\";"));
    EXPECT_TRUE(contains(scripts[3], "pattern: \"brownfield\""));
    EXPECT_TRUE(contains(scripts[4], "Object.freeze(ipc)"));
    EXPECT_TRUE(contains(scripts[5], "convertFileSrc"));
    EXPECT_TRUE(contains(scripts[6], "\"__internal_unstable_listeners_function_id__\"")) << "the bundle ends with events";
    for (const auto& script : scripts) {
        EXPECT_FALSE(contains(script, "@NAMING_")) << script;
        EXPECT_FALSE(contains(script, "__INVOKE_KEY__")) << script;
        EXPECT_FALSE(contains(script, "__LABEL__")) << script;
        EXPECT_FALSE(contains(script, "__SCHEME_")) << script;
        EXPECT_FALSE(contains(script, "__PATTERN__")) << script;
        EXPECT_TRUE(contains(script, "__ORVEL_BRIDGE__")) << script;
    }
    // Only the invoke initialisation script may hold the key.
    for (std::size_t i = 0; i < scripts.size(); ++i)
        EXPECT_EQ(contains(scripts[i], "KEY<&>"), i == 1) << i;
}

TEST(BridgeScripts, UseEachEnginesSchemeFormAndFreezeOnRequest)
{
    auto webview2 = bridge_scripts({"k", "main", WebEngine::webview2, false, kole::config::BridgePattern::brownfield,
                                    true});
    ASSERT_EQ(webview2.size(), 8u);
    EXPECT_TRUE(contains(webview2[1], "const IPC_URL = \"http://ipc.localhost/\";"));
    EXPECT_EQ(webview2[3].find("Object.freeze(Object.prototype)") != std::string::npos, true);
    EXPECT_TRUE(contains(webview2[6], "const SCHEME_PREFIX = \"http://\";"));
    auto https = bridge_scripts({"k", "main", WebEngine::webview2, true, kole::config::BridgePattern::brownfield,
                                 false});
    EXPECT_TRUE(contains(https[1], "const IPC_URL = \"https://ipc.localhost/\";"));
}

TEST(BundleType, NamesOnlyTheFiveStampedForms)
{
    struct Case {
        const char* marker;
        std::optional<std::string> type;
    } cases[] = {
        {"__ORVEL_BUNDLE_TYPE_VAR_DEB", "deb"},     {"__ORVEL_BUNDLE_TYPE_VAR_RPM", "rpm"},
        {"__ORVEL_BUNDLE_TYPE_VAR_APP", "appimage"}, {"__ORVEL_BUNDLE_TYPE_VAR_MSI", "msi"},
        {"__ORVEL_BUNDLE_TYPE_VAR_NSS", "nsis"},    {"__ORVEL_BUNDLE_TYPE_VAR_UNK", std::nullopt},
        {"__ORVEL_BUNDLE_TYPE_VAR_msi", std::nullopt}, {"__ORVEL_BUNDLE_TYPE_VAR_MSIX", std::nullopt},
        {"__OTHER_BUNDLE_TYPE_VAR_MSI", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bundle_type_of(c.marker), c.type) << c.marker;
    // The unit tests are not stamped.
    EXPECT_EQ(bundle_type(), std::nullopt);
}

}  // namespace
