#include "base/domain_to_ascii.h"
#include "base/url.h"

#include "config/naming.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using kole::Url;

namespace {

Url parse_ok(std::string_view input, const Url* base = nullptr)
{
    auto url = Url::parse(input, base);
    EXPECT_TRUE(url.ok()) << input << ": " << (url.ok() ? "" : url.error().message());
    return url.ok() ? std::move(url).value() : Url::parse("invalid:").value();
}

}  // namespace

TEST(Url, ClassifiesHosts)
{
    using Kind = Url::HostKind;
    struct Case {
        const char* input;
        Kind kind;
        const char* host;
    } cases[] = {
        {"https://CRM.Example.co/", Kind::domain, "crm.example.co"},
        {"http://a%2Db/", Kind::domain, "a-b"},
        {"http://127.0.0.1:8000/", Kind::ipv4, "127.0.0.1"},
        {"http://127.1/", Kind::ipv4, "127.0.0.1"},
        {"http://0x7f.0.0.1/", Kind::ipv4, "127.0.0.1"},
        {"http://0177.0.0.1/", Kind::ipv4, "127.0.0.1"},
        {"http://2130706433/", Kind::ipv4, "127.0.0.1"},
        {"http://1.2.3.4./", Kind::ipv4, "1.2.3.4"},
        {"http://[0:0:0:0:0:0:0:1]/", Kind::ipv6, "[::1]"},
        {"http://[1:0:0:2:0:0:0:3]/", Kind::ipv6, "[1:0:0:2::3]"},
        {"http://[1:0:0:2:0:0:3:4]/", Kind::ipv6, "[1::2:0:0:3:4]"},
        {"http://[::ffff:192.168.0.1]/", Kind::ipv6, "[::ffff:c0a8:1]"},
        {"ipc://localhost/cmd", Kind::opaque, "localhost"},
        {"foo://Mixed%41Case/", Kind::opaque, "Mixed%41Case"},
        {"foo:///x", Kind::empty, ""},
        {"file:///etc/hosts", Kind::empty, ""},
        {"file://localhost/etc/hosts", Kind::empty, ""},
        {"file://server/share", Kind::domain, "server"},
        {"mailto:someone@example.com", Kind::none, ""},
        {"foo:/x", Kind::none, ""},
    };
    for (const auto& c : cases) {
        const auto url = parse_ok(c.input);
        EXPECT_EQ(url.host_kind(), c.kind) << c.input;
        EXPECT_EQ(url.host(), c.host) << c.input;
        EXPECT_EQ(url.has_host(), c.kind != Kind::none) << c.input;
    }
}

TEST(Url, ElidesDefaultPorts)
{
    struct Case {
        const char* input;
        std::optional<std::uint16_t> port;
        std::optional<std::uint16_t> port_or_default;
        const char* href;
    } cases[] = {
        {"http://h:80/", std::nullopt, 80, "http://h/"},
        {"http://h:0080/", std::nullopt, 80, "http://h/"},
        {"https://h:443/", std::nullopt, 443, "https://h/"},
        {"https://h:80/", 80, 80, "https://h:80/"},
        {"ws://h:80/", std::nullopt, 80, "ws://h/"},
        {"wss://h:443/", std::nullopt, 443, "wss://h/"},
        {"ftp://h:21/", std::nullopt, 21, "ftp://h/"},
        {"http://h:8000/", 8000, 8000, "http://h:8000/"},
        {"http://h:/", std::nullopt, 80, "http://h/"},
        {"http://h:0/", 0, 0, "http://h:0/"},
        {"http://h:65535/", 65535, 65535, "http://h:65535/"},
        {"foo://h:80/", 80, 80, "foo://h:80/"},
        {"foo://h/", std::nullopt, std::nullopt, "foo://h/"},
        {"file:///x", std::nullopt, std::nullopt, "file:///x"},
    };
    for (const auto& c : cases) {
        const auto url = parse_ok(c.input);
        EXPECT_EQ(url.port(), c.port) << c.input;
        EXPECT_EQ(url.port_or_known_default(), c.port_or_default) << c.input;
        EXPECT_EQ(url.href(), c.href) << c.input;
    }
}

