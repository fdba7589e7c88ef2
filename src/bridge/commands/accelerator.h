#pragma once

// Keyboard accelerators in the usual text form, such as "CmdOrCtrl+Shift+N": modifier
// names and one key, joined by "+". On this platform "CmdOrCtrl" is the Control key.

#include "base/result.h"
#include "platform/platform.h"

#include <string_view>

namespace kole::bridge {

// The error is the reason only; callers put it into their own error text.
Result<platform::Accelerator> parse_accelerator(std::string_view text);

}  // namespace kole::bridge
