#pragma once

// The scripts the shell runs in a page for the event system. Every value goes in as
// JSON data; event names are checked before they get here.

#include "bridge/events/event_target.h"
#include "bridge/events/listener_registry.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kole::bridge::events {

// Records listener `id` of `event` in the page's listener object, with its target
// and the callback that receives the deliveries.
std::string listen_script(std::string_view event, ListenerId id, const EventTarget& target, std::uint32_t handler);

// Hands one event to the listed listeners of the page:
// (function () { const fn = window['<dispatch>']; fn && fn({event: '<event>', payload: <json>}, [ids]) })()
std::string delivery_script(std::string_view event, const nlohmann::json& payload, std::span<const ListenerId> ids);

}  // namespace kole::bridge::events
