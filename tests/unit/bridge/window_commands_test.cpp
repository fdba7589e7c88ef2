#include "bridge/commands/window_commands.h"
#include "bridge/commands/window_json.h"
#include "fake_window.h"

#include <gtest/gtest.h>

using namespace kole;
using namespace kole::bridge;

namespace {

using test::Answer;

Answer call(WindowCommands& commands, std::string_view command, Json args = Json::object())
{
    return test::invoke(commands, command, std::move(args));
}

platform::Monitor monitor(std::string name, std::int32_t x, std::uint32_t width)
{
    platform::Monitor monitor;
    monitor.name = std::move(name);
    monitor.position = {x, 0};
    monitor.size = {width, 1000};
    monitor.work_position = {x, 30};
    monitor.work_size = {width, 970};
    monitor.scale_factor = 1.5;
    return monitor;
}

}  // namespace

TEST(WindowCommands, LabelRule)
{
    test::FakeShell shell;
    shell.window.m_title = "the title";
    WindowCommands commands(shell.host());
    const Json cases[] = {Json::object(), {{"label", nullptr}}, {{"label", ""}}, {{"label", "main"}}};
    for (const auto& args : cases) {
        auto answer = call(commands, "title", args);
        EXPECT_TRUE(answer.ok) << args;
        EXPECT_EQ(answer.value, "the title") << args;
    }
    auto missing = call(commands, "title", {{"label", "other"}});
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.value, "window not found");
    auto wrong = call(commands, "title", {{"label", 5}});
    EXPECT_EQ(wrong.value, "invalid args `label` for command `title`: invalid type: integer `5`, expected a string");
    EXPECT_EQ(call(commands, "get_all_windows").value, Json::array({"main"}));
}

TEST(WindowCommands, Answers)
{
    test::FakeShell shell;
    shell.window.m_state.focused = true;
    shell.window.m_state.always_on_top = true;
    shell.runtime.m_monitors = {monitor("left", 0, 1000), monitor("right", 1000, 800)};
    WindowCommands commands(shell.host());
    const std::pair<const char*, Json> cases[] = {
        {"scale_factor", 2.0},
        {"inner_position", {{"x", 10}, {"y", 20}}},
        {"outer_position", {{"x", 8}, {"y", -4}}},
        {"inner_size", {{"width", 1600}, {"height", 1200}}},
        {"outer_size", {{"width", 1604}, {"height", 1226}}},
        {"is_focused", true},
        {"is_always_on_top", true},
        {"is_maximized", false},
        {"is_resizable", true},
        {"is_enabled", true},
        {"theme", "dark"},
        {"current_monitor", nullptr},
        {"cursor_position", {{"x", 1.5}, {"y", 2.25}}},
        {"primary_monitor", to_json(monitor("left", 0, 1000))},
    };
    for (const auto& [command, expected] : cases) {
        auto answer = call(commands, command);
        EXPECT_TRUE(answer.ok) << command;
        EXPECT_EQ(answer.value, expected) << command;
    }
    EXPECT_EQ(call(commands, "available_monitors").value.size(), 2u);
    EXPECT_EQ(to_json(monitor("left", 0, 1000)),
              Json::parse(R"({"name":"left","size":{"width":1000,"height":1000},"position":{"x":0,"y":0},
                              "workArea":{"position":{"x":0,"y":30},"size":{"width":1000,"height":970}},
                              "scaleFactor":1.5})"));
}

TEST(WindowCommands, MonitorFromPoint)
{
    test::FakeShell shell;
    shell.runtime.m_monitors = {monitor("left", 0, 1000), monitor("right", 1000, 800)};
    WindowCommands commands(shell.host());
    const std::pair<Json, Json> cases[] = {
        {{{"x", 0}, {"y", 0}}, "left"},
        {{{"x", 999.5}, {"y", 10}}, "left"},
        {{{"x", 1000}, {"y", 999}}, "right"},
        {{{"x", 1800}, {"y", 10}}, nullptr},
        {{{"x", -1}, {"y", 10}}, nullptr},
        {{{"x", 1e300}, {"y", -1e300}}, nullptr},
    };
    for (const auto& [args, name] : cases) {
        auto answer = call(commands, "monitor_from_point", args);
        ASSERT_TRUE(answer.ok) << args;
        EXPECT_EQ(answer.value.is_null() ? Json(nullptr) : answer.value["name"], name) << args;
    }
    EXPECT_EQ(call(commands, "monitor_from_point", {{"x", 1}}).value,
              "invalid args `y` for command `monitor_from_point`: command monitor_from_point missing required key y");
    EXPECT_EQ(call(commands, "monitor_from_point", {{"x", "1"}, {"y", 1}}).value,
              "invalid args `x` for command `monitor_from_point`: invalid type: string \"1\", expected f64");
}

TEST(WindowCommands, ToggleMaximize)
{
    struct Case {
        bool resizable, maximizable, maximized, expected;
        int calls;
    };
    const Case cases[] = {
        {true, true, false, true, 1},
        {true, true, true, false, 1},
        {true, false, false, false, 0},  // cannot be maximized
        {true, false, true, false, 1},   // but may be restored
        {false, true, false, false, 0},  // not resizable: left alone
        {false, true, true, true, 0},
    };
    for (const auto& c : cases) {
        test::FakeShell shell;
        shell.window.m_state.resizable = c.resizable;
        shell.window.m_state.maximizable = c.maximizable;
        shell.window.m_state.maximized = c.maximized;
        WindowCommands commands(shell.host());
        auto answer = call(commands, "internal_toggle_maximize");
        EXPECT_TRUE(answer.ok);
        EXPECT_EQ(answer.value, nullptr);
        EXPECT_EQ(shell.window.m_state.maximized, c.expected);
        EXPECT_EQ(shell.window.m_maximize_calls, c.calls);
    }
}

TEST(WindowCommands, UnhandledCommandsAreLeftToTheDispatch)
{
    test::FakeShell shell;
    WindowCommands commands(shell.host());
    for (const char* command : {"activity_name", "scene_identifier", "set_title", "start_dragging", "close"})
        EXPECT_FALSE(call(commands, command).handled) << command;
}
