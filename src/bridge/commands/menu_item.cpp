/*
 * Edits a graph of shared menu objects and flattens it into the entries the platform shows. Links
 * run both ways, strong pointers down in `children` and weak ones up in `parents`, and
 * insert_child and remove_child change both sides together. insert_child refuses a link that would
 * close a cycle or nest too deep, which is what lets the recursive walks end. menu_entries then
 * copies what lies below one menu into plain values whose tokens are resource ids. Two tables
 * translate kinds and roles to and from their text names.
 */
#include "bridge/commands/menu_item.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace kole::bridge {

namespace {

constexpr std::array<std::pair<MenuKind, std::string_view>, 6> kind_names {{
    {MenuKind::menu, "Menu"}, {MenuKind::menu_item, "MenuItem"}, {MenuKind::predefined, "Predefined"},
    {MenuKind::submenu, "Submenu"}, {MenuKind::check, "Check"}, {MenuKind::icon, "Icon"},
}};

constexpr std::array<std::pair<PredefinedRole, std::string_view>, 18> role_names {{
    {PredefinedRole::separator, "Separator"}, {PredefinedRole::copy, "Copy"}, {PredefinedRole::cut, "Cut"},
    {PredefinedRole::paste, "Paste"}, {PredefinedRole::select_all, "SelectAll"}, {PredefinedRole::undo, "Undo"},
    {PredefinedRole::redo, "Redo"}, {PredefinedRole::minimize, "Minimize"}, {PredefinedRole::maximize, "Maximize"},
    {PredefinedRole::fullscreen, "Fullscreen"}, {PredefinedRole::hide, "Hide"},
    {PredefinedRole::hide_others, "HideOthers"}, {PredefinedRole::show_all, "ShowAll"},
    {PredefinedRole::close_window, "CloseWindow"}, {PredefinedRole::quit, "Quit"}, {PredefinedRole::about, "About"},
    {PredefinedRole::services, "Services"}, {PredefinedRole::bring_all_to_front, "BringAllToFront"},
}};

template<typename Enum, std::size_t N>
std::string_view name_of(const std::array<std::pair<Enum, std::string_view>, N>& names, Enum value)
{
    for (const auto& [candidate, name] : names) {
        if (candidate == value)
            return name;
    }
    // A value without a row gives an empty name and no error, so a new enumerator needs a row and
    // a larger array size.
    return {};
}

template<typename Enum, std::size_t N>
std::optional<Enum> value_of(const std::array<std::pair<Enum, std::string_view>, N>& names, std::string_view name)
{
    for (const auto& [value, candidate] : names) {
        // The match is exact, case included: "Copy" is found, "copy" is not.
        if (candidate == name)
            return value;
    }
    return std::nullopt;
}

// Roles that entries_of leaves out of the snapshot. Such an item stays in its parent's `children`,
// so positions there still count it.
bool is_inert(PredefinedRole role)
{
    return role == PredefinedRole::hide || role == PredefinedRole::hide_others || role == PredefinedRole::show_all
        || role == PredefinedRole::services || role == PredefinedRole::bring_all_to_front;
}

}  // namespace

std::string_view menu_kind_name(MenuKind kind)
{
    return name_of(kind_names, kind);
}

std::optional<MenuKind> menu_kind_from_name(std::string_view name)
{
    return value_of(kind_names, name);
}

std::string_view predefined_role_name(PredefinedRole role)
{
    return name_of(role_names, role);
}

std::optional<PredefinedRole> predefined_role_from_name(std::string_view name)
{
    return value_of(role_names, name);
}

nlohmann::json menu_item_record(const MenuItem& item)
{
    return {{"rid", item.rid}, {"id", item.id}, {"kind", menu_kind_name(item.kind)}};
}

// Containment never makes a cycle and never nests deeper than max_menu_depth, so the
// walks below recurse at most that far. Items may be shared, so each walk visits an
// item once.
namespace {

bool reaches(const MenuItem& item, const MenuItem& container, std::unordered_set<const MenuItem*>& seen)
{
    if (&item == &container)
        return true;
    // An item met before was already searched or is being searched, so it adds nothing. Without
    // this, submenus that each hold the next one twice would double the work at every level.
    if (!seen.insert(&item).second)
        return false;
    for (const auto& child : item.children) {
        if (child->holds_items() && reaches(*child, container, seen))
            return true;
    }
    return false;
}

using Levels = std::unordered_map<const MenuItem*, std::size_t>;

// Menus on the longest chain from `item` down, `item` included when it holds items.
std::size_t levels_below(const MenuItem& item, Levels& known)
{
    if (!item.holds_items())
        return 0;
    // A cached depth holds only while no link changes, which is why insert_child starts each check
    // with fresh maps.
    if (auto found = known.find(&item); found != known.end())
        return found->second;
    std::size_t deepest = 0;
    for (const auto& child : item.children)
        deepest = std::max(deepest, levels_below(*child, known));
    // An empty submenu counts 1, and a menu whose deepest child is that submenu counts 2.
    return known[&item] = 1 + deepest;
}

// Menus on the longest chain above `item`, `item` excluded.
std::size_t levels_above(const MenuItem& item, Levels& known)
{
    if (auto found = known.find(&item); found != known.end())
        return found->second;
    std::size_t deepest = 0;
    for (const auto& weak : item.parents) {
        // A parent that is already destroyed no longer lock()s and adds no depth; remove_child
        // clears out such links later.
        if (auto parent = weak.lock())
            deepest = std::max(deepest, 1 + levels_above(*parent, known));
    }
    return known[&item] = deepest;
}

}  // namespace

