// Windows path texts. A path is a prefix (drive "C:", share "\\server\share", device
// "\\.\name" or one of the long-path forms "\\?\..."), an optional root separator and
// components. Both "\" and "/" separate, except after a long-path prefix, where only "\"
// does. Results use "\".

#include "bridge/commands/path_forms.h"
#include "bridge/commands/path_rules.h"

#include <algorithm>

namespace kole::bridge::windows_path {

namespace {

enum class Prefix { none, disk, unc, device, verbatim, verbatim_disk, verbatim_unc };

bool is_verbatim(Prefix prefix)
{
    return prefix == Prefix::verbatim || prefix == Prefix::verbatim_disk || prefix == Prefix::verbatim_unc;
}

bool is_any_separator(char c)
{
    return c == '\\' || c == '/';
}

bool is_drive_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool starts_with_drive(std::string_view text)
{
    return text.size() >= 2 && is_drive_letter(text[0]) && text[1] == ':';
}

struct Component {
    std::string_view text;
    std::size_t end = 0;  // offset just past it in the whole path
};

struct ParsedPath {
    Prefix prefix = Prefix::none;
    std::string_view prefix_text;
    bool physical_root = false;  // a separator right after the prefix
    std::size_t body_start = 0;  // where the components begin
    std::vector<Component> components;

    // Shares, devices and long-path forms are rooted even without a separator.
    bool has_root() const { return physical_root || (prefix != Prefix::none && prefix != Prefix::disk); }
    // Where the root ends: what is left of the path when every component is gone.
    std::size_t root_end() const { return physical_root ? body_start : prefix_text.size(); }
};

// The length of the piece of `text` up to the next separator.
std::size_t piece_length(std::string_view text, bool verbatim)
{
    auto at = std::find_if(text.begin(), text.end(), [verbatim](char c) {
        return c == '\\' || (!verbatim && c == '/');
    });
    return static_cast<std::size_t>(at - text.begin());
}

// The prefix of `path` and its length.
std::pair<Prefix, std::size_t> parse_prefix(std::string_view path)
{
    if (path.size() < 2 || !is_any_separator(path[0]) || !is_any_separator(path[1]))
        return {starts_with_drive(path) ? Prefix::disk : Prefix::none, starts_with_drive(path) ? 2 : 0};

    // A long-path prefix means what it says only when spelled with backslashes.
    if (path.starts_with("\\\\?\\")) {
        std::string_view rest = path.substr(4);
        if (rest.starts_with("UNC\\")) {
            std::size_t at = 8;
            at += piece_length(path.substr(at), true);
            if (at < path.size())
                at += 1 + piece_length(path.substr(at + 1), true);
            return {Prefix::verbatim_unc, at};
        }
        if (starts_with_drive(rest) && (rest.size() == 2 || rest[2] == '\\'))
            return {Prefix::verbatim_disk, 6};
        return {Prefix::verbatim, 4 + piece_length(rest, true)};
    }
    if (path.size() >= 4 && path[2] == '.' && is_any_separator(path[3]))
        return {Prefix::device, 4 + piece_length(path.substr(4), false)};

    const std::size_t server = piece_length(path.substr(2), false);
    const std::size_t share_start = 2 + server + 1;
    if (server == 0 || share_start >= path.size())
        return {Prefix::none, 0};
    const std::size_t share = piece_length(path.substr(share_start), false);
    if (share == 0)
        return {Prefix::none, 0};
    return {Prefix::unc, share_start + share};
}

ParsedPath parse(std::string_view path)
{
    ParsedPath parsed;
    auto [prefix, length] = parse_prefix(path);
    parsed.prefix = prefix;
    parsed.prefix_text = path.substr(0, length);
    const bool verbatim = is_verbatim(prefix);
    auto is_separator = [verbatim](char c) { return c == '\\' || (!verbatim && c == '/'); };

    std::size_t at = length;
    if (at < path.size() && is_separator(path[at])) {
        parsed.physical_root = true;
        ++at;
    }
    parsed.body_start = at;
    while (at < path.size()) {
        const std::size_t size = piece_length(path.substr(at), verbatim);
        std::string_view piece = path.substr(at, size);
        // "." is not a component, except as the first piece of a relative path and
        // anywhere in a long-path form, where the system takes every piece literally.
        const bool keep_dot = verbatim || (at == length && !parsed.physical_root);
        if (!piece.empty() && (piece != "." || keep_dot))
            parsed.components.push_back({piece, at + size});
        at += size + 1;
    }
    return parsed;
}

// The prefix as it appears in results: shares and devices with backslashes.
std::string prefix_text(const ParsedPath& parsed)
{
    std::string text(parsed.prefix_text);
    if (!is_verbatim(parsed.prefix))
        std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

// The path with "." dropped and ".." folded. Above a root ".." stays at the root; in a
// relative path a ".." with nothing before it to fold into is kept.
std::string fold(const ParsedPath& parsed)
{
    std::vector<std::string_view> kept;
    for (const auto& component : parsed.components) {
        if (component.text == ".")
            continue;
        if (component.text == "..") {
            if (!kept.empty() && kept.back() != "..")
                kept.pop_back();
            else if (!parsed.has_root())
                kept.push_back(component.text);
            continue;
        }
        kept.push_back(component.text);
    }

    std::string text = prefix_text(parsed);
    // A long-path form without a root separator keeps its exact spelling.
    if (parsed.physical_root || parsed.prefix == Prefix::unc || parsed.prefix == Prefix::device)
        text += '\\';
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0)
            text += '\\';
        text += kept[i];
    }
    return text;
}

bool ends_with_separator(std::string_view text)
{
    return !text.empty() && is_any_separator(text.back());
}

// Case-insensitive comparison of two drive letters ("C:" and "c:").
bool same_drive(std::string_view a, std::string_view b)
{
    return starts_with_drive(a) && starts_with_drive(b) && (a[0] | 0x20) == (b[0] | 0x20);
}

// One step of `resolve`: `piece` taken relative to `base`. `working` is the process's
// folder, which is also its current folder on that folder's drive.
std::string push(std::string base, std::string_view piece, std::string_view working)
{
    if (piece.empty())
        return base;
    const ParsedPath parsed = parse(piece);
    if (parsed.prefix == Prefix::disk && !parsed.physical_root) {
        // "D:x" goes on from `base` when that is on D:, else from the folder the process
        // uses on D:: the working folder when it is on D:, the drive's root otherwise.
        std::string_view rest = piece.substr(2);
        if (!same_drive(base, piece))
            base = same_drive(working, piece) ? std::string(working) : std::string(piece.substr(0, 2)) + "\\";
        piece = rest;
        if (piece.empty())
            return base;
    } else if (parsed.prefix != Prefix::none) {
        return std::string(piece);
    } else if (parsed.physical_root) {
        // "\x" is relative to the root of `base`'s drive or share. Only the prefix is
        // read: `base` may be long.
        base.resize(parse_prefix(base).second);
        base += piece;
        return base;
    }
    if (!ends_with_separator(base))
        base += '\\';
    base += piece;
    return base;
}

}  // namespace

