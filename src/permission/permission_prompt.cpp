#include "permission/permission_prompt.h"

namespace kole::permission {

std::string shown_origin(std::string_view origin)
{
    constexpr std::string_view secure = "https://";
    if (origin.starts_with(secure))
        origin.remove_prefix(secure.size());
    return std::string(origin);
}

Prompt prompt_for(std::string_view origin, const Kinds& kinds)
{
    std::string wants;
    Kinds rest = kinds;
    // One getUserMedia call for both devices reads as one thing.
    const Kinds both = kinds_of({Kind::camera, Kind::microphone});
    if ((rest & both) == both) {
        wants = "use your camera and microphone";
        rest &= ~both;
    }
    for (std::size_t i = 0; i < kind_count; ++i) {
        if (!rest.test(i))
            continue;
        if (!wants.empty())
            wants += " and ";
        wants += kind_words(static_cast<Kind>(i));
    }
    return {shown_origin(origin) + " wants to " + wants};
}

}  // namespace kole::permission
