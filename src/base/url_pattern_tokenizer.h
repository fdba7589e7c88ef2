#pragma once

// The lexer shared by the URL pattern's constructor-string parser and its
// pattern-string parser.

#include "base/result.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace kole::url_pattern {

enum class TokenType {
    open,               // "{"
    close,              // "}"
    regexp,             // "(...)", value without the parentheses
    name,               // ":name", value without the colon
    character,          // any other character
    escaped_character,  // "\c", value without the backslash
    other_modifier,     // "?" or "+"
    asterisk,           // "*"
    end,
    invalid_character,  // only produced by the lenient policy
};

// Strict tokenizing fails on malformed input; lenient tokenizing turns each problem
// into an invalid_character token and goes on.
enum class TokenizePolicy { strict, lenient };

struct Token {
    TokenType type = TokenType::invalid_character;
    std::size_t index = 0;   // byte offset of the token in the input
    std::string_view value;  // a view into the input
};

// Works on UTF-8 bytes. Names are limited to ASCII identifier characters.
Result<std::vector<Token>> tokenize(std::string_view input, TokenizePolicy policy);

}  // namespace kole::url_pattern
