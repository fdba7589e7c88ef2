#pragma once

// The scripts every new document of the web view runs before the page's own, in the
// order the bridge depends on: the message-post shim first, then the bridge's own
// scripts, then each plugin's script in plugin order, then global API and the web
// view's own scripts.

#include "platform/platform.h"

#include <string>
#include <vector>

namespace kole::window {

struct StartupScriptParts {
    std::string message_post_shim;
    // Presence, invoke initialisation and metadata scripts, then the bridge bundle.
    std::vector<std::string> bridge;
    // Each plugin's script, unwrapped, in plugin-store order.
    std::vector<std::string> plugins;
    std::vector<std::string> global_api;
    std::vector<std::string> webview;
    // Scripts for every frame, not only the top document, last.
    std::vector<std::string> frames;
};

// Wraps a plugin's script so that its names stay out of the page's global scope.
std::string wrap_plugin_script(const std::string& script);

std::vector<platform::StartupScript> assemble_startup_scripts(const StartupScriptParts& parts);

// A script for the top document alone, for an engine that runs start-up scripts in
// every frame: in any other frame it does nothing. Its names are block-scoped inside
// the guard, so it keeps them out of the page's global scope, as plugin scripts do.
std::string top_document_only(const std::string& script);

// The shim that gives the page a frozen window.ipc.postMessage for this engine.
std::string message_post_shim(platform::WebEngine engine);

}  // namespace kole::window
