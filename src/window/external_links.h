#pragma once

// Which addresses the web view shows itself, and which belong to another program
// (mail, telephone, chat links): those go to the person's default handler and the
// page stays where it was.

#include <string>
#include <string_view>
#include <vector>

namespace kole::window {

// True for an address whose scheme the web view does not show: anything other than
// http(s), the browser's own documents (about, data, blob, file, javascript) and the
// shell's own schemes. An address without a scheme is the web view's.
bool opens_in_other_program(std::string_view url, const std::vector<std::string>& own_schemes);

}  // namespace kole::window
