#pragma once

// The size a notification image is written at.

#include <cstdint>

namespace kole::notification {

struct IconSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    std::uint64_t pixels() const { return std::uint64_t {width} * height; }
    friend bool operator==(const IconSize&, const IconSize&) = default;
};

// `size` scaled down to fit within `max_side` x `max_side`, aspect kept and each side
// at least 1; a size that fits already is kept.
IconSize fit_within(IconSize size, std::uint32_t max_side);

}  // namespace kole::notification
