// Domain to ASCII in builds without IDNA tables: such domains are refused.

#include "base/domain_to_ascii.h"

namespace kole {

Result<std::string> domain_to_ascii(std::string_view)
{
    return Error("international host names are not supported in this build");
}

}  // namespace kole
