#pragma once

// Gives memory that calls and notifications freed back to the system. The allocator
// keeps freed pages in its arenas (one per thread that allocated), so after a burst of
// a thousand calls the process stays about ten MiB above where it was for good.

namespace kole::platform::gtk {

// Called on the main thread for each request from the page. The first one after a
// quiet spell arranges one trim ten seconds later; under steady traffic that is one
// trim every ten seconds, and an idle program is never woken for it.
void note_heap_activity();

}  // namespace kole::platform::gtk
