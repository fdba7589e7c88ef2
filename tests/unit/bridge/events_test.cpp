/*
 * Checks how events are named, aimed, filtered and turned into scripts, first piece by piece and
 * then through the whole command set. The fixture joins EventCommands to an EventBus whose script
 * callback records each script with the document it was meant for, so nothing runs in a page. A
 * listen leaves a record script and an id; an emit or a native window event leaves one script per
 * web view that has matching listeners, carrying their ids. Tests clear the record between steps,
 * since listen scripts land in the same list as deliveries.
 */
#include "bridge/commands/event_commands.h"
#include "bridge/events/event_bus.h"
#include "bridge/events/event_name.h"
#include "bridge/events/event_scripts.h"
#include "bridge/events/native_events.h"

#include <gtest/gtest.h>

namespace {

using namespace kole;
using namespace kole::bridge;
using namespace kole::bridge::events;
using Kind = EventTarget::Kind;

// The label defaults to empty for kinds that have none, such as any and app.
EventTarget target(Kind kind, std::string label = {})
{
    return {kind, std::move(label)};
}

TEST(EventName, AllowsOnlyLettersDigitsAndFourMarks)
{
    for (const char* good : {"", "a", "Z9", "orvel://resize", "a-b_c/d:e", "0123456789"})
        EXPECT_TRUE(is_valid_event_name(good)) << good;
    // The delivery script holds the name between single quotes, so a quote let through could end
    // that string; the last name would then close the call and add a statement of its own.
    for (const char* bad : {"with space", "quote'", "dot.name", "x\n", "ü", "a\\b", "a'); alert(1); ('"})
        EXPECT_FALSE(is_valid_event_name(bad)) << bad;
    EXPECT_EQ(builtin_event_name(BuiltinEvent::close_requested), "orvel://close-requested");
    EXPECT_EQ(builtin_event_name(BuiltinEvent::theme_changed), "orvel://theme-changed");
}

TEST(EventTarget, ReadsEveryKindAndRefusesBadShapes)
{
    using nlohmann::json;
    EXPECT_EQ(read_event_target(json {{"kind", "Any"}}).value(), target(Kind::any));
    // A label given for App is read without an error and left out of the result, since the
    // expected target has an empty one.
    EXPECT_EQ(read_event_target(json {{"kind", "App"}, {"label", "ignored"}}).value(), target(Kind::app));
    EXPECT_EQ(read_event_target(json {{"kind", "AnyLabel"}, {"label", "main"}}).value(), target(Kind::any_label, "main"));
    EXPECT_EQ(read_event_target(json {{"kind", "WebviewWindow"}, {"label", "x"}}).value(),
              target(Kind::webview_window, "x"));
    // The messages tell a missing field from a wrong type: Window without a label is "missing
    // field", with the number 5 it is "invalid type". A bare string is refused even when it spells
    // a valid kind.
    struct Bad {
        json value;
        const char* message;
    } cases[] = {
        {json {{"kind", "Window"}}, "missing field `label`"},
        {json {{"kind", "Window"}, {"label", 5}}, "invalid type: integer `5`, expected a string"},
        {json {{"label", "main"}}, "missing field `kind`"},
        {json {{"kind", "Tray"}},
         "unknown variant `Tray`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, `WebviewWindow`"},
        {json("Any"), "invalid type: string \"Any\", expected internally tagged enum EventTarget"},
        {json {{"kind", nullptr}}, "invalid type: null, expected variant identifier"},
    };
    for (const auto& bad : cases) {
        auto read = read_event_target(bad.value);
        ASSERT_FALSE(read) << bad.value;
        EXPECT_EQ(read.error().message(), bad.message);
    }
    EXPECT_EQ(event_target_json(target(Kind::window, "main")), (json {{"kind", "Window"}, {"label", "main"}}));
    EXPECT_EQ(event_target_json(target(Kind::app)), (json {{"kind", "App"}}));
}

TEST(EventFilter, FollowsTheEmitToTable)
{
    // Listener targets in the columns' order.
    const EventTarget listeners[] = {
        target(Kind::any),          target(Kind::any_label, "main"), target(Kind::app),
        target(Kind::window, "main"), target(Kind::webview, "main"),   target(Kind::webview_window, "main"),
        target(Kind::window, "other"),
    };
    // Reading a row: for Window "main" the marks "YY-Y---" let through Any, AnyLabel "main" and
    // Window "main", but stop WebviewWindow "main" in the sixth column. Each string needs as many
    // marks as there are listeners, seven here, because the loop indexes it by listener.
    struct Row {
        EventTarget emit_target;
        const char* passes;  // one mark per listener above
    } rows[] = {
        {target(Kind::any_label, "main"), "YY-YYY-"},
        {target(Kind::window, "main"), "YY-Y---"},
        {target(Kind::window, "other"), "Y-----Y"},
        {target(Kind::webview, "main"), "YY--Y--"},
        {target(Kind::webview_window, "main"), "YY---Y-"},
        {target(Kind::app), "Y-Y----"},
    };
    for (const auto& row : rows) {
        auto filter = EventFilter::emit_to(row.emit_target);
        ASSERT_TRUE(filter);
        for (std::size_t i = 0; i < std::size(listeners); ++i)
            EXPECT_EQ(filter->passes(listeners[i]), row.passes[i] == 'Y')
                << event_target_json(row.emit_target) << " listener " << i;
    }
    EXPECT_FALSE(EventFilter::emit_to(target(Kind::any))) << "an Any target is a plain emit";

    // The shell's own events: window events to the window, drag events to the web view;
    // never to AnyLabel listeners.
    const char* window_marks = "Y--Y-Y-";
    // Both filters let Any and WebviewWindow "main" through; the window filter adds Window "main",
    // the web view filter Webview "main". A native window event thus reaches WebviewWindow
    // listeners, which emit_to with a Window target does not.
    const char* webview_marks = "Y---YY-";
    for (std::size_t i = 0; i < std::size(listeners); ++i) {
        EXPECT_EQ(EventFilter::window("main").passes(listeners[i]), window_marks[i] == 'Y') << i;
        EXPECT_EQ(EventFilter::webview("main").passes(listeners[i]), webview_marks[i] == 'Y') << i;
    }
}

TEST(EventScripts, DeliveryHasTheDispatchFormWithEveryIdAndEscapedPayload)
{
    const ListenerId ids[] = {3, 17, 4294967295u};
    // The payload's members come out sorted, height before width, though they are given the other
    // way round, because the JSON object orders its keys. The comparison of the whole text depends
    // on that.
    EXPECT_EQ(delivery_script("orvel://resize", {{"width", 800}, {"height", 600}}, ids),
              "(function () { const fn = window['__internal_unstable_listeners_function_id__']; "
              "fn && fn({event: 'orvel://resize', payload: {\"height\":600,\"width\":800}}, [3,17,4294967295]) })()");
    // With no ids the list is still written, as []. The "fn &&" in the script makes it do nothing
    // in a page where the dispatch function is not defined.
    EXPECT_EQ(delivery_script("e", nullptr, std::span<const ListenerId> {}),
              "(function () { const fn = window['__internal_unstable_listeners_function_id__']; "
              "fn && fn({event: 'e', payload: null}, []) })()");
    // Quotes, a closing script tag and a line separator stay inside the JSON string.
    EXPECT_EQ(delivery_script("e", "it's \"</script>\xE2\x80\xA8", std::span<const ListenerId> {}),
              "(function () { const fn = window['__internal_unstable_listeners_function_id__']; "
              "fn && fn({event: 'e', payload: \"it's \\\"</script>\\u2028\"}, []) })()");
    // An own member named "__proto__", at the top or deeper, goes through JSON.parse so
    // that it stays a member instead of replacing the payload's prototype.
    for (const auto& payload : {Json::parse(R"({"__proto__":{"x":1},"y":2})"), Json::parse(R"([{"a":{"__proto__":null}}])")}) {
        auto script = delivery_script("e", payload, std::span<const ListenerId> {});
        // These payloads hold no single quote or backslash, so their dump can stand between single
        // quotes unchanged and be searched for as it is.
        EXPECT_NE(script.find("payload: JSON.parse('" + payload.dump() + "')}"), std::string::npos) << script;
    }
}

TEST(EventScripts, ListenCallsTheRecordFunctionWithDataOnly)
{
    // The arguments are event, id, target and handler, in the order of the script's final call.
    // The label would close a single-quoted string, but it ends up inside a double-quoted JSON one
    // and stays data.
    auto script = listen_script("a:b", 7, target(Kind::window, "'); x('"), 123);
    EXPECT_TRUE(script.starts_with("//")) << "the script file itself";
    EXPECT_TRUE(script.ends_with(")(\"a:b\", 7, {\"kind\":\"Window\",\"label\":\"'); x('\"}, 123);")) << script;
    EXPECT_NE(script.find("configurable: true"), std::string::npos);
}

// The command set against a bus whose scripts are recorded instead of run.
class EventCommandsTest : public ::testing::Test {
protected:
    // m_set takes the bus, so m_bus has to be declared before it: members are initialised in
    // declaration order, not in the order of this list. The lists the callback writes to are
    // declared earlier still and so outlive both.
    EventCommandsTest()
        : m_bus(std::make_shared<EventBus>(
              [this](const PageDocument& to, std::string script) {
                  m_scripts.emplace_back(to.webview_label, std::move(script));
                  m_documents.push_back(to);
              }))
        , m_set(m_bus)
    {
    }

