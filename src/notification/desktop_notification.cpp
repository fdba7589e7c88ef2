#include "notification/desktop_notification.h"

#include "base/file_uri.h"

#include "notification/toast_document.h"
#include "notification/toast_sound.h"

namespace kole::notification {

std::string escape_notification_markup(std::string_view text)
{
    // The body markup is a small XML subset, so the toast text escapes serve it as well.
    return escape_toast_text(text);
}

BodyFormat body_format_of(const std::vector<std::string>& capabilities)
{
    for (const auto& capability : capabilities) {
        if (capability == body_markup_capability)
            return BodyFormat::markup;
    }
    return BodyFormat::plain;
}

std::string_view freedesktop_sound_name(const std::optional<std::string>& sound)
{
    switch (classify_toast_sound(sound)) {
    case ToastSoundKind::single:
        if (*sound == "Mail")
            return "message-new-email";
        if (*sound == "Reminder")
            return "alarm-clock-elapsed";
        return "message-new-instant";  // IM, SMS
    case ToastSoundKind::looping:
        return sound->starts_with("Call") ? "phone-incoming-call" : "alarm-clock-elapsed";
    case ToastSoundKind::system_default:
    case ToastSoundKind::silent:
        break;
    }
    return {};
}

DesktopNotification make_desktop_notification(const platform::ToastRequest& request, const DesktopIdentity& identity,
                                              BodyFormat body_format)
{
    DesktopNotification notification;
    notification.app_name = identity.app_name;
    notification.summary = request.title.value_or("");
    const auto body = request.body.value_or("");
    notification.body = body_format == BodyFormat::markup ? escape_notification_markup(body) : body;
    if (request.require_interaction)
        notification.expire_timeout = 0;
    // The default action is the click on the notification's body; it needs no label.
    notification.actions = {std::string(default_action), ""};
    notification.hints.push_back({ "desktop-entry", identity.desktop_entry });
    if (!request.icon_path.empty())
        notification.hints.push_back({ "image-path", file_uri(request.icon_path) });
    switch (classify_toast_sound(request.sound)) {
    case ToastSoundKind::silent:
        notification.hints.push_back({ "suppress-sound", true });
        break;
    case ToastSoundKind::system_default:
        break;  // the server's own sound
    case ToastSoundKind::single:
    case ToastSoundKind::looping:
        notification.hints.push_back({ "sound-name", std::string(freedesktop_sound_name(request.sound)) });
        break;
    }
    return notification;
}

}  // namespace kole::notification
