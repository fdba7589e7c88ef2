#pragma once

// The page's navigator.setAppBadge() / clearAppBadge(), as the notification set's
// "set_app_badge" command: no count is a plain mark, 0 takes the badge away.

#include "bridge/invoke.h"
#include "platform/platform.h"

namespace kole::notification {

inline constexpr std::string_view set_app_badge_command = "set_app_badge";

// Reads the command's arguments into the badge the window shows.
Result<platform::AppBadge> read_app_badge(const bridge::InvokeBody& body);

}  // namespace kole::notification
