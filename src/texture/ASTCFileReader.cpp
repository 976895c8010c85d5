// The ASTC reader of CMOXTexture: a 16-byte header, then the block data.

#include "texture/CMOXTexture.h"
#include "texture/FileInput.h"

#include <istream>

namespace moxtexture
{

namespace
{

// Compared after a little-endian read, so the file starts with the bytes 13 AB A1 5C.
constexpr uint32_t kMagic = 0x5CA1AB13;
constexpr uint32_t kHeaderSize = 16;

struct ASTCBlock
{
    uint8_t w, h, d;
    LumakitPixelFormat format;
};

// No footprint appears twice, so the search in readASTC, which runs on after a hit, finds at most
// one entry.
const ASTCBlock kBlocks[] = {
    {4, 4, 1, LPF_ASTC_4x4},     {5, 4, 1, LPF_ASTC_5x4},     {5, 5, 1, LPF_ASTC_5x5},
    {6, 5, 1, LPF_ASTC_6x5},     {6, 6, 1, LPF_ASTC_6x6},     {8, 5, 1, LPF_ASTC_8x5},
    {8, 6, 1, LPF_ASTC_8x6},     {8, 8, 1, LPF_ASTC_8x8},     {10, 5, 1, LPF_ASTC_10x5},
    {10, 6, 1, LPF_ASTC_10x6},   {10, 8, 1, LPF_ASTC_10x8},   {10, 10, 1, LPF_ASTC_10x10},
    {12, 10, 1, LPF_ASTC_12x10}, {12, 12, 1, LPF_ASTC_12x12}, {3, 3, 3, LPF_ASTC_3x3x3},
    {4, 3, 3, LPF_ASTC_4x3x3},   {4, 4, 3, LPF_ASTC_4x4x3},   {4, 4, 4, LPF_ASTC_4x4x4},
    {5, 4, 4, LPF_ASTC_5x4x4},   {5, 5, 4, LPF_ASTC_5x5x4},   {5, 5, 5, LPF_ASTC_5x5x5},
    {6, 5, 5, LPF_ASTC_6x5x5},   {6, 6, 5, LPF_ASTC_6x6x5},   {6, 6, 6, LPF_ASTC_6x6x6},
};

// Lowest byte first: the bytes 00 01 00 give 256, and the largest result is 16777215.
uint32_t readLE24(const uint8_t* b)
{
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16;
}

} // namespace

void CMOXTexture::readASTC(std::istream& in)
{
    const uint64_t fileSize = fileinput::sizeOf(in);
    uint8_t h[kHeaderSize];
    if (!fileinput::read(in, h, kHeaderSize) || readLE32(h) != kMagic)
        return;
    const uint8_t bw = h[4], bh = h[5], bd = h[6];
    // A first filter only: a flat block has depth 1, outside this range, hence the separate test.
    // A 7x7x1 footprint passes here but has no table entry and is turned away after the search.
    const auto inRange = [](uint8_t v) { return v >= 3 && v <= 12; };
    if (!inRange(bw) || !inRange(bh) || !(bd == 1 || inRange(bd)))
        return;
    const ASTCBlock* block = nullptr;
    for (const ASTCBlock& b : kBlocks)
        if (b.w == bw && b.h == bh && b.d == bd)
            block = &b;
    if (!block)
        return;

    // The header is written only once the magic and footprint are accepted, so an earlier return
    // leaves it as it was. It must be complete before sizeDataFor, which sizes the buffer from it.
    m_sHeader.u64PixelFormat = block->format;
    m_sHeader.u32Width = readLE24(h + 7);
    m_sHeader.u32Height = readLE24(h + 10);
    m_sHeader.u32Depth = readLE24(h + 13);
    m_sHeader.u32MIPMapCount = 1;
    m_sHeader.u32NumSurfaces = 1;
    m_sHeader.u32NumFaces = 1;
    if (sizeDataFor(fileinput::bytesAfter(kHeaderSize, fileSize)))
        fileinput::read(in, m_Data.data(), m_Data.size()); // a short read leaves zeros
}

} // namespace moxtexture
