/*
 * Checks how a start without a usable WebView2 runtime is explained. runtime_lookup sorts the
 * result of the version query into found, missing or failed, and each outcome has its own wording,
 * so a person is sent to the download only when the runtime is really absent. The message texts
 * are compared in full.
 */
#include "window/missing_runtime.h"

#include "config/naming.h"

#include <gtest/gtest.h>

namespace kole::window {
namespace {

TEST(MissingRuntime, DialogTextWithTheDownloadLink)
{
    EXPECT_EQ(missing_runtime_dialog_title, "Error");
    // By default the address is wrapped in an A element, which a Windows task dialog can show as a
    // link. LinkMarkup::plain gives the same words without the tags, for places that would show
    // them literally.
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
    // Only the presence of the configured address is checked, so changing it does not break this
    // test.
    EXPECT_NE(missing_runtime_dialog_content(naming::webview2_download_url).find(naming::webview2_download_url),
              std::string::npos);
}

TEST(MissingRuntime, FailureTextsAsSetupReportsThem)
{
    EXPECT_EQ("Failed to setup app: " + runtime_missing_error(runtime_not_found_code).message(),
              "Failed to setup app: runtime error: Could not find the webview runtime, make sure it is installed "
              "(0x80070002)");
    // The code is cast because an HRESULT is signed, while its usual hexadecimal form with the top
    // bit set is too large for a signed 32-bit value. The message prints the unsigned form again.
    EXPECT_EQ(runtime_lookup_error("Access is denied.", static_cast<std::int32_t>(0x80070005)).message(),
              "failed to create webview: WebView2 error: the runtime could not be looked up: Access is denied. "
              "(0x80070005)");
    EXPECT_EQ(webview2_error("Access is denied.").message(),
              "failed to create webview: WebView2 error: Access is denied.");
}

// GetAvailableCoreWebView2BrowserVersionString answers HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
// when no runtime is installed (Microsoft, "WebView2 Win32 C++ Globals",
// learn.microsoft.com/microsoft-edge/webview2/reference/win32/webview2-idl); any
// other failure is its own error.
TEST(MissingRuntime, OnlyNotFoundMeansThatTheRuntimeIsMissing)
{
    // The table keeps codes unsigned so that they read as documented; the loop casts them for the
    // call.
    struct Case {
        std::uint32_t code;
        bool has_version;
        RuntimeLookup expected;
    } cases[] = {
        {0x00000000, true, RuntimeLookup::found},
        {0x80070002, false, RuntimeLookup::missing},
        {0x00000000, false, RuntimeLookup::missing},  // an older loader's "none"
        {0x80070005, false, RuntimeLookup::failed},   // E_ACCESSDENIED
        {0x80070714, false, RuntimeLookup::failed},   // a client library without its version record
        {0x80070003, false, RuntimeLookup::failed},   // path not found: not the loader's "none"
        {0x80004005, true, RuntimeLookup::failed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(runtime_lookup(static_cast<std::int32_t>(c.code), c.has_version), c.expected) << hresult_code(
            static_cast<std::int32_t>(c.code));
}

TEST(MissingRuntime, AFailedStartSaysWhyAndNeverThatTheRuntimeIsMissing)
{
    // The reason here says "File not found", which could be taken for a missing runtime; the
    // dialog must still show it as an ordinary failure.
    const std::string content = runtime_failure_dialog_content("failed to create webview: WebView2 error: File not found.");
    EXPECT_EQ(content, "The web view could not be started.\n\nfailed to create webview: WebView2 error: File not found.");
    EXPECT_EQ(content.find("Could not find the WebView2 Runtime"), std::string::npos);
}

}  // namespace
}  // namespace kole::window
