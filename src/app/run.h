#pragma once

namespace kole::app {

// The process entry's work: start-up, the event loop, shutdown. Returns only by
// ending the process: 0 after the last window has closed, 101 on any start-up or
// setup failure.
[[noreturn]] void run();

}  // namespace kole::app
