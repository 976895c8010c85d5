// The KTX 1.1 and KTX 2.0 readers of CMOXTexture. Every length taken from the
// file is checked against the bytes the file holds before it is allocated or
// followed.

#include "texture/APIFormatMaps.h"
#include "texture/CMOXTexture.h"
#include "texture/CodecType.h"
#include "texture/FileInput.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <numeric>
#include <string>
#include <vector>

namespace moxtexture
{

namespace
{

constexpr uint8_t kKTX1Identifier[12] = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x31,
                                         0x31, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint8_t kKTX2Identifier[12] = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x32,
                                         0x30, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint32_t kKTX1HeaderSize = 64;
constexpr uint32_t kKTX2HeaderSize = 80;
// The endianness word as a little-endian read gives it. A big-endian file yields 0x01020304
// instead, and readKTX1 turns it away.
constexpr uint32_t kKTXEndianness = 0x04030201;
constexpr uint64_t kLevelIndexEntrySize = 24;
constexpr uint32_t kSchemeBasisLZ = 1;
constexpr uint8_t kColourModelUASTC = 166;
constexpr uint8_t kTransferSRGB = 2;
constexpr uint64_t kBasisLZHeadSize = 20;
constexpr uint64_t kBasisLZDescriptorSize = 20;

// Bytes needed to bring n up to a multiple of 4: 5 gives 3. The outer % 4 turns the 4 that a
// multiple such as 8 would give into 0.
uint32_t padTo4(uint64_t n)
{
    return static_cast<uint32_t>((4 - n % 4) % 4);
}

// Moves forward n bytes, never past the end of the file.
void skip(std::istream& in, uint64_t n, uint64_t fileSize)
{
    if (n == 0 || !in.good())
        return;
    const uint64_t to = fileinput::tell(in) + n;
    if (!fileinput::seek(in, to, fileSize))
        in.setstate(std::ios_base::failbit);
}

// Scaled formats and the packed A8B8G8R8 formats, which have no pixel format here.
bool isExcludedVkFormat(uint32_t vkFormat)
{
    static const uint32_t kExcluded[] = {11, 12, 18, 19, 25, 26, 32, 33, 39, 40, 46, 47, 51, 52, 53, 54,
                                         55, 56, 57, 60, 61, 66, 67, 72, 73, 79, 80, 86, 87, 93, 94};
    if (vkFormat >= 1000156001u && vkFormat <= 1000156033u) // multi-planar YCbCr
        return true;
    return std::find(std::begin(kExcluded), std::end(kExcluded), vkFormat) != std::end(kExcluded);
}

// The orientation flags of a KTXorientation text: x when it holds exactly one
// "l", y unless it holds exactly one "d", z when it holds exactly one "o".
uint32_t orientationFromText(const std::string& text)
{
    const auto count = [&text](char c) { return std::count(text.begin(), text.end(), c); };
    uint32_t orientation = 0;
    if (count('l') == 1)
        orientation |= LO_Left;
    // The y test is the reverse of the other two. "rd" gives 0, "S=l,T=u,R=o" gives all three
    // flags, and an empty text gives LO_Up.
    if (count('d') != 1)
        orientation |= LO_Up;
    if (count('o') == 1)
        orientation |= LO_Out;
    return orientation;
}

} // namespace

// Tells the two formats apart by their first 12 bytes. A file with neither identifier, or too
// short to hold one, leaves the texture unchanged here.
void CMOXTexture::readKTX(std::istream& in)
{
    const uint64_t fileSize = fileinput::sizeOf(in);
    uint8_t identifier[12];
    // Both readers take the whole header from byte 0, identifier included, so the stream goes back
    // to the start.
    if (!fileinput::read(in, identifier, sizeof identifier) || !fileinput::seek(in, 0, fileSize))
        return;
    if (std::memcmp(identifier, kKTX1Identifier, sizeof identifier) == 0)
        readKTX1(in, fileSize);
    else if (std::memcmp(identifier, kKTX2Identifier, sizeof identifier) == 0)
        readKTX2(in, fileSize);
}

// Fills the texture header from the 64-byte file header, maps the GL format, reads the key/value
// data and then the levels. The fields must be set before sizeDataFor, and that must succeed
// before ReadKTXImageData runs. Each refusal is a plain return, so fields written before it keep
// their new values.
void CMOXTexture::readKTX1(std::istream& in, uint64_t fileSize)
{
    uint8_t h[kKTX1HeaderSize];
    if (!fileinput::read(in, h, sizeof h) || readLE32(h + 12) != kKTXEndianness)
        return;
    const uint32_t glType = readLE32(h + 16), glFormat = readLE32(h + 24),
                   glInternalFormat = readLE32(h + 28);
    // Kept as the file has it, since ReadKTXImageData must tell 0 (not an array) from 1 (an array
    // of one).
    const uint32_t arrayElements = readLE32(h + 48);
    const uint32_t keyValueBytes = readLE32(h + 60);
    m_sHeader.u32Width = readLE32(h + 36);
    m_sHeader.u32Height = std::max(1u, readLE32(h + 40));
    m_sHeader.u32Depth = std::max(1u, readLE32(h + 44));
    m_sHeader.u32NumSurfaces = std::max(1u, arrayElements);
    m_sHeader.u32NumFaces = readLE32(h + 52);
    // A level count of 0 asks the loader to make the MIP chain; the file holds
    // the base level only, which is read as a texture of one level.
    m_sHeader.u32MIPMapCount = std::max(1u, readLE32(h + 56));

    PixelType format;
    LumakitVariableType channelType = getChannelType();
    LumakitColourSpace colourSpace = getColourSpace();
    if (!getTalvoraFormatOGL(format, channelType, colourSpace, glInternalFormat, glFormat, glType))
        return;
    m_sHeader.u64PixelFormat = format.PixelTypeID;
    m_sHeader.u32ChannelType = channelType;
    m_sHeader.u32ColourSpace = colourSpace;

    readKTXKeyValueData(in, keyValueBytes);
    // The 64-bit sum cannot wrap. The seek below relies on it and not on the stream's place,
    // because readKTXKeyValueData may stop early on a damaged pair.
    const uint64_t dataStart = uint64_t(kKTX1HeaderSize) + keyValueBytes;
    if (!sizeDataFor(fileinput::bytesAfter(dataStart, fileSize)) || !fileinput::seek(in, dataStart, fileSize))
        return;
    ReadKTXImageData(in, arrayElements, false);
}

// Checks the 80-byte header, reads the level index and the descriptor, then settles the pixel
// format: from vkFormat, from the descriptor's colour model when vkFormat is 0, or from a
// key/value pair. BasisLZ files leave for readKTX2BasisLZ before that choice.
void CMOXTexture::readKTX2(std::istream& in, uint64_t fileSize)
{
    uint8_t h[kKTX2HeaderSize];
    if (!fileinput::read(in, h, sizeof h))
        return;
    const uint32_t vkFormat = readLE32(h + 12);
    const uint32_t width = readLE32(h + 20), height = readLE32(h + 24), depth = readLE32(h + 28);
    const uint32_t layers = readLE32(h + 32), faces = readLE32(h + 36), levels = readLE32(h + 40);
    const uint32_t scheme = readLE32(h + 44);
    const uint32_t dfdOffset = readLE32(h + 48), dfdLength = readLE32(h + 52);
    const uint32_t kvdOffset = readLE32(h + 56), kvdLength = readLE32(h + 60);
    const uint64_t sgdOffset = readLE64(h + 64), sgdLength = readLE64(h + 72);

    if (layers >= 2 && depth > 1)
        return; // arrays of volumes do not exist
    if (faces > 1 && (depth > 1 || width != height))
        return;
    if (width == 0 || (height == 0 && depth != 0) || dfdLength == 0)
        return;
    // The descriptor ends where the key/value data begin; a file without key/value
    // data gives their offset as 0, as the format asks.
    const bool noKeyValues = kvdLength == 0 && kvdOffset == 0;
    // The pairs must start right where the descriptor ends, since they are read without a seek.
    // With one level the descriptor sits at 80 + 24 = 104, and a length of 44 puts the pairs at
    // 148. Signed 64-bit terms let an offset before the descriptor come out negative.
    if (!noKeyValues && int64_t(kvdOffset) - int64_t(dfdOffset) != int64_t(dfdLength))
        return;

    m_sHeader.u32Width = width;
    m_sHeader.u32Height = std::max(1u, height);
    m_sHeader.u32Depth = std::max(1u, depth);
    m_sHeader.u32NumSurfaces = std::max(1u, layers);
    m_sHeader.u32NumFaces = std::max(1u, faces);
    m_sHeader.u32MIPMapCount = std::max(1u, levels);

    // The level index and the descriptor follow the header directly.
    const uint64_t indexSize = uint64_t(getNumMIPLevels()) * kLevelIndexEntrySize;
    if (indexSize + dfdLength > fileinput::bytesAfter(kKTX2HeaderSize, fileSize))
        return;
    std::vector<uint8_t> index(indexSize);
    // Room for the basic descriptor block's fields even when the file's is shorter.
    std::vector<uint8_t> dfd(std::max<uint64_t>(dfdLength, 32), 0);
    if (!fileinput::read(in, index.data(), index.size()) || !fileinput::read(in, dfd.data(), dfdLength) ||
        readLE32(dfd.data()) != dfdLength)
        return;
    // Byte offsets count from the total length word. The word at 28 opens the first sample, and
    // the channel id is the low 4 bits of its top byte.
    const uint8_t colourModel = dfd[12];
    const uint8_t transfer = dfd[14];
    const uint32_t channelId = (readLE32(dfd.data() + 28) >> 24) & 0xF;

    if (scheme == kSchemeBasisLZ)
        return readKTX2BasisLZ(in, fileSize, kvdLength, sgdOffset, sgdLength, levels, transfer);
    if (scheme != 0 || sgdLength != 0)
        return;

    if (vkFormat == 0)
    {
        if (colourModel == kColourModelUASTC)
        {
            if (channelId >= 6)
                return;
            // Set before the key/value data are read, so a KTXglFormat or KTXdxgiFormat__ pair
            // cannot replace it.
            m_sHeader.u64PixelFormat = LPF_BASISU_UASTC;
            m_sHeader.u32ChannelType = LVT_UnsignedByte;
            m_sHeader.u32ColourSpace = transfer == kTransferSRGB ? LCS_sRGB : LCS_lRGB;
        }
        // Any other model leaves the format to a KTXglFormat or KTXdxgiFormat__ pair.
    }
    else
    {
        if (isExcludedVkFormat(vkFormat))
            return;
        PixelType format;
        LumakitVariableType channelType = getChannelType();
        LumakitColourSpace colourSpace = getColourSpace();
        if (!getTalvoraFormatVulkan(format, channelType, colourSpace, vkFormat))
            return;
        m_sHeader.u64PixelFormat = format.PixelTypeID;
        m_sHeader.u32ChannelType = channelType;
        m_sHeader.u32ColourSpace = colourSpace;
    }

    readKTXKeyValueData(in, kvdLength);
    // The smallest level comes first in the file; the others follow it.
    const uint64_t dataStart = readLE64(index.data() + indexSize - kLevelIndexEntrySize);
    if (!sizeDataFor(fileinput::bytesAfter(dataStart, fileSize)) || !fileinput::seek(in, dataStart, fileSize))
        return;
    ReadKTXImageData(in, layers, true);
}

// Reads ETC1S images and the codebooks they share. The key/value data come first because the
// stream already stands at them; the global data follow after a seek, and the images by reading on
// from there. Each image goes to the start of a slot as large as one slice of its level, and may
// be shorter than the slot.
void CMOXTexture::readKTX2BasisLZ(std::istream& in, uint64_t fileSize, uint32_t kvdByteLength,
                                  uint64_t sgdByteOffset, uint64_t sgdByteLength, uint32_t levelCount,
                                  uint8_t transfer)
{
    if (sgdByteLength == 0)
        return;
    readKTXKeyValueData(in, kvdByteLength);
    // The global data is kept as one metadata block, so it must fit one.
    if (sgdByteOffset > fileSize || sgdByteLength > fileSize - sgdByteOffset || sgdByteLength > 0xFFFFFFFFu ||
        sgdByteLength < kBasisLZHeadSize || !fileinput::seek(in, sgdByteOffset, fileSize))
        return;
    std::vector<uint8_t> global(sgdByteLength);
    if (!fileinput::read(in, global.data(), global.size()))
        return;
    const uint32_t endpoints = readLE32(&global[4]), selectors = readLE32(&global[8]);
    const uint32_t tables = readLE32(&global[12]), extended = readLE32(&global[16]);
    if (endpoints == 0 || selectors == 0 || tables == 0 || extended != 0)
        return;
    uint64_t slicesPerImage = 0;
    // A volume loses depth from level to level, so slices are summed per level: depth 4 with 3
    // levels gives 4 + 2 + 1 = 7.
    for (uint32_t m = 0; m < getNumMIPLevels(); ++m)
        slicesPerImage += getDepth(m);
    const uint64_t images = uint64_t(getNumArrayMembers()) * getNumFaces() * slicesPerImage;
    if (sgdByteLength < kBasisLZHeadSize + kBasisLZDescriptorSize * images + endpoints + selectors + tables)
        return;

    // Set after the key/value data, so this format replaces one that a pair may have supplied, and
    // before sizeDataFor, whose result depends on it.
    m_sHeader.u64PixelFormat = LPF_BASISU_ETC1S;
    m_sHeader.u32ChannelType = LVT_UnsignedByte;
    m_sHeader.u32ColourSpace = transfer == kTransferSRGB ? LCS_sRGB : LCS_lRGB;
    const uint64_t imagesStart = sgdByteOffset + sgdByteLength;
    if (!sizeDataFor(fileinput::bytesAfter(imagesStart, fileSize), fileinput::kMaxBasisLZExpansion))
        return;

    // The images follow the global data back to back, smallest level first.
    for (uint32_t m = levelCount; m-- > 0;)
    {
        const uint32_t d = getDepth(m);
        const uint64_t slot = getDataSize(static_cast<int>(m), false, false) / d;
        // Descriptors are numbered from level 0 up although the images lie smallest level first,
        // so each level's first number is worked out anew. In a cube map with 3 levels and one
        // member, level 2 begins at (1 + 1) * 1 * 6 = 12, with its descriptor at 20 + 12 * 20 =
        // 260.
        uint64_t image = 0;
        for (uint32_t level = 0; level < m; ++level)
            image += getDepth(level);
        image *= uint64_t(getNumArrayMembers()) * getNumFaces();
        for (uint32_t member = 0; member < getNumArrayMembers(); ++member)
            for (uint32_t face = 0; face < getNumFaces(); ++face)
            {
                const uint8_t* start = getDataPtr(m, member, face, 0);
                if (!start)
                    return;
                uint64_t offset = static_cast<uint64_t>(start - m_Data.data());
                for (uint32_t z = 0; z < d; ++z, ++image, offset += slot)
                {
                    const uint64_t at = kBasisLZHeadSize + image * kBasisLZDescriptorSize;
                    if (at + kBasisLZDescriptorSize > global.size())
                        return;
                    // The lengths of the colour slice and the alpha slice, read together as one
                    // run. The 64-bit sum keeps two large lengths from wrapping past the slot
                    // test.
                    const uint64_t n = uint64_t(readLE32(&global[at + 8])) + readLE32(&global[at + 16]);
                    if (n > slot || offset + n > m_Data.size())
                        return;
                    fileinput::read(in, m_Data.data() + offset, n); // a short read leaves zeros
                }
            }
    }
    // Reached only when every image passed its checks. A decoder needs these codebooks, as ETC1S
    // images hold indices into them.
    addMetaData(MetaDataBlock(MOX_METADATA_FOURCC, MOX_KEY_BASISLZ_GLOBAL_DATA,
                              static_cast<uint32_t>(sgdByteLength), global.data()));
}

// Walks the pairs from where the stream stands: a 4-byte size, the key with its closing zero, the
// value, then padding. A damaged pair ends the walk and keeps what earlier pairs set.
// "KTXorientation" with the value "rd" and a zero has n = 14 + 1 + 3 = 18, padding 2 and a total
// of 24.
void CMOXTexture::readKTXKeyValueData(std::istream& in, uint32_t byteCount)
{
    // A file without KTXorientation keeps this 0, unlike an empty orientation text, which gives
    // LO_Up.
    setOrientation(0);
    const uint64_t fileSize = fileinput::sizeFromHere(in);
    uint64_t left = byteCount;
    std::vector<uint8_t> pair;
    while (left > 0)
    {
        uint8_t sizeBytes[4];
        if (left < 4 || !fileinput::read(in, sizeBytes, 4))
            return;
        const uint64_t n = readLE32(sizeBytes);
        const uint64_t total = 4 + n + padTo4(n);
        // The first test keeps the subtraction from left from wrapping; the second bounds n before
        // the allocation.
        if (total > left || n > fileinput::bytesAfter(fileinput::tell(in), fileSize))
            return;
        pair.assign(n, 0);
        if (!fileinput::read(in, pair.data(), n))
            return;
        skip(in, padTo4(n), fileSize);
        left -= total;

        const auto nul = std::find(pair.begin(), pair.end(), uint8_t(0));
        if (nul == pair.end())
            continue; // no whole key
        const std::string key(pair.begin(), nul);
        // When the key's zero is the last byte, this points one past the end and valueSize is 0,
        // so the tests below must check the size before they read.
        const uint8_t* value = &*nul + 1;
        const uint64_t valueSize = static_cast<uint64_t>(pair.end() - nul) - 1;

        if (key == "KTXorientation")
        {
            const uint8_t* end = std::find(value, value + valueSize, uint8_t(0));
            setOrientation(orientationFromText(std::string(value, end)));
        }
        else if (key == "KTXcubemapIncomplete" && valueSize >= 1 && value[0] != 0)
        {
            static const char kFaces[] = "XxYyZz";
            std::string order;
            // Bit 0 is X, bit 1 is x and so on, in the order of kFaces; a value of 5 (bits 0 and
            // 2) gives "XY".
            for (int bit = 0; bit < 6; ++bit)
                if (value[0] & (1u << bit))
                    order += kFaces[bit];
            setCubeMapOrder(order.c_str());
        }
        else if ((key == "KTXglFormat" && valueSize >= 12) || (key == "KTXdxgiFormat__" && valueSize >= 4))
        {
            // A format from the header, or from an earlier pair, takes precedence.
            if (getPixelType().PixelTypeID != LPF_Unset)
                continue;
            PixelType format;
            LumakitVariableType channelType = getChannelType();
            LumakitColourSpace colourSpace = getColourSpace();
            const bool mapped = key == "KTXglFormat"
                                    ? getTalvoraFormatOGL(format, channelType, colourSpace, readLE32(value),
                                                          readLE32(value + 4), readLE32(value + 8))
                                    : getTalvoraFormatDXGI(format, channelType, colourSpace, readLE32(value));
            if (!mapped)
                continue;
            m_sHeader.u64PixelFormat = format.PixelTypeID;
            m_sHeader.u32ColourSpace = colourSpace;
            setChannelType(channelType);
        }
        // "KTXastcDecodeMode" asks a decoder for 8-bit results; the block data and
        // their size stay those of the format, so it changes nothing here.
    }
}

// Fills m_Data from the stream, which must already stand at the first level stored. KTX 2.0 has
// the smallest level first and padding between levels; KTX 1.1 has the largest first, each behind
// a 4-byte size. The header must be final, since places and sizes come from getDataPtr and
// getDataSize.
void CMOXTexture::ReadKTXImageData(std::istream& in, uint32_t numberOfArrayElements, bool isKTX2)
{
    const uint64_t fileSize = fileinput::sizeFromHere(in);
    const PixelType format = getPixelType();
    const unsigned int bpp = getBitsPerPixel();
    unsigned int blockW = 1, blockH = 1, blockD = 1;
    getFormatMinDims(blockW, blockH, blockD);

    // Reads a whole level in one piece to where it belongs.
    const auto readLevel = [&](uint32_t level)
    {
        uint8_t* to = getDataPtr(level, 0, 0, 0);
        const uint64_t n = getDataSize(static_cast<int>(level), true, true);
        if (to && uint64_t(to - m_Data.data()) + n <= m_Data.size())
            fileinput::read(in, to, n); // a short read leaves zeros
    };

    if (isKTX2)
    {
        // Levels are padded to lcm(texel block bytes, 4). Block-compressed
        // levels are whole blocks of 4 bytes or more and never pad, but the
        // one-byte blocks of 8 one-bit pixels do, as do texels of a byte or less.
        const bool blocks = blockW * blockH * blockD > 1;
        const uint64_t blockBits = uint64_t(blockW) * blockH * blockD * bpp;
        const uint64_t texelBytes = !blocks && bpp % 8 == 0 && bpp > 0 ? bpp / 8 : 1;
        // A 3-byte texel gives lcm(3, 4) = 12: a 5 x 5 level has 75 bytes, 75 % 12 = 3, so 9 bytes
        // of padding follow.
        const uint64_t alignment =
            blocks ? (blockBits > 0 && blockBits < 32 ? 4 : 1) : std::lcm<uint64_t>(texelBytes, 4);
        for (uint32_t level = getNumMIPLevels(); level-- > 0;)
        {
            readLevel(level);
            const uint64_t size = getDataSize(static_cast<int>(level), true, true);
            skip(in, (alignment - size % alignment) % alignment, fileSize);
        }
        return;
    }

    // For a cube map that is not an array, imageSize covers one face; otherwise it covers the
    // whole level. An array of one cube map has numberOfArrayElements 1 and is of the second kind.
    const bool nonArrayCube = getNumFaces() == 6 && numberOfArrayElements == 0;
    const uint64_t pixelBytes = bpp / 8;
    for (uint32_t level = 0; level < getNumMIPLevels(); ++level)
    {
        uint8_t sizeBytes[4];
        if (!fileinput::read(in, sizeBytes, 4))
            return;
        const uint64_t imageSize = readLE32(sizeBytes);
        const uint64_t cubePadding = nonArrayCube ? padTo4(imageSize) : 0;
        const uint64_t occupied = nonArrayCube ? 6 * (imageSize + cubePadding) : imageSize;
        // Measured the same way as imageSize, one face or the whole level, or the comparison below
        // would mean nothing.
        const uint64_t expected = getDataSize(static_cast<int>(level), !nonArrayCube, !nonArrayCube);
        const uint32_t w = getWidth(level), h = getHeight(level), d = getDepth(level);
        const uint64_t rowSize = uint64_t(w) * pixelBytes;

        // Padded rows are recognised by the size. A 3 x 3 level of 3-byte pixels takes 27 bytes in
        // the texture but 36 in the file, where its 9-byte rows are padded to 12. Rows of a
        // multiple of 4 bytes are the same in both.
        if (!format.isCompressed() && imageSize != expected && rowSize % 4 != 0)
        {
            // Rows padded to 4 bytes, as the texture's rows are not.
            const uint64_t faceSize = getDataSize(static_cast<int>(level), false, false);
            for (uint32_t member = 0; member < getNumArrayMembers(); ++member)
                for (uint32_t face = 0; face < getNumFaces(); ++face)
                {
                    uint8_t* start = getDataPtr(level, member, face, 0);
                    if (!start)
                        return;
                    const uint64_t base = static_cast<uint64_t>(start - m_Data.data());
                    if (base + faceSize > m_Data.size())
                        return;
                    for (uint32_t z = 0; z < d; ++z)
                        for (uint32_t y = 0; y < h; ++y)
                        {
                            const uint64_t at = pixelBytes * (uint64_t(z) * w * h + uint64_t(y) * w);
                            if (at + rowSize > faceSize)
                                return;
                            fileinput::read(in, start + at, rowSize);
                            skip(in, padTo4(rowSize), fileSize);
                        }
                    skip(in, cubePadding, fileSize);
                }
        }
        else
            readLevel(level);
        skip(in, padTo4(occupied), fileSize);
    }
}

} // namespace moxtexture
