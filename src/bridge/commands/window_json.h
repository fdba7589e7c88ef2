#pragma once

// The JSON forms of window facts that page commands answer with.

#include "platform/platform.h"

#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

namespace kole::bridge {

nlohmann::json to_json(const platform::PhysicalPosition& position);
nlohmann::json to_json(const platform::PhysicalSize& size);
// {name, size, position, workArea: {position, size}, scaleFactor}
nlohmann::json to_json(const platform::Monitor& monitor);
nlohmann::json to_json(const std::optional<platform::Monitor>& monitor);
nlohmann::json to_json(const std::vector<platform::Monitor>& monitors);
nlohmann::json to_json(const platform::CursorPosition& position);

// The monitor whose area holds the point, if any; the first one when areas overlap.
std::optional<platform::Monitor> monitor_at(const std::vector<platform::Monitor>& monitors, double x, double y);

}  // namespace kole::bridge
