#include "bridge/acl/request_origin.h"

#include "config/naming.h"
#include "window/engine_origins.h"

namespace kole::acl {

namespace {

    bool same_host(const Url& a, const Url& b)
    {
        // Serialized addresses are canonical, so comparing them compares the addresses.
        return a.host_kind() == b.host_kind() && a.host() == b.host();
    }

}  // namespace

RequestOrigin classify_origin(const Url& page_url, const Url& base_url, platform::WebEngine engine,
                              const bridge::SchemeRegistry& schemes)
{
    const auto served = window::served_scheme(page_url, engine);
    if (served == naming::asset_scheme)
        return LocalOrigin {};

    if (!base_url.has_opaque_path() && page_url.scheme() == base_url.scheme() && same_host(page_url, base_url)
        && page_url.port() == base_url.port()) {
        return LocalOrigin {};
    }

    if (served && schemes.contains(*served))
        return LocalOrigin {};
    return RemoteOrigin { page_url };
}

}  // namespace kole::acl
