#pragma once

// Reading a command's arguments from the payload object of a call, with the texts
// that a page sees when an argument cannot be taken.

#include "bridge/invoke.h"

#include <string>
#include <string_view>

namespace kole::bridge {

// "invalid args `key` for command `command`: reason"
inline std::string invalid_args_message(std::string_view key, std::string_view command, std::string_view reason)
{
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

}  // namespace kole::bridge
