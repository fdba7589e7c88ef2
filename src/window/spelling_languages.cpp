/*
 * Reduces locale names to a list of distinct languages in order of first appearance.
 */
#include "window/spelling_languages.h"

#include <algorithm>

namespace kole::window {

std::vector<std::string> spelling_languages(const std::vector<std::string_view>& locale_names)
{
    std::vector<std::string> languages;
    for (auto name : locale_names) {
        // "de_DE.UTF-8" and "de_DE@euro" both become "de_DE"; a name with neither mark stays
        // whole.
        name = name.substr(0, name.find_first_of(".@"));
        if (name.empty() || name == "C" || name == "POSIX")
            continue;
        if (std::find(languages.begin(), languages.end(), name) == languages.end())
            languages.emplace_back(name);
    }
    return languages;
}

}  // namespace kole::window
