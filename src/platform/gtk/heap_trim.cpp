/*
 * Arranges a delayed malloc_trim on the GLib main loop; one flag, cleared when the timer fires,
 * keeps a second timer from being queued meanwhile.
 */
#include "platform/gtk/heap_trim.h"

#include <glib.h>
#include <malloc.h>

namespace kole::platform::gtk {

namespace {

constexpr guint trim_delay_seconds = 10;
bool trim_pending = false;

}  // namespace

void note_heap_activity()
{
    if (trim_pending)
        return;
    trim_pending = true;
    g_timeout_add_seconds(trim_delay_seconds, [](gpointer) {
        trim_pending = false;
        malloc_trim(0);
        return G_SOURCE_REMOVE;
    }, nullptr);
}

}  // namespace kole::platform::gtk
