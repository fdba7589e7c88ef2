/*
 * Checks how a list of locale names, ordered by preference, becomes the list of languages for
 * spell checking.
 */
#include "window/spelling_languages.h"

#include <gtest/gtest.h>

namespace {

using kole::window::spelling_languages;

TEST(SpellingLanguages, TheLocalesLanguagesInOrderOnce)
{
    struct Case {
        std::vector<std::string_view> names;
        std::vector<std::string> languages;
    };
    // Everything from "." or "@" on is cut off, after which repeats are dropped and the first
    // position is kept: the first five names leave just en_US and en. "C", "POSIX" and names that
    // end up empty are no languages.
    const Case cases[] = {
        {{"en_US.UTF-8", "en_US", "en.UTF-8", "en", "C"}, {"en_US", "en"}},
        {{"de_AT.UTF-8@euro", "de_AT@euro", "de_AT", "de", "en_GB", "en", "C"}, {"de_AT", "de", "en_GB", "en"}},
        {{"sr_RS@latin", "sr_RS", "sr"}, {"sr_RS", "sr"}},
        {{"C.UTF-8", "C"}, {}},
        {{"POSIX"}, {}},
        {{}, {}},
        {{"", ".UTF-8"}, {}},
    };
    // front() must not be called on an empty list, so that case prints an empty text instead.
    for (const auto& c : cases)
        EXPECT_EQ(spelling_languages(c.names), c.languages) << (c.names.empty() ? "" : c.names.front());
}

}  // namespace
