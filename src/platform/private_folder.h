#pragma once

// A folder that is the user's alone, for files the shell names itself. Opening it
// creates it readable by the user only, and refuses a folder that is a link or
// belongs to someone else. Files are made new, never through a link and never over
// a file already there, and removed by their own name (a link, never what it points
// to). Each backend implements the opening with its own file calls.

#include "base/result.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kole::platform {

class PrivateFolder {
public:
    virtual ~PrivateFolder() = default;

    // Creates `name` as a new empty file and returns its path; fails when anything of
    // that name is already there.
    virtual Result<std::filesystem::path> create_file(const std::string& name) = 0;
    // Removes `name` itself; a folder of that name stays.
    virtual void remove_file(const std::string& name) = 0;
    // The names of the entries in the folder.
    virtual std::vector<std::string> names() const = 0;
};

Result<std::unique_ptr<PrivateFolder>> open_private_folder(const std::filesystem::path& path);

}  // namespace kole::platform
