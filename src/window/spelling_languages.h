#pragma once

// The languages text fields are checked in: the person's, from the locale.

#include <string>
#include <string_view>
#include <vector>

namespace kole::window {

// From the locale's names in order of preference ("de_AT.UTF-8", "de_AT", "de", "C"),
// the language tags a spelling dictionary goes by ("de_AT", "de"), each once,
// without character sets, modifiers and the C and POSIX locales.
std::vector<std::string> spelling_languages(const std::vector<std::string_view>& locale_names);

}  // namespace kole::window
