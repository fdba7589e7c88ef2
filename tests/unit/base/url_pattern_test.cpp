/*
 * Tests URL patterns stage by stage. parse_constructor_string splits the text into optional
 * components, from_constructor_string also normalizes and compiles them, and matches then compares
 * the result with a parsed Url. The tables follow that order, and single tests cover refused
 * patterns, regular expression escapes, very long values and the hook that edits components before
 * compiling. Across the stages, a component left absent by the split compiles to "*", while one
 * that is present but empty stays "" and matches nothing but an empty value.
 */
#include "base/url_pattern.h"
#include "case_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kole::Url;
using kole::UrlPattern;
using kole::UrlPatternInit;

Url url(const std::string& text)
{
    // EXPECT rather than ASSERT, because gtest's fatal assertions work only in functions returning
    // void. The fallback gives the caller a Url to go on with after the failure is recorded.
    auto parsed = Url::parse(text);
    EXPECT_TRUE(parsed.ok()) << text;
    return parsed.ok() ? parsed.value() : Url::parse("https://invalid.invalid/").value();
}

UrlPattern pattern(const std::string& text)
{
    auto compiled = UrlPattern::from_constructor_string(text);
    // The error is read only when compilation failed; a compiled pattern has none to report.
    EXPECT_TRUE(compiled.ok()) << text << ": " << (compiled.ok() ? "" : compiled.error().message());
    return compiled.ok() ? std::move(compiled.value()) : UrlPattern::from_constructor_string("https://x").value();
}

// What the constructor string becomes, component by component.
struct SplitCase {
    const char* input;
    // Filled by position: protocol, username, password, hostname, port, pathname, search, hash.
    // Swapping two fields of the struct would silently shift the expectations in the table.
    UrlPatternInit expected;
};

class UrlPatternSplitTest : public testing::TestWithParam<SplitCase> { };

TEST_P(UrlPatternSplitTest, SplitsIntoComponents)
{
    // This step only splits. Text is not canonicalized yet, so the escaped colons in "[\:\:1]" are
    // expected back unchanged.
    auto init = kole::parse_constructor_string(GetParam().input);
    // Fatal, since the checks below read through the result.
    ASSERT_TRUE(init.ok());
    const UrlPatternInit& e = GetParam().expected;
    EXPECT_EQ(init->protocol, e.protocol);
    EXPECT_EQ(init->username, e.username);
    EXPECT_EQ(init->password, e.password);
    EXPECT_EQ(init->hostname, e.hostname);
    EXPECT_EQ(init->port, e.port);
    EXPECT_EQ(init->pathname, e.pathname);
    EXPECT_EQ(init->search, e.search);
    EXPECT_EQ(init->hash, e.hash);
}

const auto none = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    UrlPattern, UrlPatternSplitTest,
    testing::Values(
        // A host alone leaves the port at the default and the rest open.
        SplitCase { "https://crm.lumeqra.co", { "https", none, none, "crm.lumeqra.co", "", none, none, none } },
        SplitCase { "https://crm.lumeqra.co/", { "https", none, none, "crm.lumeqra.co", "", "/", none, none } },
        SplitCase { "https://crm.lumeqra.co:8443/a?b#c", { "https", none, none, "crm.lumeqra.co", "8443", "/a", "b", "c" } },
        // ":p" is a named group, so only an escaped colon separates the password.
        SplitCase { "https://u:p@h/x", { "https", "u:p", none, "h", "", "/x", none, none } },
        SplitCase { "https://u\\:p@h/x", { "https", "u", "p", "h", "", "/x", none, none } },
        // A search or hash after the host fills in the components before it.
        SplitCase { "https://h?q", { "https", none, none, "h", "", "/", "q", none } },
        SplitCase { "https://h#f", { "https", none, none, "h", "", "/", "", "f" } },
        // ":name" in the host is a group, not a port; "[...]" keeps its colons.
        SplitCase { "https://:tenant.example.com", { "https", none, none, ":tenant.example.com", "", none, none, none } },
        SplitCase { "https://[\\:\\:1]:80", { "https", none, none, "[\\:\\:1]", "80", none, none, none } },
        // "?" after a group is its modifier, not the start of the search.
        SplitCase { "https://h/:id?", { "https", none, none, "h", "", "/:id?", none, none } },
        // Component boundaries are ignored inside "{...}".
        SplitCase { "https://h/{a?b}", { "https", none, none, "h", "", "/{a?b}", none, none } },
        // A non-special scheme without "//" has an opaque path.
        SplitCase { "data\\:text/plain,*", { "data", none, none, "", "", "text/plain,*", none, none } },
        SplitCase { "orvel://localhost/*", { "orvel", none, none, "localhost", "", "/*", none, none } },
        // Without a scheme, the string is a relative pattern.
        SplitCase { "/app/*", { none, none, none, none, none, "/app/*", none, none } },
        SplitCase { "?q=1", { none, none, none, none, none, none, "q=1", none } }),
    [](const testing::TestParamInfo<SplitCase>& info) {
        return kole::test::case_name(info.index, { info.param.input });
    });

