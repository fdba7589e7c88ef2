/*
 * Builds the text of a menu entry: menu_entry_text cleans the label and appends what
 * accelerator_text makes of the modifiers and the key, whose name key_text may shorten.
 */
#include "window/menu_text.h"

#include <array>
#include <utility>

namespace kole::window {

namespace {

// A key not in the table comes back as the caller's own view, so the result must not outlive the
// key's text.
std::string_view key_text(std::string_view key)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> shortened {{
        {"Delete", "Del"}, {"Escape", "Esc"}, {"Insert", "Ins"}, {"PageUp", "PgUp"}, {"PageDown", "PgDn"},
        {"ArrowUp", "Up"}, {"ArrowDown", "Down"}, {"ArrowLeft", "Left"}, {"ArrowRight", "Right"},
    }};
    for (const auto& [name, text] : shortened) {
        if (key == name)
            return text;
    }
    return key;
}

}  // namespace

std::string accelerator_text(const platform::Accelerator& accelerator)
{
    using Modifier = platform::Accelerator::Modifier;
    // The order here is the order shown, whatever the bit values: control and shift with
    // "PageDown" give "Ctrl+Shift+PgDn".
    static constexpr std::array<std::pair<unsigned, std::string_view>, 4> modifiers {{
        {Modifier::control, "Ctrl+"}, {Modifier::alt, "Alt+"}, {Modifier::shift, "Shift+"}, {Modifier::super, "Win+"},
    }};
    std::string text;
    for (const auto& [modifier, name] : modifiers) {
        if (accelerator.modifiers & modifier)
            text += name;
    }
    text += key_text(accelerator.key);
    return text;
}

std::string menu_entry_text(std::string_view label, const std::optional<platform::Accelerator>& accelerator)
{
    std::string text;
    text.reserve(label.size() + 16);
    for (const char c : label) {
        if (c == '&')
            text += "&&";
        else
            text += c == '\t' ? ' ' : c;
    }
    // Without a key there would be only a dangling "Ctrl+", so the tab is left out too.
    if (accelerator && !accelerator->key.empty())
        text += '\t' + accelerator_text(*accelerator);
    return text;
}

}  // namespace kole::window
