#include "platform/private_folder.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kole::platform {

namespace {

Error system_error(const std::string& what, int code)
{
    return Error(what + ": " + std::strerror(code));
}

// Holds the folder open, so that every later call acts on the folder that was checked,
// even if its name is moved or replaced afterwards.
class PosixPrivateFolder final : public PrivateFolder {
public:
    PosixPrivateFolder(std::filesystem::path path, int folder) : m_path(std::move(path)), m_folder(folder) {}
    ~PosixPrivateFolder() override { ::close(m_folder); }
    PosixPrivateFolder(const PosixPrivateFolder&) = delete;
    PosixPrivateFolder& operator=(const PosixPrivateFolder&) = delete;

    Result<std::filesystem::path> write_new_file(const std::string& name,
                                                 std::span<const std::uint8_t> bytes) override
    {
        const int file = ::openat(m_folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file < 0)
            return system_error("cannot create " + name, errno);
        const int write_error = write_all(file, bytes);
        const int close_error = ::close(file) == 0 ? 0 : errno;
        if (write_error != 0 || close_error != 0) {
            remove_file(name);
            return system_error("cannot write " + name, write_error != 0 ? write_error : close_error);
        }
        // The desktop reads the file by its path: a path that now leads elsewhere (the
        // folder moved away, a link in its place) would show it something else.
        if (!path_leads_here()) {
            remove_file(name);
            return Error(m_path.string() + " is no longer the folder that was opened");
        }
        return m_path / name;
    }

    void remove_file(const std::string& name) override { ::unlinkat(m_folder, name.c_str(), 0); }

    std::vector<std::string> names() const override
    {
        std::vector<std::string> found;
        const int listed = ::openat(m_folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (listed < 0)
            return found;
        DIR* entries = ::fdopendir(listed);
        if (!entries) {
            ::close(listed);
            return found;
        }
        while (const dirent* entry = ::readdir(entries)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                found.push_back(name);
        }
        ::closedir(entries);
        return found;
    }

private:
    // 0, or the errno of the write that failed.
    static int write_all(int file, std::span<const std::uint8_t> bytes)
    {
        while (!bytes.empty()) {
            const ssize_t written = ::write(file, bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return written < 0 ? errno : EIO;
            bytes = bytes.subspan(static_cast<std::size_t>(written));
        }
        return 0;
    }

    bool path_leads_here() const
    {
        struct stat named {};
        struct stat held {};
        return ::lstat(m_path.c_str(), &named) == 0 && ::fstat(m_folder, &held) == 0 && named.st_dev == held.st_dev
            && named.st_ino == held.st_ino;
    }

    const std::filesystem::path m_path;
    const int m_folder;
};

}  // namespace

Result<std::unique_ptr<PrivateFolder>> open_private_folder(const std::filesystem::path& path)
{
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return system_error("cannot create " + path.string(), errno);
    // O_NOFOLLOW: a link in the folder's place is refused, not followed.
    const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return system_error("cannot open " + path.string(), errno);
    struct stat facts {};
    if (::fstat(folder, &facts) != 0 || facts.st_uid != ::geteuid()) {
        ::close(folder);
        return Error(path.string() + " belongs to another user");
    }
    // A folder an earlier version made with the usual mode is the user's own: made private.
    if ((facts.st_mode & 077) != 0 && ::fchmod(folder, 0700) != 0) {
        ::close(folder);
        return system_error("cannot make " + path.string() + " private", errno);
    }
    return std::unique_ptr<PrivateFolder>(std::make_unique<PosixPrivateFolder>(path, folder));
}

}  // namespace kole::platform
