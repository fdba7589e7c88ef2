#pragma once

// The values of the page's posted messages, and of their replies, are made in a
// JavaScript heap of this process. That heap collects its garbage after tens of
// megabytes of new values, or when told that values were let go of; under a trickle of
// messages the first takes hours, so the process grows by a few megabytes an hour for
// nothing.

#include <webkit2/webkit2.h>

namespace kole::platform::gtk {

// Called on the main thread for each posted message, with the world it came from: tells the heap, at most once every
// ten seconds, that the values it holds were let go of. It then collects them soon
// after, on the main thread.
void note_script_message(WebKitWebView* view, const char* world);

}  // namespace kole::platform::gtk
