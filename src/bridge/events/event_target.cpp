/*
 * Translates event targets between the page's JSON and EventTarget, and decides which listeners an
 * emit reaches. Reading and writing share one table of kinds, so both directions agree on names
 * and on which kinds carry a label. A filter is a bit mask over the same kinds plus an optional
 * label; the factory functions build it and passes() tests one listener's target against it.
 */
#include "bridge/events/event_target.h"

#include "base/json_describe.h"

#include <array>
#include <string_view>

namespace kole::bridge::events {

namespace {

using Kind = EventTarget::Kind;

struct KindName {
    Kind kind;
    std::string_view name;
    bool labelled;
};

// Rows must stay in the order of EventTarget::Kind, because kind_name() indexes the table with the
// enumerator's value. A new kind needs its row at the matching position.
constexpr std::array<KindName, 6> kind_names {{
    {Kind::any, "Any", false},
    {Kind::any_label, "AnyLabel", true},
    {Kind::app, "App", false},
    {Kind::window, "Window", true},
    {Kind::webview, "Webview", true},
    {Kind::webview_window, "WebviewWindow", true},
}};

const KindName& kind_name(Kind kind)
{
    return kind_names[static_cast<std::size_t>(kind)];
}

constexpr std::uint8_t bit(Kind kind)
{
    // Kind::window has the value 3, so its bit is 1 << 3 = 8. Eight bits leave room for eight
    // kinds; a ninth would need a wider mask.
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(kind));
}

}  // namespace

Result<EventTarget> read_event_target(const nlohmann::json& value)
{
    if (!value.is_object())
        return Error(invalid_type_message(value, "internally tagged enum EventTarget"));
    auto kind = value.find("kind");
    if (kind == value.end())
        return Error("missing field `kind`");
    if (!kind->is_string())
        return Error(invalid_type_message(*kind, "variant identifier"));
    const auto& name = kind->get_ref<const std::string&>();
    for (const auto& entry : kind_names) {
        if (entry.name != name)
            continue;
        EventTarget target {entry.kind, {}};
        // An unlabelled kind returns before the label is looked up, so {"kind": "App", "label": 5}
        // reads as App with an empty label instead of failing.
        if (!entry.labelled)
            return target;
        auto label = value.find("label");
        if (label == value.end())
            return Error("missing field `label`");
        if (!label->is_string())
            return Error(invalid_type_message(*label, "a string"));
        target.label = label->get<std::string>();
        return target;
    }
    return Error("unknown variant `" + name
                 + "`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, `WebviewWindow`");
}

nlohmann::json event_target_json(const EventTarget& target)
{
    const auto& entry = kind_name(target.kind);
    nlohmann::json json {{"kind", entry.name}};
    if (entry.labelled)
        json["label"] = target.label;
    return json;
}

std::optional<EventFilter> EventFilter::emit_to(const EventTarget& target)
{
    // Besides "Any" listeners, which every event reaches, and the label wherever the
    // emit target has one.
    switch (target.kind) {
    case Kind::any:
        return std::nullopt;
    case Kind::any_label:
        // The kinds that carry a label: 2 + 8 + 16 + 32 = 58. App listeners, bit 4, stay out.
        return EventFilter(bit(Kind::any_label) | bit(Kind::window) | bit(Kind::webview) | bit(Kind::webview_window),
                           target.label);
    case Kind::window:
        return EventFilter(bit(Kind::any_label) | bit(Kind::window), target.label);
    case Kind::webview:
        return EventFilter(bit(Kind::any_label) | bit(Kind::webview), target.label);
    case Kind::webview_window:
        return EventFilter(bit(Kind::any_label) | bit(Kind::webview_window), target.label);
    case Kind::app:
        // App targets have no label, so none is compared.
        return EventFilter(bit(Kind::app), std::nullopt);
    }
    return std::nullopt;
}

EventFilter EventFilter::window(std::string label)
{
    return EventFilter(bit(Kind::window) | bit(Kind::webview_window), std::move(label));
}

EventFilter EventFilter::webview(std::string label)
{
    return EventFilter(bit(Kind::webview) | bit(Kind::webview_window), std::move(label));
}

bool EventFilter::passes(const EventTarget& listener) const
{
    if (listener.kind == Kind::any)
        return true;
    // For example, EventFilter::webview has the mask 16 + 32 = 48; a Window listener's bit is 8,
    // and 48 & 8 is 0, so it is refused even when its label matches.
    if (!(m_kinds & bit(listener.kind)))
        return false;
    return !m_label || listener.label == *m_label;
}

}  // namespace kole::bridge::events
