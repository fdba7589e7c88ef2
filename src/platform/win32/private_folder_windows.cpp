#include "platform/private_folder.h"

#include "platform/win32/error_text.h"
#include "platform/win32/text.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/windows_headers.h"

#include <winternl.h>

#include <algorithm>
#include <span>

namespace kole::platform {

namespace {

using win32::UniqueKernelHandle;

Error last_error(const std::string& what)
{
    return Error(what + ": " + win32::last_error_text());
}

Error status_error(const std::string& what, NTSTATUS status)
{
    return Error(what + ": " + win32::last_error_text(RtlNtStatusToDosError(status)));
}

// Opens `name` inside the folder held by `folder`, never by a path from the root: the
// name is looked up in that folder, whatever its path leads to now. A link or junction
// of that name is opened as itself, never followed.
NTSTATUS open_inside(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG share, ULONG disposition,
                     UniqueKernelHandle& opened)
{
    UNICODE_STRING object_name {};
    object_name.Buffer = const_cast<wchar_t*>(name.c_str());
    object_name.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    object_name.MaximumLength = object_name.Length;
    OBJECT_ATTRIBUTES attributes {};
    InitializeObjectAttributes(&attributes, &object_name, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK status {};
    HANDLE file = nullptr;
    const NTSTATUS result = NtCreateFile(&file, access | SYNCHRONIZE, &attributes, &status, nullptr,
                                         FILE_ATTRIBUTE_NORMAL, share, disposition,
                                         FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT
                                             | FILE_OPEN_REPARSE_POINT,
                                         nullptr, 0);
    if (NT_SUCCESS(result))
        opened.reset(file);
    return result;
}

bool write_all(HANDLE file, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0)
            return false;
        bytes = bytes.subspan(written);
    }
    return true;
}

// Marks an open file to go when its handle closes.
void delete_on_close(HANDLE file)
{
    FILE_DISPOSITION_INFO disposition {};
    disposition.DeleteFile = TRUE;
    SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof(disposition));
}

// The folder inherits the user's own access from the local application data folder it
// lies in. It is held open for the object's life, refusing to share deletion, so that
// it cannot be renamed or removed meanwhile, and files are made and removed inside the
// held folder itself, never through its path.
class WindowsPrivateFolder final : public PrivateFolder {
public:
    WindowsPrivateFolder(std::filesystem::path path, UniqueKernelHandle folder)
        : m_path(std::move(path))
        , m_folder(std::move(folder))
    {
    }

    Result<std::filesystem::path> write_new_file(const std::string& name,
                                                 std::span<const std::uint8_t> bytes) override
    {
        UniqueKernelHandle file;
        // FILE_CREATE fails on anything of that name, a link included.
        const NTSTATUS created = open_inside(m_folder.get(), win32::to_utf16(name), GENERIC_WRITE | DELETE, 0,
                                             FILE_CREATE, file);
        if (!NT_SUCCESS(created))
            return status_error("cannot create " + name, created);
        if (!write_all(file.get(), bytes)) {
            auto error = last_error("cannot write " + name);
            delete_on_close(file.get());
            return error;
        }
        return m_path / win32::to_utf16(name);
    }

    // The name itself goes: a link is removed as a link, and a folder is not opened.
    void remove_file(const std::string& name) override
    {
        UniqueKernelHandle file;
        constexpr ULONG any_sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
        if (NT_SUCCESS(open_inside(m_folder.get(), win32::to_utf16(name), DELETE, any_sharing, FILE_OPEN, file)))
            delete_on_close(file.get());
    }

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
    const UniqueKernelHandle m_folder;
};

}  // namespace

Result<std::unique_ptr<PrivateFolder>> open_private_folder(const std::filesystem::path& path)
{
    const auto shown = win32::to_utf8(path.native());
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return last_error("cannot create " + shown);
    // The folder itself, a junction or link in its place included, never what it leads
    // to; opened without FILE_SHARE_DELETE, so nobody can move it while it is held.
    HANDLE opened = CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        return last_error("cannot open " + shown);
    UniqueKernelHandle folder(opened);
    BY_HANDLE_FILE_INFORMATION facts {};
    if (!GetFileInformationByHandle(folder.get(), &facts))
        return last_error("cannot open " + shown);
    if ((facts.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || !(facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return Error(shown + " is not a folder of its own");
    return std::unique_ptr<PrivateFolder>(std::make_unique<WindowsPrivateFolder>(path, std::move(folder)));
}

}  // namespace kole::platform
