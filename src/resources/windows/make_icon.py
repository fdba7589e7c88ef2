#!/usr/bin/env python3
"""Writes the executable's icon group: the default window icon's 16-by-16 pixels scaled
up to 16, 32, 48, 64, 128 and 256 pixels, each stored as a PNG inside one .ico file,
and with a second path the 256-pixel PNG alone.

Usage: make_icon.py <out.ico> [<out.png>]

The pixels are drawn by the same rule as src/config/default_icon.cpp (a dark red ring
with a bar through it, on black), scaled by nearest neighbour."""
import struct
import sys
import zlib

SIZES = (16, 32, 48, 64, 128, 256)


def base_pixel(x, y):
    dx, dy = 2 * x - 15, 2 * y - 15
    distance = dx * dx + dy * dy
    ring = 100 <= distance <= 196
    bar = 7 <= y <= 8 and 4 <= x <= 11
    return (0x8B, 0x00, 0x10, 0xFF) if ring or bar else (0x00, 0x00, 0x00, 0xFF)


def png(size):
    rows = bytearray()
    for y in range(size):
        rows.append(0)  # filter: none
        for x in range(size):
            rows.extend(base_pixel(x * 16 // size, y * 16 // size))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
            + chunk(b"IEND", b""))


def main():
    out = sys.argv[1]
    images = [png(size) for size in SIZES]
    # The largest image alone, for what takes a PNG file (a toast identity's IconUri).
    if len(sys.argv) > 2:
        with open(sys.argv[2], "wb") as file:
            file.write(images[-1])
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = b""
    for size, image in zip(SIZES, images):
        side = size % 256  # 0 stands for 256
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(out, "wb") as file:
        file.write(directory + entries + b"".join(images))


if __name__ == "__main__":
    main()
