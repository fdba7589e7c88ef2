#pragma once

// The invoke key: 16 random bytes drawn once per process, as 20 characters of Z85.
// The page scripts hold it in a closure and send it with every call; the shell drops
// calls that do not carry it, so only pages that the shell initialised can call.

#include "base/result.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace kole::bridge {

using RandomSource = std::function<Result<void>(std::span<std::uint8_t>)>;

Result<std::string> draw_invoke_key(const RandomSource& random);

// Compares byte for byte in time that does not depend on where the texts differ.
bool invoke_key_matches(std::string_view expected, std::string_view received);

}  // namespace kole::bridge
