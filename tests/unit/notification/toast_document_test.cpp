#include "notification/toast_document.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace kole::notification {
namespace {

using platform::ToastRequest;

std::vector<std::string> lines_of(const std::string& document)
{
    std::vector<std::string> lines;
    std::istringstream in(document);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string document_for(const ToastRequest& request, std::uint32_t major_version = 10)
{
    return render_toast_document(make_toast_content(request), toast_template_name(major_version));
}

TEST(ToastDocument, WholeDocumentIsExact)
{
    ToastRequest request{ "Tom & Jerry's <show>", "Line one\nLine \"two\"", "Mail" };
    const std::string expected = "<toast duration=\"short\" >\n"
                                 "                <visual>\n"
                                 "                    <binding template=\"ToastGeneric\">\n"
                                 "                        \n"
                                 "                        <text id=\"1\">Tom &amp; Jerry&apos;s &lt;show&gt;</text>"
                                 "<text id=\"2\"></text><text id=\"3\">Line one\nLine &quot;two&quot;</text>\n"
                                 "                        \n"
                                 "                    </binding>\n"
                                 "                </visual>\n"
                                 "                <audio src=\"ms-winsoundevent:Notification.Mail\" />\n"
                                 "                \n"
                                 "            </toast>";
    EXPECT_EQ(document_for(request), expected);
}

TEST(ToastDocument, AnIconFileTakesTheAppLogosPlace)
{
    ToastRequest request;
    request.icon_path = "C:\\Users\\Ann & Bo\\AppData\\Local\\co.lumeqra.crm\\notification-icons\\12.png";
    auto lines = lines_of(document_for(request));
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[3], std::string(24, ' ')
                            + "<image placement=\"appLogoOverride\" src=\"file:///C:/Users/Ann%20&amp;%20Bo/AppData/"
                              "Local/co.lumeqra.crm/notification-icons/12.png\" />");
    EXPECT_EQ(lines_of(document_for({}))[3], std::string(24, ' '));
}

TEST(ToastDocument, RequiringInteractionStaysAsAReminderWithTheSystemsDismissButton)
{
    ToastRequest request{ "Incoming call", "Ann", std::nullopt };
    request.require_interaction = true;
    auto lines = lines_of(document_for(request));
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "<toast duration=\"short\" scenario=\"reminder\">");
    EXPECT_EQ(lines[8], std::string(16, ' ') + "<audio silent=\"true\" />") << "still silent unless a sound is named";
    EXPECT_EQ(lines[9], std::string(16, ' ')
                            + "<actions><action activationType=\"system\" arguments=\"dismiss\" content=\"\" /></actions>");

    request.require_interaction = false;
    lines = lines_of(document_for(request));
    EXPECT_EQ(lines[0], "<toast duration=\"short\" >");
    EXPECT_EQ(lines[9], std::string(16, ' '));
}

TEST(ToastDocument, HasElevenLinesAndNoDeclaration)
{
    auto document = document_for({});
    EXPECT_EQ(lines_of(document).size(), 11u);
    EXPECT_TRUE(document.starts_with("<toast duration=\"short\" >\n"));
    EXPECT_FALSE(document.ends_with("\n"));
}

TEST(ToastDocument, EmptyTextsWithoutTitleAndBody)
{
    auto lines = lines_of(document_for({}));
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[4], std::string(24, ' ') + "<text id=\"1\"></text><text id=\"2\"></text><text id=\"3\"></text>");
    EXPECT_EQ(lines[8], std::string(16, ' ') + "<audio silent=\"true\" />");
}

TEST(ToastDocument, TemplateFollowsTheWindowsMajorVersion)
{
    struct Case {
        std::uint32_t major;
        const char* name;
    };
    for (auto [major, name] : { Case{ 0, "ToastText04" }, Case{ 6, "ToastText04" }, Case{ 7, "ToastGeneric" },
                                Case{ 10, "ToastGeneric" }, Case{ 11, "ToastGeneric" } }) {
        EXPECT_EQ(toast_template_name(major), name) << major;
        auto lines = lines_of(document_for({}, major));
        ASSERT_EQ(lines.size(), 11u);
        EXPECT_EQ(lines[2], std::string(20, ' ') + "<binding template=\"" + name + "\">") << major;
    }
}

