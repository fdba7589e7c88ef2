// Writes the default window icon as a PNG for the desktop's icon theme, scaled up by
// a whole factor so that every pixel stays sharp.
// Usage: kole_icon_png <scale 1-16> <out.png>

#include "config/default_icon.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void put_u32_be(Bytes& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put_u16_le(Bytes& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

std::uint32_t crc32(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void put_chunk(Bytes& png, const char* type, const Bytes& data)
{
    put_u32_be(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    put_u32_be(png, crc32(png.data() + start, png.size() - start));
}

// A zlib stream of stored (uncompressed) blocks: no compressor is needed for an
// icon's few hundred kilobytes, and the package compresses it anyway.
Bytes zlib_stored(const Bytes& raw)
{
    Bytes out = {0x78, 0x01};
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    std::size_t at = 0;
    do {
        const auto length = static_cast<std::uint16_t>(std::min<std::size_t>(raw.size() - at, 65535));
        out.push_back(at + length == raw.size() ? 1 : 0);  // last block?
        put_u16_le(out, length);
        put_u16_le(out, static_cast<std::uint16_t>(~length));
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                   raw.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    } while (at < raw.size());
    put_u32_be(out, (b << 16) | a);
    return out;
}

Bytes png_of_default_icon(std::uint32_t scale)
{
    const auto rgba = kole::config::default_icon_rgba();
    const std::uint32_t width = kole::config::default_icon_width * scale;
    const std::uint32_t height = kole::config::default_icon_height * scale;

    Bytes raw;
    for (std::uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t at = ((y / scale) * kole::config::default_icon_width + x / scale) * 4;
            raw.insert(raw.end(), rgba.begin() + static_cast<std::ptrdiff_t>(at),
                       rgba.begin() + static_cast<std::ptrdiff_t>(at + 4));
        }
    }

    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put_u32_be(header, width);
    put_u32_be(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", zlib_stored(raw));
    put_chunk(png, "IEND", {});
    return png;
}

}  // namespace

int main(int argc, char** argv)
{
    const long scale = argc == 3 ? std::strtol(argv[1], nullptr, 10) : 0;
    if (scale < 1 || scale > 16) {
        std::fprintf(stderr, "usage: kole_icon_png <scale 1-16> <out.png>\n");
        return 2;
    }
    const auto png = png_of_default_icon(static_cast<std::uint32_t>(scale));
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!out.good()) {
        std::fprintf(stderr, "kole_icon_png: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
