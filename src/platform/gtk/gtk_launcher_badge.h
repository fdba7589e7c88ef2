#pragma once

// The badge as docks and task managers read it: the launcher entry's Update signal
// on the session bus, for the program's desktop entry.

#include "platform/platform.h"

namespace kole::platform::gtk {

class LauncherBadge {
public:
    // Sends `badge` when it differs from the one shown. Main thread.
    void set(const AppBadge& badge);
    // Takes a shown badge away and waits for the bus to have it, as the program ends.
    void clear();

private:
    AppBadge m_shown;
};

}  // namespace kole::platform::gtk
