#include "window/dark_frame.h"

namespace kole::window {

DarkFrameMethod dark_frame_method(std::uint32_t build_number)
{
    if (build_number <= 17762)
        return DarkFrameMethod::window_property;
    if (build_number < 18986)
        return DarkFrameMethod::dwm_attribute_19;
    return DarkFrameMethod::dwm_attribute_20;
}

platform::Theme frame_theme(std::optional<std::uint32_t> apps_use_light_theme, bool high_contrast,
                            std::optional<bool> system_prefers_dark)
{
    if (high_contrast)
        return platform::Theme::light;
    const bool dark = apps_use_light_theme ? *apps_use_light_theme == 0 : system_prefers_dark.value_or(false);
    return dark ? platform::Theme::dark : platform::Theme::light;
}

}  // namespace kole::window
