#pragma once

namespace kole::platform::win32 {

// Shows the modal "Error" task dialog that says the web view runtime is missing, with
// the download page as a link; returns when the user closes it.
void show_missing_runtime_dialog();

}  // namespace kole::platform::win32
