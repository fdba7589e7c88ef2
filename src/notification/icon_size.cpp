#include "notification/icon_size.h"

#include <algorithm>

namespace kole::notification {

IconSize fit_within(IconSize size, std::uint32_t max_side)
{
    if (size.width <= max_side && size.height <= max_side)
        return size;
    const std::uint64_t longer = std::max(size.width, size.height);
    // Rounded to the nearest pixel, and never below one.
    auto scaled = [&](std::uint32_t side) {
        const auto value = (std::uint64_t {side} * max_side + longer / 2) / longer;
        return static_cast<std::uint32_t>(std::max<std::uint64_t>(value, 1));
    };
    return {scaled(size.width), scaled(size.height)};
}

}  // namespace kole::notification
