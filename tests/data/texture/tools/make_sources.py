#!/usr/bin/env python3
"""Writes the generated source images the tool fixtures are made from.

Everything is computed, so the images come out the same on every machine:
smooth gradients with a few hard edges (what block coders find hard), an
alpha ramp with fully clear and fully opaque corners, and six cube faces
each of its own hue.
"""
import math
import struct
import sys
import zlib


def png(path, width, height, channels, pixel):
    """pixel(x, y) returns a tuple of channels 8-bit values."""
    colour_type = {1: 0, 2: 4, 3: 2, 4: 6}[channels]
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", header))
        f.write(chunk(b"IDAT", zlib.compress(bytes(rows), 9)))
        f.write(chunk(b"IEND", b""))


def clamp(v):
    return max(0, min(255, int(round(v))))


def colour(x, y, size):
    u, v = x / (size - 1), y / (size - 1)
    r = 255 * u
    g = 255 * v
    b = 128 + 100 * math.sin(6.0 * u + 3.0 * v)
    if (x // 8 + y // 8) % 2 == 0 and 8 <= x < 24:  # hard edges
        r, g = g, r
    return clamp(r), clamp(g), clamp(b)


def main(folder):
    png(f"{folder}/colour32.png", 32, 32, 3, lambda x, y: colour(x, y, 32))

    def with_alpha(x, y):
        r, g, b = colour(x, y, 32)
        a = clamp(255 * (x + y) / 62)
        if x < 4 and y < 4:
            a = 0
        return r, g, b, a

    png(f"{folder}/alpha32.png", 32, 32, 4, with_alpha)

    hues = [(230, 40, 40), (40, 200, 60), (50, 70, 220), (220, 210, 40), (200, 50, 200), (40, 200, 210)]
    for face, (r, g, b) in enumerate(hues):
        def face_pixel(x, y, r=r, g=g, b=b):
            shade = 0.55 + 0.45 * (x + y) / 30
            return clamp(r * shade), clamp(g * shade), clamp(b * shade)
        png(f"{folder}/face{face}.png", 16, 16, 3, face_pixel)

    # Two smooth channels that differ everywhere, for the two-channel formats.
    png(f"{folder}/two32.png", 32, 32, 3,
        lambda x, y: (clamp(8 * x), clamp(255 - 7 * y), clamp(120 + 60 * math.cos(x / 5.0))))


if __name__ == "__main__":
    main(sys.argv[1])
