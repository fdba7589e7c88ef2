#pragma once

// The fuzz target's link to node: each check goes to one long-lived node process
// (script_check.js), which runs the scripts in a stand-in page and says whether the
// value arrived equal to what was sent. A failed check aborts, so that libFuzzer keeps
// the input.

#include <nlohmann/json.hpp>

namespace kole::fuzz {

// Sends `check` (see script_check.js for its members) and aborts with node's reason
// when the value did not arrive as sent.
void require_arrives_as_sent(const nlohmann::json& check);

}  // namespace kole::fuzz
