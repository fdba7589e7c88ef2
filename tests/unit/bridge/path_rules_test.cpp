/*
 * Pins down the path text rules for the Windows and POSIX forms, as tables of inputs and exact
 * answers. The form is an argument, so both sets run on any platform, and paths are plain strings
 * that need not exist. Operations on a single path share check_text_cases, which compares either
 * the answer or the error message; the others loop over tables or compare directly.
 */
#include "bridge/commands/path_rules.h"

#include <gtest/gtest.h>

namespace kole::bridge {
namespace {

constexpr auto win = PathForm::windows;
constexpr auto posix = PathForm::posix;

// An expected answer; nullopt stands for the operation's error.
using Expected = std::optional<std::string>;

struct TextCase {
    PathForm form;
    std::string input;
    Expected expected;
};

std::string describe(PathForm form, std::string_view input)
{
    return std::string(form == win ? "windows " : "posix ") + "\"" + std::string(input) + "\"";
}

// Runs a table through one operation, where every nullopt row must fail with the same message. The
// ASSERT checks keep a failed result from being read as a value, but they leave this function, so
// the rows after such a failure are not run. A merely wrong answer lets the table continue.
template<typename Operation>
void check_text_cases(const std::vector<TextCase>& cases, Operation operation, std::string_view error)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c.form, c.input));
        Result<std::string> got = operation(c.form, c.input);
        if (c.expected) {
            ASSERT_TRUE(got.ok()) << got.error().message();
            EXPECT_EQ(*got, *c.expected);
        } else {
            ASSERT_FALSE(got.ok()) << *got;
            EXPECT_EQ(got.error().message(), error);
        }
    }
}

TEST(PathRules, Normalize)
{
    // Each ".." removes the name before it, if there is one: "a\..\..\b" loses "a" to the first
    // and keeps the second, giving "..\b". A server and share together act as a root that ".."
    // cannot leave. When nothing remains, the POSIX form answers "." but the Windows form answers
    // an empty string.
    const std::vector<TextCase> cases {
        {win, "C:\\a\\.\\b\\..\\c", "C:\\a\\c"},
        {win, "C:/a/b", "C:\\a\\b"},
        {win, "a\\..\\..\\b", "..\\b"},  // a ".." with nothing to fold into stays
        {win, "..\\a", "..\\a"},
        {win, ".", "."},
        {win, "..", ".."},
        {win, "a\\..", ""},
        {win, "", ""},
        {win, "C:\\..", "C:\\"},  // the root has no parent to fold into
        {win, "C:a\\..\\b", "C:b"},  // drive-relative stays drive-relative
        {win, "C:", "C:"},
        {win, "C:.\\", "C:"},  // not the root of C:
        {win, "a\\b\\", "a\\b\\"},
        {win, "a/b/", "a\\b\\"},
        {win, "C:\\", "C:\\"},  // the trailing separator is not doubled
        {win, "/", "\\"},
        {win, "\\\\server\\share\\a\\..\\..\\b", "\\\\server\\share\\b"},
        {win, "//server/share", "\\\\server\\share\\"},
        {win, "\\\\.\\COM1", "\\\\.\\COM1\\"},
        {win, "\\\\?\\C:\\a\\..\\b", "C:\\b"},
        {win, "\\\\?\\UNC\\srv\\sh\\a", "\\\\srv\\sh\\a"},
        {win, "\\\\?\\Volume{x}\\a", "\\\\?\\Volume{x}\\a"},
        {win, "\\\\?\\C:\\a/b", "\\\\?\\C:\\a/b"},  // "/" is a name character here, so the prefix stays
        {posix, "", "."},
        {posix, "/a/./b/../c", "/a/c"},
        {posix, "a/../../b", "../b"},
        {posix, "a/", "a/"},
        {posix, "./", "./"},
        {posix, "//a//b", "/a/b"},
        {posix, "/..", "/"},
        {posix, "a/..", "."},
        {posix, "a\\b", "a\\b"},
    };
    // normalize returns a plain string, so it is wrapped to fit the helper. No row expects an
    // error, which leaves the empty message unused.
    check_text_cases(
        cases, [](PathForm form, std::string_view path) { return Result<std::string>(path_rules::normalize(form, path)); }, "");
}

