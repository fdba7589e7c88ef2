#pragma once

// Whether the Windows frame of a window without a configured theme is dark, and how
// a given Windows build is told so. Platform-free, so that the rules are tested here.

#include "platform/platform.h"

#include <cstdint>
#include <optional>

namespace kole::window {

// How a Windows build takes the dark frame: the DWM attribute 19 (builds 17763 to
// 18985), the immersive dark mode attribute 20 (18986 on), or on older builds the
// window property "UseImmersiveDarkModeColors".
enum class DarkFrameMethod { dwm_attribute_19, dwm_attribute_20, window_property };

inline constexpr std::uint32_t dwm_attribute_dark_mode_before_20h1 = 19;
inline constexpr std::uint32_t dwm_attribute_immersive_dark_mode = 20;

DarkFrameMethod dark_frame_method(std::uint32_t build_number);

// The frame theme: dark when the user's "AppsUseLightTheme" value is 0 and high
// contrast is off. `apps_use_light_theme` is empty when the value is missing or not
// a number; the system's own dark-mode answer (empty when it has none) decides then.
platform::Theme frame_theme(std::optional<std::uint32_t> apps_use_light_theme, bool high_contrast,
                            std::optional<bool> system_prefers_dark);

}  // namespace kole::window
