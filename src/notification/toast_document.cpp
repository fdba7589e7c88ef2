#include "notification/toast_document.h"

#include "base/file_uri.h"

#include "notification/toast_sound.h"

namespace kole::notification {

namespace {

// U+FFFD REPLACEMENT CHARACTER in UTF-8.
constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// The C0 controls that XML 1.0 allows nowhere, not even as character references:
// all but tab, line feed and carriage return.
bool is_xml_forbidden_control(char c)
{
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

// U+FFFE and U+FFFF are not XML characters either; in UTF-8 they are EF BF BE and EF BF BF.
bool is_xml_forbidden_noncharacter(std::string_view text, std::size_t at)
{
    return text.substr(at, 2) == "\xEF\xBF" && at + 2 < text.size()
        && (text[at + 2] == '\xBE' || text[at + 2] == '\xBF');
}

}  // namespace

std::string escape_toast_text(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (is_xml_forbidden_control(c)) {
            escaped += replacement_character;
            continue;
        }
        if (is_xml_forbidden_noncharacter(text, at)) {
            escaped += replacement_character;
            at += 2;
            continue;
        }
        switch (c) {
        case '"':
            escaped += "&quot;";
            break;
        case '&':
            escaped += "&amp;";
            break;
        case '\'':
            escaped += "&apos;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string toast_audio_fragment(const std::optional<std::string>& sound)
{
    switch (classify_toast_sound(sound)) {
    case ToastSoundKind::system_default:
        return {};
    case ToastSoundKind::single:
        return "<audio src=\"ms-winsoundevent:Notification." + *sound + "\" />";
    case ToastSoundKind::looping:
        // No loop attribute: the looping sounds are played once.
        return "<audio src=\"ms-winsoundevent:Notification.Looping." + *sound + "\" />";
    case ToastSoundKind::silent:
        break;
    }
    return "<audio silent=\"true\" />";
}

std::string toast_image_fragment(const std::string& icon_path)
{
    if (icon_path.empty())
        return {};
    return "<image placement=\"appLogoOverride\" src=\"" + escape_toast_text(file_uri(icon_path)) + "\" />";
}

std::string_view toast_template_name(std::uint32_t windows_major_version)
{
    return windows_major_version >= 7 ? "ToastGeneric" : "ToastText04";
}

ToastContent make_toast_content(const platform::ToastRequest& request)
{
    ToastContent content;
    content.duration_attribute = "duration=\"short\"";
    content.title_line = "<text id=\"1\">" + escape_toast_text(request.title.value_or("")) + "</text>";
    content.second_line = "<text id=\"2\"></text>";
    content.third_line = "<text id=\"3\">" + escape_toast_text(request.body.value_or("")) + "</text>";
    content.audio_fragment = toast_audio_fragment(request.sound);
    content.image_fragment = toast_image_fragment(request.icon_path);
    if (request.require_interaction) {
        content.scenario_attribute = staying_scenario_attribute;
        content.actions_fragment = staying_actions_fragment;
    }
    return content;
}

std::string render_toast_document(const ToastContent& content, std::string_view template_name)
{
    auto line = [](std::size_t indent, std::string_view text) { return std::string(indent, ' ') + std::string(text); };
    std::string document;
    document += "<toast " + content.duration_attribute + " " + content.scenario_attribute + ">\n";
    document += line(16, "<visual>\n");
    document += line(20, "<binding template=\"" + std::string(template_name) + "\">\n");
    document += line(24, content.image_fragment + "\n");
    document += line(24, content.title_line + content.second_line + content.third_line + "\n");
    document += line(24, content.progress_fragment + "\n");
    document += line(20, "</binding>\n");
    document += line(16, "</visual>\n");
    document += line(16, content.audio_fragment + "\n");
    document += line(16, content.actions_fragment + "\n");
    document += line(12, "</toast>");
    return document;
}

}  // namespace kole::notification
