/*
 * Checks two guards on what passes between the host and a web page: a script wrapped to run under
 * one origin, and messages credited to the document now on top. The first is tested by comparing
 * the exact generated text. The second drives one TopDocument through a sequence of commits and
 * load events and asks after each who sent a message.
 */
#include "bridge/page_document.h"

#include <gtest/gtest.h>

namespace {

using namespace kole;
using namespace kole::bridge;

TEST(OriginGuardedScript, RunsTheScriptOnlyUnderTheOriginWrittenAsAString)
{
    // The closing brace needs its own line, since a script ending in a // comment would otherwise
    // swallow it. Quotes in the origin come out escaped, so they cannot end the string literal
    // early.
    EXPECT_EQ(origin_guarded_script("https://crm.lumeqra.co", "f() // last line"),
              "if (location.origin === \"https://crm.lumeqra.co\") {\nf() // last line\n}");
    // An origin is data, whatever it holds.
    EXPECT_EQ(origin_guarded_script("x\") { y(); } if (\"", "f()"),
              "if (location.origin === \"x\\\") { y(); } if (\\\"\") {\nf()\n}");
}

TEST(TopDocument, AttributesMessagesToTheCommittedDocumentOnly)
{
    struct Step {
        const char* what;
        void (*change)(TopDocument&);
        const char* reported;
        const char* sender;  // nullptr: dropped
        std::uint64_t load;
    } steps[] = {
        {"before the first commit", [](TopDocument&) {}, "https://crm.lumeqra.co/", nullptr, 0},
        {"committed", [](TopDocument& top) { top.committed("https://crm.lumeqra.co/app"); },
         "https://crm.lumeqra.co/app#x", "https://crm.lumeqra.co/app#x", 1},
        {"another origin reported", [](TopDocument&) {}, "https://evil.example/", nullptr, 1},
        {"another port reported", [](TopDocument&) {}, "https://crm.lumeqra.co:8443/", nullptr, 1},
        {"unparsable report", [](TopDocument&) {}, "not a url", nullptr, 1},
        {"a new load pending", [](TopDocument& top) { top.load_started(); }, "https://crm.lumeqra.co/app", nullptr, 1},
        {"the load failed", [](TopDocument& top) { top.load_finished(); }, "https://crm.lumeqra.co/", "https://crm.lumeqra.co/", 1},
        {"another origin commits", [](TopDocument& top) { top.committed("https://evil.example/"); },
         "https://crm.lumeqra.co/", nullptr, 2},
        {"the hosted page commits again", [](TopDocument& top) { top.committed("https://crm.lumeqra.co/"); },
         "https://crm.lumeqra.co/", "https://crm.lumeqra.co/", 3},
        {"the page process died", [](TopDocument& top) { top.gone(); }, "https://crm.lumeqra.co/", nullptr, 4},
        {"an opaque origin commits", [](TopDocument& top) { top.committed("about:blank"); }, "about:blank", nullptr, 5},
    };
    // One object serves all rows, so each row starts from the state the earlier ones left, and
    // moving a row changes those after it. The load number rises on committed() and gone(), not on
    // load_started() or load_finished(): 3 after the third commit, 4 once the process died, 5
    // after about:blank.
    TopDocument top;
    for (const auto& step : steps) {
        step.change(top);
        auto sender = top.message_sender(step.reported);
        EXPECT_EQ(sender ? sender->href() : "dropped", step.sender ? step.sender : "dropped") << step.what;
        EXPECT_EQ(top.load(), step.load) << step.what;
    }
}

}  // namespace
