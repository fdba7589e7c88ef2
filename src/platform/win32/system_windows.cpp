// Process facilities of the Windows backend: randomness, known folders, the
// executable's path, threads with a chosen stack, the environment.

#include "platform/platform.h"
#include "platform/win32/error_text.h"
#include "platform/win32/native_library.h"
#include "platform/win32/text.h"
#include "platform/win32/windows_headers.h"

#include <bcrypt.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <climits>
#include <string_view>

namespace kole::platform {

WebEngine web_engine()
{
    return WebEngine::webview2;
}

PathConvention path_convention()
{
    return PathConvention::windows;
}

namespace {

using ProcessPrngFunction = BOOL WINAPI(PBYTE, SIZE_T);

// ProcessPrng is the system's own source (Windows 10 and later); it cannot fail once
// found. Older systems and wine builds without it fall back to BCryptGenRandom.
ProcessPrngFunction* process_prng()
{
    // Static, so the library stays loaded while the pointer taken from it is in use. The lookup
    // runs once, and a null result is remembered as well.
    static const auto library = win32::NativeLibrary::load_system(L"bcryptprimitives.dll");
    static ProcessPrngFunction* const function = library.symbol<ProcessPrngFunction>("ProcessPrng");
    return function;
}

}  // namespace

Result<void> fill_random(std::span<std::uint8_t> bytes)
{
    if (auto* prng = process_prng()) {
        if (prng(bytes.data(), bytes.size()))
            return {};
    }
    // Reached without ProcessPrng or when it reports failure; filling starts again from the first
    // byte. An empty span skips the loop and succeeds.
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // BCryptGenRandom takes a ULONG count, so a span longer than ULONG_MAX bytes is filled in
        // several calls.
        const auto chunk = static_cast<ULONG>(std::min<std::size_t>(bytes.size() - filled, ULONG_MAX));
        const NTSTATUS status
            = BCryptGenRandom(nullptr, bytes.data() + filled, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (status < 0)
            return Error("BCryptGenRandom failed: " + win32::hresult_text(HRESULT_FROM_NT(status)));
        filled += chunk;
    }
    return {};
}

namespace {

struct ThreadWork {
    std::function<void()> work;
};

DWORD WINAPI run_thread_work(void* argument)
{
    static_cast<ThreadWork*>(argument)->work();
    return 0;
}

using SetThreadDescriptionFunction = HRESULT WINAPI(HANDLE, PCWSTR);

void name_thread(HANDLE thread, const char* name)
{
    // SetThreadDescription is looked up at run time because older Windows lacks it; the thread
    // then simply stays unnamed.
    static const auto kernel = win32::NativeLibrary::load_system(L"kernel32.dll");
    static auto* const set_description = kernel.symbol<SetThreadDescriptionFunction>("SetThreadDescription");
    if (set_description)
        set_description(thread, win32::to_utf16(name).c_str());
}

}  // namespace

// Runs `work` on a new thread and blocks until it has finished, so to the caller it behaves like a
// plain call on a different stack. An error means that the thread could not be created and `work`
// never ran.
Result<void> run_on_thread_with_stack(std::size_t stack_bytes, const char* name, std::function<void()> work)
{
    // Lives on this stack frame and is passed by address; the infinite wait below keeps it alive
    // for as long as the thread uses it.
    ThreadWork thread_work {std::move(work)};
    // With this flag `stack_bytes` is the address space reserved for the stack; without it, it
    // would be the amount committed at the start. Zero takes the executable's default.
    win32::UniqueKernelHandle thread(CreateThread(nullptr, stack_bytes, run_thread_work, &thread_work,
                                                  STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (!thread)
        return Error(win32::last_error_text());
    // The thread is already running here, so `work` may begin before the name is set.
    name_thread(thread.get(), name);
    WaitForSingleObject(thread.get(), INFINITE);
    return {};
}

namespace {

std::optional<std::filesystem::path> shell_folder(const KNOWNFOLDERID& id)
{
    wchar_t* path = nullptr;
    const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
    std::optional<std::filesystem::path> folder;
    // A folder Windows cannot supply (E_FAIL, "unknown path") is simply absent.
    if (SUCCEEDED(result) && path && *path)
        folder = std::filesystem::path(path);
    // The system allocates the path and the caller must free it even when the call failed, so
    // there is no early return above; freeing null does nothing.
    CoTaskMemFree(path);
    return folder;
}

std::optional<std::filesystem::path> temp_folder()
{
    wchar_t buffer[MAX_PATH + 2];
    const DWORD length = GetTempPathW(MAX_PATH + 2, buffer);
    // On success the length leaves out the terminator, so at most MAX_PATH + 1 fits; a larger
    // number is the size that would have been needed.
    if (length == 0 || length > MAX_PATH + 1)
        return std::nullopt;
    std::wstring path(buffer, length);
    // "C:\Temp\" becomes "C:\Temp", but "C:\" has only 3 characters and keeps its backslash, since
    // "C:" would mean the current folder on that drive.
    if (path.size() > 3 && path.back() == L'\\')
        path.pop_back();
    return std::filesystem::path(path);
}

}  // namespace

std::optional<std::filesystem::path> known_folder(KnownFolder folder)
{
    switch (folder) {
    case KnownFolder::local_app_data:
    case KnownFolder::cache:
        return shell_folder(FOLDERID_LocalAppData);
    case KnownFolder::roaming_app_data:
    case KnownFolder::config:
        return shell_folder(FOLDERID_RoamingAppData);
    case KnownFolder::home: return shell_folder(FOLDERID_Profile);
    case KnownFolder::desktop: return shell_folder(FOLDERID_Desktop);
    case KnownFolder::documents: return shell_folder(FOLDERID_Documents);
    case KnownFolder::downloads: return shell_folder(FOLDERID_Downloads);
    case KnownFolder::music: return shell_folder(FOLDERID_Music);
    case KnownFolder::pictures: return shell_folder(FOLDERID_Pictures);
    case KnownFolder::public_share: return shell_folder(FOLDERID_Public);
    case KnownFolder::templates: return shell_folder(FOLDERID_Templates);
    case KnownFolder::videos: return shell_folder(FOLDERID_Videos);
    case KnownFolder::temp: return temp_folder();
    }
    return std::nullopt;
}

namespace {

// Paths past MAX_PATH may come back in the long-path form; callers want the plain one.
std::wstring without_long_path_prefix(std::wstring path)
{
    constexpr std::wstring_view unc_prefix = L"\\\\?\\UNC\\";
    constexpr std::wstring_view prefix = L"\\\\?\\";
    // Tested first because it also begins with the shorter prefix: "\\?\UNC\server\share\a.exe"
    // must become "\\server\share\a.exe", not "UNC\server\share\a.exe".
    if (path.starts_with(unc_prefix))
        return L"\\\\" + path.substr(unc_prefix.size());
    if (path.starts_with(prefix))
        return path.substr(prefix.size());
    return path;
}

}  // namespace

Result<std::filesystem::path> executable_path()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return Error(win32::last_error_text());
        // A path that does not fit is cut off and the returned length equals the buffer size, so
        // only a smaller length proves that the path is whole.
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(without_long_path_prefix(std::move(buffer)));
        }
        // Doubling from 260 goes through 16640 to 33280, the first size past this bound; a path
        // cut off even there ends the loop with an error.
        if (buffer.size() >= 32768)
            return Error("the executable's path is longer than 32767 characters");
        buffer.resize(buffer.size() * 2);
    }
}

void set_environment_variable(const std::string& name, const std::string& value)
{
    // Changes the environment of this process, which children started later inherit by default. An
    // empty `value` is passed as an empty string, not as the null that would remove the variable.
    SetEnvironmentVariableW(win32::to_utf16(name).c_str(), win32::to_utf16(value).c_str());
}

}  // namespace kole::platform
