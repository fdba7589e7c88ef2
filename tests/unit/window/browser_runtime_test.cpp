/*
 * Checks what happens around a page that loads, fails or downloads. A suggested download name is
 * cleaned, shortened, numbered and then claimed through a callback, while DownloadGate decides
 * whether the download may start at all. Further tests cover the notices shown to the person, the
 * error page with its retry timing, and the wording of the find count. Clock times and file
 * creation are passed in, so nothing here waits or touches a disk.
 */
#include "window/download_gate.h"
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
    // The suggestion is a std::string because one case holds a NUL byte, at which a plain C string
    // would end.
    struct Case {
        std::string suggested;
        const char* name;
    };
    // Both slash kinds separate folders, and only the last part is kept. Control characters, outer
    // spaces, a leading dot and a trailing dot are then dropped. When nothing is left, as with
    // ".." or "dir/", the name becomes "download". The length 12 counts the NUL: 3 + 1 + 8.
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

TEST(DownloadName, LongNamesAreCutAtACharacterBoundaryKeepingTheExtension)
{
    const std::string e_acute = "\xc3\xa9";  // two bytes
    std::string long_stem;
    for (int i = 0; i < 200; ++i)
        long_stem += e_acute;
    struct Case {
        std::string name;
        std::size_t max;
        std::string shortened;
    };
    // The extension is kept and the stem pays for the cut. With a limit of 9, ".pdf" leaves 5
    // bytes: "ab" and one two-byte character take 4, and a second would need 6, so the result has
    // 8 bytes. ".tar.gz" counts as one extension of 7 bytes, leaving 9 for the stem. An extension
    // longer than the limit is cut like ordinary text.
    const Case cases[] = {
        {"short.pdf", 20, "short.pdf"},
        {"abcdefghij.pdf", 10, "abcdef.pdf"},
        {"ab" + e_acute + e_acute + ".pdf", 9, "ab" + e_acute + ".pdf"},
        {"logs-of-many-days.tar.gz", 16, "logs-of-m.tar.gz"},
        {"noextension-at-all", 5, "noext"},
        {"x." + std::string(40, 'e'), 20, "x." + std::string(18, 'e')},
        {e_acute + e_acute + e_acute, 5, e_acute + e_acute},
    };
    for (const auto& c : cases) {
        // The expected text shows where the cut falls; the size check below it states the rule
        // that holds for every case.
        EXPECT_EQ(shorten_file_name(c.name, c.max), c.shortened) << c.name;
        EXPECT_LE(shorten_file_name(c.name, c.max).size(), c.max) << c.name;
    }

    // What a server suggests always leaves room for a number and the partial suffix.
    const std::string name = download_file_name(long_stem + ".csv");
    EXPECT_LE(name.size(), max_download_name_bytes);
    // The stem consists of two-byte characters, so up to one byte of the limit may stay unused
    // when the next character does not fit.
    EXPECT_GE(name.size(), max_download_name_bytes - 1);
    EXPECT_EQ(name.substr(name.size() - 4), ".csv");
    // With the four bytes of ".csv" removed, an odd length would mean that half of a two-byte
    // character was left behind.
    EXPECT_EQ(name.substr(0, name.size() - 4).size() % 2, 0u) << "a character was cut in half";
    // 9999 is the highest number that claim_download_path tries, so this is the longest numbered
    // name that can arise from the shortened one.
    EXPECT_LE(numbered_file_name(name, 9999).size() + partial_download_suffix.size() + 11, 255u);
}

