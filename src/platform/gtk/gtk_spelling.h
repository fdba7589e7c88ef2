#pragma once

#include <webkit2/webkit2.h>

namespace kole::platform::gtk {

// Turns on spell checking in text fields, in the person's languages from the locale,
// as far as dictionaries for them are installed. G_MESSAGES_DEBUG=kole-spelling logs
// the languages WebKit checks in.
void enable_spell_checking(WebKitWebContext* context);

// The same, once the first page has loaded and the main loop is idle: WebKit reads the
// dictionaries on the window's thread as soon as the languages are set (a tenth of a
// second and more for one language), which would otherwise delay the first page.
// Later calls for the same context do nothing.
void enable_spell_checking_after_first_load(WebKitWebContext* context);

}  // namespace kole::platform::gtk
