// POSIX path texts: "/" separates, a leading "/" roots. The answers are those of the
// usual script-runtime path library, except where that library answers an empty text
// for something that is not there (no parent, no name, no extension): those are errors.

#include "bridge/commands/path_forms.h"
#include "bridge/commands/path_rules.h"

#include <algorithm>

namespace kole::bridge::posix_path {

namespace {

// The pieces between separators, without empty and "." ones.
std::vector<std::string_view> pieces_of(std::string_view path)
{
    std::vector<std::string_view> pieces;
    std::size_t at = 0;
    while (at < path.size()) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        std::string_view piece = path.substr(at, end - at);
        if (!piece.empty() && piece != ".")
            pieces.push_back(piece);
        at = end + 1;
    }
    return pieces;
}

// `path` with "." dropped and ".." folded, without a leading or trailing "/". Above a
// root ".." disappears; in a relative path a ".." with nothing to fold into stays.
std::string fold(std::string_view path, bool rooted)
{
    std::vector<std::string_view> kept;
    for (auto piece : pieces_of(path)) {
        if (piece == "..") {
            if (!kept.empty() && kept.back() != "..")
                kept.pop_back();
            else if (!rooted)
                kept.push_back(piece);
            continue;
        }
        kept.push_back(piece);
    }
    std::string text;
    for (auto piece : kept) {
        if (!text.empty())
            text += '/';
        text += piece;
    }
    return text;
}

// The last component: its start and end, ignoring trailing separators; {0, 0} when the
// path has none.
std::pair<std::size_t, std::size_t> last_component(std::string_view path)
{
    std::size_t end = path.size();
    while (end > 0 && path[end - 1] == '/')
        --end;
    const std::size_t slash = path.substr(0, end).rfind('/');
    return {slash == std::string_view::npos ? 0 : slash + 1, end};
}

// `path` appended to `folder` where it stands: an absolute `path` replaces it.
void append_in_place(std::string& folder, std::string_view path)
{
    if (path.empty())
        return;
    if (path.front() == '/' || folder.empty()) {
        folder.assign(path);
        return;
    }
    if (folder.back() != '/')
        folder += '/';
    folder += path;
}

}  // namespace

std::string normalize(std::string_view path)
{
    if (path.empty())
        return ".";
    const bool rooted = path.front() == '/';
    const bool trailing = path.back() == '/';
    std::string text = fold(path, rooted);
    if (text.empty())
        return rooted ? "/" : (trailing ? "./" : ".");
    if (trailing)
        text += '/';
    return rooted ? "/" + text : text;
}

std::string join(const std::vector<std::string>& pieces)
{
    std::string joined;
    for (const auto& piece : pieces) {
        if (piece.empty())
            continue;
        if (!joined.empty())
            joined += '/';
        joined += piece;
    }
    return normalize(joined);
}

std::string resolve(std::string_view cwd, const std::vector<std::string>& pieces)
{
    // One string grows in place, so that many pieces cost their length and no more.
    std::string path(cwd);
    for (const auto& piece : pieces)
        append_in_place(path, piece);
    const bool rooted = !path.empty() && path.front() == '/';
    std::string text = fold(path, rooted);
    if (rooted)
        return "/" + text;
    return text.empty() ? "." : text;
}

Result<std::string> dirname(std::string_view path)
{
    if (path.find_first_not_of('/') == std::string_view::npos)
        return Error(std::string(no_parent_message));
    // The text up to the separator before the last component; only the separators
    // that trail the last component are skipped, as the script runtime does.
    std::size_t end = path.size() - 1;
    while (end >= 1 && path[end] == '/')
        --end;
    while (end >= 1 && path[end] != '/')
        --end;
    if (end == 0)
        return std::string(path.front() == '/' ? "/" : ".");
    // Two leading slashes may mean something of their own, so "//x" keeps them.
    if (end == 1 && path.front() == '/')
        return std::string("//");
    return std::string(path.substr(0, end));
}

Result<std::string> basename(std::string_view path, std::optional<std::string_view> ext)
{
    const auto [start, end] = last_component(path);
    if (start == end)
        return Error(std::string(no_basename_message));
    return strip_extension_suffix(path.substr(start, end - start), ext);
}

Result<std::string> extname(std::string_view path)
{
    const auto [start, end] = last_component(path);
    std::string_view name = path.substr(start, end - start);
    const std::size_t dot = name.rfind('.');
    // No dot, a leading dot only (".profile"), or the name "..".
    if (dot == std::string_view::npos || dot == 0 || name == "..")
        return Error(std::string(no_extension_message));
    return std::string(name.substr(dot + 1));
}

bool is_absolute(std::string_view path)
{
    return !path.empty() && path.front() == '/';
}

std::string append(std::string_view folder, std::string_view path)
{
    std::string text(folder);
    append_in_place(text, path);
    return text;
}

std::string resource_relative(std::string_view path)
{
    std::string text = is_absolute(path) ? "_root_" : "";
    for (auto piece : pieces_of(path)) {
        if (!text.empty())
            text += '/';
        text += piece == ".." ? std::string_view("_up_") : piece;
    }
    return text;
}

}  // namespace kole::bridge::posix_path
