/*
 * Turns a tree of menu entries into GTK items, with fill_menu() and make_item() calling each other
 * for submenus. Plain and check items get a handler that passes their token to one shared
 * callback, so the receiver tells them apart by number and not by widget. Keys are translated to
 * GDK values on the way; a key that GTK does not accept leaves the item without a shortcut and is
 * not an error.
 */
#include "platform/gtk/gtk_menu.h"

#include <array>
#include <string_view>
#include <utility>

namespace kole::platform::gtk {

namespace {

// One for each item that can be activated, freed together with its signal connection. The shared
// pointer keeps the callback object alive for as long as an item can fire.
struct Activation {
    std::shared_ptr<MenuActivated> activated;
    std::uint32_t token;
};

void on_activate(GtkMenuItem*, gpointer data)
{
    auto* activation = static_cast<Activation*>(data);
    // Another holder of the pointer may have emptied the function; activating the item then does
    // nothing.
    if (*activation->activated)
        (*activation->activated)(activation->token);
}

// The GDK key name of an accelerator key of the platform-free grammar.
guint keyval_of(const std::string& key)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 28> names {{
        {"Enter", "Return"}, {"Space", "space"}, {"Tab", "Tab"}, {"Backspace", "BackSpace"},
        {"Delete", "Delete"}, {"Escape", "Escape"}, {"Insert", "Insert"}, {"Home", "Home"}, {"End", "End"},
        {"PageUp", "Page_Up"}, {"PageDown", "Page_Down"}, {"ArrowUp", "Up"}, {"ArrowDown", "Down"},
        {"ArrowLeft", "Left"}, {"ArrowRight", "Right"}, {"Plus", "plus"}, {"=", "equal"}, {"-", "minus"},
        {",", "comma"}, {".", "period"}, {"/", "slash"}, {";", "semicolon"}, {"'", "apostrophe"},
        {"[", "bracketleft"}, {"]", "bracketright"}, {"\\", "backslash"}, {"`", "grave"}, {"", ""},
    }};
    // The table comes first, then single characters, then GDK's own names: "PageUp" becomes
    // Page_Up, "K" becomes the value of k, and "F5" is looked up as it stands. The blank last row
    // is skipped.
    for (const auto& [name, gdk_name] : names) {
        if (key == name && !gdk_name.empty())
            return gdk_keyval_from_name(std::string(gdk_name).c_str());
    }
    // Lower case, because the value of a capital letter stands for the shifted key; Shift travels
    // in the modifiers instead.
    if (key.size() == 1)
        return gdk_unicode_to_keyval(static_cast<guint32>(g_ascii_tolower(key[0])));
    return gdk_keyval_from_name(key.c_str());  // F1 to F24
}

GdkModifierType modifiers_of(unsigned modifiers)
{
    unsigned mask = 0;
    if (modifiers & Accelerator::shift)
        mask |= GDK_SHIFT_MASK;
    if (modifiers & Accelerator::control)
        mask |= GDK_CONTROL_MASK;
    // GDK has Alt as Mod1. Control with Alt, for example, gives GDK_CONTROL_MASK | GDK_MOD1_MASK.
    if (modifiers & Accelerator::alt)
        mask |= GDK_MOD1_MASK;
    if (modifiers & Accelerator::super)
        mask |= GDK_SUPER_MASK;
    return static_cast<GdkModifierType>(mask);
}

void add_accelerator(GtkWidget* item, const Accelerator& accelerator, GtkAccelGroup* group)
{
    const guint keyval = keyval_of(accelerator.key);
    const GdkModifierType modifiers = modifiers_of(accelerator.modifiers);
    // GDK answers VoidSymbol for a name it does not know.
    if (keyval == GDK_KEY_VoidSymbol || keyval == 0 || !gtk_accelerator_valid(keyval, modifiers))
        return;
    if (group) {
        gtk_widget_add_accelerator(item, "activate", group, keyval, modifiers, GTK_ACCEL_VISIBLE);
    } else if (auto* label = gtk_bin_get_child(GTK_BIN(item)); label && GTK_IS_ACCEL_LABEL(label)) {
        gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), keyval, modifiers);
    }
}

// Returns a new item with a floating reference, which the menu shell takes over when it is
// appended. Separators and submenus return early without a handler, so opening a submenu is not
// reported, only what is activated inside it.
GtkWidget* make_item(const MenuEntry& entry, GtkAccelGroup* accelerators,
                     const std::shared_ptr<MenuActivated>& activated)
{
    GtkWidget* item = nullptr;
    switch (entry.kind) {
    case MenuEntry::Kind::separator:
        return gtk_separator_menu_item_new();
    case MenuEntry::Kind::check:
        item = gtk_check_menu_item_new_with_label(entry.text.c_str());
        // Set before the handler is connected: setting the state activates the item.
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), entry.checked);
        break;
    case MenuEntry::Kind::item:
        item = gtk_menu_item_new_with_label(entry.text.c_str());
        break;
    case MenuEntry::Kind::submenu: {
        item = gtk_menu_item_new_with_label(entry.text.c_str());
        GtkWidget* submenu = gtk_menu_new();
        if (accelerators)
            gtk_menu_set_accel_group(GTK_MENU(submenu), accelerators);
        fill_menu(GTK_MENU_SHELL(submenu), entry.children, accelerators, activated);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
        gtk_widget_set_sensitive(item, entry.enabled);
        return item;
    }
    }
    gtk_widget_set_sensitive(item, entry.enabled);
    if (entry.accelerator)
        add_accelerator(item, *entry.accelerator, accelerators);
    g_signal_connect_data(item, "activate", G_CALLBACK(on_activate), new Activation {activated, entry.token},
                          [](gpointer data, GClosure*) { delete static_cast<Activation*>(data); },
                          GConnectFlags(0));
    return item;
}

}  // namespace

// Appends in the given order after whatever the shell already holds; nothing is removed or made
// visible here.
void fill_menu(GtkMenuShell* shell, const std::vector<MenuEntry>& entries, GtkAccelGroup* accelerators,
               const std::shared_ptr<MenuActivated>& activated)
{
    for (const auto& entry : entries)
        gtk_menu_shell_append(shell, make_item(entry, accelerators, activated));
}

}  // namespace kole::platform::gtk
