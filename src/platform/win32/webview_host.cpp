// The WebView2 web view in the main window.

#include "platform/win32/missing_runtime_dialog.h"
#include "platform/win32/win32_runtime.h"
#include "window/missing_runtime.h"

namespace kole::platform::win32 {

Result<std::unique_ptr<WebView>> Win32Runtime::create_webview(Window&, WebViewOptions)
{
    if (!m_webview_runtime) {
        show_missing_runtime_dialog();
        return window::runtime_missing_error();
    }
    return window::webview2_error("the WebView2 host is not built into this executable yet");
}

}  // namespace kole::platform::win32
