#pragma once

#include <webkit2/webkit2.h>

namespace kole::platform::gtk {

// Turns on spell checking in text fields, in the person's languages from the locale,
// as far as dictionaries for them are installed. G_MESSAGES_DEBUG=kole-spelling logs
// the languages WebKit checks in.
void enable_spell_checking(WebKitWebContext* context);

}  // namespace kole::platform::gtk
