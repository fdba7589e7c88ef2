#include "bridge/bridge_scripts.h"

#include "config/naming.h"
#include "window/engine_origins.h"

#include <kole/embedded_scripts.h>

#include <cassert>

#include <nlohmann/json.hpp>

namespace kole::bridge {

namespace {

// Values go into scripts as JSON string literals, never as pasted text.
std::string js_string(std::string_view text)
{
    return nlohmann::json(text).dump();
}

window::SchemeSecurity security_of(const BridgeScriptInputs& inputs)
{
    return inputs.use_https_scheme ? window::SchemeSecurity::https : window::SchemeSecurity::http;
}

}  // namespace

std::string fill_placeholders(std::string_view script,
                              const std::vector<std::pair<std::string_view, std::string>>& values)
{
    std::string filled(script);
    for (const auto& [placeholder, value] : values) {
        auto at = filled.find(placeholder);
        assert(at != std::string::npos && "a placeholder the script does not have");
        while (at != std::string::npos) {
            filled.replace(at, placeholder.size(), value);
            at = filled.find(placeholder, at + value.size());
        }
    }
    return filled;
}

std::vector<std::string> bridge_scripts(const BridgeScriptInputs& inputs)
{
    const auto [prefix, suffix] = window::scheme_url_parts(security_of(inputs), inputs.engine);
    std::vector<std::string> scripts;
    scripts.emplace_back(scripts::presence);
    scripts.push_back(fill_placeholders(scripts::invoke_initialization,
                                        {{"__INVOKE_KEY__", js_string(inputs.invoke_key)},
                                         {"__IPC_URL__", js_string(window::ipc_url_prefix(security_of(inputs), inputs.engine))}}));
    scripts.push_back(fill_placeholders(scripts::metadata, {{"__LABEL__", js_string(inputs.label)}}));
    if (inputs.freeze_prototype)
        scripts.emplace_back(scripts::freeze_prototype);
    const char* pattern = inputs.pattern == config::BridgePattern::brownfield ? "brownfield" : "isolation";
    scripts.push_back(fill_placeholders(scripts::pattern, {{"__PATTERN__", js_string(pattern)}}));
    scripts.emplace_back(scripts::ipc_router);
    scripts.push_back(fill_placeholders(scripts::bridge_core,
                                        {{"__SCHEME_PREFIX__", js_string(prefix)},
                                         {"__SCHEME_SUFFIX__", js_string(suffix)}}));
    scripts.emplace_back(scripts::event_initialization);
    return scripts;
}

}  // namespace kole::bridge
