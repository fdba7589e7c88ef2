#include "bridge/acl/request_origin.h"

namespace kole::acl {

namespace {

    constexpr std::string_view localhost_suffix = ".localhost";

    bool same_host(const Url& a, const Url& b)
    {
        // Serialized addresses are canonical, so comparing them compares the addresses.
        return a.host_kind() == b.host_kind() && a.host() == b.host();
    }

}  // namespace

RequestOrigin classify_origin(const Url& page_url, const Url& base_url, std::string_view asset_host,
                              const bridge::SchemeRegistry& schemes)
{
    // The shell serves its own schemes over https exactly when the page is on https.
    const std::string_view asset_scheme = page_url.scheme() == "https" ? "https" : "http";
    const bool asset_scheme_page = page_url.scheme() == asset_scheme;
    const bool domain = page_url.host_kind() == Url::HostKind::domain;

    if (asset_scheme_page && domain && page_url.host() == asset_host)
        return LocalOrigin {};

    if (!base_url.has_opaque_path() && page_url.scheme() == base_url.scheme() && same_host(page_url, base_url)
        && page_url.port() == base_url.port()) {
        return LocalOrigin {};
    }

    if (asset_scheme_page && domain) {
        std::string_view host = page_url.host();
        if (host.size() >= localhost_suffix.size() && host.ends_with(localhost_suffix)
            && schemes.contains(host.substr(0, host.size() - localhost_suffix.size()))) {
            return LocalOrigin {};
        }
    }
    return RemoteOrigin { page_url };
}

}  // namespace kole::acl
