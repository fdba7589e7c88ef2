#include "platform/gtk/script_heap.h"

#include <JavaScriptCore/JavaScript.h>

namespace kole::platform::gtk {

namespace {

constexpr gint64 hint_interval_us = 10 * G_USEC_PER_SEC;
gint64 last_hint_us = 0;

}  // namespace

void note_script_message(WebKitJavascriptResult* message)
{
    const gint64 now = g_get_monotonic_time();
    if (last_hint_us != 0 && now - last_hint_us < hint_interval_us)
        return;
    last_hint_us = now;
    // The message's own context is the one way to reach that heap; the call that gives
    // it is kept for older callers and says so.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    JSGlobalContextRef context = webkit_javascript_result_get_global_context(message);
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (context)
        JSGarbageCollect(context);
}

}  // namespace kole::platform::gtk
