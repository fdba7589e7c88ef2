#pragma once

// The application's identity texts, used by the compiled-in configuration and by the
// notification service, which is built before the configuration exists.

#include <string_view>

namespace kole::config {

inline constexpr std::string_view product_name = "KOLE-CRM";
inline constexpr std::string_view app_version = "1.0.0";
inline constexpr std::string_view identifier = "co.lumeqra.crm";

}  // namespace kole::config
