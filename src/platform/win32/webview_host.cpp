// The WebView2 web view in the main window.

#include "platform/win32/error_text.h"
#include "platform/win32/missing_runtime_dialog.h"
#include "platform/win32/text.h"
#include "platform/win32/webview2_host.h"
#include "platform/win32/win32_runtime.h"
#include "platform/win32/win32_window.h"
#include "window/missing_runtime.h"

namespace kole::platform::win32 {

Result<std::unique_ptr<WebView>> Win32Runtime::create_webview(Window& window, WebViewOptions options)
{
    auto executable = executable_path();
    if (!executable)
        return executable.error();
    // A loader that is not beside the executable is a broken installation of the
    // shell, not a missing runtime: the dialog says what is wrong.
    auto factory = EnvironmentFactory::load(executable->parent_path());
    if (!factory) {
        show_runtime_failure_dialog(factory.error().message());
        return window::webview2_error(factory.error().message());
    }
    // The loader alone decides whether a runtime is installed for this user; a lookup
    // that fails otherwise says why, not that the runtime is missing.
    HRESULT lookup = S_OK;
    const bool has_version = factory->installed_version(&lookup).has_value();
    switch (window::runtime_lookup(lookup, has_version)) {
    case window::RuntimeLookup::found:
        break;
    case window::RuntimeLookup::missing:
        show_missing_runtime_dialog();
        return window::runtime_missing_error(lookup);
    case window::RuntimeLookup::failed: {
        auto failure = window::runtime_lookup_error(hresult_text(lookup), lookup);
        show_runtime_failure_dialog(failure.message());
        return failure;
    }
    }

    auto& main_window = static_cast<Win32Window&>(window);
    WebView2HostSetup setup;
    setup.parent = main_window.native();
    setup.factory = std::make_shared<const EnvironmentFactory>(std::move(*factory));
    setup.language = user_interface_language();
    setup.post = [this](std::function<void()> task) { post(std::move(task)); };
    setup.on_runtime_failure = show_runtime_failure_dialog;
    // The web view lives inside the window and goes before it.
    setup.on_accelerator_key = [&main_window](std::uint16_t key) { return main_window.run_menu_accelerator(key); };
    setup.on_child_windows_changed = [&main_window] { main_window.register_drop_target_on_children(); };
    auto created = WebView2Host::create(std::move(setup), std::move(options));
    if (!created)
        return created.error();
    return std::unique_ptr<WebView>(std::move(*created));
}

}  // namespace kole::platform::win32
