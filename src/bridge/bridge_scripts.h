#pragma once

// The bridge's own start-up scripts, filled in for one web view: the presence script,
// the invoke initialisation script (holding this run's invoke key), the metadata
// script and the bridge bundle (ending with the event initialisation script), in the
// order they must run.

#include "config/app_config.h"
#include "platform/platform.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kole::bridge {

struct BridgeScriptInputs {
    std::string invoke_key;
    std::string label;
    platform::WebEngine engine = platform::WebEngine::webkit;
    bool use_https_scheme = false;
    config::BridgePattern pattern = config::BridgePattern::brownfield;
    bool freeze_prototype = false;
};

std::vector<std::string> bridge_scripts(const BridgeScriptInputs& inputs);

// Replaces each named placeholder of `script` with its value. Every placeholder must
// occur: a missing one means the script and its filler disagree.
std::string fill_placeholders(std::string_view script,
                              const std::vector<std::pair<std::string_view, std::string>>& values);

}  // namespace kole::bridge