TEST(PathRules, JoinAndResolve)
{
    struct Case {
        PathForm form;
        std::vector<std::string> pieces;
        std::string joined;
        std::string resolved;  // from the working directory C:\work or /work
    };
    // join glues the pieces as text and then normalizes, while resolve applies them one by one to
    // the working directory, so a rooted piece starts over. "a/" and "/b/" therefore join to "a\b"
    // but resolve to "C:\b". With "a", "..", ".." the join leaves "..", and resolve climbs from
    // C:\work\a through C:\work to C:\. Extra ".." at the root have no effect.
    const std::vector<Case> cases {
        {win, {}, ".", "C:\\work"},
        {win, {"a", "b"}, "a\\b", "C:\\work\\a\\b"},
        {win, {"a", "..", ".."}, "..", "C:\\"},
        {win, {"", ""}, ".", "C:\\work"},  // empty pieces add nothing, not a root
        {win, {"a/", "/b/"}, "a\\b", "C:\\b"},
        {win, {"a", "C:\\b"}, "a\\C:\\b", "C:\\b"},
        {win, {"C:", "a"}, "C:\\a", "C:\\work\\a"},
        {win, {"C:"}, "C:", "C:\\work"},
        {win, {"\\", "/..\\x"}, "\\x", "C:\\x"},  // never a share made of two pieces
        {win, {"D:\\x", "y"}, "D:\\x\\y", "D:\\x\\y"},
        {win, {"D:rel"}, "D:rel", "D:\\rel"},  // another drive's relative path starts at its root
        {win, {"c:rel"}, "c:rel", "C:\\work\\rel"},
        {win, {"\\\\srv", "share", "x"}, "\\\\srv\\share\\x", "C:\\srv\\share\\x"},
        {win, {"\\\\?\\C:\\long", "a"}, "C:\\long\\a", "C:\\long\\a"},
        {posix, {}, ".", "/srv/cwd"},
        {posix, {"a", "", "b/"}, "a/b/", "/srv/cwd/a/b"},
        {posix, {"/a", "../.."}, "/", "/"},
        {posix, {"/x", "y", ".."}, "/x", "/x"},
        {posix, {"..", "..", "..", "z"}, "../../../z", "/z"},
    };
    for (const auto& c : cases) {
        // The trace shows just the first piece, so rows that begin alike have to be told apart by
        // their expected values.
        SCOPED_TRACE(describe(c.form, c.pieces.empty() ? "" : c.pieces.front()));
        EXPECT_EQ(path_rules::join(c.form, c.pieces), c.joined);
        EXPECT_EQ(path_rules::resolve(c.form, c.form == win ? "C:\\work" : "/srv/cwd", c.pieces), c.resolved);
    }
    // A piece with a root but no drive keeps the share of the working directory and replaces what
    // follows it.
    EXPECT_EQ(path_rules::resolve(win, "\\\\srv\\share\\dir", {"\\top"}), "\\\\srv\\share\\top");
}

TEST(PathRules, Dirname)
{
    // A lone name has the parent "." in the POSIX form but an empty one in the Windows form. A
    // root, a bare drive or a bare share has none. The POSIX form cuts the text without tidying
    // it, so "a//b" gives "a/".
    const std::vector<TextCase> cases {
        {win, "C:\\a\\b", "C:\\a"},
        {win, "C:\\a", "C:\\"},
        {win, "C:a", "C:"},
        {win, "a", ""},
        {win, "a/b/", "a"},
        {win, "a/./b", "a"},
        {win, "\\\\srv\\sh\\x", "\\\\srv\\sh\\"},
        {win, "\\\\?\\C:\\a", "C:\\"},
        {win, "C:\\", std::nullopt},
        {win, "C:", std::nullopt},
        {win, "\\", std::nullopt},
        {win, "", std::nullopt},
        {win, "\\\\srv\\sh", std::nullopt},
        {win, "\\\\srv\\sh\\", std::nullopt},
        {posix, "/", std::nullopt},
        {posix, "//", std::nullopt},
        {posix, "", std::nullopt},
        {posix, "/a", "/"},
        {posix, "a", "."},
        {posix, "a/b/", "a"},
        {posix, "//a", "//"},
        {posix, "a//b", "a/"},
    };
    check_text_cases(cases, path_rules::dirname, no_parent_message);
}

