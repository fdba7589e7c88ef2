#pragma once

// Base64 (RFC 4648, standard alphabet, with padding), the form in which page scripts
// hand binary data over the JSON transports.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kole {

// The bytes of `text`, or nothing when it is not canonical base64: a length that is
// not a multiple of four, a character outside the alphabet, padding anywhere but at
// the end, or leftover bits that are not zero.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);

}  // namespace kole
