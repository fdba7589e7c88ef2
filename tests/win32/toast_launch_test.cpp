// The launch argument and tags that name the shell's toasts to Windows and back.

#include "platform/win32/toast_launch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kole::platform::win32 {
namespace {

constexpr std::uint64_t run = 0x0123456789abcdef;

TEST(ToastLaunch, ArgumentNamesTheToastOfItsRunOnly)
{
    EXPECT_EQ(toast_launch_argument(run, 42), "kole-toast:0123456789abcdef:42");
    struct Case {
        std::wstring argument;
        std::optional<std::uint64_t> id;
    };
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
        SCOPED_TRACE(std::string(c.argument.begin(), c.argument.end()));
        EXPECT_EQ(toast_of_run(c.argument, run), c.id);
    }
}

TEST(ToastLaunch, ArgumentGoesOnTheToastElementOnly)
{
    EXPECT_EQ(with_launch_argument("<toast duration=\"short\" >\n</toast>", "kole-toast:1:2"),
              "<toast launch=\"kole-toast:1:2\" duration=\"short\" >\n</toast>");
    EXPECT_EQ(with_launch_argument("<?xml version=\"1.0\"?><toast>", "a"), "<?xml version=\"1.0\"?><toast>");
    EXPECT_EQ(with_launch_argument("", "a"), "");
}

TEST(ToastLaunch, OwnTagsNeverLookLikeAPageTagAndStayShort)
{
    EXPECT_EQ(own_toast_tag(run, 0x2a), "r0123456789abcdef-2a");
    EXPECT_EQ(own_toast_tag(~0ull, ~0ull).size(), 34u);
    EXPECT_NE(own_toast_tag(run, 1), own_toast_tag(run + 1, 1));
    EXPECT_EQ(this_run(), this_run());
}

}  // namespace
}  // namespace kole::platform::win32
