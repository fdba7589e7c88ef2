// The launch argument and tags that name the shell's toasts to Windows and back.

#include "platform/win32/toast_launch.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace kole::platform::win32 {
namespace {

// Its top hex digit is zero, so the expected texts also pin the zero padding to sixteen digits.
constexpr std::uint64_t run = 0x0123456789abcdef;

TEST(ToastLaunch, ArgumentNamesTheToastOfItsRunOnly)
{
    EXPECT_EQ(toast_launch_argument(run, 42), "kole-toast:0123456789abcdef:42");
    struct Case {
        std::wstring argument;
        std::optional<std::uint64_t> id;
    };
    // Only the exact spelling that toast_launch_argument writes is taken back. Zero, a leading
    // zero, a sign or a trailing space yields no id, and 18446744073709551615 is the largest that
    // fits.
    const Case cases[] = {
        {L"kole-toast:0123456789abcdef:42", 42},
        {L"kole-toast:0123456789abcdef:18446744073709551615", 18446744073709551615ull},
        {L"kole-toast:0123456789abcdee:42", std::nullopt},  // another run
        {L"kole-toast:0123456789abcdef:", std::nullopt},
        {L"kole-toast:0123456789abcdef:0", std::nullopt},
        {L"kole-toast:0123456789abcdef:042", std::nullopt},
        {L"kole-toast:0123456789abcdef:42 ", std::nullopt},
        {L"kole-toast:0123456789abcdef:-1", std::nullopt},
        {L"kole-toast:0123456789abcdef:18446744073709551616", std::nullopt},  // beyond 64 bits
        {L"kole-toast:0123456789abcdef:4\u0662", std::nullopt},                // not ASCII
        {L"", std::nullopt},
        {L"action=reply&id=42", std::nullopt},
    };
    for (const auto& c : cases) {
        // Narrowing serves the trace text alone: U+0662 keeps just its low byte 0x62 and prints as
        // "b".
        SCOPED_TRACE(std::string(c.argument.begin(), c.argument.end()));
        EXPECT_EQ(toast_of_run(c.argument, run), c.id);
    }
}

TEST(ToastLaunch, ArgumentGoesOnTheToastElementOnly)
{
    EXPECT_EQ(with_launch_argument("<toast duration=\"short\" >\n</toast>", "kole-toast:1:2"),
              "<toast launch=\"kole-toast:1:2\" duration=\"short\" >\n</toast>");
    // Text that does not start with the toast element comes back unchanged, without a launch
    // argument.
    EXPECT_EQ(with_launch_argument("<?xml version=\"1.0\"?><toast>", "a"), "<?xml version=\"1.0\"?><toast>");
    EXPECT_EQ(with_launch_argument("", "a"), "");
}

TEST(ToastLaunch, OwnTagsNeverLookLikeAPageTagAndStayShort)
{
    // Within the 16 characters every build of Windows takes; the id whole, the run as
    // much as fits.
    EXPECT_EQ(own_toast_tag(run, 0x2a), "r0123456789ab-2a");
    // One "r", ten run digits, a dash and four id digits make 16; a longer id takes its room from
    // the run.
    EXPECT_EQ(own_toast_tag(run, 0xffff), "r0123456789-ffff");
    EXPECT_EQ(own_toast_tag(~0ull, ~0ull), "r-ffffffffffffff");
    std::set<std::string> tags;
    for (const std::uint64_t id : {1ull, 0x10ull, 0xffffull, 0x10000ull, 0xfffffffffffull})
        for (const std::uint64_t of_run : {run, run ^ (1ull << 60)}) {
            // Flipping bit 60 turns the run's first digit from 0 to 1. Tags keep the run's leading
            // digits, so the two runs stay distinct even beside the longest id here.
            const auto tag = own_toast_tag(of_run, id);
            EXPECT_LE(tag.size(), 16u) << tag;
            EXPECT_NE(tag.find_first_not_of("0123456789abcdef"), std::string::npos) << tag;
            tags.insert(tag);
        }
    EXPECT_EQ(tags.size(), 10u);
    // The value must hold between calls, or toast_of_run would reject arguments made earlier in
    // the same run.
    EXPECT_EQ(this_run(), this_run());
}

}  // namespace
}  // namespace kole::platform::win32
