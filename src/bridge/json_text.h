#pragma once

// Reading and writing JSON text with the shell's own error wording: the page sees the
// reader's message without the library's internal exception tag.

#include "base/result.h"

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kole::bridge {

// Arrays and objects nested deeper than this are refused: copying, writing and comparing
// a value recurse once per level, and a page must not be able to exhaust the stack.
inline constexpr std::size_t max_json_depth = 256;

// Parses one JSON text. Fails with the reader's message, e.g.
// "parse error at line 1, column 2: syntax error while parsing value - ...", or
// "parse error at line 1, column 258: nesting deeper than 256 levels".
Result<nlohmann::json> read_json(std::string_view text);

// Serializes compactly. Fails when a string holds invalid UTF-8.
Result<std::string> write_json(const nlohmann::json& value);

// Serializes compactly, replacing invalid UTF-8 with U+FFFD instead of failing.
std::string write_json_lossy(const nlohmann::json& value);

// The message of a JSON library exception without its "[json.exception.x.n] " tag.
std::string json_reader_message(const nlohmann::json::exception& error);

}  // namespace kole::bridge
