#pragma once

// A store in a folder of the test's own, and the warnings it gives.

#include "permission/permission_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kole::permission {

class PermissionFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        m_folder = std::filesystem::temp_directory_path()
                 / (std::string("kole-permissions-") + test->test_suite_name() + "-" + test->name());
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::filesystem::path file() const { return m_folder / "permissions"; }
    PermissionStore make_store()
    {
        return PermissionStore(file(), [this](const std::string& message) { warnings.push_back(message); });
    }
    void write(const std::string& text) const { std::ofstream(file(), std::ios::binary | std::ios::trunc) << text; }
    std::string read() const
    {
        std::ifstream in(file(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::vector<std::string> warnings;

private:
    std::filesystem::path m_folder;
};

}  // namespace kole::permission
