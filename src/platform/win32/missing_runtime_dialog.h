#pragma once

#include <string>

namespace kole::platform::win32 {

// Shows the modal "Error" task dialog that says the web view runtime is missing, with
// the download page as a link; returns when the user closes it.
void show_missing_runtime_dialog();

// Shows the same "Error" dialog saying that the installed runtime could not be
// started, and why.
void show_runtime_failure_dialog(const std::string& reason);

}  // namespace kole::platform::win32
