#include "bridge/invoke_key.h"

#include "base/z85.h"

#include <array>

namespace kole::bridge {

Result<std::string> draw_invoke_key(const RandomSource& random)
{
    std::array<std::uint8_t, 16> bytes {};
    if (auto drawn = random(bytes); !drawn)
        return drawn.error().with_context("failed to draw the invoke key: ");
    return *z85_encode(bytes);
}

bool invoke_key_matches(std::string_view expected, std::string_view received)
{
    if (expected.size() != received.size())
        return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        difference |= static_cast<unsigned char>(expected[i] ^ received[i]);
    return difference == 0;
}

}  // namespace kole::bridge
