#pragma once

#include <cctype>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kole::test {

// The name of one case of a table: its index, which keeps names unique, and its own
// words, so that a failing case can be told without opening the test. GoogleTest takes
// only letters, digits and underscores; every other run of bytes becomes one
// underscore, but for the glob characters, which are the point of many cases and
// become words of their own.
inline std::string case_name(std::size_t index, std::initializer_list<std::string_view> words)
{
    std::string name = std::to_string(index);
    const auto separate = [&name] {
        if (name.back() != '_')
            name += '_';
    };
    for (std::string_view word : words) {
        separate();
        if (word.empty())
            name += "empty";
        for (char c : word) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x80 && std::isalnum(byte)) {
                name += c;
            } else if (c == '*' || c == '?') {
                separate();
                name += c == '*' ? "Star_" : "Qmark_";
            } else {
                separate();
            }
        }
    }
    while (name.back() == '_')
        name.pop_back();
    return name;
}

} // namespace kole::test
