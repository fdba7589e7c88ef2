#pragma once

// The wording of the shell's JSON reader messages, shared by every command argument
// reader: "invalid type: integer `5`, expected a string".

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kole {

// Names what was found: "null", "boolean `true`", "integer `-3`",
// "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe_json_value(const nlohmann::json& value);

// "invalid type: " + what was found + ", expected " + `expected`.
std::string invalid_type_message(const nlohmann::json& found, std::string_view expected);

}  // namespace kole
