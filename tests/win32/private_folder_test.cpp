// The private folder on Windows: files are made, written and removed inside the folder
// that was opened, which stays where it was while it is held.

#include "platform/private_folder.h"
#include "platform/win32/windows_headers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kole::platform {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

std::string read_text(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct PrivateFolderTest : testing::Test {
    fs::path base = fs::temp_directory_path() / "kole-private-folder-test";
    fs::path path = base / "icons";

    PrivateFolderTest()
    {
        fs::remove_all(base);
        fs::create_directories(base);
    }
    ~PrivateFolderTest() override { fs::remove_all(base); }
};

TEST_F(PrivateFolderTest, WritesNewFilesOnlyAndRemovesThemByName)
{
    auto folder = open_private_folder(path);
    ASSERT_TRUE(folder) << folder.error().message();
    const Bytes png {0x89, 'P', 'N', 'G'};
    auto written = (*folder)->write_new_file("a.png", png);
    ASSERT_TRUE(written) << written.error().message();
    EXPECT_EQ(*written, path / "a.png");
    EXPECT_EQ(read_text(path / "a.png"), "\x89PNG");

    // A name that is taken is left as it is.
    std::ofstream(path / "b.png") << "not the shell's";
    EXPECT_FALSE((*folder)->write_new_file("b.png", png));
    EXPECT_EQ(read_text(path / "b.png"), "not the shell's");
    EXPECT_FALSE((*folder)->write_new_file("a.png", png));
    EXPECT_EQ(read_text(path / "a.png"), "\x89PNG");

    auto names = (*folder)->names();
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<std::string> {"a.png", "b.png"}));
    (*folder)->remove_file("a.png");
    (*folder)->remove_file("missing.png");
    EXPECT_FALSE(fs::exists(path / "a.png"));
    EXPECT_TRUE(fs::exists(path / "b.png"));
}

// Moved away after it was opened, with another folder put in its place, the folder's
// files would have gone into that other folder.
TEST_F(PrivateFolderTest, TheHeldFolderCannotBeMovedAway)
{
    auto folder = open_private_folder(path);
    ASSERT_TRUE(folder) << folder.error().message();
    const auto moved = base / "moved";
    EXPECT_FALSE(MoveFileExW(path.c_str(), moved.c_str(), 0));
    EXPECT_FALSE(RemoveDirectoryW(path.c_str()));
    ASSERT_TRUE((*folder)->write_new_file("c.png", Bytes {1, 2, 3}));
    EXPECT_TRUE(fs::exists(path / "c.png"));
    EXPECT_FALSE(fs::exists(moved));
    (*folder)->remove_file("c.png");
    folder = Error("closed");
    EXPECT_TRUE(MoveFileExW(path.c_str(), moved.c_str(), 0)) << "once let go, the folder is the user's to move";
}

}  // namespace
}  // namespace kole::platform
