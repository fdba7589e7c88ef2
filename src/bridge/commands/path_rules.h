#pragma once

// Text rules of the path commands. They never touch the file system: every answer is
// computed from the page's text alone (and, for `resolve`, the working directory the
// caller hands in). Two forms: Windows (drive letters, UNC shares, long-path prefixes,
// "\" and "/" both separators) and POSIX ("/" only).

#include "base/result.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kole::bridge {

enum class PathForm { windows, posix };

inline constexpr std::string_view no_parent_message = "path does not have a parent";
inline constexpr std::string_view no_extension_message = "path does not have an extension";
inline constexpr std::string_view no_basename_message = "path does not have a basename";

namespace path_rules {

char separator(PathForm form);
// The separator of path lists (as in PATH).
char delimiter(PathForm form);

// "." pieces dropped, each ".." folded into the piece before it; a result that would be
// empty for "." or ".." is that input, and a trailing separator is kept.
std::string normalize(PathForm form, std::string_view path);
// The pieces joined with the separator and normalized; "." when that leaves nothing.
std::string join(PathForm form, const std::vector<std::string>& pieces);
// `cwd` with each piece appended in turn (an absolute piece starts afresh), normalized.
std::string resolve(PathForm form, std::string_view cwd, const std::vector<std::string>& pieces);
Result<std::string> dirname(PathForm form, std::string_view path);
// The extension of the last component, without its dot.
Result<std::string> extname(PathForm form, std::string_view path);
// The last component, with `ext` removed when the name ends with it (and is longer).
Result<std::string> basename(PathForm form, std::string_view path, std::optional<std::string_view> ext);
bool is_absolute(PathForm form, std::string_view path);

// `path` appended to `folder`: an absolute `path` replaces the folder; an empty one
// leaves it as it is. No normalization.
std::string append(PathForm form, std::string_view folder, std::string_view path);
// `path` made safe to append below the resource folder: ".." pieces become "_up_", a
// root becomes "_root_", "." pieces and drive or share prefixes are dropped.
std::string resource_relative(PathForm form, std::string_view path);

// Removes the Windows long-path prefix ("\\?\") from a computed path where the plain
// form means the same place: "\\?\C:\x" becomes "C:\x", "\\?\UNC\srv\share\x" becomes
// "\\srv\share\x". Other long-path forms (volume names, "\\?\C:" alone) stay, and so
// do paths that hold "/", "." or ".." pieces, which the plain form would read otherwise.
std::string strip_long_path_prefix(std::string_view path);

}  // namespace path_rules

}  // namespace kole::bridge