bool contains(const MenuItem& item, const MenuItem& container)
{
    std::unordered_set<const MenuItem*> seen;
    return reaches(item, container, seen);
}

namespace {

struct EntryBudget {
    std::size_t left = max_menu_entries;
};

Result<std::vector<platform::MenuEntry>> entries_of(const MenuItem& menu, std::size_t depth, EntryBudget& budget)
{
    if (depth > max_menu_depth)
        return Error("menus nest more than " + std::to_string(max_menu_depth) + " deep");
    std::vector<platform::MenuEntry> entries;
    for (const auto& child : menu.children) {
        if (budget.left == 0)
            return Error("a menu shows at most " + std::to_string(max_menu_entries) + " entries");
        // The budget is charged before the kind is looked at, so inert roles use it up too, and a
        // shared submenu is paid for again at each place it appears.
        --budget.left;
        platform::MenuEntry entry;
        entry.token = child->rid;
        entry.text = child->text;
        entry.enabled = child->enabled;
        entry.accelerator = child->parsed_accelerator;
        switch (child->kind) {
        case MenuKind::menu:  // never a child: refused when added
            // Inside the switch, `continue` moves on to the next child, so the entry is never
            // pushed; `break` would push it.
            continue;
        case MenuKind::menu_item:
        // Icon items keep the entry's default kind, like plain ones, and their icon is not passed
        // on.
        case MenuKind::icon:
            break;
        case MenuKind::check:
            entry.kind = platform::MenuEntry::Kind::check;
            entry.checked = child->checked;
            break;
        case MenuKind::submenu: {
            entry.kind = platform::MenuEntry::Kind::submenu;
            // The same budget goes down by reference, so the limit covers the whole tree. An error
            // at any level discards everything gathered so far.
            auto children = entries_of(*child, depth + 1, budget);
            if (!children)
                return children.error();
            entry.children = std::move(children).value();
            break;
        }
        case MenuKind::predefined:
            if (is_inert(child->role))
                continue;
            if (child->role == PredefinedRole::separator)
                entry.kind = platform::MenuEntry::Kind::separator;
            break;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace

Result<void> insert_child(MenuItem& container, std::shared_ptr<MenuItem> item, std::size_t position)
{
    if (item->kind == MenuKind::menu)
        return Error("a menu cannot be an item of another menu; use a submenu");
    if (contains(*item, container))
        return Error("a menu cannot contain itself");
    Levels above, below;
    // The longest chain through the new link is the menus above `container`, `container` itself,
    // and the menus from `item` down. With 62 above and an empty submenu as `item` that is 62 + 1
    // + 1 = 64, just allowed; a plain item adds 0.
    if (levels_above(container, above) + 1 + levels_below(*item, below) > max_menu_depth)
        return Error("menus nest at most " + std::to_string(max_menu_depth) + " deep");
    // A position equal to the child count is valid and appends. This is the last check, so a
    // refused insert leaves both objects unchanged.
    if (position > container.children.size())
        return Error("position " + std::to_string(position) + " is past the end of the menu");
    // The back link has to be added first, because the next line moves `item` away.
    item->parents.push_back(container.weak_from_this());
    container.children.insert(container.children.begin() + static_cast<std::ptrdiff_t>(position), std::move(item));
    return {};
}

std::shared_ptr<MenuItem> remove_child(MenuItem& container, std::size_t position)
{
    if (position >= container.children.size())
        return nullptr;
    // This copy keeps the item alive once the list lets go of it, since the list may have held the
    // last strong pointer.
    auto item = container.children[position];
    container.children.erase(container.children.begin() + static_cast<std::ptrdiff_t>(position));
    // Forget one link to this container (and any to containers that are gone).
    auto& parents = item->parents;
    // The flag lives outside the lambda because the algorithm may copy its predicate. With parents
    // A, A, B, taking one place out of A leaves A, B, so the item's other place in A stays
    // recorded.
    bool removed = false;
    std::erase_if(parents, [&](const std::weak_ptr<MenuItem>& weak) {
        auto parent = weak.lock();
        if (!parent)
            return true;
        if (!removed && parent.get() == &container) {
            removed = true;
            return true;
        }
        return false;
    });
    return item;
}

Result<std::vector<platform::MenuEntry>> menu_entries(const MenuItem& menu)
{
    // Each snapshot gets a full budget, and depth starts at 1 because `menu` itself counts as a
    // level, as in levels_below.
    EntryBudget budget;
    return entries_of(menu, 1, budget);
}

}  // namespace kole::bridge
