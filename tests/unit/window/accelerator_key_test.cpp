/*
 * Checks the two steps that turn a key press into a menu command: windows_virtual_key maps a
 * stored key name to a Windows virtual-key code, and accelerator_matches compares a pressed code
 * and its modifiers with an Accelerator. Both tests walk tables and name the failing case in their
 * output.
 */
#include "window/accelerator_key.h"

#include <gtest/gtest.h>

namespace {

using kole::platform::Accelerator;
using namespace kole::window;

// Function keys run on from F1 at 0x70, so F24 is 0x70 + 23 = 0x87. "Plus" and "=" share 0xBB
// because they name the same physical key. Names are case-sensitive: "A" has a code and "a" has
// none.
TEST(AcceleratorKey, VirtualKeysOfEveryKeyNameTheMenusKeep)
{
    struct Case {
        const char* key;
        std::optional<std::uint16_t> code;
    } cases[] = {
        {"A", 0x41}, {"Z", 0x5A}, {"0", 0x30}, {"9", 0x39}, {"F1", 0x70}, {"F12", 0x7B}, {"F24", 0x87},
        {"Enter", 0x0D}, {"Space", 0x20}, {"Tab", 0x09}, {"Backspace", 0x08}, {"Delete", 0x2E},
        {"Escape", 0x1B}, {"Insert", 0x2D}, {"Home", 0x24}, {"End", 0x23}, {"PageUp", 0x21},
        {"PageDown", 0x22}, {"ArrowUp", 0x26}, {"ArrowDown", 0x28}, {"ArrowLeft", 0x25}, {"ArrowRight", 0x27},
        {"Plus", 0xBB}, {"=", 0xBB}, {"-", 0xBD}, {",", 0xBC}, {".", 0xBE}, {"/", 0xBF}, {";", 0xBA},
        {"'", 0xDE}, {"[", 0xDB}, {"]", 0xDD}, {"\\", 0xDC}, {"`", 0xC0},
        // Names the menus never keep have no key.
        {"", std::nullopt}, {"a", std::nullopt}, {"F0", std::nullopt}, {"F25", std::nullopt},
        {"F1x", std::nullopt}, {"Fx", std::nullopt}, {"Up", std::nullopt}, {"AB", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(windows_virtual_key(c.key), c.code) << c.key;
}

TEST(AcceleratorKey, APressMatchesWithExactlyItsModifiers)
{
    // The table below holds references to these two, so they must stay alive for as long as it is
    // used.
    const Accelerator save {Accelerator::control, "S"};
    const Accelerator zoom_in {Accelerator::control, "Plus"};
    struct Case {
        const Accelerator& accelerator;
        std::uint16_t key;
        unsigned modifiers;
        bool matches;
    } cases[] = {
        {save, 'S', Accelerator::control, true},
        {save, 'S', 0, false},
        {save, 'S', Accelerator::control | Accelerator::shift, false},
        {save, 'S', Accelerator::control | Accelerator::alt, false},
        {save, 'A', Accelerator::control, false},
        {zoom_in, 0xBB, Accelerator::control, true},
        {zoom_in, 0xBB, Accelerator::control | Accelerator::shift, true},  // "+" as Shift and "="
        {zoom_in, 0xBB, Accelerator::shift, false},
    };
    // Modifiers are compared as a whole set, so an extra Shift or Alt spoils a match. The one
    // exception shown is Plus, which tolerates Shift but still needs Control.
    for (const auto& c : cases)
        EXPECT_EQ(accelerator_matches(c.accelerator, c.key, c.modifiers), c.matches)
            << c.accelerator.key << " " << c.key << " " << c.modifiers;
}

}  // namespace
