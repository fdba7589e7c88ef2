#include "window/window_origin.h"

namespace kole::window {

std::string window_origin(const Url& start, SchemeSecurity security, platform::WebEngine engine)
{
    if (start.scheme() == "data")
        return "null";
    if (start.scheme() != "http" && start.scheme() != "https")
        return scheme_origin(start.scheme(), security, engine);
    std::string origin = start.scheme() + "://" + start.host();
    if (auto port = start.port())
        origin += ":" + std::to_string(*port);
    return origin;
}

}  // namespace kole::window
