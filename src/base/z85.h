#pragma once

// Z85, the base-85 text encoding of ZeroMQ: every 4 bytes, read big-endian, become
// 5 characters, most significant first.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kole {

// Encodes `bytes`; their count must be a multiple of 4, otherwise nothing is returned.
std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes);

}  // namespace kole
