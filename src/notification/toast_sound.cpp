#include "notification/toast_sound.h"

#include <array>

namespace kole::notification {

namespace {

// "Alarm", "Call" and the same with a number from 2 to 10.
bool is_looping_sound(std::string_view name)
{
    for (std::string_view stem : { std::string_view("Alarm"), std::string_view("Call") }) {
        if (!name.starts_with(stem))
            continue;
        std::string_view number = name.substr(stem.size());
        if (number.empty() || number == "10")
            return true;
        return number.size() == 1 && number[0] >= '2' && number[0] <= '9';
    }
    return false;
}

}  // namespace

ToastSoundKind classify_toast_sound(const std::optional<std::string>& sound)
{
    static constexpr std::array<std::string_view, 4> single_sounds = { "IM", "Mail", "Reminder", "SMS" };
    if (!sound)
        return ToastSoundKind::silent;
    if (*sound == "Default")
        return ToastSoundKind::system_default;
    for (std::string_view name : single_sounds) {
        if (*sound == name)
            return ToastSoundKind::single;
    }
    if (is_looping_sound(*sound))
        return ToastSoundKind::looping;
    return ToastSoundKind::silent;
}

}  // namespace kole::notification
