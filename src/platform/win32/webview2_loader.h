#pragma once

// Where the web view environment comes from: Microsoft's WebView2Loader.dll, shipped
// beside the executable and loaded from there only. The loader alone finds the
// installed runtime, by its documented rules (registry, policies, its environment
// variables); the shell never looks for one itself.

#include "base/result.h"
#include "platform/win32/native_library.h"
#include "platform/win32/webview2.h"

#include <filesystem>
#include <optional>
#include <string>

namespace kole::platform::win32 {

inline constexpr wchar_t webview2_loader_name[] = L"WebView2Loader.dll";

class EnvironmentFactory {
public:
    // The loader beside the executable; an error naming the file and the system's
    // text when it cannot be loaded or lacks an entry point.
    static Result<EnvironmentFactory> load(const std::filesystem::path& executable_folder);

    // The version of the runtime the loader would start, or nothing. `failure`
    // receives the loader's code: HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when it finds
    // none for this user, another failure when it found one it cannot read.
    std::optional<std::wstring> installed_version(HRESULT* failure = nullptr) const;

    // Starts creating the environment; `handler` receives it on the calling thread's
    // message loop.
    HRESULT create(PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
                   ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) const;

private:
    using VersionEntry = HRESULT STDAPICALLTYPE(PCWSTR browser_executable_folder, LPWSTR* version);
    using CreateEntry = HRESULT STDAPICALLTYPE(PCWSTR browser_executable_folder, PCWSTR user_data_folder,
                                               ICoreWebView2EnvironmentOptions* options,
                                               ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

    explicit EnvironmentFactory(NativeLibrary library) : m_library(std::move(library)) {}

    NativeLibrary m_library;
    VersionEntry* m_version = nullptr;
    CreateEntry* m_create = nullptr;
};

}  // namespace kole::platform::win32
