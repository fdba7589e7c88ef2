#include "bridge/commands/accelerator.h"
#include "bridge/commands/menu_commands.h"
#include "bridge/commands/resource_commands.h"
#include "fake_window.h"

#include <gtest/gtest.h>

using namespace kole;
using namespace kole::bridge;

namespace {

using test::Answer;

class MenuTest : public ::testing::Test {
protected:
    std::shared_ptr<ResourceTable> table = std::make_shared<ResourceTable>();
    test::FakeShell shell;
    std::shared_ptr<MenuCommands> menus = std::make_shared<MenuCommands>(
        shell.host(), table, std::make_shared<ChannelDataQueue>(), "KOLE-CRM", "1.0.0");
    ResourceCommands resources {table};

    Answer call(Plugin& set, std::string_view command, Json args)
    {
        auto answer = test::invoke(set, command, std::move(args));
        EXPECT_TRUE(answer.handled) << command;
        return answer;
    }
    Answer menu(std::string_view command, Json args = Json::object()) { return call(*menus, command, std::move(args)); }
    Json ok(std::string_view command, Json args = Json::object())
    {
        auto answer = menu(command, args);
        EXPECT_TRUE(answer.ok) << command << " " << args << ": " << answer.value;
        return answer.value;
    }
    std::string error(std::string_view command, Json args)
    {
        auto answer = menu(command, args);
        EXPECT_FALSE(answer.ok) << command << " " << args;
        return answer.value.is_string() ? answer.value.get<std::string>() : answer.value.dump();
    }
    // Activates an entry the way the window does.
    void activate(std::uint32_t token) { shell.window.m_activated(token); }
};

}  // namespace

TEST_F(MenuTest, BuildsMenusFromRecords)
{
    auto menu = ok("new", {{"kind", "Menu"}, {"options", {{"id", "top"}, {"items", Json::array({
        {{"id", "open"}, {"text", "Open"}, {"accelerator", "CmdOrCtrl+O"}},
        {{"id", "wrap"}, {"text", "Wrap"}, {"checked", true}},
        {{"item", "Separator"}},
        {{"id", "more"}, {"text", "More"}, {"items", Json::array({{{"item", "Copy"}}})}},
        {{"id", "pic"}, {"text", "Pic"}, {"icon", Json::array({1, 2})}},
    })}}}});
    EXPECT_EQ(menu["id"], "top");
    EXPECT_EQ(menu["kind"], "Menu");
    auto items = ok("items", {{"rid", menu["rid"]}, {"kind", "Menu"}});
    ASSERT_EQ(items.size(), 5u);
    std::vector<std::string> kinds;
    for (const auto& item : items)
        kinds.push_back(item["kind"]);
    EXPECT_EQ(kinds, (std::vector<std::string> {"MenuItem", "Check", "Predefined", "Submenu", "Icon"}));
    EXPECT_EQ(ok("text", {{"rid", items[0]["rid"]}, {"kind", "MenuItem"}}), "Open");
    EXPECT_EQ(ok("is_checked", {{"rid", items[1]["rid"]}}), true);
    // get looks through submenus too.
    auto copy = ok("get", {{"rid", menu["rid"]}, {"kind", "Menu"}, {"id", ok("items", {{"rid", items[3]["rid"]},
                                                                         {"kind", "Submenu"}})[0]["id"]}});
    EXPECT_EQ(copy["kind"], "Predefined");
    EXPECT_EQ(ok("text", {{"rid", copy["rid"]}, {"kind", "Predefined"}}), "Copy");
    EXPECT_EQ(ok("get", {{"rid", menu["rid"]}, {"kind", "Menu"}, {"id", "nothing"}}), nullptr);
}

