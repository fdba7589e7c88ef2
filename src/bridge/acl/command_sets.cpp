#include "bridge/acl/command_sets.h"

#include "config/naming.h"

#include <algorithm>

namespace kole::acl {

namespace {

    // Command names are listed as space-separated words. "{runtime}" stands for the
    // runtime layer's name, which is spelled once, in the naming header.
    std::vector<std::string> words(std::string_view text)
    {
        constexpr std::string_view runtime_placeholder = "{runtime}";
        std::vector<std::string> result;
        std::size_t pos = 0;
        while (pos < text.size()) {
            std::size_t end = text.find(' ', pos);
            if (end == std::string_view::npos)
                end = text.size();
            if (end > pos) {
                std::string word(text.substr(pos, end - pos));
                if (word.starts_with(runtime_placeholder))
                    word.replace(0, runtime_placeholder.size(), naming::runtime_name);
                result.push_back(std::move(word));
            }
            pos = end + 1;
        }
        return result;
    }

    CommandSetSource set(SetKind kind, std::string_view name, std::string_view default_commands,
                         std::string_view other_commands)
    {
        return CommandSetSource { kind, std::string(name), words(default_commands), words(other_commands) };
    }

    std::string with_dashes(std::string_view command)
    {
        std::string result(command);
        std::replace(result.begin(), result.end(), '_', '-');
        return result;
    }

}  // namespace

std::string set_key(const CommandSetSource& set)
{
    if (set.kind == SetKind::built_in)
        return std::string(umbrella_set_key) + ":" + set.name;
    return set.name;
}

const std::vector<CommandSetSource>& command_set_sources()
{
    using enum SetKind;
    static const std::vector<CommandSetSource> sets = {
        set(built_in, "app",
            "version name {runtime}_version identifier bundle_type register_listener remove_listener "
            "supports_multiple_windows",
            "app_show app_hide default_window_icon fetch_data_store_identifiers remove_data_store set_app_theme "
            "set_dock_visibility"),
        set(built_in, "event", "listen unlisten emit emit_to", ""),
        set(built_in, "image", "new from_bytes from_path rgba size", ""),
        set(built_in, "menu",
            "new append prepend insert remove remove_at items get popup create_default set_as_app_menu "
            "set_as_window_menu text set_text is_enabled set_enabled set_accelerator set_as_windows_menu_for_nsapp "
            "set_as_help_menu_for_nsapp is_checked set_checked set_icon",
            ""),
        set(built_in, "path", "resolve_directory resolve normalize join dirname extname basename is_absolute", ""),
        set(built_in, "resources", "close", ""),
        set(built_in, "tray",
            "new get_by_id remove_by_id set_icon set_menu set_tooltip set_title set_visible set_temp_dir_path "
            "set_icon_as_template set_icon_with_as_template set_show_menu_on_left_click",
            ""),
        set(built_in, "webview", "get_all_webviews webview_position webview_size internal_toggle_devtools",
            "clear_all_browsing_data create_webview create_webview_window print reparent set_webview_auto_resize "
            "set_webview_background_color set_webview_focus set_webview_position set_webview_size set_webview_zoom "
            "webview_close webview_hide webview_show"),
        set(built_in, "window",
            "get_all_windows scale_factor inner_position outer_position inner_size outer_size is_fullscreen "
            "is_minimized is_maximized is_focused is_decorated is_resizable is_maximizable is_minimizable "
            "is_closable is_visible is_enabled title current_monitor primary_monitor monitor_from_point "
            "available_monitors cursor_position theme is_always_on_top activity_name scene_identifier "
            "internal_toggle_maximize",
            "center close create destroy hide maximize minimize request_user_attention set_always_on_bottom "
            "set_always_on_top set_background_color set_badge_count set_badge_label set_closable "
            "set_content_protected set_cursor_grab set_cursor_icon set_cursor_position set_cursor_visible "
            "set_decorations set_effects set_enabled set_focus set_focusable set_fullscreen set_icon "
            "set_ignore_cursor_events set_max_size set_maximizable set_min_size set_minimizable set_overlay_icon "
            "set_position set_progress_bar set_resizable set_shadow set_simple_fullscreen set_size "
            "set_size_constraints set_skip_taskbar set_theme set_title set_title_bar_style "
            "set_visible_on_all_workspaces show start_dragging start_resize_dragging toggle_maximize unmaximize "
            "unminimize"),
        set(plugin, "notification",
            "is_permission_granted request_permission notify register_action_types register_listener cancel "
            "get_pending remove_active get_active check_permissions show batch list_channels delete_channel "
            "create_channel permission_state set_app_badge",
            ""),
    };
    return sets;
}

const std::vector<std::string>& umbrella_default_references()
{
    static const std::vector<std::string> references = words(
        "core:path:default core:event:default core:window:default core:webview:default core:app:default "
        "core:image:default core:resources:default core:menu:default core:tray:default");
    return references;
}

const std::vector<std::string>& granted_permission_references()
{
    // Every default set except those of "image" and "webview".
    static const std::vector<std::string> references
        = words("core:app:default core:event:default core:menu:default core:path:default core:resources:default "
                "core:tray:default core:window:default notification:default");
    return references;
}

std::string allow_identifier(std::string_view command) { return "allow-" + with_dashes(command); }

std::string deny_identifier(std::string_view command) { return "deny-" + with_dashes(command); }

}  // namespace kole::acl
