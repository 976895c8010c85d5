/*
 * Turns field structs and argument lists into the bytes of KTX, KTX 2, DDS and ASTC headers and
 * their parts, mostly by chaining MoxFileBuilder calls. The results are plain byte vectors, so a
 * test can join a header to pixel data, or alter and shorten it, before writing the file. Field
 * values go out unchecked. Ktx2File does more than the others: it derives offsets and lengths from
 * its parts before it writes them.
 */
#include "support/TextureFileBuilders.h"

#include "support/MoxFileBuilder.h"

namespace moxtest
{

namespace
{

const std::vector<uint8_t> kKtx1Identifier = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x31,
                                              0x31, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
const std::vector<uint8_t> kKtx2Identifier = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x32,
                                              0x30, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};

} // namespace

// keyValueBytes is not derived, so a test that appends pairs sets it to their total length.
// endianness changes only its own word; the other fields stay little-endian.
std::vector<uint8_t> Ktx1Header::bytes() const
{
    MoxFileBuilder b;
    b.bytes(kKtx1Identifier)
        .u32(endianness)
        .u32(glType)
        .u32(glTypeSize)
        .u32(glFormat)
        .u32(glInternalFormat)
        .u32(glBaseInternalFormat)
        .u32(width)
        .u32(height)
        .u32(depth)
        .u32(arrayElements)
        .u32(faces)
        .u32(mips)
        .u32(keyValueBytes);
    return b.data();
}

// The size word counts the key, its NUL and the value, but not the padding. A 3-letter key with a
// 2-byte value gives 3 + 1 + 2 = 6, then two zero bytes, 12 bytes in all.
std::vector<uint8_t> ktxPair(const std::string& key, const std::vector<uint8_t>& value)
{
    MoxFileBuilder b;
    const size_t n = key.size() + 1 + value.size();
    b.u32(uint32_t(n)).bytes(std::vector<uint8_t>(key.begin(), key.end())).u8(0).bytes(value);
    for (size_t i = n; i % 4 != 0; ++i)
        b.u8(0);
    return b.data();
}

std::vector<uint8_t> textValue(const std::string& text)
{
    std::vector<uint8_t> v(text.begin(), text.end());
    v.push_back(0);
    return v;
}

// The total of 44 includes its own 4 bytes; the block size of 40 is a 24-byte block header plus
// one 16-byte sample. Adding a sample means raising both.
std::vector<uint8_t> basicDFD(uint8_t colourModel, uint8_t transfer, uint32_t firstSampleWord)
{
    MoxFileBuilder b;
    b.u32(44)                 // total size
        .u32(0)               // vendor, descriptor type
        .u16(2)               // version
        .u16(40)              // block size
        .u8(colourModel)      // byte 12 of the whole descriptor
        .u8(1)                // primaries
        .u8(transfer)         // byte 14
        .u8(0)                // flags
        .u32(0)               // texel block dimensions
        .u64(0)               // bytes planes
        .u32(firstSampleWord) // bytes 28-31: bit offset, length, channel
        .u32(0)               // sample positions
        .u32(0)               // lower
        .u32(0xFFFFFFFFu);    // upper
    return b.data();
}

