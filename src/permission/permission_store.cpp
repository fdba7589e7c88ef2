#include "permission/permission_store.h"

#include "base/result.h"
#include "base/url.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace kole::permission {

namespace {

constexpr std::string_view header = "# Answers to sites' permission requests: origin, kind, allow or block.\n"
                                    "# Delete a line, or this file, and the site asks again.\n";

std::string_view answer_name(Answer answer)
{
    return answer == Answer::allow ? "allow" : "block";
}

// One answer line, or why it is none.
struct ParsedLine {
    std::string origin;
    Kind kind = Kind::camera;
    Answer answer = Answer::block;
};

Result<ParsedLine> parse_line(const std::string& line)
{
    std::istringstream fields(line);
    std::string origin, kind, answer, extra;
    if (!(fields >> origin >> kind >> answer) || (fields >> extra))
        return Error("expected \"origin kind allow|block\"");
    auto url = Url::parse(origin);
    if (!url || url->origin() != origin)
        return Error("\"" + origin + "\" is not an origin");
    auto named = kind_named(kind);
    if (!named)
        return Error("unknown kind \"" + kind + "\"");
    if (answer != "allow" && answer != "block")
        return Error("the answer is \"allow\" or \"block\", not \"" + answer + "\"");
    return ParsedLine {origin, *named, answer == "allow" ? Answer::allow : Answer::block};
}

// The file's own heading, written anew with every answer.
bool is_header_line(std::string_view line)
{
    for (std::string_view rest = header; !rest.empty();) {
        const auto end = rest.find('\n');
        if (rest.substr(0, end) == line)
            return true;
        rest.remove_prefix(end + 1);
    }
    return false;
}

bool is_comment(const std::string& line)
{
    const auto first = line.find_first_not_of(" \t\r");
    return first == std::string::npos || line[first] == '#';
}

}  // namespace

PermissionStore::PermissionStore(std::filesystem::path file, Warn warn)
    : m_file(std::move(file))
    , m_warn(std::move(warn))
{
}

std::optional<PermissionStore::Stamp> PermissionStore::stamp() const
{
    std::error_code error;
    const auto time = std::filesystem::last_write_time(m_file, error);
    if (error)
        return std::nullopt;
    const auto size = std::filesystem::file_size(m_file, error);
    if (error)
        return std::nullopt;
    return Stamp {time, size};
}

void PermissionStore::reload_if_changed()
{
    const auto now = stamp();
    if (m_read_once && now == m_read)
        return;
    m_read_once = true;
    m_read = now;
    m_answers.clear();
    m_other_lines.clear();
    if (!now)
        return;
    std::ifstream in(m_file, std::ios::binary);
    if (!in) {
        m_warn(m_file.string() + ": cannot be read; no answer is remembered");
        return;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (is_comment(line)) {
            if (!is_header_line(line))
                m_other_lines.push_back(line);
            continue;
        }
        auto parsed = parse_line(line);
        if (!parsed) {
            m_warn(m_file.string() + ":" + std::to_string(number) + ": " + parsed.error().message()
                   + "; the line is ignored");
            m_other_lines.push_back(line);
            continue;
        }
        m_answers[{parsed->origin, parsed->kind}] = parsed->answer;
    }
}

std::optional<Answer> PermissionStore::find(const std::string& origin, Kind kind)
{
    reload_if_changed();
    auto at = m_answers.find({origin, kind});
    if (at == m_answers.end())
        return std::nullopt;
    return at->second;
}

std::string PermissionStore::text() const
{
    std::string text(header);
    for (const auto& line : m_other_lines)
        text += line + "\n";
    for (const auto& [key, answer] : m_answers)
        text += key.first + " " + std::string(kind_name(key.second)) + " " + std::string(answer_name(answer)) + "\n";
    return text;
}

void PermissionStore::remember(const std::string& origin, Kind kind, Answer answer)
{
    reload_if_changed();
    m_answers[{origin, kind}] = answer;
    // Written whole beside the file and moved over it, so that a crash leaves the old
    // answers or the new ones, never half a file.
    auto partial = m_file;
    partial += ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << text();
        out.close();
        if (!out) {
            m_warn(partial.string() + ": cannot be written; the answer holds until the shell ends");
            return;
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, m_file, error);
    if (error) {
        std::filesystem::remove(partial, error);
        m_warn(m_file.string() + ": cannot be replaced; the answer holds until the shell ends");
        return;
    }
    m_read = stamp();
}

}  // namespace kole::permission
