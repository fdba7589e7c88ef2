#pragma once

// file: URIs for local paths, as desktop services and toast documents take them.

#include <string>
#include <string_view>

namespace kole {

// "file://" + the path with "/" separators, percent-encoded where a URL path needs it
// (and "%" itself). A Windows path ("C:\dir\a b.png") becomes "file:///C:/dir/a%20b.png";
// a POSIX path ("/dir/a.png") "file:///dir/a.png".
std::string file_uri(std::string_view absolute_path);

}  // namespace kole
