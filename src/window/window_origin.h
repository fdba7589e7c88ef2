#pragma once

#include "base/url.h"
#include "platform/platform.h"
#include "window/engine_origins.h"

#include <string>
#include <string_view>

namespace kole::window {

// The origin the shell's own answers name as allowed (Access-Control-Allow-Origin):
// "null" for data URLs, the custom-scheme form for other non-http schemes, otherwise
// scheme://host[:port].
std::string window_origin(const Url& start, SchemeSecurity security, platform::WebEngine engine);

}  // namespace kole::window