TEST(PathRules, Basename)
{
    struct Case {
        PathForm form;
        std::string path;
        std::optional<std::string> ext;
        Expected expected;
    };
    // The extension is removed as a plain, case-sensitive suffix: "txt" leaves "b." and ".TXT"
    // removes nothing. A final ".." is a name in the POSIX form but an error in the Windows form.
    const std::vector<Case> cases {
        {win, "C:\\a\\b.txt", std::nullopt, "b.txt"},
        {win, "C:\\a\\b.txt", ".txt", "b"},
        {win, "C:\\a\\b.txt", "txt", "b."},
        {win, "C:\\a\\b.txt", ".TXT", "b.txt"},
        {win, "C:\\a\\b.txt", "b.txt", "b.txt"},  // never an empty name
        {win, "C:\\a\\b.txt", "", "b.txt"},
        {win, "a/b\\", std::nullopt, "b"},
        {win, "C:a", std::nullopt, "a"},
        {win, "C:\\", std::nullopt, std::nullopt},
        {win, "a\\..", std::nullopt, std::nullopt},
        {win, ".", std::nullopt, std::nullopt},
        {win, "", std::nullopt, std::nullopt},
        {win, "\\\\srv\\share", std::nullopt, std::nullopt},
        {posix, "/a/b.txt", ".txt", "b"},
        {posix, "/a/b.txt/", ".txt", "b"},
        {posix, "a/..", std::nullopt, ".."},
        {posix, "b.txt", "b.txt", "b.txt"},
        {posix, "a\\b", std::nullopt, "a\\b"},
        {posix, "/", std::nullopt, std::nullopt},
        {posix, "", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c.form, c.path) + " ext " + c.ext.value_or("(none)"));
        auto got = path_rules::basename(c.form, c.path, c.ext);
        if (c.expected) {
            ASSERT_TRUE(got.ok()) << got.error().message();
            EXPECT_EQ(*got, *c.expected);
        } else {
            ASSERT_FALSE(got.ok()) << *got;
            EXPECT_EQ(got.error().message(), no_basename_message);
        }
    }
}

TEST(PathRules, Extname)
{
    std::vector<TextCase> cases;
    for (auto form : {win, posix}) {
        // These rows hold for both forms because "/" separates in each. A name ending in a dot has
        // an empty extension, which is a success and not an error. A single leading dot starts no
        // extension, so ".profile" fails, while "..b" splits at its second dot and gives "b".
        const std::vector<TextCase> both {
            {form, "a.txt", "txt"},   {form, "a.tar.gz", "gz"},  {form, "a.", ""},
            {form, "..b", "b"},       {form, "x/a.b/", "b"},     {form, ".profile", std::nullopt},
            {form, "a", std::nullopt}, {form, "..", std::nullopt}, {form, "a.b/c", std::nullopt},
            {form, "", std::nullopt},
        };
        cases.insert(cases.end(), both.begin(), both.end());
    }
    // The backslash separates in the Windows form, leaving the name "c" with no dot. In the POSIX
    // form it is an ordinary character, so everything after the dot counts as the extension.
    cases.push_back({win, "a.b\\c", std::nullopt});
    cases.push_back({posix, "a.b\\c", "b\\c"});
    check_text_cases(cases, path_rules::extname, no_extension_message);
}

