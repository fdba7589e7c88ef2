/*
 * Turns a tree of menu entries into native menus and maps the resulting command ids back to entry
 * tokens. build_menu first checks that the route has room, then append_entry walks the tree depth
 * first, taking an id from the route for each item or check. The same route later resolves an id
 * from a menu command, or finds the ids whose accelerator matches a key press.
 */
#include "platform/win32/win32_menu.h"

#include "platform/win32/error_text.h"
#include "platform/win32/text.h"
#include "window/accelerator_key.h"
#include "window/menu_text.h"

namespace kole::platform::win32 {

MenuRoute::MenuRoute(UINT first_id, UINT last_id, MenuActivated activated)
    : m_first_id(first_id)
    , m_last_id(last_id)
    , m_activated(std::move(activated))
{
}

std::optional<UINT> MenuRoute::add(std::uint32_t token, MenuEntry::Kind kind, std::optional<Accelerator> accelerator)
{
    if (room() == 0)
        return std::nullopt;
    // Ids are consecutive, so an id's offset from the first is its index in m_targets: with a
    // range of 100 to 102 the third entry gets 102, and a fourth gets nothing. Targets must
    // therefore never be removed or reordered while the menu is in use.
    const auto id = static_cast<UINT>(m_first_id + m_targets.size());
    m_targets.push_back({token, kind, std::move(accelerator)});
    return id;
}

std::vector<UINT> MenuRoute::ids_of_key(std::uint16_t virtual_key, unsigned modifiers) const
{
    std::vector<UINT> ids;
    for (std::size_t i = 0; i < m_targets.size(); ++i) {
        const auto& accelerator = m_targets[i].accelerator;
        if (accelerator && window::accelerator_matches(*accelerator, virtual_key, modifiers))
            ids.push_back(static_cast<UINT>(m_first_id + i));
    }
    return ids;
}

const MenuRoute::Target* MenuRoute::find(UINT id) const
{
    // The lower bound is tested first because the subtraction is unsigned and would wrap for a
    // smaller id.
    if (id < m_first_id || id - m_first_id >= m_targets.size())
        return nullptr;
    return &m_targets[id - m_first_id];
}

std::optional<std::uint32_t> MenuRoute::token_of(UINT id) const
{
    const Target* target = find(id);
    return target ? std::optional<std::uint32_t>(target->token) : std::nullopt;
}

bool MenuRoute::is_check(UINT id) const
{
    const Target* target = find(id);
    return target && target->kind == MenuEntry::Kind::check;
}

namespace {

constexpr const char* too_many_items = "the menu has more items than a native menu can hold";

// The entries that take a command id, counted up to `limit` and no further.
std::size_t commands_in(const std::vector<MenuEntry>& entries, std::size_t limit)
{
    std::size_t count = 0;
    for (const auto& entry : entries) {
        // Stopping here keeps count at or below limit, so limit - count cannot wrap in the
        // recursive call. The result is at most limit + 1, enough to show an overflow: with a
        // limit of 2 and five items, counting ends at 3.
        if (count > limit)
            break;
        if (entry.kind == MenuEntry::Kind::submenu)
            count += commands_in(entry.children, limit - count);
        else if (entry.kind != MenuEntry::Kind::separator)
            ++count;
    }
    return count;
}

Result<void> append_entry(HMENU menu, const MenuEntry& entry, MenuRoute& route)
{
    UINT flags = entry.enabled ? MF_ENABLED : MF_GRAYED;
    UINT_PTR id_or_submenu = 0;
    // Owns the submenu until the parent accepts it, so an early error return destroys it along
    // with whatever was already attached to it.
    UniqueMenu submenu;
    switch (entry.kind) {
    case MenuEntry::Kind::separator:
        // A separator takes no command id and has no text, so it is finished here.
        if (!AppendMenuW(menu, MF_SEPARATOR, 0, nullptr))
            return Error("failed to add a separator: " + last_error_text());
        return {};
    case MenuEntry::Kind::submenu: {
        submenu.reset(CreatePopupMenu());
        if (!submenu)
            return Error("failed to create a submenu: " + last_error_text());
        // Children are added before the submenu joins its parent, and their ids follow menu order.
        for (const auto& child : entry.children) {
            if (auto added = append_entry(submenu.get(), child, route); !added)
                return added;
        }
        flags |= MF_POPUP;
        // With MF_POPUP, AppendMenuW takes the submenu's handle in the parameter that otherwise
        // carries the command id.
        id_or_submenu = reinterpret_cast<UINT_PTR>(submenu.get());
        break;
    }
    case MenuEntry::Kind::check:
    case MenuEntry::Kind::item: {
        auto id = route.add(entry.token, entry.kind, entry.accelerator);
        if (!id)
            return Error(too_many_items);
        id_or_submenu = *id;
        if (entry.kind == MenuEntry::Kind::check && entry.checked)
            flags |= MF_CHECKED;
        break;
    }
    }
    const std::wstring text = to_utf16(window::menu_entry_text(entry.text, entry.accelerator));
    if (!AppendMenuW(menu, MF_STRING | flags, id_or_submenu, text.c_str()))
        return Error("failed to add a menu item: " + last_error_text());
    (void)submenu.release();  // the parent menu owns it now
    return {};
}

}  // namespace

Result<UniqueMenu> build_menu(const std::vector<MenuEntry>& entries, MenuForm form, MenuRoute& route)
{
    // Counted first: a menu too big is refused before any of it is built.
    if (commands_in(entries, route.room()) > route.room())
        return Error(too_many_items);
    UniqueMenu menu(form == MenuForm::bar ? CreateMenu() : CreatePopupMenu());
    if (!menu)
        return Error("failed to create a menu: " + last_error_text());
    for (const auto& entry : entries) {
        // An error here destroys the partly built menu, but the ids already taken stay in the
        // route.
        if (auto added = append_entry(menu.get(), entry, route); !added)
            return added.error();
    }
    return menu;
}

}  // namespace kole::platform::win32
