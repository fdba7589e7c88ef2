#include "platform/private_folder.h"

#include "platform/win32/error_text.h"
#include "platform/win32/text.h"
#include "platform/win32/windows_headers.h"

namespace kole::platform {

namespace {

Error last_error(const std::string& what)
{
    return Error(what + ": " + win32::last_error_text());
}

// The folder inherits the user's own access from the local application data folder it
// lies in; what is checked here is that a junction or link is never followed.
class WindowsPrivateFolder final : public PrivateFolder {
public:
    explicit WindowsPrivateFolder(std::filesystem::path path) : m_path(std::move(path)) {}

    Result<std::filesystem::path> create_file(const std::string& name) override
    {
        const auto file = m_path / win32::to_utf16(name);
        // CREATE_NEW fails on anything of that name, a link included.
        HANDLE created = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (created == INVALID_HANDLE_VALUE)
            return last_error("cannot create " + name);
        CloseHandle(created);
        return file;
    }

    // DeleteFileW removes a link itself and refuses a folder.
    void remove_file(const std::string& name) override { DeleteFileW((m_path / win32::to_utf16(name)).c_str()); }

    std::vector<std::string> names() const override
    {
        std::vector<std::string> found;
        WIN32_FIND_DATAW entry {};
        HANDLE search = FindFirstFileExW((m_path / L"*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                         nullptr, 0);
        if (search == INVALID_HANDLE_VALUE)
            return found;
        do {
            const std::wstring_view name = entry.cFileName;
            if (name != L"." && name != L"..")
                found.push_back(win32::to_utf8(name));
        } while (FindNextFileW(search, &entry));
        FindClose(search);
        return found;
    }

private:
    const std::filesystem::path m_path;
};

}  // namespace

Result<std::unique_ptr<PrivateFolder>> open_private_folder(const std::filesystem::path& path)
{
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return last_error("cannot create " + win32::to_utf8(path.native()));
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return last_error("cannot open " + win32::to_utf8(path.native()));
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Error(win32::to_utf8(path.native()) + " is not a folder of its own");
    return std::unique_ptr<PrivateFolder>(std::make_unique<WindowsPrivateFolder>(path));
}

}  // namespace kole::platform
