#include "notification/icon_size.h"
#include "notification/notification_icons.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace kole::notification {
namespace {

namespace fs = std::filesystem;

TEST(IconSize, FitsWithinTheSquareKeepingTheAspect)
{
    const struct {
        IconSize size;
        IconSize fitted;
    } cases[] = {
        {{16, 16}, {16, 16}},
        {{256, 256}, {256, 256}},
        {{200, 100}, {200, 100}},
        {{512, 512}, {256, 256}},
        {{1024, 512}, {256, 128}},
        {{300, 1000}, {77, 256}},
        {{257, 1}, {256, 1}},
        {{10000, 3}, {256, 1}},  // never thinner than one pixel
        {{4096, 4095}, {256, 256}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fit_within(c.size, 256), c.fitted) << c.size.width << "x" << c.size.height;
    }
}

TEST(IconFileName, ComesFromTheIdAlone)
{
    EXPECT_EQ(icon_file_name(1), "1.png");
    EXPECT_EQ(icon_file_name(18446744073709551615u), "18446744073709551615.png");
}

// A folder of its own per test, and a writer that records its calls and writes the
// image bytes as they came (or refuses bytes that start with 'x').
struct IconsFixture : testing::Test {
    fs::path folder = fs::temp_directory_path() / ("kole-icons-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed())
                                                   + "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
    struct Call {
        std::size_t bytes;
        std::uint32_t max_side;
        std::uint64_t max_pixels;
        fs::path file;
    };
    std::vector<Call> calls;
    NotificationIcons icons {folder, [this](std::span<const std::uint8_t> image, std::uint32_t max_side,
                                            std::uint64_t max_pixels, const fs::path& file) -> Result<void> {
                                 calls.push_back({image.size(), max_side, max_pixels, file});
                                 std::ofstream(file, std::ios::binary)
                                     .write(reinterpret_cast<const char*>(image.data()),
                                            static_cast<std::streamsize>(image.size()));
                                 if (image[0] == 'x')
                                     return Error("not an image");
                                 return {};
                             }};

    void TearDown() override { fs::remove_all(folder); }

    std::optional<fs::path> prepare(std::uint64_t id, const std::string& tag_key, std::string image)
    {
        const std::vector<std::uint8_t> bytes(image.begin(), image.end());
        return icons.prepare(id, tag_key, std::span<const std::uint8_t>(bytes));
    }

    std::set<std::string> files() const
    {
        std::set<std::string> names;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error))
            names.insert(entry.path().filename().string());
        return names;
    }
};

using NotificationIconsTest = IconsFixture;

TEST_F(NotificationIconsTest, WritesOneFileNamedAfterTheIdInItsFolder)
{
    auto file = prepare(7, "", "png bytes");
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, folder / "7.png");
    EXPECT_EQ(files(), (std::set<std::string> {"7.png"}));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].bytes, 9u);
    EXPECT_EQ(calls[0].max_side, 256u);
    EXPECT_EQ(calls[0].max_pixels, NotificationIcons::max_pixels);
    EXPECT_EQ(calls[0].file, folder / "7.png");
}

TEST_F(NotificationIconsTest, NoImageAnUnreadableOneOrOneTooLargeGivesNoFile)
{
    EXPECT_FALSE(icons.prepare(1, "", std::nullopt));
    EXPECT_FALSE(prepare(2, "", ""));
    EXPECT_FALSE(prepare(3, "", "xml, not an image"));
    EXPECT_FALSE(prepare(4, "", std::string(NotificationIcons::byte_limit + 1, 'p')));
    EXPECT_TRUE(prepare(5, "", std::string(NotificationIcons::byte_limit, 'p')));
    EXPECT_EQ(files(), (std::set<std::string> {"5.png"}));  // the failed write left nothing
    EXPECT_EQ(icons.size(), 1u);
}

TEST_F(NotificationIconsTest, FilesGoWithTheirNotifications)
{
    ASSERT_TRUE(prepare(1, "", "a"));
    ASSERT_TRUE(prepare(2, "https://crm.example\nchat", "b"));
    ASSERT_TRUE(prepare(3, "https://crm.example\ndeal", "c"));
    ASSERT_TRUE(prepare(4, "https://other.example\nchat", "d"));
    EXPECT_EQ(files(), (std::set<std::string> {"1.png", "2.png", "3.png", "4.png"}));

    icons.release(1);  // closed, failed or withdrawn
    icons.release(1);
    icons.release(99);
    EXPECT_EQ(files(), (std::set<std::string> {"2.png", "3.png", "4.png"}));

    // A newer notification of a tag replaces the older on the desktop, with or without
    // an image of its own; other origins' tags are theirs.
    ASSERT_TRUE(prepare(5, "https://crm.example\nchat", "e"));
    EXPECT_EQ(files(), (std::set<std::string> {"3.png", "4.png", "5.png"}));
    EXPECT_FALSE(icons.prepare(6, "https://crm.example\ndeal", std::nullopt));
    EXPECT_EQ(files(), (std::set<std::string> {"4.png", "5.png"}));

    icons.release_all();  // at exit
    EXPECT_EQ(files(), std::set<std::string> {});
    EXPECT_EQ(icons.size(), 0u);
}

TEST_F(NotificationIconsTest, KeepsAtMostTheLimitOldestGoingFirst)
{
    for (std::uint64_t id = 1; id <= NotificationIcons::file_limit + 2; ++id)
        ASSERT_TRUE(prepare(id, "", "i"));
    EXPECT_EQ(icons.size(), NotificationIcons::file_limit);
    const auto names = files();
    EXPECT_EQ(names.size(), NotificationIcons::file_limit);
    EXPECT_FALSE(names.contains("1.png"));
    EXPECT_FALSE(names.contains("2.png"));
    EXPECT_TRUE(names.contains("3.png"));
}

TEST_F(NotificationIconsTest, AtStartTheFilesOfAnEarlierRunGo)
{
    fs::create_directories(folder / "sub");
    std::ofstream(folder / "3.png") << "left by a crash";
    std::ofstream(folder / "sub" / "x") << "x";
    icons.remove_stale();
    EXPECT_EQ(files(), std::set<std::string> {});
    icons.remove_stale();  // no folder yet: nothing to do
    fs::remove_all(folder);
    icons.remove_stale();
    EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
}  // namespace kole::notification
