/*
 * Tests glob_match, which compares a pattern with a whole text, through a table of pattern, text
 * and verdict. A separate test feeds it a pattern with many stars to catch a matcher whose running
 * time explodes.
 */
#include "base/glob.h"
#include "case_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct GlobCase {
    const char* pattern;
    // Must be matched from first to last character: "main" misses "main2", and "*main" misses
    // "mainx".
    const char* text;
    bool expected;
};

class GlobMatchTest : public testing::TestWithParam<GlobCase> { };

TEST_P(GlobMatchTest, MatchesWholeText)
{
    const GlobCase& c = GetParam();
    // Pattern and text go into the message because GlobCase has no stream operator to print them.
    EXPECT_EQ(kole::glob_match(c.pattern, c.text), c.expected) << "pattern " << c.pattern << " text " << c.text;
}

INSTANTIATE_TEST_SUITE_P(GlobMatch, GlobMatchTest,
                         testing::Values(
                             // Literals match the whole label, case-sensitively.
                             GlobCase { "main", "main", true }, GlobCase { "main", "Main", false },
                             GlobCase { "main", "main2", false }, GlobCase { "main", "mai", false },
                             GlobCase { "main", "", false }, GlobCase { "", "", true }, GlobCase { "", "a", false },
                             // "*" matches any run, including none.
                             GlobCase { "*", "", true }, GlobCase { "*", "anything at all", true },
                             GlobCase { "main*", "main", true }, GlobCase { "main*", "main-2", true },
                             GlobCase { "*main", "xmain", true }, GlobCase { "*main", "mainx", false },
                             GlobCase { "a*b*c", "abc", true }, GlobCase { "a*b*c", "aXbYc", true },
                             GlobCase { "a*b*c", "aXbY", false }, GlobCase { "a*b", "abab", true },
                             GlobCase { "**", "x", true }, GlobCase { "*a*", "bab", true },
                             // "?" is exactly one character, and one UTF-8 character counts as one.
                             GlobCase { "ma?n", "main", true }, GlobCase { "ma?n", "man", false },
                             GlobCase { "?", "", false }, GlobCase { "?", "\xc3\xa9", true },
                             GlobCase { "??", "\xc3\xa9", false },
                             // Bracket lists and ranges.
                             GlobCase { "[abc]", "b", true }, GlobCase { "[abc]", "d", false },
                             GlobCase { "w[0-9]", "w7", true }, GlobCase { "w[0-9]", "wx", false },
                             GlobCase { "[a-cx-z]", "y", true }, GlobCase { "[!abc]", "d", true },
                             GlobCase { "[!abc]", "a", false }, GlobCase { "[!a-z]", "A", true },
                             GlobCase { "[]]", "]", true }, GlobCase { "[!]]", "]", false },
                             GlobCase { "[a-]", "-", true }, GlobCase { "[*]", "*", true },
                             GlobCase { "[*]", "x", false }, GlobCase { "[\xc3\xa9]", "\xc3\xa9", true },
                             // An unclosed "[" is an ordinary character.
                             GlobCase { "[ab", "[ab", true }, GlobCase { "[ab", "a", false },
                             GlobCase { "main-[0-9]*", "main-12", true }, GlobCase { "main-[0-9]*", "main-x", false }),
                         [](const testing::TestParamInfo<GlobCase>& info) {
                             // gtest requires names to be unique within the suite. Patterns repeat
                             // across rows, so the name is built from the index, the verdict and
                             // the text as well.
                             const GlobCase& c = info.param;
                             return kole::test::case_name(
                                 info.index, { c.pattern, c.expected ? "matches" : "misses", c.text });
                         });

TEST(GlobMatch, LongStarRunsStayFast)
{
    // A naive recursive matcher takes exponential time here.
    std::string text(200, 'a');
    // The pattern is thirty "*a" followed by "*b". With no "b" in the text, plain backtracking
    // would try every way of placing 30 of the 200 letters before giving up. No time limit is
    // asserted, so a slow matcher shows as a test that doesn't finish.
    std::string pattern;
    for (int i = 0; i < 30; ++i)
        pattern += "*a";
    pattern += "*b";
    EXPECT_FALSE(kole::glob_match(pattern, text));
    // With a "b" appended, thirty letters satisfy the "*a" pairs and the last star takes the other
    // 170.
    EXPECT_TRUE(kole::glob_match(pattern, text + "b"));
}

}  // namespace
