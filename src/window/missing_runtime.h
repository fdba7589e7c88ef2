#pragma once

// What the user and the caller are told when Windows has no web view runtime for this
// user, and the wording of web view creation failures.

#include "base/result.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kole::window {

inline constexpr std::string_view missing_runtime_dialog_title = "Error";
inline constexpr std::string_view missing_runtime_failure = "Could not find the webview runtime, make sure it is installed";

enum class LinkMarkup { task_dialog, plain };

// The dialog's text, with the download page as a task dialog hyperlink whose text is
// the page's address (or as the bare address, for a plain message box).
std::string missing_runtime_dialog_content(std::string_view download_url, LinkMarkup markup = LinkMarkup::task_dialog);

// The dialog's text when the web view could not be started for another reason than a
// missing runtime (no markup: `reason` is shown as it is).
std::string runtime_failure_dialog_content(std::string_view reason);

// What the loader's version lookup (GetAvailableCoreWebView2BrowserVersionString) said.
// Only "not found" means that no runtime is installed for this user; any other failure
// (a runtime folder it cannot read, a policy naming a broken one) is an error of its
// own, which the missing-runtime dialog would misreport.
enum class RuntimeLookup { found, missing, failed };
inline constexpr std::int32_t runtime_not_found_code = static_cast<std::int32_t>(0x80070002);
RuntimeLookup runtime_lookup(std::int32_t code, bool has_version);

// "0x80070005": the code as the caller can look it up.
std::string hresult_code(std::int32_t code);

// The failures of web view creation, as setup reports them after "Failed to setup app: ".
// Those of the version lookup end with the loader's code.
Error runtime_missing_error(std::int32_t code);
Error runtime_lookup_error(std::string_view system_text, std::int32_t code);
Error webview2_error(std::string_view system_text);

}  // namespace kole::window
