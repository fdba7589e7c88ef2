#pragma once

// The one place that knows under which URLs each web engine serves the shell's own
// custom schemes (the asset scheme, the IPC scheme): WebKit serves scheme N as
// "N://localhost/", WebView2 as "http://N.localhost/" ("https" with secure schemes).
// The access-control list, the window origin, the start address, the asset scheme
// and the bridge scripts all read these forms from here.

#include "base/url.h"
#include "platform/platform.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kole::window {

enum class SchemeSecurity { http, https };

// "N://localhost/": how a custom-scheme URL is written, whatever the engine.
std::string custom_scheme_prefix(std::string_view scheme);

// What goes before and after a scheme's name in the address prefix below, for the
// page script that builds such addresses itself.
std::pair<std::string, std::string> scheme_url_parts(SchemeSecurity security, platform::WebEngine engine);

// The address prefix under which `engine` serves custom scheme `scheme`; a path follows.
std::string scheme_url_prefix(std::string_view scheme, SchemeSecurity security, platform::WebEngine engine);

// The origin of the pages `engine` serves for `scheme`: the prefix without its "/".
std::string scheme_origin(std::string_view scheme, SchemeSecurity security, platform::WebEngine engine);

// The shell's own origin, for its embedded content.
std::string asset_origin(SchemeSecurity security, platform::WebEngine engine);

// Where the bridge sends its requests; the encoded command key follows.
std::string ipc_url_prefix(SchemeSecurity security, platform::WebEngine engine);

// The custom scheme whose served form `page` is in, or nothing. WebKit: a scheme
// other than http(s) on host "localhost" with no port. WebView2: http or https on a
// domain "N.localhost", whatever the port, the page's own scheme deciding between
// the http and https forms.
std::optional<std::string> served_scheme(const Url& page, platform::WebEngine engine);

}  // namespace kole::window
