#pragma once

// Sorting the page behind a request into the shell's own pages (local) and everything
// else (remote).

#include "base/url.h"
#include "bridge/scheme_registry.h"

#include <string_view>
#include <variant>

namespace kole::acl {

struct LocalOrigin {
    friend bool operator==(const LocalOrigin&, const LocalOrigin&) = default;
};
struct RemoteOrigin {
    Url url;
    friend bool operator==(const RemoteOrigin&, const RemoteOrigin&) = default;
};
using RequestOrigin = std::variant<LocalOrigin, RemoteOrigin>;

// A page is local when it is served from the asset host, from the same scheme, host
// and port as the base URL, or from "<scheme>.localhost" for a registered custom
// scheme; http and https count alike for the asset host and the custom schemes.
RequestOrigin classify_origin(const Url& page_url, const Url& base_url, std::string_view asset_host,
                              const bridge::SchemeRegistry& schemes);

}  // namespace kole::acl
