/*
 * Sends each path question to the Windows or the POSIX implementation, picked by the `form`
 * argument on every call, so both sets of rules are available on any system. Two text helpers sit
 * beside this dispatch: one trims a file name's suffix, the other takes the long-path prefix off
 * Windows paths.
 */
#include "bridge/commands/path_rules.h"

#include "bridge/commands/path_forms.h"

namespace kole::bridge {

std::string strip_extension_suffix(std::string_view name, std::optional<std::string_view> ext)
{
    // A name that is all extension keeps it: the answer is never an empty name.
    if (ext && !ext->empty() && name.size() > ext->size() && name.ends_with(*ext))
        name.remove_suffix(ext->size());
    // The suffix is compared as plain text, case included, and needs no dot: "notes" without "es"
    // gives "not".
    return std::string(name);
}

namespace path_rules {

// Relies on the caller's parameter being named `form`, and on both namespaces declaring the same
// function. Only the chosen side is evaluated.
#define KOLE_BY_FORM(call) (form == PathForm::windows ? windows_path::call : posix_path::call)

char separator(PathForm form)
{
    return form == PathForm::windows ? '\\' : '/';
}

char delimiter(PathForm form)
{
    return form == PathForm::windows ? ';' : ':';
}

std::string normalize(PathForm form, std::string_view path)
{
    return KOLE_BY_FORM(normalize(path));
}

std::string join(PathForm form, const std::vector<std::string>& pieces)
{
    return KOLE_BY_FORM(join(pieces));
}

std::string resolve(PathForm form, std::string_view cwd, const std::vector<std::string>& pieces)
{
    return KOLE_BY_FORM(resolve(cwd, pieces));
}

Result<std::string> dirname(PathForm form, std::string_view path)
{
    return KOLE_BY_FORM(dirname(path));
}

Result<std::string> extname(PathForm form, std::string_view path)
{
    return KOLE_BY_FORM(extname(path));
}

Result<std::string> basename(PathForm form, std::string_view path, std::optional<std::string_view> ext)
{
    return KOLE_BY_FORM(basename(path, ext));
}

bool is_absolute(PathForm form, std::string_view path)
{
    return KOLE_BY_FORM(is_absolute(path));
}

std::string append(PathForm form, std::string_view folder, std::string_view path)
{
    return KOLE_BY_FORM(append(folder, path));
}

std::string resource_relative(PathForm form, std::string_view path)
{
    return KOLE_BY_FORM(resource_relative(path));
}

#undef KOLE_BY_FORM

std::string strip_long_path_prefix(std::string_view path)
{
    constexpr std::string_view long_prefix = "\\\\?\\";
    if (!path.starts_with(long_prefix))
        return std::string(path);
    std::string_view rest = path.substr(long_prefix.size());
    const bool share = rest.starts_with("UNC\\");
    // The size test comes first so that the indexing stays in range. `| 0x20` folds ASCII capitals
    // to lower case, so "C" and "c" both pass. The backslash is required because a bare "C:" means
    // the current directory on that drive.
    const bool drive_root = rest.size() >= 3 && ((rest[0] | 0x20) >= 'a' && (rest[0] | 0x20) <= 'z')
        && rest[1] == ':' && rest[2] == '\\';
    if (!share && !drive_root)
        return std::string(path);
    // Without the prefix "/" would separate and "." and ".." would fold, so a path
    // holding them names another place in the plain form and keeps its prefix.
    const bool literal_only = rest.find('/') == std::string_view::npos && !rest.ends_with("\\.")
        && !rest.ends_with("\\..") && rest.find("\\.\\") == std::string_view::npos
        && rest.find("\\..\\") == std::string_view::npos;
    if (!literal_only)
        return std::string(path);
    // For a share, the four characters of "UNC\" give way to two backslashes: "UNC\srv\share"
    // becomes "\\srv\share".
    return share ? "\\\\" + std::string(rest.substr(4)) : std::string(rest);
}

}  // namespace path_rules

}  // namespace kole::bridge
