#pragma once

// Content-Type values: "type/subtype" followed by optional "; name=value" parameters.

#include <optional>
#include <string>
#include <string_view>

namespace kole::bridge {

struct MediaType {
    std::string type;     // lower case
    std::string subtype;  // lower case

    // "type/subtype" without parameters.
    std::string essence() const { return type + "/" + subtype; }
};

// Parses a Content-Type value. Parameters are checked for form and then ignored.
std::optional<MediaType> parse_media_type(std::string_view text);

}  // namespace kole::bridge
