#pragma once

// The running Windows version, from RtlGetVersion, which (unlike GetVersionEx) is
// not capped by what the executable's manifest declares.

#include <cstdint>

namespace kole::platform::win32 {

struct WindowsVersion {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t build = 0;
};

// Zeros when the version cannot be read.
WindowsVersion windows_version();

}  // namespace kole::platform::win32
