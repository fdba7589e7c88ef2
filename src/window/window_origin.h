#pragma once

#include "base/url.h"
#include "platform/platform.h"

#include <string>
#include <string_view>

namespace kole::window {

enum class SchemeSecurity { http, https };

// The base address under which the web view serves custom scheme `scheme`:
// "N://localhost/" in WebKit, "http://N.localhost/" (or https) in WebView2.
std::string custom_scheme_base(std::string_view scheme, SchemeSecurity security, platform::WebEngine engine);

// The origin the shell's own answers name as allowed (Access-Control-Allow-Origin):
// "null" for data URLs, the custom-scheme form for other non-http schemes, otherwise
// scheme://host[:port].
std::string window_origin(const Url& start, SchemeSecurity security, platform::WebEngine engine);

}  // namespace kole::window
