#include "bridge/commands/accelerator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace kole::bridge {

namespace {

using Modifier = platform::Accelerator::Modifier;

std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

unsigned modifier_of(std::string_view token)
{
    static constexpr std::array<std::pair<std::string_view, unsigned>, 12> modifiers {{
        {"cmdorctrl", Modifier::control}, {"commandorcontrol", Modifier::control},
        {"cmdorcontrol", Modifier::control}, {"commandorctrl", Modifier::control},
        {"ctrl", Modifier::control}, {"control", Modifier::control},
        {"shift", Modifier::shift}, {"alt", Modifier::alt}, {"option", Modifier::alt},
        {"super", Modifier::super}, {"cmd", Modifier::super}, {"command", Modifier::super},
    }};
    const auto name = lower(token);
    for (const auto& [spelling, modifier] : modifiers) {
        if (name == spelling)
            return modifier;
    }
    return 0;
}

// The canonical name of a key, or an empty text for a key we do not know.
std::string key_of(std::string_view token)
{
    if (token.size() == 1) {
        const unsigned char c = static_cast<unsigned char>(token[0]);
        if (std::isalnum(c))
            return std::string(1, static_cast<char>(std::toupper(c)));
        if (c == '+')
            return "Plus";
        if (std::string_view("=-,./;'[]\\`").find(token[0]) != std::string_view::npos)
            return std::string(token);
        return {};
    }
    const auto name = lower(token);
    if (name.size() >= 2 && name[0] == 'f' && name.size() <= 3
        && std::all_of(name.begin() + 1, name.end(), [](unsigned char c) { return std::isdigit(c); })) {
        const int number = std::stoi(name.substr(1));
        return number >= 1 && number <= 24 ? "F" + std::to_string(number) : std::string();
    }
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> named {{
        {"enter", "Enter"}, {"return", "Enter"}, {"space", "Space"}, {"tab", "Tab"},
        {"backspace", "Backspace"}, {"delete", "Delete"}, {"escape", "Escape"}, {"esc", "Escape"},
        {"insert", "Insert"}, {"home", "Home"}, {"end", "End"}, {"pageup", "PageUp"},
        {"pagedown", "PageDown"}, {"up", "ArrowUp"}, {"arrowup", "ArrowUp"}, {"down", "ArrowDown"},
        {"arrowdown", "ArrowDown"}, {"left", "ArrowLeft"}, {"arrowleft", "ArrowLeft"},
        {"right", "ArrowRight"}, {"arrowright", "ArrowRight"}, {"plus", "Plus"},
    }};
    for (const auto& [spelling, key] : named) {
        if (name == spelling)
            return std::string(key);
    }
    return {};
}

}  // namespace

Result<platform::Accelerator> parse_accelerator(std::string_view text)
{
    platform::Accelerator accelerator;
    std::string_view rest = text;
    bool have_key = false;
    while (true) {
        const auto plus = rest.find('+', 1);  // a leading "+" is the key itself
        const auto token = trim(rest.substr(0, plus));
        if (token.empty())
            return Error("the accelerator \"" + std::string(text) + "\" has an empty part");
        if (have_key)
            return Error("the accelerator \"" + std::string(text) + "\" has more than one key");
        if (const unsigned modifier = modifier_of(token)) {
            accelerator.modifiers |= modifier;
        } else {
            accelerator.key = key_of(token);
            if (accelerator.key.empty())
                return Error("\"" + std::string(token) + "\" is not a key an accelerator can use");
            have_key = true;
        }
        if (plus == std::string_view::npos)
            break;
        rest.remove_prefix(plus + 1);
    }
    if (!have_key)
        return Error("the accelerator \"" + std::string(text) + "\" names no key");
    return accelerator;
}

}  // namespace kole::bridge
