#pragma once

#include <string>
#include <string_view>

namespace kole::bridge {

// `bytes` as UTF-8, with each maximal invalid subsequence replaced by one U+FFFD (the
// same replacements a browser's decoder makes).
std::string utf8_lossy(std::string_view bytes);

}  // namespace kole::bridge
