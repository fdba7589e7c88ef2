// Process facilities of the Linux backend: randomness, user folders, the
// executable's path, threads with a chosen stack, the environment.

#include "platform/platform.h"

#include <glib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <sys/random.h>

namespace kole::platform {

WebEngine web_engine()
{
    return WebEngine::webkit;
}

PathConvention path_convention()
{
    return PathConvention::posix;
}

Result<void> fill_random(std::span<std::uint8_t> bytes)
{
    // getrandom may deliver fewer bytes than asked for, so each turn asks for the rest: of 1000
    // bytes with 256 delivered, the next call wants 744 at offset 256. An empty span makes no call
    // and succeeds.
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            // A signal came before any byte was delivered; `filled` is unchanged and the same
            // request is repeated.
            if (errno == EINTR)
                continue;
            return Error(std::string("getrandom failed: ") + std::strerror(errno));
        }
        filled += static_cast<std::size_t>(got);
    }
    return {};
}

namespace {

// Carries the function through the single pointer that pthread_create hands to a new thread.
struct ThreadWork {
    std::function<void()> work;
};

void* run_thread_work(void* argument)
{
    static_cast<ThreadWork*>(argument)->work();
    return nullptr;
}

std::optional<std::filesystem::path> home_folder()
{
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset; otherwise ".cache" joined to it would become a path relative
    // to the working directory.
    if (!home || !*home)
        return std::nullopt;
    return std::filesystem::path(home);
}

// An XDG base folder: the variable when it holds an absolute path, else the default
// below the home folder.
std::optional<std::filesystem::path> xdg_folder(const char* variable, const char* default_below_home)
{
    // With XDG_CACHE_HOME=/var/c the result is /var/c, and HOME is not even looked at; with "c" or
    // nothing it is .cache below the home folder.
    if (const char* value = std::getenv(variable); value && value[0] == '/')
        return std::filesystem::path(value);
    auto home = home_folder();
    if (!home)
        return std::nullopt;
    return *home / default_below_home;
}

// The XDG user folders (Desktop, Documents, ...), as the user's settings name them.
std::optional<std::filesystem::path> user_folder(KnownFolder folder)
{
    GUserDirectory directory = G_USER_DIRECTORY_DESKTOP;
    switch (folder) {
    case KnownFolder::desktop: directory = G_USER_DIRECTORY_DESKTOP; break;
    case KnownFolder::documents: directory = G_USER_DIRECTORY_DOCUMENTS; break;
    case KnownFolder::downloads: directory = G_USER_DIRECTORY_DOWNLOAD; break;
    case KnownFolder::music: directory = G_USER_DIRECTORY_MUSIC; break;
    case KnownFolder::pictures: directory = G_USER_DIRECTORY_PICTURES; break;
    case KnownFolder::public_share: directory = G_USER_DIRECTORY_PUBLIC_SHARE; break;
    case KnownFolder::templates: directory = G_USER_DIRECTORY_TEMPLATES; break;
    case KnownFolder::videos: directory = G_USER_DIRECTORY_VIDEOS; break;
    // known_folder sends only the kinds listed above here.
    default: return std::nullopt;
    }
    // The string belongs to GLib and is copied into the path; null means the user has no such
    // folder set.
    const char* path = g_get_user_special_dir(directory);
    if (!path)
        return std::nullopt;
    return std::filesystem::path(path);
}

}  // namespace

Result<void> run_on_thread_with_stack(std::size_t stack_bytes, const char* name, std::function<void()> work)
{
    pthread_attr_t attributes;
    // The pthread calls return their error code instead of setting errno, so the value goes
    // straight to strerror.
    if (int error = pthread_attr_init(&attributes))
        return Error(std::strerror(error));
    // May live on this stack because pthread_join below keeps the function from returning before
    // the work is done.
    ThreadWork thread_work {std::move(work)};
    pthread_t thread;
    // A size the system does not accept, such as one below its minimum, fails here; no thread is
    // started then and the work never runs.
    int error = pthread_attr_setstacksize(&attributes, stack_bytes);
    if (!error)
        error = pthread_create(&thread, &attributes, run_thread_work, &thread_work);
    // Needed for the creation alone, and released before the error test so that both outcomes free
    // it.
    pthread_attr_destroy(&attributes);
    if (error)
        return Error(std::strerror(error));
    // The result is ignored: Linux takes names of up to 15 characters, and a longer one is not set
    // while the work runs on regardless.
    pthread_setname_np(thread, name);
    pthread_join(thread, nullptr);
    return {};
}

std::optional<std::filesystem::path> known_folder(KnownFolder folder)
{
    switch (folder) {
    // Both kinds share one folder here, so files stored under either must not have clashing names.
    case KnownFolder::local_app_data:
    case KnownFolder::roaming_app_data:
        return xdg_folder("XDG_DATA_HOME", ".local/share");
    case KnownFolder::cache:
        return xdg_folder("XDG_CACHE_HOME", ".cache");
    case KnownFolder::config:
        return xdg_folder("XDG_CONFIG_HOME", ".config");
    case KnownFolder::home:
        return home_folder();
    case KnownFolder::temp: {
        // An unset and an empty TMPDIR both give /tmp, so this kind has a path in every case.
        const char* tmp = std::getenv("TMPDIR");
        return std::filesystem::path(tmp && *tmp ? tmp : "/tmp");
    }
    case KnownFolder::desktop:
    case KnownFolder::documents:
    case KnownFolder::downloads:
    case KnownFolder::music:
    case KnownFolder::pictures:
    case KnownFolder::public_share:
    case KnownFolder::templates:
    case KnownFolder::videos:
        return user_folder(folder);
    }
    // Every enumerator returns above. Without a default label the compiler can warn when a new
    // kind is added and not handled.
    return std::nullopt;
}

Result<std::filesystem::path> executable_path()
{
    std::error_code error;
    // The kernel keeps this link to the running binary, so the answer depends on neither the
    // working directory nor the command line. Once the file has been deleted, the link's text ends
    // in " (deleted)".
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return Error(error.message());
    return path;
}

void set_environment_variable(const std::string& name, const std::string& value)
{
    // The 1 replaces a value that is already set. The change holds for the whole process, and
    // setenv must not run while another thread reads the environment.
    setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace kole::platform
