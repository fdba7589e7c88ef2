#pragma once

// Native Win32 menus built from the platform-free menu snapshot. A Win32 command id is
// 16 bits wide, narrower than an entry's token, so each built menu carries a route:
// the tokens its ids stand for, and where activations go.

#include "platform/platform.h"
#include "platform/win32/windows_headers.h"

#include <memory>
#include <type_traits>

namespace kole::platform::win32 {

struct MenuDestroyer {
    void operator()(HMENU menu) const { DestroyMenu(menu); }
};
using UniqueMenu = std::unique_ptr<std::remove_pointer_t<HMENU>, MenuDestroyer>;

// The command ids of one native menu, given out from a range of its own so that the
// menu bar's and a popup's ids never meet.
class MenuRoute {
public:
    MenuRoute() = default;
    MenuRoute(UINT first_id, UINT last_id, MenuActivated activated);

    // How many more command ids the range holds.
    std::size_t room() const { return m_last_id - m_first_id + 1 - m_targets.size(); }
    // The next command id, for the entry with `token`; nothing once the range is used up.
    std::optional<UINT> add(std::uint32_t token, MenuEntry::Kind kind,
                            std::optional<Accelerator> accelerator = std::nullopt);
    std::optional<std::uint32_t> token_of(UINT id) const;
    bool is_check(UINT id) const;
    // The command ids whose accelerator a press of `virtual_key` with `modifiers` is, in
    // menu order.
    std::vector<UINT> ids_of_key(std::uint16_t virtual_key, unsigned modifiers) const;
    const MenuActivated& activated() const { return m_activated; }

private:
    struct Target {
        std::uint32_t token;
        MenuEntry::Kind kind;
        std::optional<Accelerator> accelerator;
    };
    const Target* find(UINT id) const;

    UINT m_first_id = 0;
    UINT m_last_id = 0;
    std::vector<Target> m_targets;
    MenuActivated m_activated;
};

enum class MenuForm { bar, popup };

// Builds a menu bar or a popup menu from `entries`, taking the command ids from `route`.
Result<UniqueMenu> build_menu(const std::vector<MenuEntry>& entries, MenuForm form, MenuRoute& route);

}  // namespace kole::platform::win32
