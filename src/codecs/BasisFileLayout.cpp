/*
 * Translates between the packed bytes of a .basis file and its header and slice structures, and
 * checks or builds whole files. get and put move the little-endian fields, and each Read function
 * mirrors its Write function offset by offset, so a layout change has to be made in both.
 * CheckBasisFile establishes the ranges that later reads of the slice table depend on.
 * BuildBasisFile lays out header, codebooks, slice data and slice table in that order and computes
 * the CRCs.
 */
#include "codecs/BasisFileLayout.h"

#include "codecs/BasisCRC16.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace moxtexture
{

namespace
{

// Works bytewise because fields sit at unaligned offsets and may be 3 bytes wide: 01 02 00 gives
// 0x000201, which is 513.
uint32_t get(const uint8_t* b, unsigned n)
{
    uint32_t v = 0;
    for (unsigned i = 0; i < n; ++i)
        v |= uint32_t(b[i]) << (8 * i);
    return v;
}

// Bits above the n bytes are dropped silently, so values for 3-byte fields have to be
// range-checked before.
void put(uint8_t* b, uint32_t v, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        b[i] = uint8_t(v >> (8 * i));
}

// Subtracting after the first test avoids both an underflow and a sum that wraps. An empty range
// at the very end passes.
bool inside(uint64_t offset, uint64_t size, uint64_t length)
{
    return offset <= length && size <= length - offset;
}

} // namespace

SBasisHeader ReadBasisHeader(const uint8_t* b)
{
    SBasisHeader h;
    h.signature = uint16_t(get(b + 0, 2));
    h.version = uint16_t(get(b + 2, 2));
    h.headerSize = uint16_t(get(b + 4, 2));
    h.headerCRC = uint16_t(get(b + 6, 2));
    h.dataSize = get(b + 8, 4);
    h.dataCRC = uint16_t(get(b + 12, 2));
    h.totalSlices = get(b + 14, 3);
    h.totalImages = get(b + 17, 3);
    h.format = b[20];
    h.flags = uint16_t(get(b + 21, 2));
    h.textureType = b[23];
    h.usPerFrame = get(b + 24, 3);
    h.reserved = get(b + 27, 4);
    h.userData0 = get(b + 31, 4);
    h.userData1 = get(b + 35, 4);
    h.endpointCount = uint16_t(get(b + 39, 2));
    h.endpointOffset = get(b + 41, 4);
    h.endpointSize = get(b + 45, 3);
    h.selectorCount = uint16_t(get(b + 48, 2));
    h.selectorOffset = get(b + 50, 4);
    h.selectorSize = get(b + 54, 3);
    h.tablesOffset = get(b + 57, 4);
    h.tablesSize = get(b + 61, 4);
    h.sliceOffset = get(b + 65, 4);
    h.extendedOffset = get(b + 69, 4);
    h.extendedSize = get(b + 73, 4);
    return h;
}

void WriteBasisHeader(const SBasisHeader& h, uint8_t* b)
{
    put(b + 0, h.signature, 2);
    put(b + 2, h.version, 2);
    put(b + 4, h.headerSize, 2);
    put(b + 6, h.headerCRC, 2);
    put(b + 8, h.dataSize, 4);
    put(b + 12, h.dataCRC, 2);
    put(b + 14, h.totalSlices, 3);
    put(b + 17, h.totalImages, 3);
    b[20] = h.format;
    put(b + 21, h.flags, 2);
    b[23] = h.textureType;
    put(b + 24, h.usPerFrame, 3);
    put(b + 27, h.reserved, 4);
    put(b + 31, h.userData0, 4);
    put(b + 35, h.userData1, 4);
    put(b + 39, h.endpointCount, 2);
    put(b + 41, h.endpointOffset, 4);
    put(b + 45, h.endpointSize, 3);
    put(b + 48, h.selectorCount, 2);
    put(b + 50, h.selectorOffset, 4);
    put(b + 54, h.selectorSize, 3);
    put(b + 57, h.tablesOffset, 4);
    put(b + 61, h.tablesSize, 4);
    put(b + 65, h.sliceOffset, 4);
    put(b + 69, h.extendedOffset, 4);
    put(b + 73, h.extendedSize, 4);
}

// Neither index nor table position is checked here, so call it only after the table is known to
// lie inside the file.
SBasisSlice ReadBasisSlice(const uint8_t* file, const SBasisHeader& header, uint32_t index)
{
    const uint8_t* b = file + header.sliceOffset + uint64_t(index) * kBasisSliceSize;
    SBasisSlice s;
    s.imageIndex = get(b + 0, 3);
    s.level = b[3];
    s.flags = b[4];
    s.width = uint16_t(get(b + 5, 2));
    s.height = uint16_t(get(b + 7, 2));
    s.blocksX = uint16_t(get(b + 9, 2));
    s.blocksY = uint16_t(get(b + 11, 2));
    s.offset = get(b + 13, 4);
    s.size = get(b + 17, 4);
    s.crc = uint16_t(get(b + 21, 2));
    return s;
}

void WriteBasisSlice(const SBasisSlice& s, uint8_t* b)
{
    put(b + 0, s.imageIndex, 3);
    b[3] = s.level;
    b[4] = s.flags;
    put(b + 5, s.width, 2);
    put(b + 7, s.height, 2);
    put(b + 9, s.blocksX, 2);
    put(b + 11, s.blocksY, 2);
    put(b + 13, s.offset, 4);
    put(b + 17, s.size, 4);
    put(b + 21, s.crc, 2);
}

// Goes from the outside in: sizes and CRCs, then section ranges, then each slice, then whether all
// images are complete and alike. info is written only at the end, so a refused file leaves it
// unchanged.
bool CheckBasisFile(const uint8_t* data, uint64_t length, SBasisFileInfo& info)
{
    if (!data || length < kBasisHeaderSize)
        return false;
    const SBasisHeader h = ReadBasisHeader(data);
    // The size test has to come before the data CRC, which reads h.dataSize bytes. The header CRC
    // starts at byte 8, behind the field that holds it.
    if (h.signature != kBasisSignature || h.version != kBasisVersion || h.headerSize != kBasisHeaderSize ||
        uint64_t(h.dataSize) != length - kBasisHeaderSize ||
        h.headerCRC != BasisCRC16(data + 8, kBasisHeaderSize - 8) ||
        h.dataCRC != BasisCRC16(data + kBasisHeaderSize, h.dataSize))
        return false;
    const bool etc1s = h.format == kBasisFormatETC1S;
    if ((!etc1s && h.format != kBasisFormatUASTC) || etc1s != bool(h.flags & kBasisFlagETC1S) ||
        h.textureType > kBasisLastTextureType || h.totalSlices == 0 || h.totalImages == 0)
        return false;
    if (etc1s && (!inside(h.endpointOffset, h.endpointSize, length) ||
                  !inside(h.selectorOffset, h.selectorSize, length) || !inside(h.tablesOffset, h.tablesSize, length)))
        return false;
    if (h.sliceOffset < kBasisHeaderSize ||
        !inside(h.sliceOffset, uint64_t(h.totalSlices) * kBasisSliceSize, length))
        return false;
    // With alpha, slices alternate: even positions hold RGB, odd ones the alpha of the slice
    // before.
    const bool alpha = etc1s && (h.flags & kBasisFlagHasAlpha);
    if (alpha && h.totalSlices % 2 != 0)
        return false;

    // levelsSeen[image] has bit m set once level m was met.
    std::vector<uint32_t> levelsSeen(h.totalImages, 0);
    std::vector<uint32_t> width(h.totalImages, 0), height(h.totalImages, 0);
    for (uint32_t k = 0; k < h.totalSlices; ++k)
    {
        const SBasisSlice s = ReadBasisSlice(data, h, k);
        // Bit 0 marks an alpha slice in ETC1S files; on a UASTC slice, whose
        // blocks carry their own alpha, it only says that the image has alpha.
        const bool isAlphaSlice = etc1s && (s.flags & kBasisSliceAlpha);
        // The slice CRC is not checked: the data CRC covers the slice bytes, and
        // basisu stores for an ETC1S slice the CRC of the ETC1 blocks it
        // transcodes to, not of its own bytes.
        if (s.imageIndex >= h.totalImages || s.level >= 32 || s.width == 0 || s.height == 0 ||
            s.blocksX != (s.width + 3u) / 4 || s.blocksY != (s.height + 3u) / 4 ||
            s.offset < kBasisHeaderSize || !inside(s.offset, s.size, length))
            return false;
        // A UASTC block is 16 bytes: a 5 x 5 slice has 2 x 2 blocks and must be 64 bytes long.
        if (!etc1s && uint64_t(s.size) != uint64_t(s.blocksX) * s.blocksY * 16)
            return false;
        if (etc1s && isAlphaSlice != (alpha && k % 2 == 1))
            return false;
        if (isAlphaSlice)
        {
            // k is odd here, so k - 1 exists.
            const SBasisSlice rgb = ReadBasisSlice(data, h, k - 1);
            if (rgb.imageIndex != s.imageIndex || rgb.level != s.level || rgb.width != s.width ||
                rgb.height != s.height)
                return false;
            // The RGB slice has already recorded this level; going on would take the pair for a
            // duplicate.
            continue;
        }
        uint32_t& seen = levelsSeen[s.imageIndex];
        if (seen & (1u << s.level))
            return false;
        seen |= 1u << s.level;
        // Only the base size is compared between images; FromBasisCompressedDataStream holds the
        // other levels against the texture's own sizes.
        if (s.level == 0)
        {
            width[s.imageIndex] = s.width;
            height[s.imageIndex] = s.height;
        }
    }
    const uint32_t levels = levelsSeen[0];
    // Adding 1 to an unbroken run of low bits clears them all: 0111 & 1000 is 0, while 0101 & 0110
    // leaves 0100 because level 1 is missing.
    if (levels == 0 || (levels & (levels + 1)) != 0) // levels 0 to L - 1, none missing
        return false;
    for (uint32_t i = 0; i < h.totalImages; ++i)
        if (levelsSeen[i] != levels || width[i] != width[0] || height[i] != height[0])
            return false;
    info.header = h;
    info.levels = 0;
    for (uint32_t l = levels; l; l >>= 1)
        ++info.levels;
    info.width = width[0];
    info.height = height[0];
    return true;
}

// The caller sets format, flags, texture type, image count and the codebook counts and sizes;
// offsets, slice count, data size and CRCs are filled in here. file changes only on success.
bool BuildBasisFile(SBasisHeader header, const uint8_t* codebooks, const std::vector<SBasisSliceSource>& slices,
                    std::vector<uint8_t>& file)
{
    if (slices.size() > 0xFFFFFF)
        return false;
    const uint64_t books = uint64_t(header.endpointSize) + header.selectorSize + header.tablesSize;
    uint64_t offset = kBasisHeaderSize + books;
    for (const SBasisSliceSource& s : slices)
        offset += s.desc.size;
    // offset has now passed the slice data, which is where the slice table goes. The sums are
    // 64-bit so that the limit test sees the true size.
    const uint64_t total = offset + uint64_t(slices.size()) * kBasisSliceSize;
    if (total > std::numeric_limits<uint32_t>::max())
        return false;

    std::vector<uint8_t> out(total, 0);
    // codebooks may be null when the three sizes are 0, since nothing is copied then.
    if (books)
    {
        header.endpointOffset = kBasisHeaderSize;
        header.selectorOffset = header.endpointOffset + header.endpointSize;
        header.tablesOffset = header.selectorOffset + header.selectorSize;
        std::memcpy(out.data() + kBasisHeaderSize, codebooks, books);
    }
    uint64_t at = kBasisHeaderSize + books;
    header.sliceOffset = uint32_t(offset);
    for (size_t k = 0; k < slices.size(); ++k)
    {
        SBasisSlice d = slices[k].desc;
        d.offset = uint32_t(at);
        if (d.size)
            std::memcpy(out.data() + at, slices[k].data, d.size);
        d.crc = BasisCRC16(out.data() + at, d.size);
        at += d.size;
        WriteBasisSlice(d, out.data() + offset + k * kBasisSliceSize);
    }
    header.totalSlices = uint32_t(slices.size());
    header.dataSize = uint32_t(total - kBasisHeaderSize);
    header.dataCRC = BasisCRC16(out.data() + kBasisHeaderSize, header.dataSize);
    // The header CRC covers dataCRC and the other fields from byte 8 on, so they must be in place
    // first; the second write stores the result.
    header.headerCRC = 0;
    WriteBasisHeader(header, out.data());
    header.headerCRC = BasisCRC16(out.data() + 8, kBasisHeaderSize - 8);
    WriteBasisHeader(header, out.data());
    file.swap(out);
    return true;
}

} // namespace moxtexture
