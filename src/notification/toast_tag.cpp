#include "notification/toast_tag.h"

#include <cstdint>

namespace kole::notification {

namespace {

// FNV-1a: stable across runs and builds, unlike std::hash.
std::uint64_t hash_of(std::string_view text)
{
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const unsigned char byte : text) {
        hash ^= byte;
        hash *= 0x100000001b3u;
    }
    return hash;
}

// All 64 bits, `bits` per digit (4 or 5), most significant first; lower case only, so
// that no two differ in case alone.
std::string digits_of(std::uint64_t value, unsigned bits)
{
    constexpr char digits[] = "0123456789abcdefghijklmnopqrstuv";
    std::string text((64 + bits - 1) / bits, '0');
    for (auto at = text.rbegin(); at != text.rend(); ++at, value >>= bits)
        *at = digits[value & ((1u << bits) - 1)];
    return text;
}

}  // namespace

std::string toast_tag(std::string_view tag)
{
    return tag.empty() ? std::string() : digits_of(hash_of(tag), 4);
}

std::string toast_group(std::string_view origin)
{
    std::string_view group = origin;
    if (group.starts_with("https://"))
        group.remove_prefix(8);
    if (group.size() <= toast_tag_limit)
        return std::string(group);
    const auto hash = digits_of(hash_of(origin), 5);
    return std::string(group.substr(0, toast_tag_limit - hash.size() - 1)).append("~").append(hash);
}

}  // namespace kole::notification
