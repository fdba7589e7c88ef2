#include "platform/win32/webview2_loader.h"

namespace kole::platform::win32 {

namespace {

constexpr wchar_t loader_library_name[] = L"WebView2Loader.dll";

// The runtime kinds the client library's entry point tells apart.
constexpr int client_runtime_installed = 0;
constexpr int client_runtime_embedded = 1;

}  // namespace

Result<EnvironmentFactory> EnvironmentFactory::load(const std::filesystem::path& executable_folder,
                                                    const std::optional<RuntimeClientLibrary>& client_library)
{
    const auto loader_path = executable_folder / loader_library_name;
    if (std::error_code ignored; std::filesystem::is_regular_file(loader_path, ignored)) {
        auto library = NativeLibrary::load_path(loader_path.c_str());
        if (auto* entry = library.symbol<LoaderEntry>("CreateCoreWebView2EnvironmentWithOptions")) {
            EnvironmentFactory factory(std::move(library));
            factory.m_loader_entry = entry;
            return factory;
        }
        // A loader that cannot be loaded or lacks its entry point is passed over:
        // the installed runtime may still serve.
    }
    if (client_library) {
        auto library = NativeLibrary::load_path(client_library->path.c_str());
        if (auto* entry = library.symbol<ClientEntry>("CreateWebViewEnvironmentWithOptionsInternal")) {
            EnvironmentFactory factory(std::move(library));
            factory.m_client_entry = entry;
            factory.m_install = client_library->install;
            return factory;
        }
    }
    return Error("Could not find the webview runtime, make sure it is installed");
}

HRESULT EnvironmentFactory::create(PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
                                   ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) const
{
    if (m_loader_entry)
        return m_loader_entry(nullptr, user_data_folder, options, handler);
    const int kind = m_install == RuntimeInstall::fixed_version ? client_runtime_embedded : client_runtime_installed;
    return m_client_entry(TRUE, kind, user_data_folder, options, handler);
}

}  // namespace kole::platform::win32