TEST(DownloadGate, APageStartsOneDownloadByItselfThenWaits)
{
    using namespace std::chrono_literals;
    DownloadGate gate(10s);
    // Times are offsets from a fixed point handed to allow(), so the test needs no sleeping and
    // gives the same result on every run.
    const DownloadGate::Clock::time_point t0 {};
    struct Step {
        std::chrono::seconds at;
        DownloadStart start;
        bool allowed;
    };
    // The steps share one gate, so their order matters. A refused page download restarts the ten
    // seconds: the request at 10 s fails because of the one at 1 s, and the one at 25 s passes
    // because 15 s have gone by since then. Downloads started by the person pass even inside the
    // wait.
    const Step steps[] = {
        {0s, DownloadStart::by_page, true},    {1s, DownloadStart::by_page, false},
        {2s, DownloadStart::by_person, true},  {3s, DownloadStart::by_person, true},
        {10s, DownloadStart::by_page, false},  // only 9 s after the refused one
        {25s, DownloadStart::by_page, true},   {26s, DownloadStart::by_page, false},
    };
    for (const auto& step : steps)
        EXPECT_EQ(gate.allow(step.start, t0 + step.at), step.allowed) << step.at.count();
}

TEST(DownloadName, NumbersGoBeforeTheExtension)
{
    struct Case {
        const char* name;
        unsigned n;
        const char* numbered;
    };
    // Number 0 leaves the name as it is, which lets the first attempt use the plain name. A
    // leading dot does not begin an extension, so ".hidden" gets its number at the end. ".tar"
    // joins the extension only when another one follows it; otherwise just the last dot counts.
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
    // The set stands for the folder. Inserting checks and takes a name in one step, as an
    // exclusive file creation would, and generic_string() keeps the slashes the same on every
    // platform.
    std::set<std::string> existing {"/d/export.csv", "/d/export (1).csv", "/d/export (3).csv"};
    auto claim = [&](const std::filesystem::path& path) {
        return existing.insert(path.generic_string()).second ? Claim::claimed : Claim::taken;
    };
    // The plain name and (1) are taken, so (2) is claimed and joins the set. The next call
    // therefore passes over (2) and the existing (3) and ends at (4).
    EXPECT_EQ(claim_download_path("/d", "export.csv", claim).value(), "/d/export (2).csv");
    EXPECT_EQ(claim_download_path("/d", "export.csv", claim).value(), "/d/export (4).csv");
    EXPECT_EQ(claim_download_path("/d", "other.csv", claim).value(), "/d/other.csv");

    // Failed differs from taken: the error names the plain path, the first one tried, instead of
    // the search going on to another number.
    auto failing = claim_download_path("/d", "x.csv", [](const std::filesystem::path&) { return Claim::failed; });
    ASSERT_FALSE(failing);
    EXPECT_EQ(failing.error().message(), "cannot create " + (std::filesystem::path("/d") / "x.csv").string());

    // Counts the attempts to show that the search ends even when every name is taken: numbers 0 to
    // 9999 make 10000 tries.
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
    // The finished notice takes the whole path and splits it: the file name, with its number, goes
    // into the summary and the folder into the body.
    auto done = download_finished_notice("KOLE-CRM", "/home/ann/Downloads/export (1).csv");
    EXPECT_EQ(done.summary, "KOLE-CRM: export (1).csv downloaded");
    EXPECT_EQ(done.body, "Saved in /home/ann/Downloads");
    auto failed = download_failed_notice("KOLE-CRM", "export.csv", "Connection reset");
    EXPECT_EQ(failed.summary, "KOLE-CRM: export.csv could not be downloaded");
    EXPECT_EQ(failed.body, "Connection reset");

    // The server chooses the file name, and the reason may quote it: bodies are markup.
    auto hostile = download_failed_notice("KOLE-CRM", "<b>x</b>&.csv", "cannot create /d/<b>x</b>&'\".csv");
    // The summary is plain text and keeps the characters as they are; only the body is escaped.
    // Escaping both would show the person entities in the summary.
    EXPECT_EQ(hostile.summary, "KOLE-CRM: <b>x</b>&.csv could not be downloaded");
    EXPECT_EQ(hostile.body, "cannot create /d/&lt;b&gt;x&lt;/b&gt;&amp;&apos;&quot;.csv");
    EXPECT_EQ(download_finished_notice("KOLE-CRM", "/home/a&b/<i>.csv").body, "Saved in /home/a&amp;b");
    auto refused = download_refused_notice("KOLE-CRM", "export.csv");
    EXPECT_EQ(refused.summary, "KOLE-CRM: export.csv was not downloaded");
    EXPECT_EQ(refused.body, "The page started several downloads by itself in a short time.");
}

