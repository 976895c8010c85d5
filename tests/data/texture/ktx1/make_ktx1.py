#!/usr/bin/env python3
"""Writes the KTX 1.1 files in this folder, byte by byte after the format's
layout, and copies them into the KTX reader's fuzz seeds.

Both files ask for their MIP chain to be made at load time: the level count
in the header is 0 and one level, the base image, is stored.
  rgb8_generate_mips.ktx   3 x 2 RGB8, rows padded to 4 bytes, orientation pair
  etc2_generate_mips.ktx   8 x 8 ETC2 RGB8, four 8-byte blocks

Layout: identifier, endianness 0x04030201, glType, glTypeSize, glFormat,
glInternalFormat, glBaseInternalFormat, pixelWidth, pixelHeight, pixelDepth,
numberOfArrayElements, numberOfFaces, numberOfMipmapLevels,
bytesOfKeyValueData (32-bit each), the key/value pairs (size, key and value,
padding to 4), then per level imageSize and the image, each row padded to 4
bytes and the level padded to 4 bytes.
Usage: tests/data/texture/ktx1/make_ktx1.py
"""
import os
import struct

IDENTIFIER = bytes([0xAB, 0x4B, 0x54, 0x58, 0x20, 0x31, 0x31, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A])
GL_UNSIGNED_BYTE = 0x1401
GL_RGB = 0x1907
GL_RGB8 = 0x8051
GL_COMPRESSED_RGB8_ETC2 = 0x9274


def pad4(n):
    return (4 - n % 4) % 4


def key_value(key, value):
    body = key.encode("ascii") + b"\0" + value
    return struct.pack("<I", len(body)) + body + b"\0" * pad4(len(body))


def ktx1(gl_type, type_size, gl_format, internal, base, width, height, pairs, image):
    kv = b"".join(pairs)
    head = IDENTIFIER + struct.pack("<13I", 0x04030201, gl_type, type_size, gl_format, internal, base,
                                    width, height, 0, 0, 1, 0, len(kv))
    return head + kv + struct.pack("<I", len(image)) + image + b"\0" * pad4(len(image))


def rgb8():
    width, height = 3, 2
    image = b""
    for y in range(height):
        row = b"".join(bytes([40 * x + 10, 100 * y + 20, 200 - 30 * x - y]) for x in range(width))
        image += row + b"\0" * pad4(len(row))
    return ktx1(GL_UNSIGNED_BYTE, 1, GL_RGB, GL_RGB8, GL_RGB, width, height,
                [key_value("KTXorientation", b"S=r,T=d\0")], image)


def etc2():
    # Any 64 bits are an ETC2 RGB block; these differ from block to block.
    blocks = b"".join(bytes((37 * b + 11 * i + 5) & 0xFF for i in range(8)) for b in range(4))
    return ktx1(0, 1, 0, GL_COMPRESSED_RGB8_ETC2, GL_RGB, 8, 8, [], blocks)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    seeds = os.path.join(here, "..", "..", "..", "..", "fuzz", "corpus", "fuzz_ktx_reader")
    for name, data in (("rgb8_generate_mips.ktx", rgb8()), ("etc2_generate_mips.ktx", etc2())):
        for folder, file_name in ((here, name), (seeds, "ktx1_" + name)):
            with open(os.path.join(folder, file_name), "wb") as f:
                f.write(data)
    print("written to", here, "and", os.path.normpath(seeds))


if __name__ == "__main__":
    main()
