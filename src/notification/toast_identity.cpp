#include "notification/toast_identity.h"

namespace kole::notification {

ToastIdentityKind toast_identity_kind(std::string_view executable_folder)
{
    if (executable_folder.ends_with("\\target\\debug") || executable_folder.ends_with("\\target\\release"))
        return ToastIdentityKind::windows_powershell;
    return ToastIdentityKind::application;
}

std::string toast_identity(std::string_view executable_folder, std::string_view application_identifier)
{
    switch (toast_identity_kind(executable_folder)) {
    case ToastIdentityKind::windows_powershell:
        return std::string(windows_powershell_identity);
    case ToastIdentityKind::application:
        break;
    }
    return std::string(application_identifier);
}

}  // namespace kole::notification
