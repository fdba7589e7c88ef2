#include "window/accelerator_key.h"

#include <array>
#include <string>
#include <utility>

namespace kole::window {

std::optional<std::uint16_t> windows_virtual_key(std::string_view key)
{
    if (key.size() == 1 && ((key[0] >= 'A' && key[0] <= 'Z') || (key[0] >= '0' && key[0] <= '9')))
        return static_cast<std::uint16_t>(key[0]);  // the letter and digit keys are their own codes
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
        int number = 0;
        for (char c : key.substr(1)) {
            if (c < '0' || c > '9')
                return std::nullopt;
            number = number * 10 + (c - '0');
        }
        if (number >= 1 && number <= 24)
            return static_cast<std::uint16_t>(0x70 + number - 1);  // F1 is 0x70
        return std::nullopt;
    }
    static constexpr std::array<std::pair<std::string_view, std::uint16_t>, 25> named {{
        {"Enter", 0x0D}, {"Space", 0x20}, {"Tab", 0x09}, {"Backspace", 0x08}, {"Delete", 0x2E},
        {"Escape", 0x1B}, {"Insert", 0x2D}, {"Home", 0x24}, {"End", 0x23}, {"PageUp", 0x21},
        {"PageDown", 0x22}, {"ArrowUp", 0x26}, {"ArrowDown", 0x28}, {"ArrowLeft", 0x25}, {"ArrowRight", 0x27},
        {"Plus", 0xBB}, {"=", 0xBB}, {"-", 0xBD}, {",", 0xBC}, {".", 0xBE},
        {"/", 0xBF}, {";", 0xBA}, {"'", 0xDE}, {"[", 0xDB}, {"]", 0xDD},
    }};
    for (const auto& [name, code] : named) {
        if (key == name)
            return code;
    }
    if (key == "\\")
        return 0xDC;
    if (key == "`")
        return 0xC0;
    return std::nullopt;
}

bool accelerator_matches(const platform::Accelerator& accelerator, std::uint16_t virtual_key, unsigned modifiers)
{
    const auto code = windows_virtual_key(accelerator.key);
    if (!code || *code != virtual_key)
        return false;
    if (modifiers == accelerator.modifiers)
        return true;
    return accelerator.key == "Plus" && modifiers == (accelerator.modifiers | platform::Accelerator::shift);
}

}  // namespace kole::window