TEST(Url, ResolvesRelativeReferences)
{
    const auto frontend = parse_ok(kole::naming::frontend_url);
    const std::string frontend_href(kole::naming::frontend_url);
    struct Case {
        const char* base;  // nullptr: the hosted application's base URL
        const char* input;
        std::string expected;
    } cases[] = {
        // An app path is appended after the base's final "/", never replacing it.
        {nullptr, "index.html", frontend_href + "index.html"},
        {nullptr, "", frontend_href},
        {nullptr, "a/../b?x#y", frontend_href + "b?x#y"},
        {nullptr, "//other.example/x", "https://other.example/x"},
        {"https://h/app/", "index.html", "https://h/app/index.html"},
        {"https://h/app", "index.html", "https://h/index.html"},
        {"https://h/a/b/c?q#f", "../d", "https://h/a/d"},
        {"https://h/a/b/c?q#f", "../../../../d", "https://h/d"},
        {"https://h/a/b/c?q#f", "/d", "https://h/d"},
        {"https://h/a/b/c?q#f", "?r", "https://h/a/b/c?r"},
        {"https://h/a/b/c?q#f", "#g", "https://h/a/b/c?q#g"},
        {"https://h/a/b/c?q#f", "", "https://h/a/b/c?q"},
        {"https://h/a/b/c?q#f", "\\d", "https://h/d"},
        {"https://h/a/b/c?q#f", "https:d", "https://h/a/b/d"},
        {"https://u:p@h:8443/a", "b", "https://u:p@h:8443/b"},
        {"http://127.0.0.1:8000/", "x/y", "http://127.0.0.1:8000/x/y"},
        {"ipc://localhost/", "plugin%3Aapp%7Cversion", "ipc://localhost/plugin%3Aapp%7Cversion"},
        {"file:///C:/a/b", "../../..", "file:///C:/"},
        {"file:///C:/a/b", "/x", "file:///C:/x"},
        {"file:///C:/a/b", "D|/x", "file:///D:/x"},
        {"mailto:x", "#f", "mailto:x#f"},
    };
    for (const auto& c : cases) {
        const auto base = c.base != nullptr ? parse_ok(c.base) : frontend;
        const auto url = parse_ok(c.input, &base);
        EXPECT_EQ(url.href(), c.expected) << c.input << " against " << base.href();
    }
}

TEST(Url, NormalizesPathsAndEscapes)
{
    struct Case {
        const char* input;
        const char* href;
    } cases[] = {
        {"  HTTP://H/a/./b/../c  ", "http://h/a/c"},
        {"ht\ttp://h/\na\rb", "http://h/ab"},
        {"http://h/%2e/.%2E/%2e%2e/x", "http://h/x"},
        {"http://h/a b?c d#e f", "http://h/a%20b?c%20d#e%20f"},
        {"http://h/?'", "http://h/?%27"},
        {"foo://h/?'", "foo://h/?'"},
        {"http://h\\a\\b", "http://h/a/b"},
        {"foo://h/a\\b", "foo://h/a\\b"},
        {"http://h/\xC3\xA9", "http://h/%C3%A9"},
        {"http://us er:p@ss@h/", "http://us%20er:p%40ss@h/"},
        {"file:///C|/x", "file:///C:/x"},
        {"file://C:/x", "file:///C:/x"},
        {"file:///C:/../..", "file:///C:/"},
        {"foo:/.//p", "foo:/.//p"},
        {"data:text/plain,a b", "data:text/plain,a b"},
        // Here node's parser differs from the standard; we follow the standard.
        {"foo://h/..", "foo://h/"},
        {"file:a:b/../c", "file:///c"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_ok(c.input).href(), c.href) << c.input;
    }
}

