/*
 * Checks the text of native menu entries. accelerator_text spells a key combination the way
 * Windows menus do, and menu_entry_text joins it to a label after a tab, which such menus use to
 * set the shortcut apart in its own column.
 */
#include "window/menu_text.h"

#include <gtest/gtest.h>

namespace {

using kole::platform::Accelerator;
using namespace kole::window;

TEST(MenuText, AcceleratorsInTheSystemsSpelling)
{
    struct Case {
        unsigned modifiers;
        const char* key;
        const char* text;
    };
    // Modifiers come out as Ctrl, Alt, Shift, Win. Some keys get a shorter name, such as PageDown
    // as PgDn and ArrowRight as Right, while others, such as Enter and F24, stay as they are.
    const Case cases[] = {
        {Accelerator::control | Accelerator::shift, "N", "Ctrl+Shift+N"},
        // The order is fixed whatever order the page wrote them in.
        {Accelerator::super | Accelerator::shift | Accelerator::alt | Accelerator::control, "K",
         "Ctrl+Alt+Shift+Win+K"},
        {Accelerator::alt, "F4", "Alt+F4"},
        {0, "F24", "F24"},
        {Accelerator::control, "PageDown", "Ctrl+PgDn"},
        {Accelerator::control, "ArrowRight", "Ctrl+Right"},
        {Accelerator::control, "ArrowUp", "Ctrl+Up"},
        {Accelerator::shift, "Delete", "Shift+Del"},
        {0, "Escape", "Esc"},
        {Accelerator::control, "Plus", "Ctrl+Plus"},
        {Accelerator::control, "Enter", "Ctrl+Enter"},
        {Accelerator::control, ",", "Ctrl+,"},
        {Accelerator::control, "0", "Ctrl+0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(accelerator_text({c.modifiers, c.key}), c.text) << c.text;
}

TEST(MenuText, LabelsShowAsTheyStandWithTheAcceleratorAfterATab)
{
    const Accelerator save_as {Accelerator::control | Accelerator::shift, "S"};
    struct Case {
        const char* label;
        std::optional<Accelerator> accelerator;
        const char* text;
    };
    // A single "&" in a Windows menu marks the next letter as a mnemonic, so each one is doubled
    // to show as itself. A tab inside the label becomes a space, which leaves the separator as the
    // only tab. An accelerator with an empty key counts as none and adds no tab.
    const Case cases[] = {
        {"Save As", save_as, "Save As\tCtrl+Shift+S"},
        {"Save As", std::nullopt, "Save As"},
        {"Fish & Chips", std::nullopt, "Fish && Chips"},
        {"&&", std::nullopt, "&&&&"},
        {"a\tb", save_as, "a b\tCtrl+Shift+S"},
        {"", save_as, "\tCtrl+Shift+S"},
        {"Caf\xC3\xA9", std::nullopt, "Caf\xC3\xA9"},
        {"No key", Accelerator {Accelerator::control, ""}, "No key"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(menu_entry_text(c.label, c.accelerator), c.text) << c.label;
}

}  // namespace
