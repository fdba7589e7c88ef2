/*
 * Tests how numbered base folders and the page's path commands turn into answers, using made-up
 * variables, files and folders. FakeEnvironment keeps these in maps and builds the FolderSource
 * that resolve_directory or a PathCommands object then queries. The folder tests call
 * resolve_directory directly, while tests of command answers go through call(), which hands a JSON
 * or byte body to handle_command and turns the response into text. The current directory is a
 * callback, so its failure can be tested as well.
 */
#include "bridge/commands/path_commands.h"

#include <gtest/gtest.h>

#include <map>

namespace kole::bridge {
namespace {

using platform::KnownFolder;

// Becomes a path component for numbers 13 to 17; number 17 adds a logs folder below it.
constexpr std::string_view identifier = "co.lumeqra.crm";

// A Linux environment: variables and files held in maps.
struct FakeEnvironment {
    // The transparent std::less<> lets view() search by string_view without building a std::string
    // first.
    std::map<std::string, std::string, std::less<>> variables;
    std::map<std::string, std::string> files;

    FolderEnvironment view() const
    {
        // Both lookups capture this and read the maps when called, so the environment must still
        // be alive whenever a folder is looked up, and later changes to the maps are seen.
        return {[this](std::string_view name) -> std::optional<std::string> {
                    auto found = variables.find(name);
                    return found == variables.end() ? std::nullopt : std::optional(found->second);
                },
                [this](const std::string& path) -> std::optional<std::string> {
                    auto found = files.find(path);
                    return found == files.end() ? std::nullopt : std::optional(found->second);
                }};
    }