TEST(Url, InternationalHostsBecomePunycode)
{
    if (!kole::domain_to_ascii("b\xC3\xBC").ok()) {
        GTEST_SKIP() << "this build has no IDNA tables (the mingw build)";
    }
    struct Case {
        const char* input;
        const char* href;
    } cases[] = {
        {"http://b\xC3\xBC" "cher.example/", "http://xn--bcher-kva.example/"},
        {"https://B\xC3\x9C" "CHER.example/", "https://xn--bcher-kva.example/"},
        {"http://b%C3%BC" "cher.example/", "http://xn--bcher-kva.example/"},
        {"http://XN--BCHER-KVA.example/", "http://xn--bcher-kva.example/"},
        // Non-transitional: the sharp s stays a letter of its own.
        {"http://fa\xC3\x9F.de/", "http://xn--fa-hia.de/"},
        // Full-width letters map to ASCII.
        {"http://\xEF\xBD\x85x.com/", "http://ex.com/"},
        {"http://\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80.\xD1\x80\xD1\x84/", "http://xn--e1afmkfd.xn--p1ai/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_ok(c.input).href(), c.href) << c.input;
    }
}

TEST(Url, RejectsInvalidInput)
{
    const auto opaque_base = parse_ok("mailto:x");
    for (const char* input : {"", "relative/path", "http://", "http://@h@/", "http://:80/", "http://h:65536/",
                              "http://h:8a/", "http://a b/", "http://a%25b/", "http://a%2Fb/", "http://1.2.3.256/",
                              "http://1.2.3.4.5/", "http://4294967296/", "http://09/", "http://[::1/", "http://[1::2::3]/",
                              "http://[::1.2.3]/", "http://[1:2:3:4:5:6:7:8:9]/", "foo://a b/", "foo://h:x/",
                              "http://xn--a.example/", "http://b%FCcher.example/", "http://\xE2\x80\x8D" "a.example/",
                              "http://\xEF\xBD\x85x%2F.example/"}) {
        const auto url = Url::parse(input);
        ASSERT_FALSE(url.ok()) << input;
        EXPECT_EQ(url.error().message().rfind("invalid URL: ", 0), 0u) << url.error().message();
    }
    for (const char* input : {"y", "?q", "/y", "y#f"}) {
        EXPECT_FALSE(Url::parse(input, &opaque_base).ok()) << input;
    }
}

TEST(Url, ExposesWebApiAccessors)
{
    const auto url = parse_ok("https://u:p@[::1]:8443/a/b?q=1#top");
    EXPECT_EQ(url.protocol(), "https:");
    EXPECT_EQ(url.username(), "u");
    EXPECT_EQ(url.password(), "p");
    EXPECT_EQ(url.host_with_port(), "[::1]:8443");
    EXPECT_EQ(url.pathname(), "/a/b");
    EXPECT_EQ(url.path_segments(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(url.search(), "?q=1");
    EXPECT_EQ(url.hash(), "#top");

    // An empty query or fragment is present, but the web API shows it as "".
    const auto empty = parse_ok("http://h/?#");
    ASSERT_TRUE(empty.query().has_value());
    ASSERT_TRUE(empty.fragment().has_value());
    EXPECT_EQ(empty.search(), "");
    EXPECT_EQ(empty.hash(), "");
    EXPECT_EQ(empty.href(), "http://h/?#");
    EXPECT_FALSE(parse_ok("http://h/").query().has_value());

    const auto mail = parse_ok("mailto:a@b?subject=x");
    EXPECT_TRUE(mail.has_opaque_path());
    EXPECT_EQ(mail.pathname(), "a@b");
    EXPECT_TRUE(mail.path_segments().empty());
    EXPECT_FALSE(mail.is_special());
}

TEST(Url, SerializesOrigins)
{
    struct Case {
        const char* input;
        const char* origin;
    } cases[] = {
        {"https://crm.example.co/a?b#c", "https://crm.example.co"},
        {"http://127.0.0.1:8000/", "http://127.0.0.1:8000"},
        {"https://h:443/", "https://h"},
        {"ws://[::1]:81/", "ws://[::1]:81"},
        {"ftp://u:p@h/", "ftp://h"},
        {"file:///C:/x", "null"},
        {"ipc://localhost/", "null"},
        {"data:text/plain,x", "null"},
        {"about:blank", "null"},
        {"blob:https://h:8443/uuid", "https://h:8443"},
        {"blob:file:///x", "null"},
        {"blob:nonsense", "null"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_ok(c.input).origin(), c.origin) << c.input;
    }
}

TEST(Url, ComparesBySerialization)
{
    EXPECT_EQ(parse_ok("HTTP://H:80/a/../b"), parse_ok("http://h/b"));
    EXPECT_FALSE(parse_ok("http://h/b") == parse_ok("http://h/b/"));
}

TEST(Url, PercentDecodesBytewise)
{
    struct Case {
        const char* input;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"a%20b", "a b"},
        {"%3a%3A", "::"},
        {"%C3%A9", "\xC3\xA9"},
        {"%00", std::string(1, '\0')},
        {"%", "%"},
        {"%4", "%4"},
        {"%zz%4g", "%zz%4g"},
        {"100%", "100%"},
        {"%2541", "%41"},
        {"plugin%3Aapp%7Cversion", "plugin:app|version"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kole::percent_decode(c.input), c.expected) << c.input;
    }
}
