#include "platform/gtk/theme.h"

#include "platform/gtk/glib_ptr.h"

#include <gtk/gtk.h>

#include <string_view>

namespace kole::platform::gtk {

Theme system_theme_now()
{
    auto* settings = gtk_settings_get_default();
    if (!settings)
        return Theme::light;
    gboolean prefer_dark = FALSE;
    gchar* theme_name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme_name,
                 nullptr);
    GCharPtr name(theme_name);
    if (prefer_dark)
        return Theme::dark;
    std::string_view text = name ? name.get() : "";
    return text.ends_with("-dark") || text.ends_with(":dark") ? Theme::dark : Theme::light;
}

}  // namespace kole::platform::gtk
