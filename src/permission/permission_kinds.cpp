#include "permission/permission_kinds.h"

#include <array>

namespace kole::permission {

namespace {

struct KindInfo {
    std::string_view name;
    std::string_view words;
    bool remembers_allow;
};

// In the order of Kind.
constexpr std::array<KindInfo, kind_count> kind_table {{
    {"camera", "use your camera", true},
    {"microphone", "use your microphone", true},
    {"display-capture", "share your screen", false},
    {"geolocation", "know your location", true},
    {"clipboard-read", "see text and images copied to the clipboard", true},
    {"pointer-lock", "lock and use your mouse", true},
    {"protected-media-identifier", "play protected content", true},
}};

const KindInfo& info(Kind kind)
{
    return kind_table[static_cast<std::size_t>(kind)];
}

}  // namespace

Kinds kinds_of(std::initializer_list<Kind> kinds)
{
    Kinds set;
    for (Kind kind : kinds)
        set.set(static_cast<std::size_t>(kind));
    return set;
}

bool has(const Kinds& kinds, Kind kind)
{
    return kinds.test(static_cast<std::size_t>(kind));
}

std::string_view kind_name(Kind kind)
{
    return info(kind).name;
}

std::optional<Kind> kind_named(std::string_view name)
{
    for (std::size_t i = 0; i < kind_count; ++i) {
        if (kind_table[i].name == name)
            return static_cast<Kind>(i);
    }
    return std::nullopt;
}

std::string_view kind_words(Kind kind)
{
    return info(kind).words;
}

bool remembers_allow(Kind kind)
{
    return info(kind).remembers_allow;
}

}  // namespace kole::permission
