/*
 * Turns native window and drag happenings into named JSON events and sends them through the
 * EventBus, filtered to the window or web view concerned. A drag that comes as a window event is
 * first converted to a DragEvent, so both routes give the same name and payload. The close request
 * takes its own path: the bus is asked who listens, and the answer decides whether the window
 * stays open.
 */
#include "bridge/events/native_events.h"

#include "bridge/events/event_name.h"

namespace kole::bridge::events {

namespace {

using Json = nlohmann::json;

Json size_json(const platform::PhysicalSize& size)
{
    return {{"width", size.width}, {"height", size.height}};
}

Json position_json(const platform::PhysicalPosition& position)
{
    return {{"x", position.x}, {"y", position.y}};
}

}  // namespace

std::optional<platform::DragEvent> as_drag_event(const platform::WindowEvent& event)
{
    using Kind = platform::WindowEvent::Kind;
    std::optional<platform::DragEvent> drag;
    switch (event.kind) {
    case Kind::drag_enter: drag.emplace(platform::DragEvent::Kind::enter); break;
    case Kind::drag_over: drag.emplace(platform::DragEvent::Kind::over); break;
    case Kind::drag_drop: drag.emplace(platform::DragEvent::Kind::drop); break;
    case Kind::drag_leave: drag.emplace(platform::DragEvent::Kind::leave); break;
    // Returning here keeps the copying below to drags, where `drag` is known to hold a value.
    default: return std::nullopt;
    }
    // Position and paths are copied for all four drag kinds; native_event() then picks what each
    // payload shows, so an "over" event carries no paths and a "leave" event has a null payload.
    drag->position = event.position;
    drag->paths = event.paths;
    return drag;
}

NativeEvent native_event(const platform::WindowEvent& event)
{
    // Drags are settled first, so the switch below has no cases for them.
    if (auto drag = as_drag_event(event))
        return native_event(*drag);
    using Kind = platform::WindowEvent::Kind;
    switch (event.kind) {
    case Kind::resized:
        return {builtin_event_name(BuiltinEvent::resize), size_json(event.size)};
    case Kind::moved:
        return {builtin_event_name(BuiltinEvent::move), position_json(event.position)};
    case Kind::destroyed:
        return {builtin_event_name(BuiltinEvent::destroyed), nullptr};
    case Kind::focused:
        return {builtin_event_name(BuiltinEvent::focus), nullptr};
    case Kind::blurred:
        return {builtin_event_name(BuiltinEvent::blur), nullptr};
    case Kind::scale_changed:
        // The size travels with the factor: 1.5 at 1200 by 900 gives {"scaleFactor": 1.5, "size":
        // {"width": 1200, "height": 900}}.
        return {builtin_event_name(BuiltinEvent::scale_change),
                {{"scaleFactor", event.scale_factor}, {"size", size_json(event.size)}}};
    case Kind::theme_changed:
        // Any theme other than dark is reported as "light".
        return {builtin_event_name(BuiltinEvent::theme_changed), event.theme == platform::Theme::dark ? "dark" : "light"};
    default:
        // A kind without a case above gives an empty name and a null payload.
        return {};
    }
    return {};
}

NativeEvent native_event(const platform::DragEvent& event)
{
    using Kind = platform::DragEvent::Kind;
    switch (event.kind) {
    case Kind::enter:
        return {builtin_event_name(BuiltinEvent::drag_enter),
                {{"paths", event.paths}, {"position", position_json(event.position)}}};
    case Kind::over:
        return {builtin_event_name(BuiltinEvent::drag_over), {{"position", position_json(event.position)}}};
    case Kind::drop:
        return {builtin_event_name(BuiltinEvent::drag_drop),
                {{"paths", event.paths}, {"position", position_json(event.position)}}};
    case Kind::leave:
        return {builtin_event_name(BuiltinEvent::drag_leave), nullptr};
    }
    return {};
}

void emit_window_event(EventBus& bus, const std::string& window_label, const platform::WindowEvent& event)
{
    auto [name, payload] = native_event(event);
    // The filter goes by the window's label even when the event is a drag, so Webview listeners
    // are not reached from here; emit_drag_event() is the route that includes them.
    bus.emit(name, payload, EventFilter::window(window_label));
}

void emit_drag_event(EventBus& bus, const std::string& webview_label, const platform::DragEvent& event)
{
    auto [name, payload] = native_event(event);
    bus.emit(name, payload, EventFilter::webview(webview_label));
}

platform::CloseDecision request_close(EventBus& bus, const std::string& window_label, PageState page)
{
    const std::string name = builtin_event_name(BuiltinEvent::close_requested);
    // A page that does not answer would keep the window for good.
    const bool page_decides = page == PageState::responsive && bus.window_listens(window_label, name);
    // The decision is already fixed at this point, so a page that removes its listener while
    // handling the event does not change it. An "Any" listener on its own hears the request, yet
    // the window still closes.
    bus.emit(name, nullptr, EventFilter::window(window_label));
    return page_decides ? platform::CloseDecision::keep_open : platform::CloseDecision::close;
}

}  // namespace kole::bridge::events
