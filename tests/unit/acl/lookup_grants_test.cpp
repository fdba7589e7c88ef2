#include "bridge/acl/access_table.h"

#include <gtest/gtest.h>

namespace {

using namespace kole::acl;
using kole::Url;

OriginPattern origin(const char* text) { return OriginPattern::compile(text).value(); }

RequestOrigin remote(const char* page) { return RemoteOrigin { Url::parse(page).value() }; }

CommandGrant local_grant(std::vector<std::string> windows, std::vector<std::string> webviews = {})
{
    return CommandGrant { LocalContext {}, std::move(windows), std::move(webviews), std::nullopt };
}

CommandGrant remote_grant(const char* pattern, std::vector<std::string> windows)
{
    return CommandGrant { RemoteContext { origin(pattern) }, std::move(windows), {}, std::nullopt };
}

TEST(AclLookup, DenialForLocalPagesRefusesOnlyLocalPages)
{
    AccessTable table;
    table.allowed["plugin:a|b"] = { local_grant({ "main" }), remote_grant("https://h", { "main" }) };
    table.denied["plugin:a|b"] = { local_grant({ "elsewhere" }) };

    // The denial ignores labels: its context alone decides.
    EXPECT_FALSE(lookup_grants(table, "plugin:a|b", "main", "main", LocalOrigin {}).has_value());
    auto grants = lookup_grants(table, "plugin:a|b", "main", "main", remote("https://h/x"));
    ASSERT_TRUE(grants.has_value());
    ASSERT_EQ(grants->size(), 1u);
    EXPECT_TRUE(std::holds_alternative<RemoteContext>(grants->front().context));
}

TEST(AclLookup, KeepsMatchingGrantsInOrder)
{
    AccessTable table;
    table.allowed["plugin:a|b"] = { local_grant({ "one" }), local_grant({ "t*" }), local_grant({ "x" }, { "w?" }),
                                    remote_grant("https://h", { "*" }) };

    auto by_window = lookup_grants(table, "plugin:a|b", "two", "none", LocalOrigin {});
    ASSERT_TRUE(by_window.has_value());
    ASSERT_EQ(by_window->size(), 1u);
    EXPECT_EQ(by_window->front().window_patterns, std::vector<std::string> { "t*" });

    // A web view pattern alone is enough.
    auto by_webview = lookup_grants(table, "plugin:a|b", "one", "w1", LocalOrigin {});
    ASSERT_TRUE(by_webview.has_value());
    ASSERT_EQ(by_webview->size(), 2u);
    EXPECT_EQ(by_webview->at(0).window_patterns, std::vector<std::string> { "one" });
    EXPECT_EQ(by_webview->at(1).window_patterns, std::vector<std::string> { "x" });

    EXPECT_FALSE(lookup_grants(table, "plugin:a|b", "zzz", "zzz", LocalOrigin {}).has_value());
    EXPECT_FALSE(lookup_grants(table, "plugin:a|b", "main", "main", remote("http://h/")).has_value());
    EXPECT_TRUE(lookup_grants(table, "plugin:a|b", "anything", "", remote("https://h/deep?q")).has_value());
    // Keys are compared whole.
    EXPECT_FALSE(lookup_grants(table, "plugin:a|b|c", "one", "", LocalOrigin {}).has_value());
    EXPECT_FALSE(lookup_grants(table, "plugin:a|", "one", "", LocalOrigin {}).has_value());
}

TEST(AclOriginPattern, CoversTheWholeOriginAndNothingElse)
{
    const OriginPattern hosted = origin("https://crm.lumeqra.co");
    for (const char* page : { "https://crm.lumeqra.co/", "https://crm.lumeqra.co/a/b?c=d#e",
                              "https://user:pw@crm.lumeqra.co/x", "https://crm.lumeqra.co:443/x" }) {
        EXPECT_TRUE(hosted.matches(Url::parse(page).value())) << page;
    }
    for (const char* page : { "http://crm.lumeqra.co/", "https://crm.lumeqra.co:8443/", "https://a.crm.lumeqra.co/",
                              "https://crm.lumeqra.co.evil.example/", "wss://crm.lumeqra.co/" }) {
        EXPECT_FALSE(hosted.matches(Url::parse(page).value())) << page;
    }
    // A "/" path, an empty search or an empty hash widen to anything, like an absent one.
    EXPECT_TRUE(origin("https://h/").matches(Url::parse("https://h/deep").value()));
    EXPECT_TRUE(origin("https://h/x?").matches(Url::parse("https://h/x?q=1").value()));
    EXPECT_TRUE(origin("https://h/x#").matches(Url::parse("https://h/x#frag").value()));
    EXPECT_FALSE(origin("https://h/x").matches(Url::parse("https://h/y").value()));
    EXPECT_FALSE(OriginPattern::compile("crm.lumeqra.co").ok());
}

}  // namespace
