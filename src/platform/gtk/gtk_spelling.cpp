/*
 * Sets a WebKit context's spell-checking languages from the locale, then logs the list WebKit
 * reports back. The deferred variant marks the context and queues one low-priority idle callback,
 * which runs the same setup.
 */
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
    // WebKit reads the array up to this null. The pointers before it borrow from languages, which
    // must stay alive and unchanged until the calls below return.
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

void enable_spell_checking_after_first_load(WebKitWebContext* context)
{
    // Marked at once, so that loads finishing before the idle turn ask only once.
    static const char* const asked = "kole-spelling-asked";
    if (g_object_get_data(G_OBJECT(context), asked))
        return;
    g_object_set_data(G_OBJECT(context), asked, GINT_TO_POINTER(1));
    // The idle source holds its own reference, so the context outlives the wait. G_SOURCE_REMOVE
    // ends the source after one run, and g_object_unref then drops that reference.
    g_idle_add_full(
        G_PRIORITY_LOW,
        [](gpointer data) {
            enable_spell_checking(WEBKIT_WEB_CONTEXT(data));
            return G_SOURCE_REMOVE;
        },
        g_object_ref(context), g_object_unref);
}

}  // namespace kole::platform::gtk
