#pragma once

// The notifications' private folder as the platform gives it, over a plain folder of
// the tests: what the notifications do with it, not how the platform keeps it private
// (the end-to-end tests see that).

#include "platform/private_folder.h"

#include <filesystem>
#include <cstdint>
#include <fstream>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace kole::notification {

class PlainFolder final : public platform::PrivateFolder {
public:
    explicit PlainFolder(std::filesystem::path path) : m_path(std::move(path))
    {
        std::filesystem::create_directories(m_path);
    }
    Result<std::filesystem::path> write_new_file(const std::string& name,
                                                 std::span<const std::uint8_t> bytes) override
    {
        if (std::filesystem::exists(std::filesystem::symlink_status(m_path / name)))
            return Error(name + " exists");
        std::ofstream(m_path / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return m_path / name;
    }
    void remove_file(const std::string& name) override
    {
        std::error_code error;
        if (!std::filesystem::is_directory(std::filesystem::symlink_status(m_path / name)))
            std::filesystem::remove(m_path / name, error);
    }
    std::vector<std::string> names() const override
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(m_path))
            found.push_back(entry.path().filename().string());
        return found;
    }

private:
    std::filesystem::path m_path;
};

}  // namespace kole::notification
