#include "platform/gtk/gtk_spelling.h"

#include "window/spelling_languages.h"

#include <string>
#include <vector>

namespace kole::platform::gtk {

void enable_spell_checking(WebKitWebContext* context)
{
    std::vector<std::string_view> locale_names;
    for (const gchar* const* name = g_get_language_names(); *name; ++name)
        locale_names.emplace_back(*name);
    const auto languages = window::spelling_languages(locale_names);
    std::vector<const gchar*> list;
    for (const auto& language : languages)
        list.push_back(language.c_str());
    list.push_back(nullptr);
    webkit_web_context_set_spell_checking_enabled(context, TRUE);
    webkit_web_context_set_spell_checking_languages(context, list.data());

    // WebKit keeps those it has a dictionary for.
    std::string used;
    if (const gchar* const* checked = webkit_web_context_get_spell_checking_languages(context)) {
        for (; *checked; ++checked)
            used += (used.empty() ? "" : ", ") + std::string(*checked);
    }
    g_log("kole-spelling", G_LOG_LEVEL_DEBUG, "spell checking in: %s", used.empty() ? "(none)" : used.c_str());
}

}  // namespace kole::platform::gtk
