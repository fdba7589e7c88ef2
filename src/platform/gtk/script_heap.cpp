#include "platform/gtk/script_heap.h"

#include <JavaScriptCore/JavaScript.h>

namespace kole::platform::gtk {

namespace {

constexpr gint64 hint_interval_us = 10 * G_USEC_PER_SEC;
gint64 last_hint_us = 0;

// The heap is shared by the messages' values and the results of evaluated scripts, and
// a script's result is the one way to reach it: a message with a reply hands over no
// such handle, and the heap is made anew after an idle spell. The calls that give it
// are kept for older callers and say so.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
void collect_heap_of(GObject* view, GAsyncResult* result, gpointer)
{
    WebKitJavascriptResult* evaluated =
        webkit_web_view_run_javascript_in_world_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
    if (!evaluated)
        return;
    if (JSGlobalContextRef context = webkit_javascript_result_get_global_context(evaluated))
        JSGarbageCollect(context);
    webkit_javascript_result_unref(evaluated);
}
G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace

void note_script_message(WebKitWebView* view, const char* world)
{
    const gint64 now = g_get_monotonic_time();
    if (last_hint_us != 0 && now - last_hint_us < hint_interval_us)
        return;
    last_hint_us = now;
    // An empty script in the world the message came from: the page sees nothing of it.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    webkit_web_view_run_javascript_in_world(view, "0", world, nullptr, collect_heap_of, nullptr);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

}  // namespace kole::platform::gtk
