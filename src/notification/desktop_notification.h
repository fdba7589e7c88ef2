#pragma once

// A toast as the arguments of org.freedesktop.Notifications.Notify. Kept apart from
// the D-Bus code so that the mapping is testable without a notification server; the
// backend only marshals these values.

#include "platform/toast_request.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kole::notification {

struct DesktopHint {
    std::string name;
    std::variant<bool, std::string> value;

    friend bool operator==(const DesktopHint&, const DesktopHint&) = default;
};

// The Notify arguments, in call order.
struct DesktopNotification {
    std::string app_name;
    std::uint32_t replaces_id = 0;  // 0: a new notification
    std::string app_icon;           // none: the desktop entry supplies the icon
    std::string summary;
    std::string body;  // notification markup
    std::vector<std::string> actions;
    std::vector<DesktopHint> hints;
    std::int32_t expire_timeout = -1;  // the server's default
};

// The action key that a click on the notification's body reports.
inline constexpr std::string_view default_action = "default";

// Who is notifying: the product name shown by the server, and the desktop entry
// (without ".desktop") that it can take the icon and settings from.
struct DesktopIdentity {
    std::string app_name;
    std::string desktop_entry;
};

// Escapes the five characters the body markup gives meaning to, so that a body is
// shown as the page wrote it.
std::string escape_notification_markup(std::string_view text);

// How the server reads the body: as markup only where it announces "body-markup"
// among its capabilities; elsewhere as plain text, which must not be escaped.
enum class BodyFormat { plain, markup };

inline constexpr std::string_view body_markup_capability = "body-markup";

BodyFormat body_format_of(const std::vector<std::string>& capabilities);

// The freedesktop sound-naming name for a toast sound; empty for "Default" and for
// names that make the toast silent.
std::string_view freedesktop_sound_name(const std::optional<std::string>& sound);

// A notification that requires interaction never expires; others take the server's
// default time.
DesktopNotification make_desktop_notification(const platform::ToastRequest& request, const DesktopIdentity& identity,
                                              BodyFormat body_format = BodyFormat::markup);

}  // namespace kole::notification
