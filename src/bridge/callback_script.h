#pragma once

// Building the scripts that hand values to page callbacks. Every value goes in as
// JSON-escaped data; nothing is pasted into a script as unescaped text.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kole::bridge {

// "window.<bridge>.runCallback(<callback>, <value>)". `value` must be a JSON text or an
// expression built by the functions below.
std::string run_callback_script(std::uint32_t callback, std::string_view value);

// A JavaScript string literal for `text`: a JSON string with everything outside ASCII
// escaped, and invalid UTF-8 replaced by U+FFFD.
std::string script_string_literal(std::string_view text);

// A valid JSON text made safe to embed in script: raw U+2028 and U+2029, which can only
// occur inside JSON strings, are written as escapes so that older engines do not read
// them as line ends.
std::string script_safe_json(std::string_view json_text);

// "[1,2,3]": the byte values as a JSON array.
std::string bytes_json_array(std::span<const std::uint8_t> bytes);

// "new Uint8Array([1,2,3]).buffer": an ArrayBuffer holding `bytes`.
std::string array_buffer_expression(std::span<const std::uint8_t> bytes);

}  // namespace kole::bridge
