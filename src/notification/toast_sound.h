#pragma once

// The sound names a page may give a toast. Both the Windows toast and the desktop
// notification classify the name the same way, so the table lives here once.

#include <optional>
#include <string>
#include <string_view>

namespace kole::notification {

enum class ToastSoundKind {
    silent,          // no name, or a name we do not know
    system_default,  // "Default": whatever the system plays for a toast
    single,          // "IM", "Mail", "Reminder", "SMS"
    looping,         // "Alarm", "Alarm2".."Alarm10", "Call", "Call2".."Call10"
};

// Exact, case-sensitive match against the known names.
ToastSoundKind classify_toast_sound(const std::optional<std::string>& sound);

}  // namespace kole::notification
