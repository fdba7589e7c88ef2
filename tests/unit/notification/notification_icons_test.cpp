#include "notification/notification_icons.h"
#include "plain_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace kole::notification {
namespace {

namespace fs = std::filesystem;

TEST(IconFileName, ComesFromTheProfileAndTheIdAlone)
{
    EXPECT_EQ(icon_file_name("0123456789abcdef", 1), "0123456789abcdef-1.png");
    EXPECT_EQ(icon_file_name("0123456789abcdef", 18446744073709551615u), "0123456789abcdef-18446744073709551615.png");
    const auto owner = icon_owner("/home/someone/.local/share/co.lumeqra.crm");
    EXPECT_EQ(owner.size(), 16u);
    EXPECT_EQ(owner, icon_owner("/home/someone/.local/share/co.lumeqra.crm"));
    EXPECT_NE(owner, icon_owner("/tmp/other/co.lumeqra.crm"));
}

constexpr std::string_view owner = "00000000000000aa";

std::string named(std::uint64_t id)
{
    return icon_file_name(owner, id);
}

// A folder of its own per test, and an encoder that records its calls and gives the
// image bytes back as they came (or refuses bytes that start with 'x').
struct IconsFixture : testing::Test {
    fs::path folder = fs::temp_directory_path() / ("kole-icons-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed())
                                                   + "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
    struct Call {
        std::size_t bytes;
        std::uint32_t max_side;
        std::uint64_t max_pixels;
    };
    std::vector<Call> calls;
    NotificationIcons icons {std::make_unique<PlainFolder>(folder), std::string(owner),
                             [this](std::span<const std::uint8_t> image, std::uint32_t max_side,
                                    std::uint64_t max_pixels) -> Result<std::vector<std::uint8_t>> {
                                 calls.push_back({image.size(), max_side, max_pixels});
                                 if (image[0] == 'x')
                                     return Error("not an image");
                                 return std::vector<std::uint8_t>(image.begin(), image.end());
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
    EXPECT_EQ(*file, folder / named(7));
    EXPECT_EQ(files(), (std::set<std::string> {named(7)}));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].bytes, 9u);
    EXPECT_EQ(calls[0].max_side, 256u);
    EXPECT_EQ(calls[0].max_pixels, NotificationIcons::max_pixels);
}

TEST_F(NotificationIconsTest, NoImageAnUnreadableOneOrOneTooLargeGivesNoFile)
{
    EXPECT_FALSE(icons.prepare(1, "", std::nullopt));
    EXPECT_FALSE(prepare(2, "", ""));
    EXPECT_FALSE(prepare(3, "", "xml, not an image"));
    EXPECT_FALSE(prepare(4, "", std::string(NotificationIcons::byte_limit + 1, 'p')));
    EXPECT_TRUE(prepare(5, "", std::string(NotificationIcons::byte_limit, 'p')));
    EXPECT_EQ(files(), (std::set<std::string> {named(5)}));  // the failed write left nothing
    EXPECT_EQ(icons.size(), 1u);
}

TEST_F(NotificationIconsTest, FilesGoWithTheirNotifications)
{
    ASSERT_TRUE(prepare(1, "", "a"));
    ASSERT_TRUE(prepare(2, "https://crm.example\nchat", "b"));
    ASSERT_TRUE(prepare(3, "https://crm.example\ndeal", "c"));
    ASSERT_TRUE(prepare(4, "https://other.example\nchat", "d"));
    EXPECT_EQ(files(), (std::set<std::string> {named(1), named(2), named(3), named(4)}));

    icons.release(1);  // closed, failed or withdrawn
    icons.release(1);
    icons.release(99);
    EXPECT_EQ(files(), (std::set<std::string> {named(2), named(3), named(4)}));

    // A newer notification of a tag replaces the older on the desktop, with or without
    // an image of its own; other origins' tags are theirs.
    ASSERT_TRUE(prepare(5, "https://crm.example\nchat", "e"));
    EXPECT_EQ(files(), (std::set<std::string> {named(3), named(4), named(5)}));
    EXPECT_FALSE(icons.prepare(6, "https://crm.example\ndeal", std::nullopt));
    EXPECT_EQ(files(), (std::set<std::string> {named(4), named(5)}));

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
    EXPECT_FALSE(names.contains(named(1)));
    EXPECT_FALSE(names.contains(named(2)));
    EXPECT_TRUE(names.contains(named(3)));
}

TEST_F(NotificationIconsTest, AtStartOnlyThisProfilesFilesOfAnEarlierRunGo)
{
    // What a crashed run of this profile left goes; anything else the folder holds is
    // not the shell's to remove: another profile's files (its copy may be running),
    // names the shell never gives, and a folder named like one of its files.
    const std::set<std::string> others = {"00000000000000bb-3.png", "00000000000000aa-3.png.part",
                                          "00000000000000aa-.png", "00000000000000aa-x.png", "3.png", "notes.txt",
                                          named(9)};
    for (const auto& name : others) {
        if (name == named(9))
            fs::create_directories(folder / name / "inside");
        else
            std::ofstream(folder / name) << "someone else's";
    }
    std::ofstream(folder / named(3)) << "left by a crash";
    std::ofstream(folder / named(18446744073709551615u)) << "left by a crash";
    icons.remove_stale();
    EXPECT_EQ(files(), others);
    EXPECT_TRUE(fs::exists(folder / named(9) / "inside"));
}

TEST_F(NotificationIconsTest, AFileNameAlreadyTakenGivesNoIconAndIsLeftAlone)
{
    std::ofstream(folder / named(4)) << "not ours to write through";
    EXPECT_FALSE(prepare(4, "", "png bytes"));
    icons.release(4);
    std::ifstream kept(folder / named(4));
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "not ours to write through");
}

}  // namespace
}  // namespace kole::notification
