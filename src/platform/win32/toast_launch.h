#pragma once

// What identifies one of the shell's toasts to Windows and back. A toast carries a
// launch argument naming the run of the program that showed it and its id, so that a
// click that comes back through the activator (from the notification centre, maybe
// minutes later) finds the toast; a click on a toast of an earlier run names no toast
// of this one. Every toast carries a tag too, so that it can be taken out of the
// notification centre: the page's tag hash, or one of the shell's own for an untagged
// toast, which never looks like a hash and never repeats across runs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kole::platform::win32 {

// "kole-toast:<run, 16 hex digits>:<id, decimal>".
std::string toast_launch_argument(std::uint64_t run, std::uint64_t id);

// The id a launch argument names when it was made by `run`; nothing for any other
// text, including one of another run.
std::optional<std::uint64_t> toast_of_run(std::wstring_view argument, std::uint64_t run);

// The document with `argument` as its root element's launch attribute. A document
// that does not start with the toast element is returned as it came: its click then
// reaches only the window. `argument` holds no character that needs escaping.
std::string with_launch_argument(std::string document, std::string_view argument);

// "r<run's leading hex digits>-<id, hex>": 16 characters, the most every build of
// Windows takes.
std::string own_toast_tag(std::uint64_t run, std::uint64_t id);

// A random number per run of the program.
std::uint64_t this_run();

}  // namespace kole::platform::win32
