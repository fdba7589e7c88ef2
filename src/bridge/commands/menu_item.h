#pragma once

// The menu objects a page builds: menus, submenus and their items, each a resource with
// a menu id and a kind. Objects are shared: one item may sit in several menus. They are
// used on the main thread only.

#include "base/result.h"
#include "bridge/channel.h"
#include "bridge/commands/resource_table.h"
#include "platform/platform.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kole::bridge {

enum class MenuKind { menu, menu_item, predefined, submenu, check, icon };

// "Menu", "MenuItem", "Predefined", "Submenu", "Check", "Icon".
std::string_view menu_kind_name(MenuKind kind);
std::optional<MenuKind> menu_kind_from_name(std::string_view name);

enum class PredefinedRole {
    separator, copy, cut, paste, select_all, undo, redo, minimize, maximize, fullscreen,
    hide, hide_others, show_all, close_window, quit, about, services, bring_all_to_front,
};

std::string_view predefined_role_name(PredefinedRole role);
std::optional<PredefinedRole> predefined_role_from_name(std::string_view name);

// Menus nest at most this deep, so that no page can make the shell recurse without end.
inline constexpr std::size_t max_menu_depth = 64;

// Where an item's activations go: a page channel in one web view.
struct MenuHandler {
    std::string webview_label;
    std::shared_ptr<Channel> channel;
};

struct MenuItem final : Resource, std::enable_shared_from_this<MenuItem> {
    MenuKind kind = MenuKind::menu_item;
    ResourceId rid = 0;
    std::string id;  // the menu id sent on activation
    std::string text;
    bool enabled = true;
    bool checked = false;  // check items
    std::optional<std::string> accelerator;
    std::optional<platform::Accelerator> parsed_accelerator;
    PredefinedRole role = PredefinedRole::separator;  // predefined items
    nlohmann::json icon;  // icon items; kept, not drawn
    std::vector<std::shared_ptr<MenuItem>> children;  // menus and submenus
    std::vector<std::weak_ptr<MenuItem>> parents;     // one entry per place it sits in
    std::optional<MenuHandler> handler;
    PageDocument owner;  // the document that made it

    bool holds_items() const { return kind == MenuKind::menu || kind == MenuKind::submenu; }
};

// The record a page gets for a menu object: {rid, id, kind}.
nlohmann::json menu_item_record(const MenuItem& item);

// True when `container` is `item` or sits anywhere inside it, i.e. when putting `item`
// into `container` would make a cycle.
bool contains(const MenuItem& item, const MenuItem& container);

// Puts `item` into `container` at `position` (at most the child count), keeping the
// containment acyclic and no deeper than max_menu_depth. Errors are reasons for
// "menu error: ".
Result<void> insert_child(MenuItem& container, std::shared_ptr<MenuItem> item, std::size_t position);
// Takes the child at `position` out of `container`.
std::shared_ptr<MenuItem> remove_child(MenuItem& container, std::size_t position);

// A native menu shows at most this many entries, however the page shares its items.
inline constexpr std::size_t max_menu_entries = 10000;

// The native snapshot of a menu's children; tokens are resource ids. Inert roles
// (those that only mean something on other desktops) are left out.
Result<std::vector<platform::MenuEntry>> menu_entries(const MenuItem& menu);

}  // namespace kole::bridge
