/*
 * Loads the WebView2 loader library from the given folder and forwards calls to two of its
 * exports. Both entry points must resolve before load() hands a factory out, so the other methods
 * call them without checking. The factory keeps the library next to the pointers taken from it.
 */
#include "platform/win32/webview2_loader.h"

#include "platform/win32/error_text.h"
#include "platform/win32/text.h"

namespace kole::platform::win32 {

Result<EnvironmentFactory> EnvironmentFactory::load(const std::filesystem::path& executable_folder)
{
    const auto path = executable_folder / webview2_loader_name;
    auto library = NativeLibrary::load_path(path.c_str());
    if (!library) {
        // Read at once, since the conversions and string building below could overwrite the
        // thread's last error.
        const DWORD code = GetLastError();
        return Error(to_utf8(path.wstring()) + " could not be loaded: " + last_error_text(code));
    }
    EnvironmentFactory factory(std::move(library));
    factory.m_version = factory.m_library.symbol<VersionEntry>("GetAvailableCoreWebView2BrowserVersionString");
    factory.m_create = factory.m_library.symbol<CreateEntry>("CreateCoreWebView2EnvironmentWithOptions");
    if (!factory.m_version || !factory.m_create)
        return Error(to_utf8(path.wstring()) + " lacks the loader's entry points");
    return factory;
}

std::optional<std::wstring> EnvironmentFactory::installed_version(HRESULT* failure) const
{
    LPWSTR version = nullptr;
    const HRESULT found = m_version(nullptr, &version);
    if (failure)
        *failure = found;
    if (FAILED(found) || !version) {
        // CoTaskMemFree accepts null, so one path serves a failed call and a success without a
        // string.
        CoTaskMemFree(version);
        return std::nullopt;
    }
    std::wstring copy(version);
    CoTaskMemFree(version);
    return copy;
}

HRESULT EnvironmentFactory::create(PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
                                   ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) const
{
    return m_create(nullptr, user_data_folder, options, handler);
}

}  // namespace kole::platform::win32