TEST(ErrorPage, ShowsTheFactsEscaped)
{
    // The fields are the product name, the address, the kind of failure and the detail text. The
    // address and the detail carry markup characters, and the detail also carries a placeholder.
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
    // Every placeholder of the template itself must be filled in; only the one that came in with
    // the detail text may remain.
    EXPECT_EQ(html.find("{{product}}"), std::string::npos);
    EXPECT_EQ(html.find("{{reason}}"), std::string::npos);
}

TEST(ErrorPage, EveryFailureHasItsOwnPlainReason)
{
    std::set<std::string_view> reasons;
    // insert() reports false for a text already in the set, so two failures sharing a reason would
    // fail here.
    for (auto failure : {LoadFailure::offline, LoadFailure::host_not_found, LoadFailure::connection_refused,
                         LoadFailure::timed_out, LoadFailure::secure_connection, LoadFailure::other,
                         LoadFailure::page_crashed})
        EXPECT_TRUE(reasons.insert(load_failure_reason(failure)).second);
    EXPECT_EQ(html_escape("'&'"), "&#39;&amp;&#39;");
}

TEST(ErrorPage, ACrashedPageSaysSoAndWaitsForThePerson)
{
    // A crashed page differs from an unreachable server in its heading and in not promising a
    // retry, and retries_by_itself() has to agree with that text. The link for trying by hand
    // stays on the page.
    const std::string crashed = error_page_html({"KOLE-CRM", "https://crm.example/", LoadFailure::page_crashed, ""});
    EXPECT_NE(crashed.find("<h1>KOLE-CRM cannot show this page</h1>"), std::string::npos);
    EXPECT_EQ(crashed.find("tries again by itself"), std::string::npos);
    EXPECT_NE(crashed.find(">Try again</a>"), std::string::npos);
    const std::string unreachable = error_page_html({"KOLE-CRM", "https://crm.example/", LoadFailure::offline, ""});
    EXPECT_NE(unreachable.find("<h1>KOLE-CRM cannot reach its server</h1>"), std::string::npos);
    EXPECT_NE(unreachable.find("KOLE-CRM tries again by itself while this page is shown."), std::string::npos);
    EXPECT_FALSE(retries_by_itself(LoadFailure::page_crashed));
    EXPECT_TRUE(retries_by_itself(LoadFailure::timed_out));
}

TEST(ErrorPage, RetriesSoonAtFirstThenEveryHalfMinuteForAsLongAsItIsShown)
{
    EXPECT_LE(retry_delay(0).count(), 5);
    // The delay may grow or stay level but never shrink, and it stays within 30 seconds.
    for (unsigned attempt = 1; attempt < 200; ++attempt) {
        EXPECT_GE(retry_delay(attempt), retry_delay(attempt - 1)) << attempt;
        EXPECT_LE(retry_delay(attempt).count(), 30) << attempt;
    }
    EXPECT_EQ(retry_delay(100).count(), 30);
    // The largest unsigned value shows that a delay computed from the attempt number does not wrap
    // round to a short one.
    EXPECT_EQ(retry_delay(~0u).count(), 30);
}

TEST(FindText, MatchCount)
{
    // Zero and one have wordings of their own; only one takes the singular.
    EXPECT_EQ(match_count_text(0), "No matches");
    EXPECT_EQ(match_count_text(1), "1 match");
    EXPECT_EQ(match_count_text(3), "3 matches");
}

}  // namespace
