#include "window/download_name.h"
#include "window/error_page.h"
#include "window/find_text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace kole::window;

TEST(DownloadName, KeepsOnlyAFileNameOfWhatWasSuggested)
{
    struct Case {
        std::string suggested;
        const char* name;
    };
    const Case cases[] = {
        {"export.csv", "export.csv"},
        {"../../.bashrc", "bashrc"},
        {"/etc/passwd", "passwd"},
        {"C:\\Users\\x\\report.pdf", "report.pdf"},
        {"a\nb\tc\x7f.txt", "abc.txt"},
        {std::string("nul\0byte.txt", 12), "nulbyte.txt"},
        {"  spaced name.txt  ", "spaced name.txt"},
        {"trailing.", "trailing"},
        {"", "download"},
        {"..", "download"},
        {"dir/", "download"},
        {"r\xc3\xa9sum\xc3\xa9.pdf", "r\xc3\xa9sum\xc3\xa9.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(download_file_name(c.suggested), c.name) << c.suggested;
}

TEST(DownloadName, NumbersGoBeforeTheExtension)
{
    struct Case {
        const char* name;
        unsigned n;
        const char* numbered;
    };
    const Case cases[] = {
        {"export.csv", 0, "export.csv"},
        {"export.csv", 1, "export (1).csv"},
        {"export.csv", 12, "export (12).csv"},
        {"README", 2, "README (2)"},
        {".hidden", 1, ".hidden (1)"},
        {"logs.tar.gz", 1, "logs (1).tar.gz"},
        {"a.b.c", 3, "a.b (3).c"},
        {"x.tar", 1, "x (1).tar"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numbered_file_name(c.name, c.n), c.numbered) << c.name;
}

TEST(DownloadName, ClaimsTheFirstFreeNameAndNeverATakenOne)
{
    std::set<std::string> existing {"/d/export.csv", "/d/export (1).csv", "/d/export (3).csv"};
    auto claim = [&](const std::filesystem::path& path) {
        return existing.insert(path.generic_string()).second ? Claim::claimed : Claim::taken;
    };
    EXPECT_EQ(claim_download_path("/d", "export.csv", claim).value(), "/d/export (2).csv");
    EXPECT_EQ(claim_download_path("/d", "export.csv", claim).value(), "/d/export (4).csv");
    EXPECT_EQ(claim_download_path("/d", "other.csv", claim).value(), "/d/other.csv");

    auto failing = claim_download_path("/d", "x.csv", [](const std::filesystem::path&) { return Claim::failed; });
    ASSERT_FALSE(failing);
    EXPECT_EQ(failing.error().message(), "cannot create " + (std::filesystem::path("/d") / "x.csv").string());

    unsigned tried = 0;
    auto full = claim_download_path("/d", "x.csv", [&](const std::filesystem::path&) {
        ++tried;
        return Claim::taken;
    });
    EXPECT_FALSE(full);
    EXPECT_EQ(tried, 10000u);
}

TEST(DownloadName, Announcements)
{
    auto done = download_finished_notice("KOLE-CRM", "/home/ann/Downloads/export (1).csv");
    EXPECT_EQ(done.summary, "KOLE-CRM: export (1).csv downloaded");
    EXPECT_EQ(done.body, "Saved in /home/ann/Downloads");
    auto failed = download_failed_notice("KOLE-CRM", "export.csv", "Connection reset");
    EXPECT_EQ(failed.summary, "KOLE-CRM: export.csv could not be downloaded");
    EXPECT_EQ(failed.body, "Connection reset");

    // The server chooses the file name, and the reason may quote it: bodies are markup.
    auto hostile = download_failed_notice("KOLE-CRM", "<b>x</b>&.csv", "cannot create /d/<b>x</b>&'\".csv");
    EXPECT_EQ(hostile.summary, "KOLE-CRM: <b>x</b>&.csv could not be downloaded");
    EXPECT_EQ(hostile.body, "cannot create /d/&lt;b&gt;x&lt;/b&gt;&amp;&apos;&quot;.csv");
    EXPECT_EQ(download_finished_notice("KOLE-CRM", "/home/a&b/<i>.csv").body, "Saved in /home/a&amp;b");
}

TEST(ErrorPage, ShowsTheFactsEscaped)
{
    const std::string html = error_page_html({"KOLE-CRM", "https://crm.example/a?b=1&c=\"<x>\"",
                                              LoadFailure::connection_refused, "Could not connect: {{url}} <b>"});
    EXPECT_NE(html.find("KOLE-CRM cannot reach its server"), std::string::npos);
    EXPECT_NE(html.find("<title>KOLE-CRM</title>"), std::string::npos);
    EXPECT_NE(html.find(std::string(load_failure_reason(LoadFailure::connection_refused))), std::string::npos);
    EXPECT_NE(html.find("href=\"https://crm.example/a?b=1&amp;c=&quot;&lt;x&gt;&quot;\">Try again</a>"),
              std::string::npos);
    // A value is never filled in again, and nothing of it becomes markup.
    EXPECT_NE(html.find("Could not connect: {{url}} &lt;b&gt;"), std::string::npos);
    EXPECT_EQ(html.find("<x>"), std::string::npos);
    EXPECT_EQ(html.find("{{product}}"), std::string::npos);
    EXPECT_EQ(html.find("{{reason}}"), std::string::npos);
}

TEST(ErrorPage, EveryFailureHasItsOwnPlainReason)
{
    std::set<std::string_view> reasons;
    for (auto failure : {LoadFailure::offline, LoadFailure::host_not_found, LoadFailure::connection_refused,
                         LoadFailure::timed_out, LoadFailure::secure_connection, LoadFailure::other})
        EXPECT_TRUE(reasons.insert(load_failure_reason(failure)).second);
    EXPECT_EQ(html_escape("'&'"), "&#39;&amp;&#39;");
}

TEST(ErrorPage, RetriesEveryFewSecondsUpToABound)
{
    std::chrono::seconds total {0};
    unsigned attempts = 0;
    for (; auto delay = retry_delay(attempts); ++attempts) {
        EXPECT_GE(delay->count(), 1);
        EXPECT_LE(delay->count(), 30);
        total += *delay;
    }
    EXPECT_GE(attempts, 5u);
    EXPECT_LE(total, std::chrono::minutes(5));
}

TEST(FindText, MatchCount)
{
    EXPECT_EQ(match_count_text(0), "No matches");
    EXPECT_EQ(match_count_text(1), "1 match");
    EXPECT_EQ(match_count_text(3), "3 matches");
}

}  // namespace
