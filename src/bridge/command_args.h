#pragma once

// Reading a command's arguments from the payload object of a call, with the texts
// that a page sees when an argument cannot be taken.

#include "base/result.h"
#include "bridge/channel.h"
#include "bridge/invoke.h"

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kole::bridge {

// "invalid args `key` for command `command`: reason"
inline std::string invalid_args_message(std::string_view key, std::string_view command, std::string_view reason)
{
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

// The types an argument can be read as. Json takes any value as it is; ChannelId takes
// a "__CHANNEL__:<id>" string.
template<typename T>
concept ArgumentType = std::same_as<T, std::string> || std::same_as<T, bool> || std::same_as<T, std::uint32_t>
    || std::same_as<T, std::int32_t> || std::same_as<T, std::uint64_t> || std::same_as<T, double>
    || std::same_as<T, Json> || std::same_as<T, std::vector<std::string>> || std::same_as<T, ChannelId>;

// The arguments of one call: the members of its payload object, by key. Every error is
// the final text for the page, usually the invalid-args text.
class CommandArgs {
public:
    // `command` is the command name, the part of the key after "|". `body` must outlive
    // this object.
    CommandArgs(std::string_view command, const InvokeBody& body);
    CommandArgs(std::string_view command, InvokeBody&& body) = delete;

    template<ArgumentType T>
    Result<T> required(std::string_view key) const;

    // A missing or null argument is absent, not an error.
    template<ArgumentType T>
    Result<std::optional<T>> optional(std::string_view key) const;

private:
    // The member under `key`, nullptr when missing; fails for a raw-bytes body.
    Result<const Json*> member(std::string_view key) const;
    Error invalid(std::string_view key, std::string_view reason) const;

    template<ArgumentType T>
    Result<T> read(std::string_view key, const Json& value) const;

    std::string m_command;
    const InvokeBody& m_body;
};

}  // namespace kole::bridge