TEST(PathRules, IsAbsolute)
{
    // A Windows path needs both a drive or share and a root: "C:a" lacks the root, "\a" lacks the
    // drive, and "\\srv" names no share.
    const std::vector<std::pair<std::string, bool>> windows {
        {"C:\\a", true},  {"C:/a", true},        {"C:a", false},          {"C:", false},  {"\\a", false},
        {"/a", false},    {"\\\\srv\\sh", true}, {"\\\\?\\C:\\a", true}, {"a", false},   {"", false},
        {"\\\\srv", false},
    };
    for (const auto& [path, absolute] : windows)
        EXPECT_EQ(path_rules::is_absolute(win, path), absolute) << path;
    EXPECT_TRUE(path_rules::is_absolute(posix, "/a"));
    EXPECT_FALSE(path_rules::is_absolute(posix, "a"));
    EXPECT_FALSE(path_rules::is_absolute(posix, "C:\\a"));
    EXPECT_FALSE(path_rules::is_absolute(posix, ""));
}

TEST(PathRules, AppendAndResourceRelative)
{
    // append does not normalize, so the slash in "a/b" survives, and an empty piece adds no
    // separator. A fully absolute piece replaces the folder, but "\x" keeps its drive and gives
    // "C:\x".
    EXPECT_EQ(path_rules::append(win, "C:\\f", "a"), "C:\\f\\a");
    EXPECT_EQ(path_rules::append(win, "C:\\f\\", "a/b"), "C:\\f\\a/b");
    EXPECT_EQ(path_rules::append(win, "C:\\f", "D:\\x"), "D:\\x");
    EXPECT_EQ(path_rules::append(win, "C:\\f", "\\x"), "C:\\x");
    EXPECT_EQ(path_rules::append(win, "C:\\f", ""), "C:\\f");
    EXPECT_EQ(path_rules::append(posix, "/f", "a"), "/f/a");
    EXPECT_EQ(path_rules::append(posix, "/f/", "/x"), "/x");
    EXPECT_EQ(path_rules::append(posix, "/f", ""), "/f");

    // The drive or share is dropped, and only a root leaves "_root_" behind: "C:\x/y" gets it,
    // "C:a" becomes just "a". Parts are rejoined with the form's own separator, and "." vanishes,
    // so "." alone yields an empty string.
    EXPECT_EQ(path_rules::resource_relative(win, "..\\a"), "_up_\\a");
    EXPECT_EQ(path_rules::resource_relative(win, "C:\\x/y"), "_root_\\x\\y");
    EXPECT_EQ(path_rules::resource_relative(win, "./a/./b"), "a\\b");
    EXPECT_EQ(path_rules::resource_relative(win, "C:a"), "a");
    EXPECT_EQ(path_rules::resource_relative(win, "\\\\srv\\sh\\x"), "_root_\\x");
    EXPECT_EQ(path_rules::resource_relative(posix, "../a"), "_up_/a");
    EXPECT_EQ(path_rules::resource_relative(posix, "/x/./y/"), "_root_/x/y");
    EXPECT_EQ(path_rules::resource_relative(posix, "."), "");
}

TEST(PathRules, LongPathPrefix)
{
    // The prefix goes only where the shorter text still names the same place; for a share, "UNC\"
    // turns back into the two leading backslashes.
    EXPECT_EQ(path_rules::strip_long_path_prefix("\\\\?\\C:\\x"), "C:\\x");
    EXPECT_EQ(path_rules::strip_long_path_prefix("\\\\?\\UNC\\srv\\share\\x"), "\\\\srv\\share\\x");
    EXPECT_EQ(path_rules::strip_long_path_prefix("\\\\?\\C:"), "\\\\?\\C:");  // "C:" alone means another place
    EXPECT_EQ(path_rules::strip_long_path_prefix("\\\\?\\Volume{1}\\x"), "\\\\?\\Volume{1}\\x");
    EXPECT_EQ(path_rules::strip_long_path_prefix("C:\\x"), "C:\\x");
}

}  // namespace
}  // namespace kole::bridge
