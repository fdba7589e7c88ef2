#pragma once

// Reading and writing JSON text with the shell's own error wording: the page sees the
// reader's message without the library's internal exception tag.

#include "base/result.h"

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kole::bridge {

// Parses one JSON text. Fails with the reader's message, e.g.
// "parse error at line 1, column 2: syntax error while parsing value - ...".
Result<nlohmann::json> read_json(std::string_view text);

// Serializes compactly. Fails when a string holds invalid UTF-8.
Result<std::string> write_json(const nlohmann::json& value);

// Serializes compactly, replacing invalid UTF-8 with U+FFFD instead of failing.
std::string write_json_lossy(const nlohmann::json& value);

// The message of a JSON library exception without its "[json.exception.x.n] " tag.
std::string json_reader_message(const nlohmann::json::exception& error);

}  // namespace kole::bridge