TEST_F(MenuTest, ChangesItemsAndOrder)
{
    auto menu = ok("new", {{"kind", "Menu"}});
    auto a = ok("new", {{"kind", "MenuItem"}, {"options", {{"id", "a"}, {"text", "A"}}}});
    auto b = ok("new", {{"kind", "MenuItem"}, {"options", {{"id", "b"}, {"text", "B"}}}});
    const Json m = {{"rid", menu["rid"]}, {"kind", "Menu"}};
    auto with = [&](Json extra) { extra.update(m); return extra; };
    EXPECT_EQ(ok("append", with({{"items", Json::array({Json::array({a["rid"], "MenuItem"})})}})), nullptr);
    EXPECT_EQ(ok("prepend", with({{"items", Json::array({Json::array({b["rid"], "MenuItem"})})}})), nullptr);
    EXPECT_EQ(ok("insert", with({{"items", {{"id", "c"}, {"text", "C"}}}, {"position", 1}})), nullptr);
    auto ids = [&] {
        std::string out;
        for (const auto& item : ok("items", m))
            out += item["id"].get<std::string>();
        return out;
    };
    EXPECT_EQ(ids(), "bca");
    EXPECT_EQ(ok("remove_at", with({{"position", 0}}))["id"], "b");
    EXPECT_EQ(ok("remove_at", with({{"position", 9}})), nullptr);
    EXPECT_EQ(ok("remove", with({{"item", Json::array({a["rid"], "MenuItem"})}})), nullptr);
    EXPECT_EQ(ids(), "c");
    EXPECT_EQ(error("remove", with({{"item", Json::array({a["rid"], "MenuItem"})}})),
              "menu error: the item is not in this menu");

    const Json item = {{"rid", a["rid"]}, {"kind", "MenuItem"}};
    auto on = [&](Json extra) { extra.update(item); return extra; };
    ok("set_text", on({{"text", "Renamed"}}));
    EXPECT_EQ(ok("text", item), "Renamed");
    ok("set_enabled", on({{"enabled", false}}));
    EXPECT_EQ(ok("is_enabled", item), false);
    ok("set_accelerator", on({{"accelerator", "Shift+F5"}}));
    ok("set_accelerator", on({{"accelerator", nullptr}}));
    EXPECT_EQ(ok("set_as_windows_menu_for_nsapp", {{"rid", a["rid"]}}), nullptr);
}

