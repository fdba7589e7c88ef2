#pragma once

// The person's answers, per origin and kind, in a text file of the profile folder that
// the person may read and edit: one answer a line ("https://crm.lumeqra.co camera
// allow"). Deleting a line, or the file, forgets; the file is read again whenever it
// changes, so that takes effect in a running shell too.

#include "permission/permission_kinds.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kole::permission {

enum class Answer { allow, block };

class PermissionStore {
public:
    // Told of a line it cannot read (kept as it is, otherwise ignored) and of a file it
    // cannot write.
    using Warn = std::function<void(const std::string& message)>;

    PermissionStore(std::filesystem::path file, Warn warn);

    std::optional<Answer> find(const std::string& origin, Kind kind);
    // Holds for this run even when the file cannot be written, which is warned of.
    void remember(const std::string& origin, Kind kind, Answer answer);

    const std::filesystem::path& file() const { return m_file; }

private:
    struct Stamp {
        std::filesystem::file_time_type time;
        std::uintmax_t size = 0;
        bool operator==(const Stamp&) const = default;
    };

    void reload_if_changed();
    std::optional<Stamp> stamp() const;
    std::string text() const;

    std::filesystem::path m_file;
    Warn m_warn;
    std::optional<Stamp> m_read;  // what the answers below were read from
    bool m_read_once = false;
    std::map<std::pair<std::string, Kind>, Answer> m_answers;
    // Comments and lines not understood, kept in their order ahead of the answers.
    std::vector<std::string> m_other_lines;
};

}  // namespace kole::permission
