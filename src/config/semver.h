#pragma once

// Semantic versions (major.minor.patch, optional pre-release and build parts).

#include "base/result.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kole::config {

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre_release;  // without the "-"
    std::string build;        // without the "+"

    std::string to_string() const;
    friend bool operator==(const SemVer&, const SemVer&) = default;
};

Result<SemVer> parse_semver(std::string_view text);

}  // namespace kole::config