TEST_F(MenuTest, Errors)
{
    auto menu = ok("new", {{"kind", "Menu"}});
    auto item = ok("new", {{"kind", "MenuItem"}, {"options", {{"text", "A"}}}});
    auto check = ok("new", {{"kind", "Check"}, {"options", {{"text", "C"}, {"checked", false}}}});
    const Json m = {{"rid", menu["rid"]}, {"kind", "Menu"}};
    auto with = [&](Json extra) { extra.update(m); return extra; };
    const std::pair<std::pair<const char*, Json>, std::string> cases[] = {
        {{"text", {{"rid", item["rid"]}, {"kind", "Check"}}}, "unexpected menu item kind"},
        {{"text", m}, "unexpected menu item kind"},
        {{"is_checked", {{"rid", item["rid"]}}}, "unexpected menu item kind"},
        {{"append", {{"rid", item["rid"]}, {"kind", "MenuItem"}, {"items", Json::array()}}}, "unexpected menu item kind"},
        {{"set_icon", {{"rid", check["rid"]}}}, "unexpected menu item kind"},
        {{"text", {{"rid", 999}, {"kind", "MenuItem"}}}, "The resource id 999 is invalid."},
        {{"text", {{"rid", -1}, {"kind", "MenuItem"}}},
         "invalid args `rid` for command `text`: invalid value: integer `-1`, expected u32"},
        {{"text", {{"rid", item["rid"]}, {"kind", "Thing"}}},
         "invalid args `kind` for command `text`: unknown variant `Thing`, expected one of `Menu`, `MenuItem`, "
         "`Predefined`, `Submenu`, `Check`, `Icon`"},
        {{"new", {{"kind", "MenuItem"}, {"options", {{"text", 5}}}}},
         "invalid args `options` for command `new`: field `text`: invalid type: integer `5`, expected a string"},
        {{"new", {{"kind", "MenuItem"}, {"options", "x"}}},
         "invalid args `options` for command `new`: invalid type: string \"x\", expected a menu item record"},
        {{"new", {{"kind", "Predefined"}, {"options", {{"item", "Teleport"}}}}},
         "invalid args `options` for command `new`: field `item`: unknown variant `Teleport`, expected one of "
         "`Separator`, `Copy`, `Cut`, `Paste`, `SelectAll`, `Undo`, `Redo`, `Minimize`, `Maximize`, `Fullscreen`, "
         "`Hide`, `HideOthers`, `ShowAll`, `CloseWindow`, `Quit`, `About`, `Services`, `BringAllToFront`"},
        {{"new", {{"kind", "Predefined"}, {"options", Json::object()}}},
         "invalid args `options` for command `new`: missing field `item`"},
        {{"new", {{"kind", "MenuItem"}, {"options", {{"accelerator", "Ctrl+Hyper"}}}}},
         "menu error: \"Hyper\" is not a key an accelerator can use"},
        {{"new", {{"kind", "MenuItem"}, {"handler", "callback-1"}}},
         "invalid channel value `callback-1`, expected a string in the `__CHANNEL__:ID` format"},
        {{"new", {{"kind", "Menu"}, {"options", {{"items", Json::array({Json::array({menu["rid"], "Menu"})})}}}}},
         "menu error: a menu cannot be an item of another menu; use a submenu"},
        {{"insert", with({{"items", Json::array({Json::array({item["rid"], "MenuItem"})})}, {"position", 5}})},
         "menu error: position 5 is past the end of the menu"},
        {{"popup", with({{"at", {{"x", 1000000000000LL}, {"y", 0}}}})},
         "invalid args `at` for command `popup`: invalid value: integer `1000000000000`, expected i32"},
        {{"popup", with({{"at", {{"x", 1}}}})},
         "invalid args `at` for command `popup`: invalid type: map, expected a position {x, y}"},
        {{"popup", with({{"window", "other"}})}, "window not found"},
        {{"set_as_window_menu", {{"rid", item["rid"]}}}, "unexpected menu item kind"},
    };
    for (const auto& [call, expected] : cases)
        EXPECT_EQ(error(call.first, call.second), expected) << call.first << " " << call.second;

    // A rid that resources|close freed is gone for every command.
    EXPECT_EQ(call(resources, "close", {{"rid", item["rid"]}}).value, nullptr);
    EXPECT_EQ(error("text", {{"rid", item["rid"]}, {"kind", "MenuItem"}}),
              "The resource id " + item["rid"].dump() + " is invalid.");
    EXPECT_EQ(call(resources, "close", {{"rid", item["rid"]}}).value,
              "The resource id " + item["rid"].dump() + " is invalid.");
    EXPECT_EQ(call(resources, "close", {{"rid", "1"}}).value,
              "invalid args `rid` for command `close`: invalid type: string \"1\", expected u32");
}

