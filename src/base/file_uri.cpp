#include "base/file_uri.h"

#include "base/url_percent.h"

namespace kole {

std::string file_uri(std::string_view absolute_path)
{
    std::string uri = "file://";
    if (!absolute_path.starts_with('/'))
        uri += '/';  // a drive letter comes after an empty host
    for (const char c : absolute_path) {
        if (c == '\\')
            uri += '/';
        else if (c == '%')
            uri += "%25";
        else
            url_detail::append_percent_encoded(uri, static_cast<unsigned char>(c), url_detail::EncodeSet::path);
    }
    return uri;
}

}  // namespace kole
