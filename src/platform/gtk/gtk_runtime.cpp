#include "platform/gtk/gtk_runtime.h"

#include "config/identity.h"
#include "platform/gtk/dbus_notifications.h"
#include "platform/gtk/gtk_webview.h"
#include "platform/gtk/gtk_window.h"
#include "platform/gtk/theme.h"

#include <gtk/gtk.h>

namespace kole::platform {

Result<std::unique_ptr<Runtime>> create_runtime()
{
    // The window's class and the application id are the desktop entry's id, so that
    // docks and the window list show the window under the installed entry and icon.
    const std::string identifier(config::identifier);
    g_set_prgname(identifier.c_str());
    // WebKit shows a service worker's notifications itself, under this name.
    g_set_application_name(std::string(config::product_name).c_str());
    if (!gtk_init_check(nullptr, nullptr))
        return Error("failed to initialize GTK: no display could be opened");
    // After GTK's start, which sets the class to the program name capitalised.
    gdk_set_program_class(identifier.c_str());
    return std::unique_ptr<Runtime>(std::make_unique<gtk::GtkRuntime>());
}

std::shared_ptr<platform::ToastDelivery> create_toast_delivery(const std::string& app_name,
                                                                   const std::string& identifier)
{
    return std::make_shared<gtk::DbusToastDelivery>(notification::DesktopIdentity {app_name, identifier});
}

// The notification server needs no registration: the desktop entry names the program.
void register_toast_identity(const std::string&, const std::string&, const std::filesystem::path&) {}

}  // namespace kole::platform

namespace kole::platform::gtk {

namespace {

struct PostedTask {
    std::atomic<int>& waiting;
    std::function<void()> task;
};

gboolean run_posted_task(gpointer data)
{
    auto* posted = static_cast<PostedTask*>(data);
    posted->waiting.fetch_sub(1);
    posted->task();
    return G_SOURCE_REMOVE;
}

void delete_posted_task(gpointer data)
{
    delete static_cast<PostedTask*>(data);
}

}  // namespace

int GtkRuntime::run(std::function<void()> on_ready)
{
    post(std::move(on_ready));
    gtk_main();
    return m_exit_code;
}

void GtkRuntime::quit(int exit_code)
{
    m_exit_code = exit_code;
    gtk_main_quit();
}

void GtkRuntime::post(std::function<void()> task)
{
    m_waiting_tasks.fetch_add(1);
    // g_idle_add is safe from any thread and wakes the main context.
    g_idle_add_full(G_PRIORITY_DEFAULT, run_posted_task, new PostedTask {m_waiting_tasks, std::move(task)},
                    delete_posted_task);
}

bool GtkRuntime::on_main_thread()
{
    // The running loop holds the default context for the whole of gtk_main().
    return g_main_context_is_owner(g_main_context_default());
}

bool GtkRuntime::can_run_in_order_now() const
{
    return on_main_thread() && m_waiting_tasks.load() == 0;
}

Result<std::unique_ptr<Window>> GtkRuntime::create_window(const config::WindowConfig& config,
                                                          WindowCallbacks callbacks)
{
    auto window = GtkShellWindow::create(config, std::move(callbacks));
    if (!window)
        return window.error();
    return std::unique_ptr<Window>(std::move(window).value());
}

Result<std::unique_ptr<WebView>> GtkRuntime::create_webview(Window& window, WebViewOptions options)
{
    auto webview = GtkShellWebView::create(*this, static_cast<GtkShellWindow&>(window), std::move(options));
    if (!webview)
        return webview.error();
    return std::unique_ptr<WebView>(std::move(webview).value());
}

Theme GtkRuntime::system_theme() const
{
    return system_theme_now();
}

}  // namespace kole::platform::gtk