std::string normalize(std::string_view path)
{
    const ParsedPath parsed = parse(path);
    std::string text = fold(parsed);
    // A separator after a bare "C:" would turn "the current folder on C:" into C:'s root.
    const bool bare_drive = parsed.prefix == Prefix::disk && !parsed.physical_root && text.size() == 2;
    if (ends_with_separator(path) && !text.empty() && !ends_with_separator(text) && !bare_drive)
        text += '\\';
    if (text.empty() && (path == "." || path == ".."))
        return std::string(path);
    return path_rules::strip_long_path_prefix(text);
}

std::string join(const std::vector<std::string>& pieces)
{
    // A separator between pieces, so that no two run together; the pieces' own leading
    // separators are dropped, so that two pieces never make a "\\server\share".
    std::string joined;
    for (const auto& piece : pieces) {
        std::string_view text = piece;
        if (joined.empty()) {
            // Nor does a first piece made only of separators begin one.
            const std::size_t leading = std::min(text.find_first_not_of("\\/"), text.size());
            if (leading == text.size() && leading > 1)
                text = text.substr(leading - 1);
        } else {
            text.remove_prefix(std::min(text.find_first_not_of("\\/"), text.size()));
            if (!text.empty() && !ends_with_separator(joined))
                joined += '\\';
        }
        joined += text;
    }
    std::string text = fold(parse(joined));
    return text.empty() ? "." : path_rules::strip_long_path_prefix(text);
}

std::string resolve(std::string_view cwd, const std::vector<std::string>& pieces)
{
    std::string path(cwd);
    for (const auto& piece : pieces)
        path = push(std::move(path), piece, cwd);
    return path_rules::strip_long_path_prefix(fold(parse(path)));
}

Result<std::string> dirname(std::string_view path)
{
    const ParsedPath parsed = parse(path);
    if (parsed.components.empty())
        return Error(std::string(no_parent_message));
    const auto& components = parsed.components;
    const std::size_t end = components.size() >= 2 ? components[components.size() - 2].end : parsed.root_end();
    return path_rules::strip_long_path_prefix(path.substr(0, end));
}

Result<std::string> basename(std::string_view path, std::optional<std::string_view> ext)
{
    const ParsedPath parsed = parse(path);
    if (parsed.components.empty() || parsed.components.back().text == "." || parsed.components.back().text == "..")
        return Error(std::string(no_basename_message));
    return strip_extension_suffix(parsed.components.back().text, ext);
}

Result<std::string> extname(std::string_view path)
{
    auto name = basename(path, std::nullopt);
    const auto dot = name ? name->rfind('.') : std::string::npos;
    // A name whose only dot leads (".profile") has no extension.
    if (dot == std::string::npos || dot == 0)
        return Error(std::string(no_extension_message));
    return name->substr(dot + 1);
}

bool is_absolute(std::string_view path)
{
    const ParsedPath parsed = parse(path);
    return parsed.prefix != Prefix::none && parsed.has_root();
}

std::string append(std::string_view folder, std::string_view path)
{
    return push(std::string(folder), path, folder);
}

std::string resource_relative(std::string_view path)
{
    const ParsedPath parsed = parse(path);
    std::vector<std::string_view> pieces;
    if (parsed.has_root())
        pieces.push_back("_root_");
    for (const auto& component : parsed.components) {
        if (component.text == "..")
            pieces.push_back("_up_");
        else if (component.text != ".")
            pieces.push_back(component.text);
    }
    std::string text;
    for (auto piece : pieces) {
        if (!text.empty())
            text += '\\';
        text += piece;
    }
    return text;
}

}  // namespace kole::bridge::windows_path
