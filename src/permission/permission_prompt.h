#pragma once

// The question put to the person: which site asks for what, in a browser's words,
// answered by Allow or Block. Block is the default; Escape or closing it blocks.

#include "permission/permission_kinds.h"

#include <string>
#include <string_view>

namespace kole::permission {

struct Prompt {
    std::string message;  // "crm.lumeqra.co wants to use your microphone"
    std::string allow = "Allow";
    std::string block = "Block";
};

// The origin as a browser shows it to the person: without "https://", which is taken
// for granted, and with any other scheme (so a plain "http://" page says so).
std::string shown_origin(std::string_view origin);

// `kinds` is not empty.
Prompt prompt_for(std::string_view origin, const Kinds& kinds);

}  // namespace kole::permission
