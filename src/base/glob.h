#pragma once

// Shell-style wildcard matching for window and web-view labels.

#include <string_view>

namespace kole {

// Matches `text` as a whole against `pattern`, case-sensitively, one UTF-8 character
// at a time: "*" matches any run of characters, "?" any one character, "[abc]" and
// "[a-z]" one character of the list, "[!abc]" one character outside it. A "]" right
// after the opening "[" or "[!" is a member of the list, and a "[" without a closing
// "]" stands for itself. There is no escape character; "[*]" matches a literal "*".
// Runs in O(pattern × text) time at worst.
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace kole
