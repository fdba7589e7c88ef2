#pragma once

// The toast XML that Windows is given. Platform-free so that the exact text can be
// checked anywhere: Windows is strict about the schema and silent about rejections.

#include "platform/toast_request.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kole::notification {

// The finished, already escaped fragments of one toast; the document is their
// concatenation into fixed lines.
struct ToastContent {
    std::string duration_attribute;
    std::string scenario_attribute;
    std::string title_line;
    std::string second_line;
    std::string third_line;
    std::string image_fragment;
    std::string audio_fragment;
    std::string progress_fragment;
    std::string actions_fragment;
};

// Replaces `"`, `&`, `'`, `<` and `>` by their entities, and each character that XML
// 1.0 forbids (the C0 controls other than tab, line feed and carriage return, U+FFFE,
// U+FFFF) by U+FFFD, so that any text gives a document Windows will load. Everything
// else, line breaks included, is copied.
std::string escape_toast_text(std::string_view text);

// The `audio` element for a sound name; empty for "Default" so the system's own
// toast sound plays.
std::string toast_audio_fragment(const std::optional<std::string>& sound);

// The image in the app logo's place, from the shell's own PNG file; empty without one.
std::string toast_image_fragment(const std::string& icon_path);

// "ToastGeneric" from Windows 10 on (major version 7 and up), "ToastText04" before.
std::string_view toast_template_name(std::uint32_t windows_major_version);

// A toast that must stay until the person acts: the reminder scenario, which Windows
// shows expanded and keeps on screen until it is clicked or dismissed, with the one
// button that scenario needs to be honoured, the system's own "Dismiss".
inline constexpr std::string_view staying_scenario_attribute = "scenario=\"reminder\"";
inline constexpr std::string_view staying_actions_fragment
    = "<actions><action activationType=\"system\" arguments=\"dismiss\" content=\"\" /></actions>";

ToastContent make_toast_content(const platform::ToastRequest& request);

// Eleven lines joined by "\n", no XML declaration and no trailing line break.
std::string render_toast_document(const ToastContent& content, std::string_view template_name);

}  // namespace kole::notification
