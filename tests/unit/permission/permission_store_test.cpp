#include "permission_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace kole::permission;

namespace {

constexpr const char* hosted = "https://crm.lumeqra.co";

using PermissionStoreTest = PermissionFolder;

TEST_F(PermissionStoreTest, AnswersHoldPerOriginAndKindAcrossRuns)
{
    {
        auto store = make_store();
        EXPECT_FALSE(store.find(hosted, Kind::camera));
        store.remember(hosted, Kind::camera, Answer::allow);
        store.remember(hosted, Kind::geolocation, Answer::block);
        store.remember("http://127.0.0.1:8000", Kind::camera, Answer::block);
        store.remember(hosted, Kind::camera, Answer::block);  // changed their mind
    }
    auto store = make_store();
    EXPECT_EQ(store.find(hosted, Kind::camera), Answer::block);
    EXPECT_EQ(store.find(hosted, Kind::geolocation), Answer::block);
    EXPECT_EQ(store.find("http://127.0.0.1:8000", Kind::camera), Answer::block);
    EXPECT_FALSE(store.find(hosted, Kind::microphone));
    EXPECT_FALSE(store.find("https://crm.lumeqra.co:8443", Kind::camera));
    EXPECT_TRUE(warnings.empty());
    // A person can read what is kept.
    const auto text = read();
    EXPECT_NE(text.find("https://crm.lumeqra.co camera block\n"), std::string::npos) << text;
    EXPECT_NE(text.find("https://crm.lumeqra.co geolocation block\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("camera allow"), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(file().string() + ".part"));
}

// What a person does to forget, while the shell runs.
TEST_F(PermissionStoreTest, AnEditedOrDeletedFileIsReadAgain)
{
    auto store = make_store();
    store.remember(hosted, Kind::camera, Answer::allow);
    store.remember(hosted, Kind::microphone, Answer::block);

    write("https://crm.lumeqra.co microphone block\n");
    EXPECT_FALSE(store.find(hosted, Kind::camera));
    EXPECT_EQ(store.find(hosted, Kind::microphone), Answer::block);

    std::filesystem::remove(file());
    EXPECT_FALSE(store.find(hosted, Kind::microphone));
    store.remember(hosted, Kind::geolocation, Answer::allow);
    EXPECT_EQ(make_store().find(hosted, Kind::geolocation), Answer::allow);
}

// A line the store cannot read is reported and ignored, never thrown away: the next
// answer is written beside it.
TEST_F(PermissionStoreTest, UnreadableLinesAreReportedAndKept)
{
    const char* bad_lines[] = {
        "https://crm.lumeqra.co camera",
        "https://crm.lumeqra.co camera allow please",
        "https://crm.lumeqra.co/page camera allow",
        "crm.lumeqra.co camera allow",
        "https://crm.lumeqra.co webcam allow",
        "https://crm.lumeqra.co camera yes",
        "\x01\xff camera allow",
    };
    std::string text = "# my own note\n\n";
    for (const auto* line : bad_lines)
        text += std::string(line) + "\n";
    text += "https://crm.lumeqra.co microphone allow\n";
    write(text);

    auto store = make_store();
    EXPECT_FALSE(store.find(hosted, Kind::camera));
    EXPECT_EQ(store.find(hosted, Kind::microphone), Answer::allow);
    ASSERT_EQ(warnings.size(), std::size(bad_lines));
    EXPECT_NE(warnings[0].find(":3: "), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[4].find("webcam"), std::string::npos) << warnings[4];

    store.remember(hosted, Kind::geolocation, Answer::block);
    const auto written = read();
    EXPECT_NE(written.find("# my own note\n"), std::string::npos);
    for (const auto* line : bad_lines)
        EXPECT_NE(written.find(std::string(line) + "\n"), std::string::npos) << line;
    EXPECT_NE(written.find("https://crm.lumeqra.co microphone allow\n"), std::string::npos);
    EXPECT_NE(written.find("https://crm.lumeqra.co geolocation block\n"), std::string::npos);
    // The heading is written once, however often the file is rewritten.
    store.remember(hosted, Kind::camera, Answer::block);
    const auto again = read();
    EXPECT_EQ(again.find("# Answers"), again.rfind("# Answers"));
}

TEST_F(PermissionStoreTest, AnUnwritableFolderIsReportedAndTheAnswerHoldsForTheRun)
{
    PermissionStore store(file() / "missing-folder" / "permissions",
                          [this](const std::string& message) { warnings.push_back(message); });
    store.remember(hosted, Kind::camera, Answer::allow);
    EXPECT_EQ(store.find(hosted, Kind::camera), Answer::allow);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("cannot be written"), std::string::npos) << warnings[0];
}

}  // namespace
