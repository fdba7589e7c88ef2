#pragma once

// The application's identity texts, used by the compiled-in configuration and by the
// notification service, which is built before the configuration exists. The installer
// packages are filled in from here too, so each text is on one line in the form
// `inline constexpr std::string_view name = "value";`.

#include <string_view>

namespace kole::config {

inline constexpr std::string_view product_name = "KOLE-CRM";
inline constexpr std::string_view app_version = "1.0.0";
inline constexpr std::string_view identifier = "co.lumeqra.crm";
inline constexpr std::string_view product_authors = "Lumeqra Co.";
inline constexpr std::string_view product_description = "KOLE-CRM Desktop App";
// The CLSID of the program's toast activator on Windows, which Windows starts or asks
// when one of its toasts is clicked in the notification centre.
inline constexpr std::string_view toast_activator_clsid = "{65B6DAB3-D1F9-459D-9370-7923BE127D6C}";
// The executable's name, without the platform's suffix.
inline constexpr std::string_view build_name = "kole_crm";

}  // namespace kole::config
