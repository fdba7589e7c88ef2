#pragma once

// The shell's own content scheme. It serves the embedded asset tables, which are
// empty in this program, so every request ends in "asset not found: ".

#include "config/app_context.h"
#include "platform/platform.h"

#include <functional>
#include <string>
#include <string_view>

namespace kole::window {

using DebugLog = std::function<void(const std::string&)>;

struct AssetSchemeContext {
    const config::AssetTables* tables = nullptr;
    std::string custom_scheme_origin;  // e.g. "orvel://localhost"
    std::string window_origin;         // sent back as Access-Control-Allow-Origin
    DebugLog debug_log;                // no sink is installed by default
};

platform::SchemeResponse serve_asset(const AssetSchemeContext& context, std::string_view request_url);

}  // namespace kole::window
