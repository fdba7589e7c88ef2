/*
 * Checks the two decisions behind a dark window frame on Windows: which mechanism a build
 * supports, and whether the frame should be dark at all. Both are functions of plain values, so
 * the tables can cover builds and settings that the test machine does not have.
 */
#include "window/dark_frame.h"

#include <gtest/gtest.h>

namespace kole::window {
namespace {

using platform::Theme;

TEST(DarkFrame, MethodFollowsTheBuildNumber)
{
    struct Case {
        std::uint32_t build;
        DarkFrameMethod method;
    };
    // The pairs 17762/17763 and 18985/18986 sit on either side of each switch, so a comparison
    // that is off by one fails. Build 0 falls back to the oldest method.
    const Case cases[] = {
        {0, DarkFrameMethod::window_property},
        {17134, DarkFrameMethod::window_property},
        {17762, DarkFrameMethod::window_property},
        {17763, DarkFrameMethod::dwm_attribute_19},
        {18985, DarkFrameMethod::dwm_attribute_19},
        {18986, DarkFrameMethod::dwm_attribute_20},
        {22631, DarkFrameMethod::dwm_attribute_20},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dark_frame_method(c.build), c.method) << c.build;
}

TEST(DarkFrame, ThemeFromTheUsersValueHighContrastAndTheSystemAnswer)
{
    struct Case {
        std::optional<std::uint32_t> apps_use_light_theme;
        bool high_contrast;
        std::optional<bool> system_prefers_dark;
        Theme expected;
    };
    // High contrast is decided first and gives light. Next comes the user's value, where 0 means
    // dark and other numbers such as 2 mean light. The system answer counts only when that value
    // is absent, and with neither the result is light.
    const Case cases[] = {
        {0u, false, std::nullopt, Theme::dark},
        {1u, false, true, Theme::light},  // the user's value wins over the system answer
        {2u, false, std::nullopt, Theme::light},
        {0u, true, true, Theme::light},   // high contrast keeps the system's frame
        {std::nullopt, false, true, Theme::dark},
        {std::nullopt, false, false, Theme::light},
        {std::nullopt, false, std::nullopt, Theme::light},
        {std::nullopt, true, true, Theme::light},
    };
    for (const auto& c : cases)
        EXPECT_EQ(frame_theme(c.apps_use_light_theme, c.high_contrast, c.system_prefers_dark), c.expected)
            << c.apps_use_light_theme.value_or(99) << ' ' << c.high_contrast;
}

}  // namespace
}  // namespace kole::window
