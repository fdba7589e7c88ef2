/*
 * Builds and recognises the addresses under which each web engine serves custom schemes. The
 * building functions all rest on the two halves from scheme_url_parts: scheme_url_prefix puts the
 * scheme's name between them, and the origin, asset and IPC forms derive from that prefix.
 * served_scheme goes the other way and takes the name out of a page's address, so both directions
 * must change together.
 */
#include "window/engine_origins.h"

#include "config/naming.h"

namespace kole::window {

namespace {

constexpr std::string_view localhost = "localhost";
constexpr std::string_view localhost_suffix = ".localhost";

bool is_http(std::string_view scheme)
{
    return scheme == "http" || scheme == "https";
}

}  // namespace

std::string custom_scheme_prefix(std::string_view scheme)
{
    // The security value has no effect here, because the WebKit form is the same for both.
    return scheme_url_prefix(scheme, SchemeSecurity::http, platform::WebEngine::webkit);
}

std::pair<std::string, std::string> scheme_url_parts(SchemeSecurity security, platform::WebEngine engine)
{
    if (engine == platform::WebEngine::webkit)
        return {"", "://" + std::string(localhost) + "/"};
    return {security == SchemeSecurity::https ? "https://" : "http://", std::string(localhost_suffix) + "/"};
}

std::string scheme_url_prefix(std::string_view scheme, SchemeSecurity security, platform::WebEngine engine)
{
    auto [before, after] = scheme_url_parts(security, engine);
    return before + std::string(scheme) + after;
}

std::string scheme_origin(std::string_view scheme, SchemeSecurity security, platform::WebEngine engine)
{
    auto origin = scheme_url_prefix(scheme, security, engine);
    origin.pop_back();
    return origin;
}

std::string asset_origin(SchemeSecurity security, platform::WebEngine engine)
{
    return scheme_origin(naming::asset_scheme, security, engine);
}

std::string ipc_url_prefix(SchemeSecurity security, platform::WebEngine engine)
{
    return scheme_url_prefix(naming::ipc_scheme, security, engine);
}

std::optional<std::string> served_scheme(const Url& page, platform::WebEngine engine)
{
    if (engine == platform::WebEngine::webkit) {
        if (is_http(page.scheme()) || page.host() != localhost || page.port())
            return std::nullopt;
        return page.scheme();
    }
    std::string_view host = page.host();
    // The size test refuses a host that is only ".localhost", which would yield an empty scheme
    // name.
    if (!is_http(page.scheme()) || page.host_kind() != Url::HostKind::domain || !host.ends_with(localhost_suffix)
        || host.size() == localhost_suffix.size())
        return std::nullopt;
    // "app.localhost" has 13 characters; without the 10 of the suffix, "app" remains.
    return std::string(host.substr(0, host.size() - localhost_suffix.size()));
}

}  // namespace kole::window
