// Domain to ASCII with libidn2, in builds that have it.

#include "base/domain_to_ascii.h"

#include <idn2.h>

#include <cstdlib>
#include <memory>

namespace kole {

Result<std::string> domain_to_ascii(std::string_view domain)
{
    // libidn2 reads a C string: an embedded NUL would cut the domain short.
    if (domain.find('\0') != std::string_view::npos)
        return Error("forbidden host code point");
    const std::string input(domain);
    char* raw = nullptr;
    const int status = idn2_to_ascii_8z(input.c_str(), &raw, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT);
    std::unique_ptr<char, decltype(&std::free)> output(raw, &std::free);
    if (status != IDN2_OK)
        return Error(std::string("invalid international host: ") + idn2_strerror(status));
    return std::string(output.get());
}

}  // namespace kole
