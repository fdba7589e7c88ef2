#pragma once

// The Tag and Group a toast carries on Windows, so that a newer toast with the same tag
// from the same origin replaces the older one in place. Windows before build 15063
// takes at most 16 characters of each (later ones 64), so neither is the page's text
// as it came: both fit the older limit and are stable for the same input, across runs.

#include <cstddef>
#include <string>
#include <string_view>

namespace kole::notification {

inline constexpr std::size_t toast_tag_limit = 16;

// 16 hexadecimal digits of a 64-bit hash of `tag`; empty for an empty tag.
std::string toast_tag(std::string_view tag);

// The origin without "https://"; one too long keeps its first two characters and ends
// in "~" and the whole origin's 64-bit hash in 13 base-32 digits, so that it stays
// within the limit and distinct.
std::string toast_group(std::string_view origin);

}  // namespace kole::notification