TEST_F(MenuTest, NestingIsBoundedAndAcyclic)
{
    // A thousand submenus deep in one record.
    Json record = {{"text", "leaf"}};
    for (int i = 0; i < 1000; ++i) {
        Json level = {{"text", "level"}, {"items", Json::array()}};
        level["items"].push_back(std::move(record));  // moved, not copied: a thousand copies would be slow
        record = std::move(level);
    }
    EXPECT_EQ(error("new", {{"kind", "Menu"}, {"options", {{"items", Json::array({record})}}}}),
              "menu error: menus nest at most 64 deep");
    EXPECT_EQ(ok("items", {{"rid", ok("new", {{"kind", "Menu"}})["rid"]}, {"kind", "Menu"}}), Json::array());

    // Deep chains made one append at a time are refused at the limit, from either end.
    auto top = ok("new", {{"kind", "Submenu"}, {"options", {{"text", "top"}}}});
    Json bottom = top;
    std::string refused;
    for (int i = 0; i < 100 && refused.empty(); ++i) {
        auto next = ok("new", {{"kind", "Submenu"}, {"options", {{"text", "s"}}}});
        auto added = menu("append", {{"rid", bottom["rid"]}, {"kind", "Submenu"},
                                     {"items", Json::array({Json::array({next["rid"], "Submenu"})})}});
        if (!added.ok)
            refused = added.value.get<std::string>();
        bottom = next;
    }
    EXPECT_EQ(refused, "menu error: menus nest at most 64 deep");

    auto a = ok("new", {{"kind", "Submenu"}, {"options", {{"text", "a"}}}});
    auto b = ok("new", {{"kind", "Submenu"}, {"options", {{"text", "b"}}}});
    ok("append", {{"rid", a["rid"]}, {"kind", "Submenu"}, {"items", Json::array({Json::array({b["rid"], "Submenu"})})}});
    EXPECT_EQ(error("append", {{"rid", b["rid"]}, {"kind", "Submenu"},
                               {"items", Json::array({Json::array({a["rid"], "Submenu"})})}}),
              "menu error: a menu cannot contain itself");
    EXPECT_EQ(error("append", {{"rid", a["rid"]}, {"kind", "Submenu"},
                               {"items", Json::array({Json::array({a["rid"], "Submenu"})})}}),
              "menu error: a menu cannot contain itself");

    // Shared items: a submenu holding the same child twice, sixty levels over, shows
    // no more than the entry budget and does not take exponential time.
    auto shared = ok("new", {{"kind", "Submenu"}, {"options", {{"items", Json::array({{{"text", "x"}}})}}}});
    for (int i = 0; i < 40; ++i) {
        auto parent = ok("new", {{"kind", "Submenu"}});
        const Json child = Json::array({shared["rid"], "Submenu"});
        ok("append", {{"rid", parent["rid"]}, {"kind", "Submenu"}, {"items", Json::array({child, child})}});
        shared = parent;
    }
    auto bar = ok("new", {{"kind", "Menu"}, {"options", {{"items", Json::array({Json::array({shared["rid"], "Submenu"})})}}}});
    EXPECT_EQ(error("popup", {{"rid", bar["rid"]}, {"kind", "Menu"}}),
              "menu error: a menu shows at most 10000 entries");
}

TEST_F(MenuTest, ActivationsReachTheHandlerAndDoTheirWork)
{
    auto menu = ok("new", {{"kind", "Menu"}, {"handler", "__CHANNEL__:7"}, {"options", {{"items", Json::array({
        {{"id", "hello"}, {"text", "Hello"}, {"handler", "__CHANNEL__:8"}},
        {{"id", "flag"}, {"text", "Flag"}, {"checked", false}, {"handler", "__CHANNEL__:8"}},
        {{"item", "Copy"}},
        {{"item", "About"}},
        {{"item", "Quit"}},
        {{"item", "Hide"}},
    })}}}});
    ok("popup", {{"rid", menu["rid"]}, {"kind", "Menu"}, {"at", {{"x", 5}, {"y", 6}}}});
    const auto& entries = shell.window.m_popup;
    ASSERT_EQ(entries.size(), 5u);  // Hide belongs to another desktop and is left out
    EXPECT_EQ(shell.window.m_popup_at->x, 5);
    EXPECT_EQ(entries[0].text, "Hello");
    EXPECT_EQ(entries[2].text, "Copy");
    ASSERT_TRUE(entries[2].accelerator);
    EXPECT_EQ(entries[2].accelerator->key, "C");
    EXPECT_EQ(entries[3].text, "About KOLE-CRM");

    activate(entries[0].token);
    ASSERT_EQ(shell.evaluated.size(), 1u);
    EXPECT_EQ(shell.evaluated[0].first, "main");
    EXPECT_NE(shell.evaluated[0].second.find("\"hello\""), std::string::npos);
    EXPECT_NE(shell.evaluated[0].second.find("8"), std::string::npos);

    auto flag = ok("items", {{"rid", menu["rid"]}, {"kind", "Menu"}})[1];
    activate(entries[1].token);
    EXPECT_EQ(ok("is_checked", {{"rid", flag["rid"]}}), true);

    activate(entries[2].token);
    EXPECT_EQ(shell.webview.m_commands, std::vector {platform::EditingCommand::copy});
    activate(entries[3].token);
    EXPECT_EQ(shell.window.m_actions, std::vector {platform::WindowAction::show_about});
    activate(entries[4].token);
    EXPECT_EQ(shell.exit_requests, 1);
    EXPECT_EQ(shell.evaluated.size(), 2u);  // predefined items here have no handler
}