// The header comes first but points at what follows, so the offsets are worked out before anything
// is written. That arithmetic and the appends below must keep the same order of parts. The index
// has one entry per levelData element, whatever levels says.
std::vector<uint8_t> Ktx2File::bytes() const
{
    const size_t entries = levelData.size();
    const uint64_t indexEnd = 80 + 24 * entries;
    const uint64_t dfdOffset = indexEnd, kvdOffset = dfdOffset + dfd.size();
    uint64_t sgdOffset = kvdOffset + keyValues.size();
    // With one level and the default 44-byte descriptor, the offset is 80 + 24 + 44 = 148, which
    // rounds up to 152; the loop before globalData writes the four zeros.
    if (!globalData.empty())
        sgdOffset = (sgdOffset + 7) / 8 * 8;
    uint64_t at = sgdOffset + globalData.size();
    std::vector<uint64_t> levelOffsets(entries);
    // The last level gets the lowest offset. With two levels of 16 and 4 bytes and otherwise
    // default parts, level 1 starts at 172 and level 0 at 176.
    for (size_t l = entries; l-- > 0;)
    {
        levelOffsets[l] = at;
        at += levelData[l].size();
    }

    // Missing key/value or global data gets offset 0 along with length 0, not the place it would
    // have had.
    MoxFileBuilder b;
    b.bytes(kKtx2Identifier)
        .u32(vkFormat)
        .u32(typeSize)
        .u32(width)
        .u32(height)
        .u32(depth)
        .u32(layers)
        .u32(faces)
        .u32(levels)
        .u32(scheme)
        .u32(uint32_t(dfdOffset))
        .u32(uint32_t(dfd.size()))
        .u32(keyValues.empty() ? 0 : uint32_t(kvdOffset))
        .u32(uint32_t(keyValues.size()))
        .u64(globalData.empty() ? 0 : sgdOffset)
        .u64(globalData.size());
    // The index runs from level 0 upwards, opposite to the data. The size appears twice, as stored
    // and as uncompressed length.
    for (size_t l = 0; l < entries; ++l)
        b.u64(levelOffsets[l]).u64(levelData[l].size()).u64(levelData[l].size());
    b.bytes(dfd).bytes(keyValues);
    while (b.size() < sgdOffset)
        b.u8(0);
    b.bytes(globalData);
    for (size_t l = entries; l-- > 0;)
        b.bytes(levelData[l]);
    return b.data();
}

std::vector<uint8_t> basisLZGlobalData(const std::vector<std::pair<uint32_t, uint32_t>>& imageLengths,
                                       uint32_t endpointBytes, uint32_t selectorBytes, uint32_t tableBytes,
                                       uint32_t extendedBytes)
{
    MoxFileBuilder b;
    b.u16(1).u16(1).u32(endpointBytes).u32(selectorBytes).u32(tableBytes).u32(extendedBytes);
    uint32_t offset = 0;
    // Slices follow one another, colour before alpha. Lengths {10, 4} and {6, 0} put the colour
    // slices at 0 and 14 and the alpha slices at 10 and 20.
    for (const auto& [colour, alpha] : imageLengths)
    {
        b.u32(0).u32(offset).u32(colour).u32(offset + colour).u32(alpha);
        offset += colour + alpha;
    }
    b.pattern(endpointBytes + selectorBytes + tableBytes + extendedBytes, 0xE0);
    return b.data();
}

std::vector<uint8_t> DdsHeader::bytes() const
{
    MoxFileBuilder b;
    b.u32(magic).u32(size).u32(flags).u32(height).u32(width).u32(0).u32(depth).u32(mips);
    for (int i = 0; i < 11; ++i)
        b.u32(0);
    // With dx10 set, pfFlags and fourCC are ignored, but the bit count and masks are still
    // written. this->b is the blue mask, since the local builder hides that member.
    b.u32(32)
        .u32(dx10 ? 0x4 : pfFlags)
        .u32(dx10 ? 0x30315844 : fourCC)
        .u32(bits)
        .u32(r)
        .u32(g)
        .u32(this->b)
        .u32(a);
    b.u32(0x1000).u32(caps2).u32(0).u32(0).u32(0);
    if (dx10)
        b.u32(dxgiFormat).u32(dimension).u32(misc).u32(arraySize).u32(0);
    return b.data();
}

std::vector<uint8_t> astcHeader(uint8_t blockW, uint8_t blockH, uint8_t blockD, uint32_t width,
                                uint32_t height, uint32_t depth, uint32_t magic)
{
    MoxFileBuilder b;
    b.u32(magic).u8(blockW).u8(blockH).u8(blockD);
    // Three bytes per dimension, so bits above 0xFFFFFF are dropped.
    for (uint32_t v : {width, height, depth})
        b.u8(uint8_t(v)).u8(uint8_t(v >> 8)).u8(uint8_t(v >> 16));
    return b.data();
}

std::vector<uint8_t> sequence(size_t n, uint8_t first)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(first + i);
    return v;
}

std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

} // namespace moxtest
