#pragma once

// What a page may ask the person for, under the names the web's Permissions API uses,
// with the words a browser's prompt says for each.

#include <bitset>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace kole::permission {

enum class Kind {
    camera,
    microphone,
    display_capture,
    geolocation,
    clipboard_read,
    pointer_lock,
    protected_media,
};
inline constexpr std::size_t kind_count = 7;

// The kinds one request asks for together (a camera and a microphone in one call).
using Kinds = std::bitset<kind_count>;

Kinds kinds_of(std::initializer_list<Kind> kinds);
bool has(const Kinds& kinds, Kind kind);

// "camera", "display-capture", "clipboard-read", ...: the name in the answers file and
// in navigator.permissions.query.
std::string_view kind_name(Kind kind);
std::optional<Kind> kind_named(std::string_view name);

// What the prompt says the page wants to do: "use your camera".
std::string_view kind_words(Kind kind);

// Whether an Allow holds beyond the one request. Browsers ask again every time a page
// wants to share the screen; a Block holds like any other.
bool remembers_allow(Kind kind);

}  // namespace kole::permission
