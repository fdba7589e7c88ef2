/*
 * Words a match count for display, with zero and one as special cases.
 */
#include "window/find_text.h"

namespace kole::window {

std::string match_count_text(unsigned count)
{
    if (count == 0)
        return "No matches";
    if (count == 1)
        return "1 match";
    return std::to_string(count) + " matches";
}

}  // namespace kole::window
