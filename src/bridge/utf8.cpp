#include "bridge/utf8.h"

namespace kole::bridge {

namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

}  // namespace

std::string utf8_lossy(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            out.push_back(bytes[i]);
            ++i;
            continue;
        }

        std::size_t length = 0;
        unsigned char second_low = 0x80;
        unsigned char second_high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                second_low = 0xA0;  // overlong
            if (lead == 0xED)
                second_high = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                second_low = 0x90;  // overlong
            if (lead == 0xF4)
                second_high = 0x8F;  // above U+10FFFF
        } else {
            out.append(replacement_character);
            ++i;
            continue;
        }

        std::size_t valid = 1;
        while (valid < length && i + valid < bytes.size()) {
            auto byte = static_cast<unsigned char>(bytes[i + valid]);
            unsigned char low = valid == 1 ? second_low : 0x80;
            unsigned char high = valid == 1 ? second_high : 0xBF;
            if (byte < low || byte > high)
                break;
            ++valid;
        }
        if (valid == length)
            out.append(bytes.substr(i, length));
        else
            out.append(replacement_character);
        i += valid;
    }
    return out;
}

}  // namespace kole::bridge
