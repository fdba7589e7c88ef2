#pragma once

// The application identity a Windows toast is raised under. A build run straight
// from the build output folder is not registered with Windows, so it borrows an
// identity that always is; an installed program uses its own identifier.

#include <string>
#include <string_view>

namespace kole::notification {

// The application user model ID of Windows PowerShell.
inline constexpr std::string_view windows_powershell_identity
    = "{1AC14E77-02E7-4E5D-B744-2EB1AE5198B7}\\WindowsPowerShell\\v1.0\\powershell.exe";

enum class ToastIdentityKind { application, windows_powershell };

// `executable_folder` is the folder holding the executable, rendered as text. Only a
// folder text ending exactly in "\target\debug" or "\target\release" counts as a
// build output folder.
ToastIdentityKind toast_identity_kind(std::string_view executable_folder);

// The identity text: `application_identifier` or the Windows PowerShell one.
std::string toast_identity(std::string_view executable_folder, std::string_view application_identifier);

}  // namespace kole::notification
