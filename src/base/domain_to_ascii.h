#pragma once

// The domain-to-ASCII step of host parsing: Unicode IDNA processing (UTS 46,
// non-transitional, as the URL Standard asks), so that "bücher.example" becomes
// "xn--bcher-kva.example" and "xn--" labels are checked.

#include "base/result.h"

#include <string>
#include <string_view>

namespace kole {

// `domain` is percent-decoded UTF-8 with at least one non-ASCII byte or "xn--"
// label. Fails with a short reason when the domain is not valid, or when this build
// has no IDNA tables (then every such domain is refused).
Result<std::string> domain_to_ascii(std::string_view domain);

}  // namespace kole
