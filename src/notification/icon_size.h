#pragma once

// The size of a notification image, as its header gives it.

#include <cstdint>

namespace kole::notification {

struct IconSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    std::uint64_t pixels() const { return std::uint64_t {width} * height; }
    friend bool operator==(const IconSize&, const IconSize&) = default;
};

}  // namespace kole::notification
