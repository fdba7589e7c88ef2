#include "window/startup_scripts.h"

#include <kole/embedded_scripts.h>

namespace kole::window {

std::string wrap_plugin_script(const std::string& script)
{
    return "(function () { " + script + " })();";
}

std::vector<platform::StartupScript> assemble_startup_scripts(const StartupScriptParts& parts)
{
    std::vector<platform::StartupScript> scripts;
    auto add = [&](std::string source) { scripts.push_back({std::move(source), true}); };
    add(parts.message_post_shim);
    for (const auto& script : parts.bridge)
        add(script);
    for (const auto& script : parts.plugins)
        add(wrap_plugin_script(script));
    for (const auto& script : parts.global_api)
        add(script);
    for (const auto& script : parts.webview)
        add(script);
    for (const auto& script : parts.frames)
        scripts.push_back({script, false});
    return scripts;
}

std::string top_document_only(const std::string& script)
{
    constexpr std::string_view marker = "// __SCRIPT__";
    const std::string_view guard = scripts::top_document_only;
    const auto at = guard.find(marker);
    return std::string(guard.substr(0, at)) + script + std::string(guard.substr(at + marker.size()));
}

std::string message_post_shim(platform::WebEngine engine)
{
    const std::string_view shim = engine == platform::WebEngine::webkit ? scripts::message_post_shim_webkit
                                                                         : scripts::message_post_shim_webview2;
    // The files end with a line break for editors; the shim itself is one line.
    return std::string(shim.substr(0, shim.find_last_not_of('\n') + 1));
}

}  // namespace kole::window
