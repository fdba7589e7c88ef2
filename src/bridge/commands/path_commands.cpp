/*
 * Answers the page's path commands by checking the arguments and passing them to path_rules or
 * resolve_directory. The path form comes from the folder source, and the same form fills the
 * separator and delimiter into the page script. handle_command rejects unknown names first, then
 * reads the shared `path` argument, then branches by command. Each branch answers the responder
 * once, with either a value or an error text.
 */
#include "bridge/commands/path_commands.h"

#include "bridge/bridge_scripts.h"
#include "bridge/command_args.h"

#include <kole/embedded_scripts.h>

#include <array>
#include <filesystem>

namespace kole::bridge {

namespace {

constexpr std::array commands {"resolve_directory", "resolve", "normalize", "join",
                               "dirname",           "extname", "basename",  "is_absolute"};

// A path from the system may hold bytes that are not UTF-8; the page gets them replaced.
InvokeResponse ok_text(const std::string& text)
{
    // With its default handler, dump throws on invalid UTF-8; the replace handler puts in a
    // substitution character instead.
    return InvokeOkJson {Json(text).dump(-1, ' ', false, Json::error_handler_t::replace)};
}

InvokeResponse answer(Result<std::string> text)
{
    return text ? ok_text(*text) : failure(text.error().message());
}

}  // namespace

PathCommands::PathCommands(FolderSource folders, std::string identifier, CurrentDirectory current_directory)
    : m_folders(std::move(folders))
    , m_identifier(std::move(identifier))
    , m_current_directory(std::move(current_directory))
{
}

Result<std::string> PathCommands::process_directory()
{
    std::error_code error;
    // The error_code overload reports a failure, such as a deleted working directory, without
    // throwing.
    auto directory = std::filesystem::current_path(error);
    if (error)
        return Error("failed to read current dir: " + error.message());
    // u8string gives UTF-8 on each system, but in char8_t, so it is copied over into a plain
    // string.
    const auto text = directory.u8string();
    return std::string(text.begin(), text.end());
}

std::optional<std::string> PathCommands::initialization_script() const
{
    // Dumping as JSON adds the quotes and escapes, so a backslash reaches the script as the valid
    // literal "\\".
    const auto js_char = [](char c) { return Json(std::string(1, c)).dump(); };
    return fill_placeholders(scripts::path_plugin, {{"__SEP__", js_char(path_rules::separator(m_folders.form))},
                                                    {"__DELIMITER__", js_char(path_rules::delimiter(m_folders.form))}});
}

bool PathCommands::handle_command(std::string_view command, InvokeRequest& request, Responder& responder)
{
    // False means the command is not in this set, and the responder is left untouched.
    if (std::find(commands.begin(), commands.end(), command) == commands.end())
        return false;

    const PathForm form = m_folders.form;
    const CommandArgs args(command, request.body);
    // Every command but three takes one `path`.
    const bool takes_path = command != "resolve_directory" && command != "resolve" && command != "join";
    // For the three other commands an empty success stands in, so the check below passes.
    // resolve_directory reads its own `path` later, because there it may be absent.
    const auto path = takes_path ? args.required<std::string>("path") : Result<std::string>(std::string());
    if (!path) {
        responder(failure(path.error().message()));
        return true;
    }

    if (command == "resolve_directory") {
        const auto directory = args.required<std::uint32_t>("directory");
        const auto subpath = args.optional<std::string>("path");
        if (!directory || !subpath) {
            responder(failure((!directory ? directory.error() : subpath.error()).message()));
            return true;
        }
        // An absent `path` stays nullopt, distinct from an empty one. The view points into
        // `subpath`, which outlives the call.
        std::optional<std::string_view> appended;
        if (*subpath)
            appended = **subpath;
        responder(answer(resolve_directory(m_folders, m_identifier, *directory, appended)));
    } else if (command == "resolve" || command == "join") {
        const auto pieces = args.required<std::vector<std::string>>("paths");
        if (!pieces) {
            responder(failure(pieces.error().message()));
            return true;
        }
        // Exactly max_path_pieces pieces are still accepted.
        if (pieces->size() > max_path_pieces) {
            responder(failure(invalid_args_message("paths", command,
                                                   "invalid length " + std::to_string(pieces->size())
                                                       + ", expected at most " + std::to_string(max_path_pieces)
                                                       + " pieces")));
            return true;
        }
        // join answers before the working directory is read, so it works even when that read would
        // fail.
        if (command == "join") {
            responder(ok_text(path_rules::join(form, *pieces)));
            return true;
        }
        // Asked for on every request, so a changed working directory takes effect at once.
        const auto cwd = m_current_directory();
        responder(cwd ? ok_text(path_rules::resolve(form, *cwd, *pieces)) : failure(cwd.error().message()));
    } else if (command == "normalize") {
        responder(ok_text(path_rules::normalize(form, *path)));
    } else if (command == "dirname") {
        responder(answer(path_rules::dirname(form, *path)));
    } else if (command == "extname") {
        responder(answer(path_rules::extname(form, *path)));
    } else if (command == "basename") {
        const auto ext = args.optional<std::string>("ext");
        if (!ext) {
            responder(failure(ext.error().message()));
            return true;
        }
        std::optional<std::string_view> suffix;
        if (*ext)
            suffix = **ext;
        responder(answer(path_rules::basename(form, *path, suffix)));
    } else {
        // Only is_absolute is left here. A name added to `commands` without its own branch would
        // also land here.
        responder(ok_json(path_rules::is_absolute(form, *path)));
    }
    return true;
}

}  // namespace kole::bridge