    // "ok:<json>" or "error:<text>".
    std::string call(std::string_view command, Json payload, std::string label = "main", std::uint64_t load = 1)
    {
        InvokeRequest request;
        request.cmd = command;
        request.webview_label = std::move(label);
        request.page_url = Url::parse("https://crm.lumeqra.co/app").value();
        request.document_load = load;
        request.body = std::move(payload);
        std::string answer = "none";
        Responder responder = [&answer](InvokeResponse response) {
            if (auto* ok = std::get_if<InvokeOkJson>(&response))
                answer = "ok:" + ok->json;
            else if (auto* failed = std::get_if<InvokeFailure>(&response))
                answer = "error:" + failed->value.get<std::string>();
        };
        // Expecting true catches a command name the set does not know; without it the answer would
        // just stay "none".
        EXPECT_TRUE(m_set.handle_command(command, request, responder));
        return answer;
    }

    ListenerId listen(const std::string& event, const Json& listener_target, std::string label = "main",
                      std::uint64_t load = 1)
    {
        auto answer =
            call("listen", {{"event", event}, {"target", listener_target}, {"handler", 9}}, std::move(label), load);
        EXPECT_TRUE(answer.starts_with("ok:")) << answer;
        // Drops the three characters of "ok:", so "ok:12" gives 12. An error answer has no number
        // at that place and makes stoul throw, which ends the test.
        return static_cast<ListenerId>(std::stoul(answer.substr(3)));
    }

