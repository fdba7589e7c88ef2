/*
 * Answers questions about monitors and the pointer from GDK's default display. Each query first
 * gets that display and passes on an error when none is open; GDK's coordinates are then
 * multiplied by the scale factor of the monitor concerned. The GtkRuntime methods only forward to
 * the free functions, which need no runtime.
 */
#include "platform/gtk/gtk_monitors.h"

#include "platform/gtk/gtk_runtime.h"

#include <cmath>

namespace kole::platform::gtk {

namespace {

Result<GdkDisplay*> default_display()
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return Error("no display is open");
    return display;
}

PhysicalPosition scaled(int x, int y, int scale)
{
    // Positions stay signed, since a monitor left of the origin has a negative one: -1920 at scale
    // 2 becomes -3840.
    return {static_cast<std::int32_t>(x * scale), static_cast<std::int32_t>(y * scale)};
}

PhysicalSize scaled_size(int width, int height, int scale)
{
    // A negative length is raised to 0 before the cast, as it would otherwise wrap to a huge
    // unsigned number. 1280 by 720 at scale 2 gives 2560 by 1440.
    return {static_cast<std::uint32_t>(std::max(0, width) * scale),
            static_cast<std::uint32_t>(std::max(0, height) * scale)};
}

}  // namespace

Monitor monitor_of(GdkMonitor* gdk_monitor)
{
    GdkRectangle geometry {};
    GdkRectangle work_area {};
    gdk_monitor_get_geometry(gdk_monitor, &geometry);
    gdk_monitor_get_workarea(gdk_monitor, &work_area);
    // Kept at 1 or more, because a factor of 0 would turn every position and size into 0.
    const int scale = std::max(1, gdk_monitor_get_scale_factor(gdk_monitor));
    Monitor monitor;
    if (const char* model = gdk_monitor_get_model(gdk_monitor))
        monitor.name = model;
    monitor.position = scaled(geometry.x, geometry.y, scale);
    monitor.size = scaled_size(geometry.width, geometry.height, scale);
    monitor.work_position = scaled(work_area.x, work_area.y, scale);
    monitor.work_size = scaled_size(work_area.width, work_area.height, scale);
    monitor.scale_factor = scale;
    return monitor;
}

Result<std::vector<Monitor>> display_monitors()
{
    auto display = default_display();
    if (!display)
        return display.error();
    std::vector<Monitor> monitors;
    const int count = gdk_display_get_n_monitors(*display);
    for (int i = 0; i < count; ++i) {
        if (GdkMonitor* monitor = gdk_display_get_monitor(*display, i))
            monitors.push_back(monitor_of(monitor));
    }
    return monitors;
}

Result<std::optional<Monitor>> display_primary_monitor()
{
    auto display = default_display();
    if (!display)
        return display.error();
    GdkMonitor* monitor = gdk_display_get_primary_monitor(*display);
    // Having no primary monitor is a normal answer, an empty optional, and not an error.
    return monitor ? std::optional<Monitor>(monitor_of(monitor)) : std::nullopt;
}

Result<CursorPosition> display_cursor_position()
{
    auto display = default_display();
    if (!display)
        return display.error();
    GdkSeat* seat = gdk_display_get_default_seat(*display);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer)
        return Error("the display has no pointer");
    double x = 0, y = 0;
    gdk_device_get_position_double(pointer, nullptr, &x, &y);
    // Rounded down and not cut off: -0.5 belongs to pixel -1, where a plain cast would give 0 and
    // might pick the neighbouring monitor.
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(*display, static_cast<int>(std::floor(x)),
                                                           static_cast<int>(std::floor(y)));
    const int scale = monitor ? std::max(1, gdk_monitor_get_scale_factor(monitor)) : 1;
    // The fraction goes into the product: 100.5 at scale 2 gives 201.
    return CursorPosition {x * scale, y * scale};
}

}  // namespace kole::platform::gtk

// The runtime's queries are the display's.
namespace kole::platform::gtk {

Result<std::vector<Monitor>> GtkRuntime::monitors() const
{
    return display_monitors();
}

Result<std::optional<Monitor>> GtkRuntime::primary_monitor() const
{
    return display_primary_monitor();
}

Result<CursorPosition> GtkRuntime::cursor_position() const
{
    return display_cursor_position();
}

}  // namespace kole::platform::gtk
