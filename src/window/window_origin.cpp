#include "window/window_origin.h"

namespace kole::window {

std::string custom_scheme_base(std::string_view scheme, SchemeSecurity security, platform::WebEngine engine)
{
    if (engine == platform::WebEngine::webkit)
        return std::string(scheme) + "://localhost/";
    return std::string(security == SchemeSecurity::https ? "https" : "http") + "://" + std::string(scheme)
        + ".localhost/";
}

std::string window_origin(const Url& start, SchemeSecurity security, platform::WebEngine engine)
{
    if (start.scheme() == "data")
        return "null";
    if (start.scheme() != "http" && start.scheme() != "https") {
        auto base = custom_scheme_base(start.scheme(), security, engine);
        base.pop_back();  // no trailing "/" in an origin
        return base;
    }
    std::string origin = start.scheme() + "://" + start.host();
    if (auto port = start.port())
        origin += ":" + std::to_string(*port);
    return origin;
}

}  // namespace kole::window