    // The ids each web view's delivery carries, as "label:[ids]" lines; clears the record.
    std::vector<std::string> deliveries()
    {
        std::vector<std::string> seen;
        for (const auto& [label, script] : m_scripts) {
            // For a script ending in "}, [3,17]) })()", end is the closing bracket and start the
            // comma before the list, so the substring is "[3,17]". Searching from the back keeps
            // clear of arrays inside the payload. Listen scripts end differently and are left out.
            auto end = script.rfind("]) })()");
            auto start = script.rfind(", [", end);
            if (end != std::string::npos && start != std::string::npos)
                seen.push_back(label + ":" + script.substr(start + 2, end - start - 1));
        }
        m_scripts.clear();
        m_documents.clear();
        return seen;
    }

    // The same index here and in m_documents belongs to the same delivery, which holds only while
    // both lists are cleared together.
    std::vector<std::pair<std::string, std::string>> m_scripts;
    std::vector<PageDocument> m_documents;  // where each script was delivered
    std::shared_ptr<EventBus> m_bus;
    EventCommands m_set;
};

TEST_F(EventCommandsTest, ListenRecordsInThePageAndAnswersAFreshId)
{
    auto first = listen("e", {{"kind", "Any"}});
    ASSERT_EQ(m_scripts.size(), 1u);
    EXPECT_EQ(m_scripts[0].first, "main");
    EXPECT_NE(m_scripts[0].second.find("(\"e\", " + std::to_string(first) + ", {\"kind\":\"Any\"}, 9);"),
              std::string::npos);
    auto second = listen("other", {{"kind", "Any"}}, "second");
    EXPECT_EQ(second, first + 1) << "one counter for every web view and event";
    EXPECT_FALSE(m_set.handle_command("register_listener", *std::make_unique<InvokeRequest>(),
                                      *std::make_unique<Responder>()));
}

TEST_F(EventCommandsTest, EmitToReachesTheListenersItsTargetFiltersIn)
{
    auto any = listen("e", {{"kind", "Any"}});
    auto window = listen("e", {{"kind", "Window"}, {"label", "main"}});
    auto any_label = listen("e", {{"kind", "AnyLabel"}, {"label", "main"}});
    // An Any listener in another web view. The emit target picks listeners by their own target,
    // not by the page they live in, so this one is expected in the emit_to results as well.
    auto elsewhere = listen("e", {{"kind", "Any"}}, "second");
    m_scripts.clear();
    auto ids = [](std::initializer_list<ListenerId> list) {
        std::string text = "[";
        for (auto id : list)
            text += (text.size() > 1 ? "," : "") + std::to_string(id);
        return text + "]";
    };

    EXPECT_EQ(call("emit_to", {{"target", {{"kind", "Window"}, {"label", "main"}}}, {"event", "e"}}), "ok:null");
    EXPECT_EQ(deliveries(), (std::vector<std::string> {"main:" + ids({any, window, any_label}), "second:" + ids({elsewhere})}));
    // No web view here is labelled "other", yet both Any listeners are reached; the ones aimed at
    // Window "main" and AnyLabel "main" drop out.
    call("emit_to", {{"target", {{"kind", "Window"}, {"label", "other"}}}, {"event", "e"}});
    EXPECT_EQ(deliveries(), (std::vector<std::string> {"main:" + ids({any}), "second:" + ids({elsewhere})}));
    call("emit_to", {{"target", {{"kind", "App"}}}, {"event", "e"}, {"payload", 1}});
    EXPECT_EQ(deliveries(), (std::vector<std::string> {"main:" + ids({any}), "second:" + ids({elsewhere})}));
    call("emit", {{"event", "e"}, {"payload", {1, "two"}}});
    EXPECT_EQ(deliveries(), (std::vector<std::string> {"main:" + ids({any, window, any_label}), "second:" + ids({elsewhere})}));
    // Without a listener there is no script at all, not a script with an empty id list, which
    // deliveries() would report as "main:[]".
    call("emit", {{"event", "nobody"}});
    EXPECT_TRUE(deliveries().empty());

    // The built-in resize reaches the window's own listeners but not AnyLabel ones.
    emit_window_event(*m_bus, "main", platform::WindowEvent {platform::WindowEvent::Kind::resized});
    EXPECT_TRUE(deliveries().empty()) << "nobody listens for the built-in name";
    auto resize = listen("orvel://resize", {{"kind", "AnyLabel"}, {"label", "main"}});
    auto resize_window = listen("orvel://resize", {{"kind", "WebviewWindow"}, {"label", "main"}});
    m_scripts.clear();
    (void)resize;
    emit_window_event(*m_bus, "main", platform::WindowEvent {platform::WindowEvent::Kind::resized});
    EXPECT_EQ(deliveries(), (std::vector<std::string> {"main:" + ids({resize_window})}));
}

TEST_F(EventCommandsTest, UnlistenAndForgottenPagesStopDeliveries)
{
    auto kept = listen("e", {{"kind", "Any"}});
    auto removed = listen("e", {{"kind", "Any"}}, "second");
    m_scripts.clear();
    // The call comes from "main" while the listener belongs to "second": removal goes by event and
    // id and works across web views.
    EXPECT_EQ(call("unlisten", {{"event", "e"}, {"eventId", removed}}), "ok:null");
    EXPECT_TRUE(m_scripts.empty()) << "the page clears its own record";
    EXPECT_EQ(call("unlisten", {{"event", "e"}, {"eventId", 999999}}), "ok:null") << "never issued";
    // This id is live but recorded under another event, so nothing is removed and the emit below
    // still reaches it.
    EXPECT_EQ(call("unlisten", {{"event", "unknown"}, {"eventId", kept}}), "ok:null");
    call("emit", {{"event", "e"}});
    EXPECT_EQ(deliveries(), (std::vector<std::string> {"main:[" + std::to_string(kept) + "]"}));

    m_bus->forget_webview("main");
    call("emit", {{"event", "e"}});
    EXPECT_TRUE(deliveries().empty());
}

TEST_F(EventCommandsTest, BadArgumentsGetTheArgumentErrorAndChangeNothing)
{
    // Each message names the argument that failed. The string "7" is not converted to a number and
    // counts as a wrong type, while -1 is an integer outside the u32 range and counts as a wrong
    // value. The last row shows that emit_to checks the name even for an Any target.
    struct Case {
        const char* command;
        Json payload;
        std::string answer;
    } cases[] = {
        {"listen", {{"event", "with space"}, {"target", {{"kind", "Any"}}}, {"handler", 1}},
         "error:invalid args `event` for command `listen`: Event name must include only alphanumeric characters, "
         "`-`, `/`, `:` and `_`."},
        {"listen", {{"event", "e"}, {"target", {{"kind", "Nope"}}}, {"handler", 1}},
         "error:invalid args `target` for command `listen`: unknown variant `Nope`, expected one of `Any`, "
         "`AnyLabel`, `App`, `Window`, `Webview`, `WebviewWindow`"},
        {"listen", {{"event", "e"}, {"target", {{"kind", "Window"}}}, {"handler", 1}},
         "error:invalid args `target` for command `listen`: missing field `label`"},
        {"listen", {{"event", "e"}, {"target", {{"kind", "Any"}}}},
         "error:invalid args `handler` for command `listen`: command listen missing required key handler"},
        {"unlisten", {{"event", "e"}, {"eventId", "7"}},
         "error:invalid args `eventId` for command `unlisten`: invalid type: string \"7\", expected u32"},
        {"unlisten", {{"event", "e"}, {"eventId", -1}},
         "error:invalid args `eventId` for command `unlisten`: invalid value: integer `-1`, expected u32"},
        {"emit_to", {{"event", "e"}},
         "error:invalid args `target` for command `emit_to`: command emit_to missing required key target"},
        {"emit", {{"payload", 1}}, "error:invalid args `event` for command `emit`: command emit missing required key event"},
        {"emit", {{"event", "a b"}, {"payload", {{"any", {"json", nullptr, 1.5}}}}},
         "error:invalid args `event` for command `emit`: Event name must include only alphanumeric characters, "
         "`-`, `/`, `:` and `_`."},
        {"emit_to", {{"target", {{"kind", "Any"}}}, {"event", "x'y"}},
         "error:invalid args `event` for command `emit_to`: Event name must include only alphanumeric characters, "
         "`-`, `/`, `:` and `_`."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(call(c.command, c.payload), c.answer) << c.command << " " << c.payload;
    // A refused listen must not send its record script to the page.
    EXPECT_TRUE(m_scripts.empty());
}

TEST_F(EventCommandsTest, OnlyAListenerAimedAtTheWindowKeepsItOpen)
{
    const std::string close = "orvel://close-requested";
    // None of these three holds the window: Any is not aimed at it, the second names another
    // window, and AnyLabel does not count even with a matching label.
    listen(close, {{"kind", "Any"}});
    listen(close, {{"kind", "Window"}, {"label", "other"}});
    listen(close, {{"kind", "AnyLabel"}, {"label", "main"}});
    m_scripts.clear();
    EXPECT_EQ(request_close(*m_bus, "main", PageState::responsive), platform::CloseDecision::close);
    // One script goes out, carrying just the Any listener, since the window filter stops the other
    // two.
    EXPECT_EQ(deliveries().size(), 1u) << "the event goes out as the window closes";

    auto window = listen(close, {{"kind", "WebviewWindow"}, {"label", "main"}});
    m_scripts.clear();
    EXPECT_EQ(request_close(*m_bus, "main", PageState::responsive), platform::CloseDecision::keep_open);
    EXPECT_EQ(deliveries().size(), 1u);
    // A page that does not answer cannot keep the window; it still hears of the close.
    EXPECT_EQ(request_close(*m_bus, "main", PageState::unresponsive), platform::CloseDecision::close);
    EXPECT_EQ(deliveries().size(), 1u);
    // Removing that one listener brings the decision back to close, so it depends on the listeners
    // recorded at the time of the request.
    call("unlisten", {{"event", close}, {"eventId", window}});
    EXPECT_EQ(request_close(*m_bus, "main", PageState::responsive), platform::CloseDecision::close);
}

TEST_F(EventCommandsTest, DeliveriesGoToTheListenersDocumentAndALaterDocumentReplacesIt)
{
    const std::string close = "orvel://close-requested";
    const Json main_window {{"kind", "Window"}, {"label", "main"}};
    auto first = listen(close, main_window, "main", 1);
    ASSERT_EQ(m_documents.size(), 1u);
    // A document is identified by label, origin and load number; the "/app" path of the calling
    // page is not part of it.
    EXPECT_EQ(m_documents[0], (PageDocument {"main", "https://crm.lumeqra.co", 1})) << "the listen record too";
    call("emit", {{"event", close}});
    ASSERT_EQ(m_documents.size(), 2u);
    EXPECT_EQ(m_documents[1].load, 1u);
    m_scripts.clear();
    m_documents.clear();

    // The next document's listener replaces the first document's; a late listen of the
    // first document is not kept.
    auto second = listen("e", {{"kind", "Any"}}, "main", 2);
    // The answer is still "ok:" with an id, which listen() checks, so the late page is not told
    // that its listener was ignored.
    listen("e", {{"kind", "Any"}}, "main", 1);
    m_scripts.clear();
    m_documents.clear();
    // The first document's listener was aimed at this window and would have given keep_open. It
    // went when document 2 listened, although that was for another event.
    EXPECT_EQ(request_close(*m_bus, "main", PageState::responsive), platform::CloseDecision::close)
        << "listener " << first << " went with its document";
    call("emit", {{"event", "e"}});
    EXPECT_EQ(deliveries(), (std::vector<std::string> {"main:[" + std::to_string(second) + "]"}));
}

TEST(NativeEvents, CarryTheirPayloads)
{
    using nlohmann::json;
    platform::WindowEvent scale {platform::WindowEvent::Kind::scale_changed};
    scale.scale_factor = 2;
    scale.size = {1600, 1200};
    platform::WindowEvent moved {platform::WindowEvent::Kind::moved};
    moved.position = {-5, 30};
    platform::WindowEvent theme {platform::WindowEvent::Kind::theme_changed};
    theme.theme = platform::Theme::dark;
    platform::DragEvent enter {platform::DragEvent::Kind::enter};
    enter.paths = {"/tmp/a b.txt"};
    enter.position = {10, 20};
    platform::DragEvent over {platform::DragEvent::Kind::over};
    over.position = {11, 21};
    // A backend whose drop target is the window reports drags as window events.
    platform::WindowEvent window_drop {platform::WindowEvent::Kind::drag_drop};
    window_drop.paths = {"/x"};
    window_drop.position = {1, 2};
    EXPECT_FALSE(as_drag_event(scale));

    // The theme is a bare string and events with nothing to tell carry null. drag-over gives the
    // position alone, while drag-enter and drag-drop also list the paths. The window_drop row
    // expects the same payload shape from a window event as from a DragEvent.
    struct Case {
        NativeEvent event;
        const char* name;
        json payload;
    } cases[] = {
        {native_event(scale), "orvel://scale-change", {{"scaleFactor", 2.0}, {"size", {{"width", 1600}, {"height", 1200}}}}},
        {native_event(moved), "orvel://move", {{"x", -5}, {"y", 30}}},
        {native_event(theme), "orvel://theme-changed", "dark"},
        {native_event(platform::WindowEvent {platform::WindowEvent::Kind::blurred}), "orvel://blur", nullptr},
        {native_event(platform::WindowEvent {platform::WindowEvent::Kind::destroyed}), "orvel://destroyed", nullptr},
        {native_event(enter), "orvel://drag-enter", {{"paths", {"/tmp/a b.txt"}}, {"position", {{"x", 10}, {"y", 20}}}}},
        {native_event(over), "orvel://drag-over", {{"position", {{"x", 11}, {"y", 21}}}}},
        {native_event(platform::DragEvent {platform::DragEvent::Kind::leave}), "orvel://drag-leave", nullptr},
        {native_event(window_drop), "orvel://drag-drop", {{"paths", {"/x"}}, {"position", {{"x", 1}, {"y", 2}}}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.event.name, c.name);
        EXPECT_EQ(c.event.payload, c.payload) << c.name;
    }
}

}  // namespace
