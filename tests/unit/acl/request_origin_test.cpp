#include "bridge/acl/request_origin.h"
#include "case_name.h"
#include "config/naming.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kole::acl;
using kole::Url;

Url url(std::string_view text)
{
    // A URL that doesn't parse is recorded as a non-fatal failure and replaced by a fixed address,
    // so the caller still gets a Url and the test runs on but is reported as failed.
    auto parsed = Url::parse(text);
    if (!parsed.ok())
        ADD_FAILURE() << "bad URL in test: " << text;
    return parsed.ok() ? parsed.value() : Url::parse("https://invalid.invalid/").value();
}

struct OriginCase {
    const char* page;
    const char* base;
    // When false the registry stays empty and the host ipc.localhost is expected to be remote;
    // when true the same host is expected to be local.
    bool register_ipc;
    bool local;
};

// gtest picks this up by argument-dependent lookup and prints a failing row as "page under base"
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const OriginCase& c) { return out << c.page << " under " << c.base; }

class AclOrigin : public testing::TestWithParam<OriginCase> { };

TEST_P(AclOrigin, Classifies)
{
    const OriginCase& c = GetParam();
    kole::bridge::SchemeRegistry schemes;
    if (c.register_ipc)
        schemes.register_scheme(kole::naming::ipc_scheme);
    const Url page = url(c.page);
    const RequestOrigin origin = classify_origin(page, url(c.base), kole::platform::WebEngine::webview2, schemes);
    if (c.local) {
        EXPECT_TRUE(std::holds_alternative<LocalOrigin>(origin));
    } else {
        // Fatal, because std::get below would throw on the wrong alternative. The URL carried must
        // be the page's, not the base's.
        ASSERT_TRUE(std::holds_alternative<RemoteOrigin>(origin));
        EXPECT_EQ(std::get<RemoteOrigin>(origin).url, page);
    }
}

constexpr const char* hosted = "https://crm.lumeqra.co/";
constexpr const char* loopback = "http://127.0.0.1:8123/";

INSTANTIATE_TEST_SUITE_P(
    Acl, AclOrigin,
    testing::Values(
        // Same scheme, host and port as the base URL; a default port is no port.
        OriginCase { "https://crm.lumeqra.co/any/path?q#h", hosted, false, true },
        OriginCase { "https://crm.lumeqra.co:443/", hosted, false, true },
        OriginCase { "https://CRM.Lumeqra.co/", hosted, false, true },
        OriginCase { "https://user:pw@crm.lumeqra.co/", hosted, false, true },
        OriginCase { "http://crm.lumeqra.co/", hosted, false, false },
        OriginCase { "https://crm.lumeqra.co:8443/", hosted, false, false },
        OriginCase { "https://x.crm.lumeqra.co/", hosted, false, false },
        OriginCase { "https://evil.example/", hosted, false, false },
        OriginCase { "wss://crm.lumeqra.co/", hosted, false, false },
        // Addresses compare as addresses.
        OriginCase { "http://127.0.0.1:8123/app", loopback, false, true },
        OriginCase { "http://0x7f.0.0.1:8123/", loopback, false, true },
        OriginCase { "http://127.0.0.1:8124/", loopback, false, false },
        OriginCase { "http://127.0.0.1/", loopback, false, false },
        OriginCase { "https://127.0.0.1:8123/", loopback, false, false },
        OriginCase { "http://localhost:8123/", loopback, false, false },
        OriginCase { "http://[0:0::1]:8000/", "http://[::1]:8000/", false, true },
        // The asset host, over http or https, whatever the registry holds.
        OriginCase { "http://orvel.localhost/", hosted, false, true },
        OriginCase { "https://orvel.localhost/index.html", hosted, false, true },
        OriginCase { "http://orvel.localhost:8080/", hosted, false, true },
        OriginCase { "ws://orvel.localhost/", hosted, false, false },
        // Hosts of registered custom schemes.
        OriginCase { "http://ipc.localhost/plugin%3Aapp%7Cname", hosted, true, true },
        OriginCase { "https://ipc.localhost/", hosted, true, true },
        OriginCase { "http://ipc.localhost/", hosted, false, false },
        OriginCase { "http://x.ipc.localhost/", hosted, true, false },
        OriginCase { "http://localhost/", hosted, true, false },
        OriginCase { "ipc://localhost/", hosted, true, false },
        // A base URL with an opaque path has no origin to share.
        OriginCase { "data:text/plain,x", "data:text/plain,x", false, false }),
    [](const testing::TestParamInfo<OriginCase>& info) {
        const OriginCase& c = info.param;
        const char* verdict = c.local ? "is_local" : "is_remote";
        return c.register_ipc ? kole::test::case_name(info.index, { c.page, verdict, "with_ipc_scheme" })
                              : kole::test::case_name(info.index, { c.page, verdict });
    });

}  // namespace
