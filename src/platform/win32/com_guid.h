/*
 * Parses GUID text during compilation, where reaching a throw is a compile error, so a malformed
 * literal stops the build.
 */
#pragma once

// GUIDs written as text, for the interfaces the backend declares itself.

#include "platform/win32/windows_headers.h"

#include <cstdint>
#include <string_view>

namespace kole::platform::win32 {

// A GUID from its registry form "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}", at compile time.
consteval GUID guid(std::string_view text)
{
    // The length comes first because the checks and reads below use fixed positions up to 37.
    if (text.size() != 38)
        throw "not a GUID in registry form";
    auto hex = [&](int from, int digits) {
        std::uint64_t value = 0;
        for (int i = from; i < from + digits; ++i) {
            const char c = text[i];
            const int digit = c >= '0' && c <= '9' ? c - '0'
                            : c >= 'a' && c <= 'f' ? c - 'a' + 10
                            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                   : throw "not a hex digit";
            // Each digit shifts the earlier ones up by four bits: "c000" starts at 12 and ends as
            // 49152 (0xC000). At most eight digits are read, so the value always fits.
            value = value * 16 + static_cast<std::uint64_t>(digit);
        }
        return value;
    };
    if (text[0] != '{' || text[9] != '-' || text[14] != '-' || text[19] != '-' || text[24] != '-' || text[37] != '}')
        throw "not a GUID in registry form";
    GUID value {};
    value.Data1 = static_cast<unsigned long>(hex(1, 8));
    value.Data2 = static_cast<unsigned short>(hex(10, 4));
    value.Data3 = static_cast<unsigned short>(hex(15, 4));
    value.Data4[0] = static_cast<unsigned char>(hex(20, 2));
    value.Data4[1] = static_cast<unsigned char>(hex(22, 2));
    // The last six bytes start at positions 25, 27 and so on to 35, ending just before the brace
    // at 37.
    for (int i = 0; i < 6; ++i)
        value.Data4[2 + i] = static_cast<unsigned char>(hex(25 + 2 * i, 2));
    return value;
}

}  // namespace kole::platform::win32