    FolderSource source() const
    {
        // The first callback owns its copy of the view, but that copy still points back to this
        // object's maps. The second supplies the folder behind number 11.
        return {PathForm::posix, [environment = view()](KnownFolder folder) { return xdg_known_folder(environment, folder); },
                [] { return std::optional<std::string>("/opt/kole"); }};
    }
};

// A raw literal, so the backslash in Pic\"tures reaches the parser, which has to undo the escape.
// The value ending in a slash must lose it, and $HOME must expand both alone and as a prefix.
const char* const user_dirs = R"(# written by the user-dirs tool
XDG_DESKTOP_DIR="$HOME/Desktop"
XDG_DOWNLOAD_DIR="$HOME/Down loads/"
XDG_MUSIC_DIR="/srv/music"
XDG_PICTURES_DIR="$HOME/Pic\"tures"
XDG_VIDEOS_DIR=relative/not/allowed
XDG_TEMPLATES_DIR="$HOME"
XDG_DOCUMENTS_DIR="$HOME/Old"
XDG_DOCUMENTS_DIR="$HOME/Documents"
)";

// Numbers without a folder, and folders the environment does not configure.
constexpr const char* unknown = nullptr;

TEST(BaseFolders, LinuxTableFromXdgEnvironment)
{
    FakeEnvironment environment;
    // XDG_DATA_HOME is absolute and is used as given. The relative XDG_CACHE_HOME is ignored in
    // favour of $HOME/.cache, and the unset XDG_CONFIG_HOME falls back to $HOME/.config, which is
    // also where user-dirs.dirs is looked for.
    environment.variables = {{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/data"}, {"XDG_CACHE_HOME", "relative/ignored"}};
    environment.files["/home/u/.config/user-dirs.dirs"] = user_dirs;
    // Covers 1 to 23 without gaps, then the values just outside, 0 and 24, and the largest 32-bit
    // number, which must be refused like any other unknown one.
    const std::vector<std::pair<std::uint32_t, const char*>> table {
        {1, "/srv/music"},
        {2, "/home/u/.cache"},
        {3, "/home/u/.config"},
        {4, "/data"},
        {5, "/data"},
        {6, "/home/u/Documents"},  // the last line for a key wins
        {7, "/home/u/Down loads"},
        {8, "/home/u/Pic\"tures"},
        {9, unknown},  // not in the file
        {10, unknown},  // relative values are not allowed
        {11, "/opt/kole"},
        {12, "/tmp"},
        {13, "/home/u/.config/co.lumeqra.crm"},
        {14, "/data/co.lumeqra.crm"},
        {15, "/data/co.lumeqra.crm"},
        {16, "/home/u/.cache/co.lumeqra.crm"},
        {17, "/data/co.lumeqra.crm/logs"},
        {18, "/home/u/Desktop"},
        {19, unknown},
        {20, unknown},
        {21, "/home/u"},
        {22, unknown},
        {23, "/home/u"},
        {0, unknown},
        {24, unknown},
        {4294967295u, unknown},
    };
    const auto source = environment.source();
    for (const auto& [number, expected] : table) {
        auto got = resolve_directory(source, identifier, number, std::nullopt);
        // On failure the error text takes the place of the path, so a mismatch prints the reason.
        // The null marker cannot be compared with a string, hence the separate branch.
        if (expected)
            EXPECT_EQ(got.ok() ? *got : got.error().message(), expected) << number;
        else
            EXPECT_EQ(got.ok() ? *got : got.error().message(), unknown_path_message) << number;
    }

    EXPECT_EQ(*resolve_directory(source, identifier, 14, "a/b"), "/data/co.lumeqra.crm/a/b");
    EXPECT_EQ(*resolve_directory(source, identifier, 21, "/etc/x"), "/etc/x");  // an absolute path replaces
    // Number 11 rewrites the given path where 21 lets an absolute one replace the folder: ".."
    // becomes "_up_", a leading root becomes "_root_" and "." is dropped, so the result stays
    // below /opt/kole.
    EXPECT_EQ(*resolve_directory(source, identifier, 11, "../x/./y"), "/opt/kole/_up_/x/y");
    EXPECT_EQ(*resolve_directory(source, identifier, 11, "/etc"), "/opt/kole/_root_/etc");
}

TEST(BaseFolders, LinuxWithoutHome)
{
    FakeEnvironment environment;
    // An empty HOME counts as missing. Numbers 2, 4 and 21 then have nothing to fall back on, and
    // 18 fails because its line needs $HOME, while 1 still works from the same file since "/m" is
    // absolute. XDG_CONFIG_HOME also moves the place where that file is read.
    environment.variables = {{"TMPDIR", "/var/tmp"}, {"XDG_CONFIG_HOME", "/cfg"}, {"HOME", ""}};
    environment.files["/cfg/user-dirs.dirs"] = "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_MUSIC_DIR=\"/m\"\n";
    const auto source = environment.source();
    EXPECT_EQ(*resolve_directory(source, identifier, 12, std::nullopt), "/var/tmp");
    EXPECT_EQ(*resolve_directory(source, identifier, 13, std::nullopt), "/cfg/co.lumeqra.crm");
    EXPECT_EQ(*resolve_directory(source, identifier, 1, std::nullopt), "/m");
    for (std::uint32_t number : {2u, 4u, 18u, 21u})
        EXPECT_EQ(resolve_directory(source, identifier, number, std::nullopt).error().message(), unknown_path_message)
            << number;
}

TEST(BaseFolders, WindowsTableFromKnownFolders)
{
    // Folders left out of this map stand for ones the system fails to supply.
    const std::map<KnownFolder, std::string> known {
        {KnownFolder::roaming_app_data, "C:\\Users\\u\\AppData\\Roaming"},
        {KnownFolder::local_app_data, "C:\\Users\\u\\AppData\\Local"},
        {KnownFolder::home, "C:\\Users\\u"},
        {KnownFolder::temp, "\\\\?\\C:\\Temp"},
    };
    FolderSource source {PathForm::windows,
                         [&known](KnownFolder folder) -> std::optional<std::string> {
                             auto found = known.find(folder);
                             return found == known.end() ? std::nullopt : std::optional(found->second);
                         },
                         [] { return std::optional<std::string>("C:\\Program Files\\Kole"); }};
    // Here 14 lies under the roaming folder but 16 and 17 under the local one. Number 16 appends
    // "x/y" with its slash unchanged, whereas 11 rebuilds the path from its parts with
    // backslashes.
    const std::vector<std::tuple<std::uint32_t, std::optional<std::string>, const char*>> cases {
        {2, std::nullopt, "C:\\Users\\u\\AppData\\Local"},
        {3, std::nullopt, "C:\\Users\\u\\AppData\\Roaming"},
        {14, std::nullopt, "C:\\Users\\u\\AppData\\Roaming\\co.lumeqra.crm"},
        {16, "x/y", "C:\\Users\\u\\AppData\\Local\\co.lumeqra.crm\\x/y"},
        {17, std::nullopt, "C:\\Users\\u\\AppData\\Local\\co.lumeqra.crm\\logs"},
        {11, "..\\a\\.\\b", "C:\\Program Files\\Kole\\_up_\\a\\b"},
        {11, "D:\\etc", "C:\\Program Files\\Kole\\_root_\\etc"},
        {12, std::nullopt, "C:\\Temp"},  // no long-path prefix in answers
        {21, "D:\\x", "D:\\x"},
        {6, std::nullopt, unknown},  // a folder the system cannot supply
        {19, std::nullopt, unknown},
    };
    for (const auto& [number, path, expected] : cases) {
        auto got = resolve_directory(source, identifier, number, path);
        EXPECT_EQ(got.ok() ? *got : got.error().message(), expected ? expected : unknown_path_message) << number;
    }
}

// Runs one command of the set and gives its answer: the JSON text, or "error: " + text.
std::string call(PathCommands& commands, std::string_view command, InvokeBody body)
{
    InvokeRequest request;
    request.cmd = "plugin:path|" + std::string(command);
    request.body = std::move(body);
    std::optional<InvokeResponse> answer;
    // Writes into a local of call(), so the command has to answer before handle_command returns;
    // one that stays silent shows up as "(no answer)".
    Responder responder = [&answer](InvokeResponse response) { answer = std::move(response); };
    EXPECT_TRUE(commands.handle_command(command, request, responder));
    if (!answer)
        return "(no answer)";
    if (const auto* ok = std::get_if<InvokeOkJson>(&*answer))
        return ok->json;
    // A string error is shown without JSON quotes, unlike a successful string answer, which keeps
    // them; other error values are dumped as JSON.
    if (const auto* failed = std::get_if<InvokeFailure>(&*answer))
        return "error: " + (failed->value.is_string() ? failed->value.get<std::string>() : failed->value.dump());
    return "(bytes)";
}

TEST(PathCommands, AnswersEachCommand)
{
    FakeEnvironment environment;
    environment.variables = {{"HOME", "/home/u"}};
    PathCommands commands(environment.source(), std::string(identifier),
                          [] { return Result<std::string>(std::string("/work")); });
    // Expected successes are JSON text, so strings carry their quotes and true does not. A null
    // "ext" acts like an absent one. With "/work" as current directory, resolving "x" and ".."
    // folds back to "/work", and unlike there, join keeps the trailing slash of "c/".
    const std::vector<std::tuple<std::string_view, Json, std::string>> cases {
        {"join", Json {{"paths", Json::array()}}, R"(".")"},
        {"join", Json {{"paths", {"a", "..", "b", "c/"}}}, R"("b/c/")"},
        {"resolve", Json {{"paths", {"x", ".."}}}, R"("/work")"},
        {"normalize", Json {{"path", "a//./b/"}}, R"("a/b/")"},
        {"dirname", Json {{"path", "/"}}, "error: path does not have a parent"},
        {"dirname", Json {{"path", "/a/b"}}, R"("/a")"},
        {"basename", Json {{"path", "/a/b.txt"}, {"ext", ".txt"}}, R"("b")"},
        {"basename", Json {{"path", "/a/b.txt"}, {"ext", nullptr}}, R"("b.txt")"},
        {"basename", Json {{"path", "/"}}, "error: path does not have a basename"},
        {"extname", Json {{"path", "b.tar.gz"}}, R"("gz")"},
        {"extname", Json {{"path", "b"}}, "error: path does not have an extension"},
        {"is_absolute", Json {{"path", "/a"}}, "true"},
        {"resolve_directory", Json {{"directory", 14}}, R"("/home/u/.local/share/co.lumeqra.crm")"},
        {"resolve_directory", Json {{"directory", 21}, {"path", "x"}}, R"("/home/u/x")"},
        {"resolve_directory", Json {{"directory", 19}}, "error: unknown path"},
    };
    for (const auto& [command, body, expected] : cases)
        EXPECT_EQ(call(commands, command, body), expected) << command << " " << body.dump();
}

TEST(PathCommands, RefusesWrongArguments)
{
    PathCommands commands(FakeEnvironment().source(), std::string(identifier),
                          [] { return Result<std::string>(Error("failed to read current dir: gone")); });
    // A value of the wrong JSON type is an "invalid type", but -1 is an integer outside the u32
    // range and so an "invalid value". Optional arguments are checked too when present. The last
    // case has valid arguments and gets as far as the failing current directory, whose message is
    // passed on unchanged.
    const std::vector<std::tuple<std::string_view, InvokeBody, std::string>> cases {
        {"normalize", Json {{"path", 5}},
         "error: invalid args `path` for command `normalize`: invalid type: integer `5`, expected a string"},
        {"dirname", Json::object(),
         "error: invalid args `path` for command `dirname`: command dirname missing required key path"},
        {"join", Json {{"paths", "a"}},
         "error: invalid args `paths` for command `join`: invalid type: string \"a\", expected a sequence"},
        {"join", Json {{"paths", {"a", 1}}},
         "error: invalid args `paths` for command `join`: invalid type: integer `1`, expected a string"},
        {"resolve_directory", Json {{"directory", "14"}},
         "error: invalid args `directory` for command `resolve_directory`: invalid type: string \"14\", expected u32"},
        {"resolve_directory", Json {{"directory", -1}},
         "error: invalid args `directory` for command `resolve_directory`: invalid value: integer `-1`, expected u32"},
        {"resolve_directory", Json {{"directory", 14}, {"path", false}},
         "error: invalid args `path` for command `resolve_directory`: invalid type: boolean `false`, expected a string"},
        {"basename", Json {{"path", "a"}, {"ext", 3}},
         "error: invalid args `ext` for command `basename`: invalid type: integer `3`, expected a string"},
        {"is_absolute", Bytes {1, 2},
         "error: invalid args `path` for command `is_absolute`: command is_absolute expected a value for key path but "
         "the IPC call used a bytes payload"},
        {"resolve", Json {{"paths", Json::array()}}, "error: failed to read current dir: gone"},
    };
    for (const auto& [command, body, expected] : cases)
        EXPECT_EQ(call(commands, command, body), expected) << command;

    InvokeRequest request;
    // An unknown command must return false and leave the responder untouched. call() cannot be
    // used here because it expects true.
    Responder responder = [](InvokeResponse) { ADD_FAILURE() << "answered a command it does not have"; };
    EXPECT_FALSE(commands.handle_command("nope", request, responder));
}

TEST(PathCommands, ResolveAndJoinTakeUpToTheBoundOfPieces)
{
    FolderSource windows {PathForm::windows, [](KnownFolder) { return std::optional<std::string>(); },
                          [] { return std::optional<std::string>(); }};
    const std::vector<std::tuple<FolderSource, std::string, std::string>> forms {
        {FakeEnvironment().source(), "/work", "/"},
        {windows, "C:\\work", "\\"},
    };
    for (const auto& [folders, cwd, separator] : forms) {
        PathCommands commands(folders, std::string(identifier), [cwd] { return Result<std::string>(cwd); });
        // Builds the answer for exactly max_path_pieces pieces: the loop starts at 1 because the
        // first "a" is already there, so a bound of 3 would give "a/a/a".
        std::string joined = "a";
        for (std::size_t i = 1; i < max_path_pieces; ++i)
            joined += separator + "a";
        const Json at_bound {{"paths", std::vector<std::string>(max_path_pieces, "a")}};
        // Compared whole, shown shortened: the answers are long.
        const auto joined_answer = call(commands, "join", at_bound);
        // dump() doubles each backslash, as the command's JSON answer does, so the Windows form
        // compares correctly.
        EXPECT_TRUE(joined_answer == Json(joined).dump()) << joined_answer.substr(0, 100);
        const auto resolved_answer = call(commands, "resolve", at_bound);
        // The current directory comes on top of the pieces and does not count towards the bound.
        EXPECT_TRUE(resolved_answer == Json(cwd + separator + joined).dump()) << resolved_answer.substr(0, 100);

        // One piece too many is refused with an error, not cut down to the bound.
        const Json over {{"paths", std::vector<std::string>(max_path_pieces + 1, "a")}};
        for (std::string_view command : {"join", "resolve"}) {
            const auto answer = call(commands, command, over);
            EXPECT_TRUE(answer
                        == "error: invalid args `paths` for command `" + std::string(command) + "`: invalid length "
                            + std::to_string(max_path_pieces + 1) + ", expected at most "
                            + std::to_string(max_path_pieces) + " pieces")
                << answer.substr(0, 100);
        }
    }
}

TEST(PathCommands, PageScriptHoldsTheFormsSeparators)
{
    FolderSource windows {PathForm::windows, [](KnownFolder) { return std::optional<std::string>(); },
                          [] { return std::optional<std::string>(); }};
    // An absent script becomes an empty string, which fails the search below instead of being
    // dereferenced. The raw literal expects two backslashes because the script text is JavaScript,
    // where they stand for one.
    const auto windows_script = PathCommands(windows, "id").initialization_script().value_or("");
    EXPECT_NE(windows_script.find(R"(plugins.path = { sep: "\\", delimiter: ";" })"), std::string::npos)
        << windows_script;
    const auto posix_script = PathCommands(FakeEnvironment().source(), "id").initialization_script().value_or("");
    EXPECT_NE(posix_script.find(R"(plugins.path = { sep: "/", delimiter: ":" })"), std::string::npos) << posix_script;
}

}  // namespace
}  // namespace kole::bridge