// The normalized pattern string of each component, as the web platform reports it.
struct ComponentCase {
    const char* input;
    std::vector<std::string> expected;  // protocol, username, password, hostname, port, pathname, search, hash
};

class UrlPatternComponentTest : public testing::TestWithParam<ComponentCase> { };

TEST_P(UrlPatternComponentTest, NormalizesComponents)
{
    UrlPattern p = pattern(GetParam().input);
    // The order must mirror the expected vector, because the two lists are compared element by
    // element.
    std::vector<std::string> actual
        = { p.protocol(), p.username(), p.password(), p.hostname(), p.port(), p.pathname(), p.search(), p.hash() };
    EXPECT_EQ(actual, GetParam().expected);
}

// Port 443 is dropped for https, and "08443" loses its leading zero. "/A/./b/../c" collapses to
// "/A/c" with its case kept, while scheme and host are lowercased. "0x7f.1" becomes 127.0.0.1. In
// the last row the quote is escaped to %27 in the search and the backtick to %60 in the hash.
INSTANTIATE_TEST_SUITE_P(
    UrlPattern, UrlPatternComponentTest,
    testing::Values(
        ComponentCase { "https://crm.lumeqra.co", { "https", "*", "*", "crm.lumeqra.co", "", "*", "*", "*" } },
        ComponentCase { "HTTPS://CRM.Lumeqra.CO:443/A/./b/../c",
                        { "https", "*", "*", "crm.lumeqra.co", "", "/A/c", "*", "*" } },
        ComponentCase { "http://h:80/caf\xc3\xa9 x", { "http", "*", "*", "h", "", "/caf%C3%A9%20x", "*", "*" } },
        ComponentCase { "http{s}?://{:sub.}?shop.example/products/:id([0-9]+)#reviews",
                        { "http{s}?", "*", "*", "{:sub.}?shop.example", "", "/products/:id([0-9]+)", "", "reviews" } },
        ComponentCase { "https://0x7f.1:08443", { "https", "*", "*", "127.0.0.1", "8443", "*", "*", "*" } },
        // A regexp equal to the segment wildcard is one; any other spelling stays a regexp.
        ComponentCase { "https://h/:a/:b([^\\/]+?)/*", { "https", "*", "*", "h", "", "/:a/:b/*", "*", "*" } },
        ComponentCase { "https://h/:a/:b([^/]+?)/*", { "https", "*", "*", "h", "", "/:a/:b([^/]+?)/*", "*", "*" } },
        ComponentCase { "https://h?a b'#c d`", { "https", "*", "*", "h", "", "/", "a%20b%27", "c%20d%60" } }),
    [](const testing::TestParamInfo<ComponentCase>& info) {
        return kole::test::case_name(info.index, { info.param.input });
    });

struct MatchCase {
    const char* pattern;
    const char* url;
    // The verdict for the whole URL: one component that misses is enough for false.
    bool expected;
};

class UrlPatternMatchTest : public testing::TestWithParam<MatchCase> { };

TEST_P(UrlPatternMatchTest, Matches)
{
    const MatchCase& c = GetParam();
    EXPECT_EQ(pattern(c.pattern).matches(url(c.url)), c.expected) << c.pattern << " vs " << c.url;
}

