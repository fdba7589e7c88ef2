#pragma once

// Where the web view environment comes from. The program ships no file of the
// runtime's maker: a WebView2Loader.dll beside the executable is used when present
// (its CreateCoreWebView2EnvironmentWithOptions), otherwise the installed runtime's
// own client library, found by the runtime discovery, is called directly.

#include "base/result.h"
#include "platform/win32/native_library.h"
#include "platform/win32/webview2.h"

#include <filesystem>
#include <optional>

namespace kole::platform::win32 {

// How the runtime whose client library is called was installed.
enum class RuntimeInstall { evergreen, fixed_version };

struct RuntimeClientLibrary {
    std::filesystem::path path;  // ...\EBWebView\x64\EmbeddedBrowserWebView.dll
    RuntimeInstall install = RuntimeInstall::evergreen;
};

class EnvironmentFactory {
public:
    // The loader beside the executable, else the runtime's client library; an error
    // when neither can be loaded or lacks its entry point.
    static Result<EnvironmentFactory> load(const std::filesystem::path& executable_folder,
                                           const std::optional<RuntimeClientLibrary>& client_library);

    // Starts creating the environment; `handler` receives it on the calling thread's
    // message loop.
    HRESULT create(PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
                   ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) const;

    // True when the loader library beside the executable is used.
    bool uses_loader_library() const { return m_loader_entry != nullptr; }

private:
    using ClientEntry = HRESULT STDAPICALLTYPE(BOOL check_running_instance, int runtime_kind,
                                               PCWSTR user_data_folder, IUnknown* options,
                                               ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
    using LoaderEntry = HRESULT STDAPICALLTYPE(PCWSTR browser_executable_folder, PCWSTR user_data_folder,
                                               ICoreWebView2EnvironmentOptions* options,
                                               ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

    EnvironmentFactory(NativeLibrary library) : m_library(std::move(library)) {}

    NativeLibrary m_library;
    LoaderEntry* m_loader_entry = nullptr;
    ClientEntry* m_client_entry = nullptr;
    RuntimeInstall m_install = RuntimeInstall::evergreen;
};

}  // namespace kole::platform::win32
