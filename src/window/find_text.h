#pragma once

// The find bar's wording.

#include <string>

namespace kole::window {

// "No matches", "1 match", "12 matches".
std::string match_count_text(unsigned count);

}  // namespace kole::window
