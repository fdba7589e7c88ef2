#include "notification/desktop_notification.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kole::notification {

void PrintTo(const DesktopHint& hint, std::ostream* out)
{
    *out << hint.name << "=";
    if (const auto* flag = std::get_if<bool>(&hint.value))
        *out << (*flag ? "true" : "false");
    else
        *out << '"' << std::get<std::string>(hint.value) << '"';
}

namespace {

const DesktopIdentity identity{ "Product", "co.example.product" };

TEST(DesktopNotification, FixedArguments)
{
    auto notification = make_desktop_notification({ "Title", "Body", "Default" }, identity);
    EXPECT_EQ(notification.app_name, "Product");
    EXPECT_EQ(notification.replaces_id, 0u);
    EXPECT_EQ(notification.app_icon, "");
    EXPECT_EQ(notification.summary, "Title");
    EXPECT_EQ(notification.body, "Body");
    EXPECT_EQ(notification.actions, (std::vector<std::string>{ "default", "" }));
    EXPECT_EQ(notification.expire_timeout, -1);
    EXPECT_EQ(notification.hints, (std::vector<DesktopHint>{ { "desktop-entry", std::string("co.example.product") } }));
}

TEST(DesktopNotification, AnIconFileIsTheImagePathHintAsAFileUri)
{
    platform::ToastRequest request;
    request.icon_path = "/home/ann/.cache/co.example.product/notification-icons/3.png";
    auto notification = make_desktop_notification(request, identity);
    EXPECT_EQ(notification.app_icon, "");
    EXPECT_EQ(notification.hints,
              (std::vector<DesktopHint>{ { "desktop-entry", std::string("co.example.product") },
                                         { "image-path",
                                           std::string("file:///home/ann/.cache/co.example.product/notification-icons/3.png") },
                                         { "suppress-sound", true } }));
}

TEST(DesktopNotification, MissingTitleAndBodyAreEmpty)
{
    auto notification = make_desktop_notification({}, identity);
    EXPECT_EQ(notification.summary, "");
    EXPECT_EQ(notification.body, "");
}

TEST(DesktopNotification, BodyShowsLiterally)
{
    struct Case {
        const char* body;
        const char* markup;
    };
    const Case cases[] = {
        { "plain", "plain" },
        { "a & b", "a &amp; b" },
        { "<b>not bold</b>", "&lt;b&gt;not bold&lt;/b&gt;" },
        { "<a href=\"x\">link</a>", "&lt;a href=&quot;x&quot;&gt;link&lt;/a&gt;" },
        { "it's", "it&apos;s" },
        { "&lt;", "&amp;lt;" },
        { "one\ntwo", "one\ntwo" },
        { "caf\xc3\xa9", "caf\xc3\xa9" },
        // The markup parser refuses what XML refuses, and would show nothing.
        { "a\x0B" "b\x01", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escape_notification_markup(c.body), c.markup) << c.body;
        EXPECT_EQ(make_desktop_notification({ "t", c.body, std::nullopt }, identity).body, c.markup) << c.body;
    }
}

TEST(DesktopNotification, BodyIsEscapedOnlyForAServerThatReadsMarkup)
{
    struct Case {
        std::vector<std::string> capabilities;
        BodyFormat format;
        const char* body;
    };
    const Case cases[] = {
        { { "body", "actions", "body-markup" }, BodyFormat::markup, "ACME &lt;b&gt;&amp;&lt;/b&gt;" },
        { { "body-markup" }, BodyFormat::markup, "ACME &lt;b&gt;&amp;&lt;/b&gt;" },
        { { "body", "actions" }, BodyFormat::plain, "ACME <b>&</b>" },
        { { "body", "body-hyperlinks", "body-images", "Body-Markup" }, BodyFormat::plain, "ACME <b>&</b>" },
        { {}, BodyFormat::plain, "ACME <b>&</b>" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(body_format_of(c.capabilities), c.format);
        EXPECT_EQ(make_desktop_notification({ "t", "ACME <b>&</b>", std::nullopt }, identity, body_format_of(c.capabilities)).body,
                  c.body);
    }
}

TEST(DesktopNotification, RequiringInteractionNeverExpires)
{
    platform::ToastRequest request;
    EXPECT_EQ(make_desktop_notification(request, identity).expire_timeout, -1);
    request.require_interaction = true;
    EXPECT_EQ(make_desktop_notification(request, identity).expire_timeout, 0);
}

TEST(DesktopNotification, SummaryIsPlainText)
{
    // The summary is never parsed as markup, so it is passed as it is.
    EXPECT_EQ(make_desktop_notification({ "<b>&", std::nullopt, std::nullopt }, identity).summary, "<b>&");
}

TEST(DesktopNotification, SoundHints)
{
    const DesktopHint entry{ "desktop-entry", std::string("co.example.product") };
    const DesktopHint quiet{ "suppress-sound", true };
    auto named = [&](const char* name) {
        return std::vector<DesktopHint>{ entry, { "sound-name", std::string(name) } };
    };
    struct Case {
        std::optional<std::string> sound;
        std::vector<DesktopHint> hints;
    };
    const Case cases[] = {
        { std::nullopt, { entry, quiet } },
        { "Default", { entry } },
        { "IM", named("message-new-instant") },
        { "SMS", named("message-new-instant") },
        { "Mail", named("message-new-email") },
        { "Reminder", named("alarm-clock-elapsed") },
        { "Alarm", named("alarm-clock-elapsed") },
        { "Alarm2", named("alarm-clock-elapsed") },
        { "Alarm10", named("alarm-clock-elapsed") },
        { "Call", named("phone-incoming-call") },
        { "Call9", named("phone-incoming-call") },
        { "Call10", named("phone-incoming-call") },
        // What would be a silent toast is a silent notification.
        { "", { entry, quiet } },
        { "default", { entry, quiet } },
        { "Alarm11", { entry, quiet } },
        { "message-new-email", { entry, quiet } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(make_desktop_notification({ "t", "b", c.sound }, identity).hints, c.hints)
            << c.sound.value_or("(absent)");
}

}  // namespace
}  // namespace kole::notification