TEST_F(MenuTest, WindowMenuBar)
{
    auto first = ok("new", {{"kind", "Menu"}, {"options", {{"items", Json::array({{{"id", "one"}, {"text", "One"}}})}}}});
    EXPECT_EQ(ok("set_as_window_menu", {{"rid", first["rid"]}}), nullptr);
    ASSERT_TRUE(shell.window.m_menu_bar);
    EXPECT_EQ(shell.window.m_menu_bar->at(0).text, "One");
    auto item = ok("items", {{"rid", first["rid"]}, {"kind", "Menu"}})[0];
    ok("set_text", {{"rid", item["rid"]}, {"kind", "MenuItem"}, {"text", "Uno"}});
    EXPECT_EQ(shell.window.m_menu_bar->at(0).text, "Uno");  // the bar follows the page's changes

    auto second = ok("create_default");
    EXPECT_EQ(ok("set_as_window_menu", {{"rid", second["rid"]}, {"window", "main"}}), first);
    std::vector<std::string> titles;
    for (const auto& entry : *shell.window.m_menu_bar)
        titles.push_back(entry.text);
    EXPECT_EQ(titles, (std::vector<std::string> {"File", "Edit", "View", "Window", "Help"}));
    EXPECT_EQ(ok("set_as_app_menu", {{"rid", first["rid"]}}), nullptr);
    EXPECT_EQ(ok("set_as_app_menu", {{"rid", second["rid"]}}), first);
    EXPECT_EQ(error("set_as_window_menu", {{"rid", first["rid"]}, {"window", "elsewhere"}}), "window not found");
}

TEST(Accelerator, Parses)
{
    using M = platform::Accelerator::Modifier;
    const std::tuple<const char*, unsigned, const char*> good[] = {
        {"CmdOrCtrl+Shift+N", M::control | M::shift, "N"},
        {"CommandOrControl+q", M::control, "Q"},
        {"Alt+F4", M::alt, "F4"},
        {"Super+Space", M::super, "Space"},
        {"Ctrl + Enter", M::control, "Enter"},
        {"Shift+ArrowUp", M::shift, "ArrowUp"},
        {"Ctrl++", M::control, "Plus"},
        {"F24", 0, "F24"},
        {"Ctrl+/", M::control, "/"},
    };
    for (const auto& [text, modifiers, key] : good) {
        auto parsed = parse_accelerator(text);
        ASSERT_TRUE(parsed.ok()) << text << ": " << parsed.error().message();
        EXPECT_EQ(parsed->modifiers, modifiers) << text;
        EXPECT_EQ(parsed->key, key) << text;
    }
    for (const char* bad : {"", "Ctrl", "Ctrl+", "Ctrl+A+B", "F25", "F0", "Ctrl+Hyper", "Shift++Ctrl"})
        EXPECT_FALSE(parse_accelerator(bad).ok()) << bad;
}

// A document that has gone leaves no menus behind: not in the resource table, not as a
// window's menu bar.
TEST_F(MenuTest, WhatAGoneDocumentMadeGoesWithIt)
{
    auto bar = ok("new", {{"kind", "Menu"}, {"options", {{"items", Json::array({{{"id", "a"}, {"text", "A"}}})}}}});
    const auto rid = bar["rid"].get<ResourceId>();
    ok("set_as_window_menu", {{"rid", rid}});
    ASSERT_TRUE(shell.window.m_menu_bar);

    // The calls here come from the web view's document 0.
    RunEvent elsewhere {RunEvent::Kind::page_gone, "other"};
    elsewhere.document_load = 5;
    RunEvent still_current {RunEvent::Kind::page_gone, "main"};
    menus->on_event(elsewhere);
    menus->on_event(still_current);
    EXPECT_TRUE(shell.window.m_menu_bar);
    EXPECT_TRUE(ok("items", {{"rid", rid}, {"kind", "Menu"}}).is_array());

    RunEvent gone {RunEvent::Kind::page_gone, "main"};
    gone.document_load = 1;
    menus->on_event(gone);
    EXPECT_FALSE(shell.window.m_menu_bar);
    EXPECT_EQ(error("items", {{"rid", rid}, {"kind", "Menu"}}), invalid_resource_message(rid));
}
