/*
 * Declares the WebKitGTK side of the WebView interface, built through a factory that returns
 * either a finished view or an error.
 */
#pragma once

#include "platform/gtk/gtk_window.h"
#include "platform/platform.h"

#include <webkit2/webkit2.h>

#include <memory>

namespace kole::platform::gtk {

class GtkRuntime;
struct GtkBrowserFeatures;

// A WebKitGTK web view filling a GTK window.
class GtkShellWebView final : public WebView {
public:
    static Result<std::unique_ptr<GtkShellWebView>> create(GtkRuntime& runtime, GtkShellWindow& window,
                                                            WebViewOptions options);
    ~GtkShellWebView() override;

    void evaluate_script(const std::string& script) override;
    void navigate(const std::string& url) override;
    std::string url() const override;
    void run_editing_command(EditingCommand command) override;
    bool page_responsive() const override;
    void destroy() override;

private:
public:
    // Public so that code outside the class, such as plain callback functions, can name the type.
    struct Hooks;

private:
    GtkShellWebView(WebKitWebView* view, std::shared_ptr<Hooks> hooks);

    WebKitWebView* m_view = nullptr;
    std::shared_ptr<Hooks> m_hooks;
    // GtkBrowserFeatures is only declared here, so the destructor must be defined where the type
    // is complete.
    std::unique_ptr<GtkBrowserFeatures> m_browser;
};

}  // namespace kole::platform::gtk
