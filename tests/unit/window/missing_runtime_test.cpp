#include "window/missing_runtime.h"

#include "config/naming.h"

#include <gtest/gtest.h>

namespace kole::window {
namespace {

TEST(MissingRuntime, DialogTextWithTheDownloadLink)
{
    EXPECT_EQ(missing_runtime_dialog_title, "Error");
    EXPECT_EQ(missing_runtime_dialog_content("https://example.test/get"),
              "Could not find the WebView2 Runtime.\n"
              "\n"
              "Make sure it is installed or download it from <A href=\"https://example.test/get\">"
              "https://example.test/get</A>\n"
              "\n"
              "You may have it installed on another user account, but it is not available for this one.");
    EXPECT_EQ(missing_runtime_dialog_content("https://example.test/get", LinkMarkup::plain),
              "Could not find the WebView2 Runtime.\n\nMake sure it is installed or download it from "
              "https://example.test/get\n\n"
              "You may have it installed on another user account, but it is not available for this one.");
    EXPECT_NE(missing_runtime_dialog_content(naming::webview2_download_url).find(naming::webview2_download_url),
              std::string::npos);
}

TEST(MissingRuntime, FailureTextsAsSetupReportsThem)
{
    EXPECT_EQ("Failed to setup app: " + runtime_missing_error().message(),
              "Failed to setup app: runtime error: Could not find the webview runtime, make sure it is installed");
    EXPECT_EQ(webview2_error("Access is denied.").message(),
              "failed to create webview: WebView2 error: Access is denied.");
}

TEST(MissingRuntime, AFailedStartSaysWhyAndNeverThatTheRuntimeIsMissing)
{
    const std::string content = runtime_failure_dialog_content("failed to create webview: WebView2 error: File not found.");
    EXPECT_EQ(content, "The web view could not be started.\n\nfailed to create webview: WebView2 error: File not found.");
    EXPECT_EQ(content.find("Could not find the WebView2 Runtime"), std::string::npos);
}

}  // namespace
}  // namespace kole::window