TEST(ToastDocument, EscapesExactlyFiveCharacters)
{
    struct Case {
        const char* text;
        const char* escaped;
    };
    const Case cases[] = {
        { "", "" },
        { "plain", "plain" },
        { "\"", "&quot;" },
        { "&", "&amp;" },
        { "'", "&apos;" },
        { "<", "&lt;" },
        { ">", "&gt;" },
        { "a < b & c's", "a &lt; b &amp; c&apos;s" },
        { "&amp;", "&amp;amp;" },
        { "line\nbreak\r\n\ttab", "line\nbreak\r\n\ttab" },
        { "caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac" },
        { "]]> <![CDATA[", "]]&gt; &lt;![CDATA[" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(escape_toast_text(c.text), c.escaped) << c.text;
}

TEST(ToastDocument, CharactersXmlForbidsBecomeReplacementCharacters)
{
    const std::string replacement = "\xEF\xBF\xBD";
    struct Case {
        std::string text;
        std::string escaped;
    };
    std::vector<Case> cases = {
        { "a\x0B" "b", "a" + replacement + "b" },
        { std::string("\0", 1), replacement },
        { "\x01\x08\x0C\x0E\x1F", replacement + replacement + replacement + replacement + replacement },
        { "<\x0B&", "&lt;" + replacement + "&amp;" },
        { "\xEF\xBF\xBE|\xEF\xBF\xBF", replacement + "|" + replacement },
        // Allowed: tab, line breaks, U+FFFD itself, the last character below U+FFFE, DEL.
        { "\t\n\r", "\t\n\r" },
        { "\xEF\xBF\xBD\xEF\xBF\xBC\x7F", "\xEF\xBF\xBD\xEF\xBF\xBC\x7F" },
        // A truncated sequence at the end is copied, not read past.
        { "x\xEF\xBF", "x\xEF\xBF" },
    };
    for (int byte = 0; byte < 0x20; ++byte) {
        if (byte == '\t' || byte == '\n' || byte == '\r')
            continue;
        cases.push_back({ std::string(1, static_cast<char>(byte)), replacement });
    }
    for (const auto& c : cases)
        EXPECT_EQ(escape_toast_text(c.text), c.escaped) << testing::PrintToString(c.text);

    auto content = make_toast_content({ "t\x0B", "b\x0B", std::nullopt });
    EXPECT_EQ(content.title_line, "<text id=\"1\">t" + replacement + "</text>");
    EXPECT_EQ(content.third_line, "<text id=\"3\">b" + replacement + "</text>");
}

TEST(ToastDocument, BodyLineBreaksAreCopied)
{
    auto content = make_toast_content({ std::nullopt, "one\ntwo", std::nullopt });
    EXPECT_EQ(content.third_line, "<text id=\"3\">one\ntwo</text>");
    EXPECT_EQ(content.title_line, "<text id=\"1\"></text>");
}

TEST(ToastDocument, SoundTable)
{
    const std::string silent = "<audio silent=\"true\" />";
    auto single = [](const char* name) { return std::string("<audio src=\"ms-winsoundevent:Notification.") + name + "\" />"; };
    auto looping = [](const char* name) {
        return std::string("<audio src=\"ms-winsoundevent:Notification.Looping.") + name + "\" />";
    };
    struct Case {
        std::optional<std::string> sound;
        std::string fragment;
    };
    std::vector<Case> cases = {
        { std::nullopt, silent },
        { "Default", "" },
        { "IM", single("IM") },
        { "Mail", single("Mail") },
        { "Reminder", single("Reminder") },
        { "SMS", single("SMS") },
        { "Alarm", looping("Alarm") },
        { "Call", looping("Call") },
        { "Alarm10", looping("Alarm10") },
        { "Call10", looping("Call10") },
        // Not known: silent, never an error.
        { "", silent },
        { "default", silent },
        { "DEFAULT", silent },
        { "mail", silent },
        { "Sms", silent },
        { "Alarm1", silent },
        { "Alarm0", silent },
        { "Alarm11", silent },
        { "Alarm02", silent },
        { "Call1", silent },
        { "Call 2", silent },
        { "alarm2", silent },
        { "Looping.Alarm", silent },
        { "IM ", silent },
        { "Notification.Mail", silent },
    };
    for (int i = 2; i <= 9; ++i) {
        std::string alarm = "Alarm" + std::to_string(i);
        std::string call = "Call" + std::to_string(i);
        cases.push_back({ alarm, looping(alarm.c_str()) });
        cases.push_back({ call, looping(call.c_str()) });
    }
    for (const auto& c : cases) {
        EXPECT_EQ(toast_audio_fragment(c.sound), c.fragment) << c.sound.value_or("(absent)");
        auto lines = lines_of(document_for({ std::nullopt, std::nullopt, c.sound }));
        ASSERT_EQ(lines.size(), 11u);
        EXPECT_EQ(lines[8], std::string(16, ' ') + c.fragment) << c.sound.value_or("(absent)");
    }
}

}  // namespace
}  // namespace kole::notification
