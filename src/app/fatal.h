#pragma once

#include <string_view>

namespace kole::app {

inline constexpr int exit_code_failure = 101;

// Writes `message` as one line to standard error and ends the process with 101.
[[noreturn]] void fatal(std::string_view message);

// From now on an exception that nothing catches (in a hook, a loop callback or a worker)
// ends the process through fatal() with its text, instead of aborting.
void end_on_uncaught_exception();

// Ends the process at once with `code`, after flushing the standard streams. Objects
// still alive are not destroyed: the web engine's teardown has nothing to save.
[[noreturn]] void end_process(int code);

}  // namespace kole::app