INSTANTIATE_TEST_SUITE_P(
    UrlPattern, UrlPatternMatchTest,
    testing::Values(
        MatchCase { "https://example.com/:category/*", "https://example.com/products/", true },
        MatchCase { "https://example.com/:category/*", "https://example.com/blog/our-greatest-product-ever", true },
        MatchCase { "https://example.com/:category/*", "https://example.com/", false },
        MatchCase { "https://example.com/:category/*", "http://example.com/products/", false },
        MatchCase { "https://example.com/:category/*", "https://example.com:8443/blog/x", false },
        MatchCase { "http{s}?://{:subdomain.}?shop.example/products/:id([0-9]+)#reviews",
                    "https://shop.example/products/74205#reviews", true },
        MatchCase { "http{s}?://{:subdomain.}?shop.example/products/:id([0-9]+)#reviews",
                    "https://kathryn@voyager.shop.example/products/74656#reviews", true },
        MatchCase { "http{s}?://{:subdomain.}?shop.example/products/:id([0-9]+)#reviews",
                    "http://insecure.shop.example/products/1701#reviews", true },
        MatchCase { "http{s}?://{:subdomain.}?shop.example/products/:id([0-9]+)#reviews",
                    "https://shop.example/products/2000", false },
        MatchCase { "http{s}?://{:subdomain.}?shop.example/products/:id([0-9]+)#reviews",
                    "http://shop.example:8080/products/0#reviews", false },
        MatchCase { "http{s}?://{:subdomain.}?shop.example/products/:id([0-9]+)#reviews",
                    "https://nx.shop.example/products/01?speed=5#reviews", false },
        MatchCase { "http{s}?://{:subdomain.}?shop.example/products/:id([0-9]+)#reviews",
                    "https://shop.example/products/chair#reviews", false },
        // Matching is case-sensitive after canonicalization.
        MatchCase { "https://h/App", "https://h/app", false },
        MatchCase { "https://H/app", "https://h/app", true },
        // A named group stops at the delimiter; repeats and optional groups take the prefix along.
        MatchCase { "https://h/files/:path", "https://h/files/a/b", false },
        MatchCase { "https://h/files/:path+", "https://h/files/a/b", true },
        MatchCase { "https://h/files/:path*", "https://h/files", true },
        MatchCase { "https://h/records/:id?", "https://h/records", true },
        MatchCase { "https://h/records/:id?", "https://h/records/", false },
        MatchCase { "https://*.example.com", "https://a.example.com/", true },
        MatchCase { "https://*.example.com", "https://example.com/", false },
        MatchCase { "https://*:*", "https://x:1/", true },
        MatchCase { "https://*", "https://x:1/", false },
        MatchCase { "orvel://localhost/*", "orvel://localhost/index.html", true },
        MatchCase { "data\\:text/plain,*", "data:text/plain,hello", true }),
    [](const testing::TestParamInfo<MatchCase>& info) {
        // The pattern repeats over many rows, so the verdict and the URL go into the name to tell
        // them apart.
        return kole::test::case_name(
            info.index, { info.param.pattern, info.param.expected ? "matches" : "misses", info.param.url });
    });

TEST(UrlPatternErrors, RejectsMalformedPatterns)
{
    for (const char* text : { "crm.lumeqra.co", "/relative/*", "https://h/:id(", "https://h/(?x)", "https://h/:a/:a",
                              "https://h/{a", "https://bad host", "https://h:99999", "https://[::1]", "ht tps://h",
                              "https://h/(\\d+", "https://h/([)", "https://h/(\\a)", "https://h/(\\p{L}+)",
                              "https://h/(\\u{61})", "https://h/((?<=a)b)" }) {
        EXPECT_FALSE(UrlPattern::from_constructor_string(text).ok()) << text;
    }
}

TEST(UrlPatternErrors, AcceptsTheEscapesOfUnicodeModeRegularExpressions)
{
    UrlPattern p = pattern("https://h/(\\d+\\.\\x41\\u0042[\\w\\-]+\\/)");
    EXPECT_TRUE(p.matches(url("https://h/12.ABa-b/")));
    EXPECT_FALSE(p.matches(url("https://h/12.ABa-b")));
    EXPECT_FALSE(p.matches(url("https://h/12xABa-b/")));
}

TEST(UrlPatternErrors, LongValuesCountAsNoMatchForRegexComponents)
{
    // Literal and "*" components never go through the regex engine.
    UrlPattern literal = pattern("https://h");
    UrlPattern regex = pattern("https://h/(a.*)");
    // The path is "/a" and 20000 more characters, which "(a.*)" would match by its wording. The
    // regex pattern is expected to answer false on it and true on the short path below, so the
    // length alone decides.
    const Url long_url = url("https://h/a" + std::string(20000, 'x'));
    EXPECT_TRUE(literal.matches(long_url));
    EXPECT_FALSE(regex.matches(long_url));
    EXPECT_TRUE(regex.matches(url("https://h/axxx")));
}

TEST(UrlPatternAdjust, ChangesComponentsBeforeCompiling)
{
    // The hook runs after the split, when the pathname is still "/", and before compilation, so
    // its change to "*" takes part in matching.
    auto compiled = UrlPattern::from_constructor_string("https://h/", [](UrlPatternInit& init) {
        EXPECT_EQ(init.pathname, "/");
        init.pathname = "*";
    });
    ASSERT_TRUE(compiled.ok());
    EXPECT_TRUE(compiled->matches(url("https://h/deep/path")));
    // The control: without the hook the same string matches the root path but not a deeper one.
    EXPECT_FALSE(pattern("https://h/").matches(url("https://h/deep/path")));
}

}  // namespace
