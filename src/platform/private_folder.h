#pragma once

// A folder that is the user's alone, for files the shell names itself. Opening it
// creates it readable by the user only, and refuses a folder that is a link or
// belongs to someone else. The folder is held open from then on, and every file is
// made, written and removed through what is held, never by its path again: moving the
// folder away and putting a link in its place changes nothing the shell writes. Files
// are made new, never through a link and never over a file already there, and removed
// by their own name (a link, never what it points to). Each backend implements the
// opening with its own file calls.

#include "base/result.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kole::platform {

class PrivateFolder {
public:
    virtual ~PrivateFolder() = default;

    // Creates `name` as a new file holding `bytes`, written through the file that was
    // created, and returns its path for others to read. Fails when anything of that
    // name is already there, when the bytes cannot all be written, or when the
    // folder's path no longer leads to the folder that is held; a failure leaves no
    // file behind.
    virtual Result<std::filesystem::path> write_new_file(const std::string& name,
                                                         std::span<const std::uint8_t> bytes) = 0;
    // Removes `name` itself; a folder of that name stays.
    virtual void remove_file(const std::string& name) = 0;
    // The names of the entries in the folder.
    virtual std::vector<std::string> names() const = 0;
};

Result<std::unique_ptr<PrivateFolder>> open_private_folder(const std::filesystem::path& path);

}  // namespace kole::platform
