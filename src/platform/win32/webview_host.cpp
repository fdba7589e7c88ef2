// The WebView2 web view in the main window.

#include "platform/win32/missing_runtime_dialog.h"
#include "platform/win32/text.h"
#include "platform/win32/webview2_host.h"
#include "platform/win32/win32_runtime.h"
#include "platform/win32/win32_window.h"
#include "window/missing_runtime.h"

namespace kole::platform::win32 {

Result<std::unique_ptr<WebView>> Win32Runtime::create_webview(Window& window, WebViewOptions options)
{
    if (!m_webview_runtime) {
        show_missing_runtime_dialog();
        return window::runtime_missing_error();
    }
    auto executable = executable_path();
    if (!executable)
        return executable.error();
    std::optional<RuntimeClientLibrary> client_library;
    if (m_webview_runtime->folder) {
        client_library = RuntimeClientLibrary {
            to_utf16(window::join_windows_path(*m_webview_runtime->folder, window::runtime_client_library)),
            m_webview_runtime->source == window::RuntimeSource::fixed_folder ? RuntimeInstall::fixed_version
                                                                              : RuntimeInstall::evergreen};
    }
    auto factory = EnvironmentFactory::load(executable->parent_path(), client_library);
    if (!factory)
        return window::runtime_missing_error();

    WebView2HostSetup setup;
    setup.parent = static_cast<Win32Window&>(window).native();
    setup.factory = std::make_shared<const EnvironmentFactory>(std::move(*factory));
    setup.language = user_interface_language();
    setup.post = [this](std::function<void()> task) { post(std::move(task)); };
    auto created = WebView2Host::create(std::move(setup), std::move(options));
    if (!created)
        return created.error();
    return std::unique_ptr<WebView>(std::move(*created));
}

}  // namespace kole::platform::win32
