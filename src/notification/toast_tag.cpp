#include "notification/toast_tag.h"

#include <cstdint>

namespace kole::notification {

namespace {

// FNV-1a: stable across runs and builds, unlike std::hash.
std::string hash_text(std::string_view text)
{
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const unsigned char byte : text) {
        hash ^= byte;
        hash *= 0x100000001b3u;
    }
    constexpr char digits[] = "0123456789abcdef";
    std::string hex(16, '0');
    for (auto at = hex.rbegin(); at != hex.rend(); ++at, hash >>= 4)
        *at = digits[hash & 0xf];
    return hex;
}

}  // namespace

std::string toast_tag(std::string_view tag)
{
    return tag.empty() ? std::string() : hash_text(tag);
}

std::string toast_group(std::string_view origin)
{
    std::string_view group = origin;
    if (group.starts_with("https://"))
        group.remove_prefix(8);
    if (group.size() <= toast_tag_limit)
        return std::string(group);
    const auto hash = hash_text(origin);
    return std::string(group.substr(0, toast_tag_limit - hash.size() - 1)).append("~").append(hash);
}

}  // namespace kole::notification
