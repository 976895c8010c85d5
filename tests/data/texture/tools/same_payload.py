#!/usr/bin/env python3
"""Checks that a .ktx2 file holds the very slices (and for ETC1S the very
codebooks) of a .basis file, so that the .basis file's decode serves both.
Usage: same_payload.py FILE.basis FILE.ktx2; exits 1 when they differ."""
import struct
import sys


def basis_parts(data):
    get = lambda off, n: int.from_bytes(data[off:off + n], "little")
    slices, slice_offset = get(14, 3), get(65, 4)
    books = b""
    if data[20] == 0:  # ETC1S
        books = (data[get(41, 4):get(41, 4) + get(45, 3)] + data[get(50, 4):get(50, 4) + get(54, 3)] +
                 data[get(57, 4):get(57, 4) + get(61, 4)])
    levels = {}
    for k in range(slices):
        d = slice_offset + 23 * k
        level, offset, size = data[d + 3], get(d + 13, 4), get(d + 17, 4)
        levels[level] = levels.get(level, b"") + data[offset:offset + size]
    return books, levels


def ktx2_parts(data):
    level_count = max(1, struct.unpack_from("<I", data, 40)[0])
    scheme = struct.unpack_from("<I", data, 44)[0]
    sgd_offset, sgd_length = struct.unpack_from("<QQ", data, 64)
    levels = {}
    for m in range(level_count):
        offset, length, _ = struct.unpack_from("<QQQ", data, 80 + 24 * m)
        levels[m] = data[offset:offset + length]
    books = b""
    if scheme == 1:
        sgd = data[sgd_offset:sgd_offset + sgd_length]
        e, s, t = struct.unpack_from("<III", sgd, 4)
        images = (len(sgd) - 20 - e - s - t) // 20
        start = 20 + 20 * images
        books = sgd[start:start + e + s + t]
    return books, levels


def main(basis_path, ktx2_path):
    with open(basis_path, "rb") as f:
        a = basis_parts(f.read())
    with open(ktx2_path, "rb") as f:
        b = ktx2_parts(f.read())
    if a != b:
        print(f"{ktx2_path} does not hold the slices of {basis_path}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
