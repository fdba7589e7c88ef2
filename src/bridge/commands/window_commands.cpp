/*
 * Answers page queries about a window and the monitors, and toggles maximizing. A command name is
 * looked up in a static table of handlers; the target window and the runtime are then fetched
 * through the host's callbacks and passed to the handler in one Query. Handlers return a value or
 * an error, and one place turns that into the response. The list of windows is answered before the
 * lookup, because it needs no target window.
 */
#include "bridge/commands/window_commands.h"

#include "bridge/command_args.h"
#include "bridge/commands/window_json.h"
#include "kole/embedded_scripts.h"

#include <map>

namespace kole::bridge {

namespace {

// The facts a command reads besides its window.
struct Query {
    platform::Window& window;
    platform::Runtime* runtime;
    const CommandArgs& args;
};

using Handler = Result<Json> (*)(const Query&);

// The flag is a template argument, so each instantiation is a plain function that fits the Handler
// pointer and one body serves the `is_` commands.
template<bool platform::WindowState::*flag>
Result<Json> state_flag(const Query& query)
{
    return Json(query.window.state().*flag);
}

// Runs `read` on the runtime's answer, or passes on the runtime's failure.
template<typename Read>
Result<Json> from_runtime(const Query& query, Read read)
{
    // Null when the host has no runtime callback or the callback returns null. Handlers that read
    // only the window do not come through here and still answer.
    if (!query.runtime)
        return Error("the window system is not running");
    auto answer = read(*query.runtime);
    if (!answer)
        return answer.error();
    return Json(to_json(answer.value()));
}

// The coordinates are checked in order, so when both are missing the page hears about `x` only. A
// point outside every monitor is a success that answers null, not an error.
Result<Json> monitor_from_point(const Query& query)
{
    auto x = query.args.required<double>("x");
    if (!x)
        return x.error();
    auto y = query.args.required<double>("y");
    if (!y)
        return y.error();
    // The return type is spelled out because one branch returns an error and the other an optional
    // monitor, from which no single type could be deduced.
    return from_runtime(query, [&](platform::Runtime& runtime) -> Result<std::optional<platform::Monitor>> {
        auto monitors = runtime.monitors();
        if (!monitors)
            return monitors.error();
        return monitor_at(monitors.value(), *x, *y);
    });
}

Result<Json> available_monitors(const Query& query)
{
    return from_runtime(query, [](platform::Runtime& runtime) { return runtime.monitors(); });
}

Result<Json> primary_monitor(const Query& query)
{
    return from_runtime(query, [](platform::Runtime& runtime) { return runtime.primary_monitor(); });
}

Result<Json> cursor_position(const Query& query)
{
    return from_runtime(query, [](platform::Runtime& runtime) { return runtime.cursor_position(); });
}

// A resizable window is restored when maximized, else maximized if it may be; a
// window that cannot be resized is left alone.
Result<Json> toggle_maximize(const Query& query)
{
    // One snapshot serves all three tests. A maximized window is restored even when `maximizable`
    // is false; that flag guards only the way up.
    const auto state = query.window.state();
    if (state.resizable) {
        if (state.maximized)
            query.window.set_maximized(false);
        else if (state.maximizable)
            query.window.set_maximized(true);
    }
    return Json(nullptr);
}

// The allowed commands that have a handler here. activity_name and scene_identifier
// have none, so the dispatch answers them "Command … not found".
const std::map<std::string_view, Handler>& handlers()
{
    using S = platform::WindowState;
    // Built on the first call and kept for the rest of the run. The keys are views of string
    // literals, so they stay valid; a key made at run time would dangle. Lambdas here must not
    // capture, since Handler is a plain function pointer.
    static const std::map<std::string_view, Handler> table {
        {"scale_factor", [](const Query& q) -> Result<Json> { return Json(q.window.scale_factor()); }},
        {"inner_position", [](const Query& q) -> Result<Json> { return to_json(q.window.inner_position()); }},
        {"outer_position", [](const Query& q) -> Result<Json> { return to_json(q.window.outer_position()); }},
        {"inner_size", [](const Query& q) -> Result<Json> { return to_json(q.window.inner_size()); }},
        {"outer_size", [](const Query& q) -> Result<Json> { return to_json(q.window.outer_size()); }},
        {"is_fullscreen", state_flag<&S::fullscreen>},
        {"is_minimized", state_flag<&S::minimized>},
        {"is_maximized", state_flag<&S::maximized>},
        {"is_focused", state_flag<&S::focused>},
        {"is_decorated", state_flag<&S::decorated>},
        {"is_resizable", state_flag<&S::resizable>},
        {"is_maximizable", state_flag<&S::maximizable>},
        {"is_minimizable", state_flag<&S::minimizable>},
        {"is_closable", state_flag<&S::closable>},
        {"is_visible", state_flag<&S::visible>},
        {"is_enabled", state_flag<&S::enabled>},
        {"is_always_on_top", state_flag<&S::always_on_top>},
        {"title", [](const Query& q) -> Result<Json> { return Json(q.window.title()); }},
        {"theme",
         [](const Query& q) -> Result<Json> {
             // Any theme other than dark is reported as light.
             return Json(q.window.theme() == platform::Theme::dark ? "dark" : "light");
         }},
        {"current_monitor", [](const Query& q) -> Result<Json> { return to_json(q.window.current_monitor()); }},
        {"primary_monitor", primary_monitor},
        {"monitor_from_point", monitor_from_point},
        {"available_monitors", available_monitors},
        {"cursor_position", cursor_position},
        {"internal_toggle_maximize", toggle_maximize},
    };
    return table;
}

}  // namespace

WindowCommands::WindowCommands(WindowHost host)
    : m_host(std::move(host))
{
}

std::optional<std::string> WindowCommands::initialization_script() const
{
    return std::string(scripts::drag_region);
}

// True means the responder has been called, with a result or a failure; false means it was not
// touched.
bool WindowCommands::handle_command(std::string_view command, InvokeRequest& request, Responder& responder)
{
    if (command == "get_all_windows") {
        // Without a `labels` callback the page gets an empty list, not an error.
        responder(ok_json(m_host.labels ? Json(m_host.labels()) : Json::array()));
        return true;
    }
    const auto handler = handlers().find(command);
    if (handler == handlers().end())
        return false;

    CommandArgs args(command, request.body);
    // Absent, null or empty: the window of the calling web view.
    auto label = args.optional<std::string>("label");
    if (!label) {
        responder(failure(label.error().message()));
        return true;
    }
    // `label` is a Result around an optional string. `value_or` turns a missing label into "", so
    // the double dereference is reached only when a non-empty string is there.
    const std::string& target = label->value_or("").empty() ? request.window_label : **label;
    // An unset lookup callback and an unknown label end in the same answer.
    platform::Window* window = m_host.window ? m_host.window(target) : nullptr;
    if (!window) {
        responder(failure("window not found"));
        return true;
    }
    // The Query holds references to the window and `args` and lives only for this call, so a
    // handler must not keep it. A null runtime is passed on as it is, for from_runtime to report.
    auto answer = handler->second(Query {*window, m_host.runtime ? m_host.runtime() : nullptr, args});
    responder(answer ? ok_json(answer.value()) : failure(answer.error().message()));
    return true;
}

}  // namespace kole::bridge
