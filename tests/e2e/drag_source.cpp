// A drag source for the end-to-end tests: a small GTK window at the screen's top-left
// corner that offers one file as text/uri-list, and drives the pointer itself through
// XTEST, so the X server sees a real press, drag and release.
//
//   kole_drag_source <file> <x> <y> drop|leave
//
// Instead of a file, "link:<address>" offers a web link (text/uri-list) and
// "text:<words>" plain text (text/plain), as other programs drag them.
//
// Presses on its own window, drags to root position (x, y) in small steps, then for
// "drop" releases there; for "leave" comes back and releases over itself. Prints
// "drag ended" when GTK reports the end of the drag, and exits.

#include <gtk/gtk.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Plan {
    std::string uri;
    std::string text;  // offered as plain text instead, when set
    int x = 0;
    int y = 0;
    bool drop = true;
    Display* xtest = nullptr;
    std::vector<std::pair<int, int>> path;  // pointer positions after the press
    std::size_t step = 0;
};

constexpr int source_size = 100;

void move_pointer(Plan& plan, int x, int y)
{
    XTestFakeMotionEvent(plan.xtest, -1, x, y, CurrentTime);
    XFlush(plan.xtest);
}

gboolean next_step(gpointer data)
{
    auto& plan = *static_cast<Plan*>(data);
    if (plan.step < plan.path.size()) {
        auto [x, y] = plan.path[plan.step++];
        move_pointer(plan, x, y);
        return G_SOURCE_CONTINUE;
    }
    XTestFakeButtonEvent(plan.xtest, 1, False, CurrentTime);
    XFlush(plan.xtest);
    return G_SOURCE_REMOVE;
}

void add_line(Plan& plan, int from_x, int from_y, int to_x, int to_y, int steps)
{
    for (int i = 1; i <= steps; ++i)
        plan.path.emplace_back(from_x + (to_x - from_x) * i / steps, from_y + (to_y - from_y) * i / steps);
}

gboolean start(gpointer data)
{
    auto& plan = *static_cast<Plan*>(data);
    const int home = source_size / 2;
    move_pointer(plan, home, home);
    XTestFakeButtonEvent(plan.xtest, 1, True, CurrentTime);
    XFlush(plan.xtest);
    add_line(plan, home, home, home + 20, home + 20, 4);  // past GTK's drag threshold
    add_line(plan, home + 20, home + 20, plan.x, plan.y, 20);
    for (int i = 9; i >= 0; --i)
        plan.path.emplace_back(plan.x + i % 2, plan.y);  // linger, so the target answers; end on (x, y)
    if (!plan.drop)
        add_line(plan, plan.x, plan.y, home, home, 20);
    g_timeout_add(30, next_step, &plan);
    return G_SOURCE_REMOVE;
}

void on_drag_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint, guint, gpointer data)
{
    auto& plan = *static_cast<Plan*>(data);
    if (!plan.text.empty()) {
        gtk_selection_data_set_text(selection, plan.text.c_str(), -1);
        return;
    }
    gchar* uris[] = {const_cast<gchar*>(plan.uri.c_str()), nullptr};
    gtk_selection_data_set_uris(selection, uris);
}

void on_drag_end(GtkWidget*, GdkDragContext*, gpointer)
{
    std::puts("drag ended");
    std::fflush(stdout);
    // Let the last XDND messages go out before leaving.
    g_timeout_add(300, [](gpointer) -> gboolean {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }, nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <file> <x> <y> drop|leave\n", argv[0]);
        return 2;
    }
    gtk_init(&argc, &argv);
    Plan plan;
    const std::string what = argv[1];
    if (what.rfind("link:", 0) == 0) {
        plan.uri = what.substr(5);
    } else if (what.rfind("text:", 0) == 0) {
        plan.text = what.substr(5);
    } else {
        GError* error = nullptr;
        gchar* uri = g_filename_to_uri(argv[1], nullptr, &error);
        if (!uri) {
            std::fprintf(stderr, "%s\n", error->message);
            return 2;
        }
        plan.uri = uri;
        g_free(uri);
    }
    plan.x = std::atoi(argv[2]);
    plan.y = std::atoi(argv[3]);
    plan.drop = std::string(argv[4]) == "drop";
    plan.xtest = XOpenDisplay(nullptr);
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!plan.xtest || !XTestQueryExtension(plan.xtest, &event_base, &error_base, &major, &minor)) {
        std::fprintf(stderr, "no XTEST on this display\n");
        return 2;
    }

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "drag source");
    gtk_window_set_default_size(GTK_WINDOW(window), source_size, source_size);
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    GtkWidget* area = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(window), area);
    GtkTargetEntry target {const_cast<gchar*>(plan.text.empty() ? "text/uri-list" : "text/plain"), 0, 0};
    gtk_drag_source_set(area, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
    g_signal_connect(area, "drag-data-get", G_CALLBACK(on_drag_data_get), &plan);
    g_signal_connect(area, "drag-end", G_CALLBACK(on_drag_end), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    // Starts once the window is on screen, where the first press must land.
    g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
        g_timeout_add(200, start, data);
        return FALSE;
    }), &plan);
    gtk_widget_show_all(window);
    // Give up if GTK never starts or ends the drag.
    g_timeout_add_seconds(20, [](gpointer) -> gboolean {
        std::puts("timed out");
        std::fflush(stdout);
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }, nullptr);
    gtk_main();
    XCloseDisplay(plan.xtest);
    return 0;
}
