/*
 * Builds the JSON objects for positions, sizes and monitors, the monitor form being composed from
 * the smaller ones, and finds the monitor under a point. A missing monitor or monitor name becomes
 * null.
 */
#include "bridge/commands/window_json.h"

namespace kole::bridge {

nlohmann::json to_json(const platform::PhysicalPosition& position)
{
    return {{"x", position.x}, {"y", position.y}};
}

nlohmann::json to_json(const platform::PhysicalSize& size)
{
    return {{"width", size.width}, {"height", size.height}};
}

nlohmann::json to_json(const platform::Monitor& monitor)
{
    // Both arms of the name are spelled as json so that the conditional has one type.
    return {
        {"name", monitor.name ? nlohmann::json(*monitor.name) : nlohmann::json(nullptr)},
        {"size", to_json(monitor.size)},
        {"position", to_json(monitor.position)},
        {"workArea", {{"position", to_json(monitor.work_position)}, {"size", to_json(monitor.work_size)}}},
        {"scaleFactor", monitor.scale_factor},
    };
}

nlohmann::json to_json(const std::optional<platform::Monitor>& monitor)
{
    return monitor ? to_json(*monitor) : nlohmann::json(nullptr);
}

nlohmann::json to_json(const std::vector<platform::Monitor>& monitors)
{
    // A default-constructed json is null, so without this start an empty list would be answered as
    // null.
    nlohmann::json list = nlohmann::json::array();
    for (const auto& monitor : monitors)
        list.push_back(to_json(monitor));
    return list;
}

nlohmann::json to_json(const platform::CursorPosition& position)
{
    return {{"x", position.x}, {"y", position.y}};
}

std::optional<platform::Monitor> monitor_at(const std::vector<platform::Monitor>& monitors, double x, double y)
{
    for (const auto& monitor : monitors) {
        // Compared in doubles, so that no far-off point can overflow the sums.
        const double left = monitor.position.x;
        const double top = monitor.position.y;
        // The left and top edges belong to the monitor, the right and bottom ones do not: with a
        // width of 1920 at x 0, 1919.5 is inside and 1920 falls to a neighbour that starts there.
        if (x >= left && x < left + monitor.size.width && y >= top && y < top + monitor.size.height)
            return monitor;
    }
    return std::nullopt;
}

}  // namespace kole::bridge
