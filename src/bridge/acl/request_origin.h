#pragma once

// Sorting the page behind a request into the shell's own pages (local) and everything
// else (remote).

#include "base/url.h"
#include "bridge/scheme_registry.h"
#include "platform/platform.h"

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

// A page is local when it is served under the asset origin, from the same scheme, host
// and port as the base URL, or under the origin of a registered custom scheme, in the
// forms that `engine` serves them (on WebView2 http and https count alike).
RequestOrigin classify_origin(const Url& page_url, const Url& base_url, platform::WebEngine engine,
                              const bridge::SchemeRegistry& schemes);

}  // namespace kole::acl
