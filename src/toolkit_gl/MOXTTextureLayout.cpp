/*
 * Works out what a MOX texture in memory holds and where its images lie. Input in the other byte
 * order is first converted in place by one of the two reverse functions; MOXTTextureReadLayout
 * then checks the sizes and fills a layout with a v3 header and a data pointer. The offset and
 * decoding functions rely on those checks. Legacy headers are converted to v3, and layout.legacy
 * remembers that their images are stored in another order. Failures return 1 and may set a
 * message.
 */
#include "toolkit_gl/MOXTTextureLayout.h"

#include "codecs/RUVEVDecompress.h"
#include "texture/FormatCode.h"
#include "texture/LegacyHeaderConversion.h"
#include "texture/LumakitEnums.h"

#include <algorithm>
#include <cstring>
#include <new>

using moxtexture::CMOXTextureHeader;
using moxtexture::MetaDataBlock;
using moxtexture::MetaDataMap;
using moxtexture::MOXTextureHeaderV1;
using moxtexture::MOXTextureHeaderV2;
using moxtexture::MOXTextureHeaderV3;

namespace
{
const char c_headerTruncated[] = "MOXTTextureLoadFromPointer failed: texture header truncated.\n";
const char c_metaDataTruncated[] = "MOXTTextureLoadFromPointer failed: metadata truncated.\n";
const char c_blockOverrun[] = "MOXTTextureLoadFromPointer failed: metadata block overruns the metadata.\n";
const char c_dataTruncated[] = "MOXTTextureLoadFromPointer failed: texture data truncated.\n";
const char c_invalidHeader[] = "MOXTTextureLoadFromPointer failed: invalid texture header.\n";
const char c_noTexture[] = "MOXTTextureLoadFromPointer failed: no texture.\n";
const char c_noMemory[] =
    "MOXTTextureLoadFromPointer error: Unable to allocate memory to decompress texture.\n";
const char c_notRuvev[] = "MOXTTextureLoadFromPointer failed: pixel type not supported.\n";
const char c_array3D[] =
    "MOXTTextureLoadFromPointer failed: Arrays of 3D textures are not supported by OpenGL ES 3.0\n";
const char c_cubeArray[] =
    "MOXTTextureLoadFromPointer failed: Arrays of cubemaps are not supported by OpenGL ES 3.0\n";
const char c_cube3D[] =
    "MOXTTextureLoadFromPointer failed: 3D Cubemap textures are not supported by OpenGL ES 3.0\n";
const char c_cubeFaces[] = "MOXTTextureLoadFromPointer failed: Cubemaps have at most 6 faces.\n";
const char c_fileHeaderTruncated[] = "MOXTTextureLoadFromMOX failed: texture header truncated.\n";
const char c_fileMetaDataTruncated[] = "MOXTTextureLoadFromMOX failed: metadata truncated.\n";
const char c_fileDataTruncated[] = "MOXTTextureLoadFromMOX failed: texture data truncated.\n";

constexpr uint32_t c_target2D = 0x0DE1;
constexpr uint32_t c_target3D = 0x806F;
constexpr uint32_t c_target2DArray = 0x8C1A;
constexpr uint32_t c_targetCube = 0x8513;

// Stores a pointer to static text, so the caller has nothing to free. A null message is a failure
// without text. Returning 1 lets callers fail in one statement.
int Fail(const char** error, const char* message)
{
    if (error)
        *error = message;
    return 1;
}

// Fields are read in the host's byte order: a file in the other order has been
// converted before it gets here.
uint32_t Word(const uint8_t* p)
{
    // The copy avoids a cast that would need p to be aligned, which file bytes need not be.
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Reads the fields from fixed offsets, 52 bytes in total, which the caller must have checked. A
// struct with a 64-bit member may be padded beyond that, so copying its sizeof could read past a
// bare header.
MOXTextureHeaderV3 ReadV3(const uint8_t* p)
{
    MOXTextureHeaderV3 h;
    h.u32Version = Word(p);
    h.u32Flags = Word(p + 4);
    std::memcpy(&h.u64PixelFormat, p + 8, 8);
    h.u32ColourSpace = Word(p + 16);
    h.u32ChannelType = Word(p + 20);
    h.u32Height = Word(p + 24);
    h.u32Width = Word(p + 28);
    h.u32Depth = Word(p + 32);
    h.u32NumSurfaces = Word(p + 36);
    h.u32NumFaces = Word(p + 40);
    h.u32MIPMapCount = Word(p + 44);
    h.u32MetaDataSize = Word(p + 48);
    return h;
}

// Serves both legacy versions, since a V2 header begins with the V1 fields.
void ReadV1Fields(const uint8_t* p, MOXTextureHeaderV1& h)
{
    h.u32HeaderSize = Word(p);
    h.u32Height = Word(p + 4);
    h.u32Width = Word(p + 8);
    h.u32MIPMapCount = Word(p + 12);
    h.u32Flags = Word(p + 16);
    h.u32DataSize = Word(p + 20);
    h.u32BitCount = Word(p + 24);
    h.u32RBitMask = Word(p + 28);
    h.u32GBitMask = Word(p + 32);
    h.u32BBitMask = Word(p + 36);
    h.u32AlphaBitMask = Word(p + 40);
}

// A V2 header is known by the magic word right after the V1 part; the size test comes first so
// that this word can be read.
bool IsLegacyV2(const uint8_t* bytes, size_t size)
{
    return size >= moxtexture::MOX_HEADER_V1_SIZE + 4 &&
           Word(bytes + moxtexture::MOX_HEADER_V1_SIZE) == moxtexture::MOX_LEGACY_MAGIC;
}

// Reads and converts a legacy header; the image data start `headerSize` bytes in.
int ReadLegacy(const uint8_t* bytes, size_t size, MetaDataMap& target, MOXTextureHeaderV3& header,
               uint32_t& headerSize, const char** error)
{
    if (size < moxtexture::MOX_HEADER_V1_SIZE)
        return Fail(error, c_headerTruncated);
    if (IsLegacyV2(bytes, size))
    {
        if (size < moxtexture::MOX_HEADER_V2_SIZE)
            return Fail(error, c_headerTruncated);
        MOXTextureHeaderV2 legacy;
        ReadV1Fields(bytes, legacy);
        legacy.u32MOXMagic = Word(bytes + 44);
        legacy.u32NumSurfaces = Word(bytes + 48);
        // The stored header size becomes the start of the image data. A larger value skips extra
        // header bytes; a smaller one would place the data inside the header.
        if (legacy.u32HeaderSize < moxtexture::MOX_HEADER_V2_SIZE)
            return Fail(error, c_invalidHeader);
        moxtexture::ConvertTextureHeader2To3(legacy, header, target);
        headerSize = legacy.u32HeaderSize;
    }
    else
    {
        MOXTextureHeaderV1 legacy;
        ReadV1Fields(bytes, legacy);
        if (legacy.u32HeaderSize < moxtexture::MOX_HEADER_V1_SIZE)
            return Fail(error, c_invalidHeader);
        moxtexture::ConvertTextureHeader1To3(legacy, header, target);
        headerSize = legacy.u32HeaderSize;
    }
    return 0;
}

// Reads the blocks of the metadata region; offsets count from the region's start.
int ReadMetaData(const uint8_t* region, uint32_t regionSize, std::vector<MetaDataBlock>& blocks,
                 const char** error)
{
    uint32_t offset = 0;
    while (offset < regionSize)
    {
        // The limits are written as subtractions because offset plus a huge dataSize could wrap.
        // In a region of 40 bytes, a first block with dataSize 16 fits into 40 - 12 = 28 and moves
        // offset to 28; the remaining 12 bytes can still hold a head with dataSize 0.
        if (regionSize - offset < moxtexture::MOX_METADATA_BLOCK_HEAD)
            return Fail(error, c_blockOverrun);
        const uint8_t* p = region + offset;
        const uint32_t dataSize = Word(p + 8);
        if (dataSize > regionSize - offset - moxtexture::MOX_METADATA_BLOCK_HEAD)
            return Fail(error, c_blockOverrun);
        blocks.emplace_back(Word(p), Word(p + 4), dataSize, dataSize ? p + 12 : nullptr);
        offset += moxtexture::MOX_METADATA_BLOCK_HEAD + dataSize;
    }
    return 0;
}

// LevelDim would lift a zero to 1, so zero dimensions have to be refused before any level is
// computed.
bool HasEveryDimension(const MOXTextureHeaderV3& h)
{
    return h.u32Width && h.u32Height && h.u32Depth && h.u32NumSurfaces && h.u32NumFaces && h.u32MIPMapCount;
}

uint32_t LevelDim(uint32_t dim, uint32_t level)
{
    // A shift by 32 or more is undefined in C++, hence the test. A width of 20 gives 5 at level 2
    // and 1 at level 5.
    return level >= 32 ? 1u : std::max(1u, dim >> level);
}

void Swap32(uint8_t* p)
{
    std::reverse(p, p + 4);
}

void SwapUnits(uint8_t* p, uint64_t bytes, unsigned unit)
{
    if (unit < 2)
        return;
    // A tail shorter than one unit stays as it is: 10 bytes in units of 4 reverse the first 8.
    for (uint64_t i = 0; i + unit <= bytes; i += unit)
        std::reverse(p + i, p + i + unit);
}

// The numbers inside this library's own metadata blocks; letters and bytes stay as they are,
// and blocks of other owners or keys are opaque.
void SwapMetaDataPayload(uint32_t fourcc, uint32_t key, uint8_t* data, uint32_t size)
{
    if (fourcc != moxtexture::MOX_METADATA_FOURCC)
        return;
    uint32_t numbers = 0;
    switch (key)
    {
    case moxtexture::MOX_KEY_BUMP_MAP: // the scale; the order letters follow
    case moxtexture::MOX_KEY_MAX_RANGE:
        numbers = 4;
        break;
    case moxtexture::MOX_KEY_BORDER:
    case moxtexture::MOX_KEY_KVNIC_PARAMETERS:
        numbers = 12;
        break;
    default:
        return;
    }
    // A block may be shorter than its key implies, so the smaller size wins: a border block of 8
    // bytes has two numbers reversed, not three.
    SwapUnits(data, std::min(numbers, size), 4);
}

// Both tests are ranges over LumakitVariableType and so depend on the order of its enumerators.
unsigned SwapUnitOfType(uint32_t channelType)
{
    if (channelType >= LVT_UnsignedIntegerNorm && channelType <= LVT_SignedFloat)
        return 4;
    if (channelType >= LVT_UnsignedShortNorm && channelType <= LVT_SignedShort)
        return 2;
    return 1;
}

// Numbers are reversed one channel at a time. The channel type alone does not say
// how wide a channel is (half floats share their type with full floats), so a letter
// format whose channels are all 16 or all 32 bits wide is reversed in channel-sized
// units; packed and enumerated formats go by their channel type.
unsigned SwapUnit(uint64_t pixelFormat, uint32_t channelType)
{
    const moxtexture::PixelType format(pixelFormat);
    if (!format.isCompressed())
    {
        unsigned bits = 0;
        bool uniform = true;
        for (unsigned i = 0; i < 4; ++i)
        {
            if (format.getChannelLetter(i) == 0)
                continue;
            if (bits != 0 && format.getChannelBits(i) != bits)
                uniform = false;
            bits = format.getChannelBits(i);
        }
        // RGBA with 16-bit half floats gives 16 / 8 = 2 here, where the float channel type alone
        // would give 4 and swap neighbouring channels. A 5-6-5 format is not uniform and falls
        // through to its channel type, which reverses the packed value as a whole.
        if (uniform && channelType >= LVT_UnsignedShortNorm && (bits == 16 || bits == 32))
            return bits / 8;
    }
    return SwapUnitOfType(channelType);
}
} // namespace

// Nothing is copied: layout.data points into texture or dataOverride, so that buffer must outlive
// the layout. After a failure the layout may be partly filled.
int MOXTTextureReadLayout(const void* texture, size_t textureSize, const void* dataOverride,
                          size_t dataOverrideSize, MetaDataMap* metaData, SMOXTTextureLayout& layout,
                          const char** error)
{
    layout = SMOXTTextureLayout();
    if (texture == nullptr)
        return Fail(error, c_noTexture);
    const auto* bytes = static_cast<const uint8_t*>(texture);
    // The first word decides between v3 and legacy, where it is the header size instead of a
    // version.
    if (textureSize < 4)
        return Fail(error, c_headerTruncated);

    // The caller's map changes only when the whole texture has been read and checked.
    std::vector<MetaDataBlock> blocks;
    MetaDataMap legacyMetaData;
    size_t dataStart = 0;
    if (Word(bytes) == moxtexture::MOX_VERSION_3)
    {
        if (textureSize < moxtexture::MOX_HEADER_V3_SIZE)
            return Fail(error, c_headerTruncated);
        layout.header = ReadV3(bytes);
        const uint32_t metaSize = layout.header.u32MetaDataSize;
        const bool readMetaData = metaData != nullptr && metaSize != 0;
        // The metadata has to fit if it is read or if the image data behind it are used. A bare
        // 52-byte header with a metadata size of 100 therefore passes only with a data override
        // and no metadata map. The size test above keeps the subtraction from wrapping.
        if ((readMetaData || dataOverride == nullptr) &&
            metaSize > textureSize - moxtexture::MOX_HEADER_V3_SIZE)
            return Fail(error, c_metaDataTruncated);
        if (readMetaData &&
            ReadMetaData(bytes + moxtexture::MOX_HEADER_V3_SIZE, metaSize, blocks, error) != 0)
            return 1;
        dataStart = moxtexture::MOX_HEADER_V3_SIZE + size_t(metaSize);
    }
    else
    {
        uint32_t headerSize = 0;
        if (ReadLegacy(bytes, textureSize, legacyMetaData, layout.header, headerSize, error) != 0)
            return 1;
        if (dataOverride == nullptr && headerSize > textureSize)
            return Fail(error, c_dataTruncated);
        layout.legacy = true;
        dataStart = headerSize;
    }

    if (dataOverride != nullptr)
    {
        layout.data = static_cast<const uint8_t*>(dataOverride);
        layout.dataSize = dataOverrideSize;
    }
    else
    {
        layout.data = bytes + dataStart;
        layout.dataSize = textureSize - dataStart;
    }

    const CMOXTextureHeader header(layout.header);
    if (!HasEveryDimension(layout.header) || !header.isSizeValid())
        return Fail(error, c_invalidHeader);
    // Level -1 with both flags set covers the whole MIP chain of all surfaces and faces. Extra
    // bytes after the images are accepted.
    if (header.getDataSize(-1, true, true) > layout.dataSize)
        return Fail(error, c_dataTruncated);

    // Blocks are moved in file order, so the last of several with the same fourcc and key wins.
    if (metaData != nullptr && layout.legacy)
        *metaData = std::move(legacyMetaData);
    else if (metaData != nullptr)
        for (MetaDataBlock& block : blocks)
            (*metaData)[block.u32Fourcc][block.u32Key] = std::move(block);
    return 0;
}

// V3 data run level by level with all images of a level together; legacy data run image by image,
// each with its whole MIP chain. Take a cube map of 6 faces and two levels of 64 and 16 bytes per
// face: level 1 of face 2 starts at 64 * 6 + 2 * 16 = 416 in v3 order and at 2 * 80 + 64 = 224 in
// legacy order.
uint64_t MOXTTextureImageOffset(const SMOXTTextureLayout& layout, const CMOXTextureHeader& header,
                                uint32_t level, uint32_t surface, uint32_t face)
{
    const MOXTextureHeaderV3& h = layout.header;
    uint64_t before = 0;
    for (uint32_t l = 0; l < level; ++l)
        before += header.getDataSize(int(l), false, false);
    const uint64_t image = uint64_t(surface) * h.u32NumFaces + face;
    if (layout.legacy)
        return image * header.getDataSize(-1, false, false) + before;
    return before * h.u32NumFaces * h.u32NumSurfaces + image * header.getDataSize(int(level), false, false);
}

// Surfaces, faces and depth may not be combined: at most one of them can exceed 1. On failure
// target stays 0. A cube map with 2 to 5 faces is accepted.
int MOXTTextureChooseTarget(const MOXTextureHeaderV3& header, uint32_t& target, const char** error)
{
    target = 0;
    if (header.u32NumFaces < 2)
    {
        if (header.u32NumSurfaces >= 2)
        {
            if (header.u32Depth > 1)
                return Fail(error, c_array3D);
            target = c_target2DArray;
        }
        else
            target = header.u32Depth > 1 ? c_target3D : c_target2D;
        return 0;
    }
    if (header.u32NumSurfaces > 1)
        return Fail(error, c_cubeArray);
    if (header.u32Depth > 1)
        return Fail(error, c_cube3D);
    if (header.u32NumFaces > 6)
        return Fail(error, c_cubeFaces);
    target = c_targetCube;
    return 0;
}

int MOXTTextureDecompressRUVEV(const SMOXTTextureLayout& layout, MOXTextureHeaderV3& rgbaHeader,
                               std::vector<uint8_t>& out, const char** error)
{
    const uint64_t format = layout.header.u64PixelFormat;
    // The accepted formats are the lowest enumerators, so one upper bound also refuses the letter
    // formats.
    if (format > LPF_RUVEV1_4bpp_RGBA)
        return Fail(error, c_notRuvev);
    const CMOXTextureHeader source(layout.header);

    rgbaHeader = layout.header;
    rgbaHeader.u64PixelFormat = moxtexture::formatcode::letters("rgba", 8, 8, 8, 8);
    rgbaHeader.u32ColourSpace = LCS_lRGB;
    rgbaHeader.u32ChannelType = LVT_UnsignedByteNorm;
    rgbaHeader.u32MetaDataSize = 0;
    const CMOXTextureHeader rgba(rgbaHeader);
    // Eight times the compressed size (sixteen at 2 bpp) may no longer fit 32 bits.
    if (!rgba.isSizeValid())
        return Fail(error, c_noMemory);
    try
    {
        // Zeroed, so an image the decoder refuses uploads black rather than stale memory.
        out.assign(rgba.getDataSize(-1, true, true), 0);
    }
    catch (const std::bad_alloc&)
    {
        return Fail(error, c_noMemory);
    }

    // The decoded images are written in v3 order even when the source is legacy, so offsets are
    // computed separately for each side.
    SMOXTTextureLayout decoded;
    decoded.header = rgbaHeader;
    decoded.data = out.data();
    decoded.dataSize = out.size();
    // The RGB and RGBA variants of a bit rate share one mode, because the output has four channels
    // either way.
    const auto mode = format <= LPF_RUVEV1_2bpp_RGBA ? LPF_RUVEV1_2bpp_RGBA : LPF_RUVEV1_4bpp_RGBA;
    const MOXTextureHeaderV3& h = layout.header;
    for (uint32_t level = 0; level < h.u32MIPMapCount; ++level)
    {
        const uint32_t width = LevelDim(h.u32Width, level);
        const uint32_t height = LevelDim(h.u32Height, level);
        const uint32_t depth = LevelDim(h.u32Depth, level);
        // A level's size covers all its depth slices, while the decoder takes one at a time. A
        // depth of 4 leaves 2 slices at level 1; LevelDim returns at least 1, so the division is
        // defined.
        const uint64_t sourceSlice = source.getDataSize(int(level), false, false) / depth;
        const uint64_t decodedSlice = uint64_t(width) * height * 4;
        for (uint32_t surface = 0; surface < h.u32NumSurfaces; ++surface)
            for (uint32_t face = 0; face < h.u32NumFaces; ++face)
            {
                const uint64_t from = MOXTTextureImageOffset(layout, source, level, surface, face);
                const uint64_t to = MOXTTextureImageOffset(decoded, rgba, level, surface, face);
                // Large levels decode on the texture library's worker pool.
                for (uint32_t z = 0; z < depth; ++z)
                    moxtexture::RUVEVDecompress(layout.data + from + z * sourceSlice,
                                                out.data() + to + z * decodedSlice, width, height, mode, 0);
            }
    }
    return 0;
}

bool MOXTTextureIsByteReversed(const uint8_t* bytes, size_t size)
{
    return bytes != nullptr && size >= 4 && Word(bytes) == __builtin_bswap32(moxtexture::MOX_VERSION_3);
}

// Converts a v3 file in place. The header goes first because its sizes steer the walk over
// metadata and images. A failure can leave the bytes half converted, so they must not be passed in
// again.
int MOXTTextureReverseByteOrder(std::vector<uint8_t>& bytes, const char** error)
{
    const size_t size = bytes.size();
    if (size < moxtexture::MOX_HEADER_V3_SIZE)
        return Fail(error, c_fileHeaderTruncated);
    uint8_t* p = bytes.data();
    Swap32(p);
    Swap32(p + 4);
    // The pixel format is one 64-bit number; reversing it as two words would leave its halves
    // exchanged.
    std::reverse(p + 8, p + 16);
    for (size_t offset = 16; offset < moxtexture::MOX_HEADER_V3_SIZE; offset += 4)
        Swap32(p + offset);
    const MOXTextureHeaderV3 header = ReadV3(p);
    if (header.u32ChannelType > LVT_SignedFloat)
        return Fail(error, nullptr);

    const uint32_t metaSize = header.u32MetaDataSize;
    if (metaSize > size - moxtexture::MOX_HEADER_V3_SIZE)
        return Fail(error, c_fileMetaDataTruncated);
    // The heads of the blocks are numbers too; a block that overruns the region stops
    // the walk, and the loader reports it when it reads the metadata.
    uint8_t* region = p + moxtexture::MOX_HEADER_V3_SIZE;
    // Only block sizes that fit are added to offset, so the subtraction cannot wrap. The size word
    // is reversed before it is read.
    for (uint32_t offset = 0; metaSize - offset >= moxtexture::MOX_METADATA_BLOCK_HEAD;)
    {
        uint8_t* block = region + offset;
        Swap32(block);
        Swap32(block + 4);
        Swap32(block + 8);
        const uint32_t dataSize = Word(block + 8);
        if (dataSize > metaSize - offset - moxtexture::MOX_METADATA_BLOCK_HEAD)
            break;
        SwapMetaDataPayload(Word(block), Word(block + 4), block + moxtexture::MOX_METADATA_BLOCK_HEAD, dataSize);
        offset += moxtexture::MOX_METADATA_BLOCK_HEAD + dataSize;
    }

    const size_t dataStart = moxtexture::MOX_HEADER_V3_SIZE + size_t(metaSize);
    const uint64_t dataSize = CMOXTextureHeader(header).getDataSize(-1, true, true);
    if (dataSize > size - dataStart)
        return Fail(error, c_fileDataTruncated);
    // Bytes after the image data keep their order. A unit of 1 changes nothing.
    SwapUnits(p + dataStart, dataSize, SwapUnit(header.u64PixelFormat, header.u32ChannelType));
    return 0;
}

int MOXTTextureReverseLegacyByteOrder(std::vector<uint8_t>& bytes, const char** error)
{
    const size_t size = bytes.size();
    if (size < moxtexture::MOX_HEADER_V1_SIZE)
        return Fail(error, c_fileHeaderTruncated);
    uint8_t* p = bytes.data();
    for (size_t offset = 0; offset < moxtexture::MOX_HEADER_V1_SIZE; offset += 4)
        Swap32(p + offset);
    // This word is still in file order, so it is swapped for the test alone. In a V1 file it
    // already belongs to the image data and must not be reversed here as header.
    if (size >= moxtexture::MOX_HEADER_V2_SIZE &&
        __builtin_bswap32(Word(p + 44)) == moxtexture::MOX_LEGACY_MAGIC)
    {
        Swap32(p + 44);
        Swap32(p + 48);
    }
    MOXTextureHeaderV3 header;
    MetaDataMap ignoredMetaData;
    uint32_t headerSize = 0;
    const char* ignored = nullptr;
    // ReadLegacy serves here to find the data's start and size; its message and metadata are
    // dropped, and the caller gets the file loader's text instead.
    if (ReadLegacy(p, size, ignoredMetaData, header, headerSize, &ignored) != 0 || headerSize > size)
        return Fail(error, c_fileHeaderTruncated);
    const uint64_t dataSize = CMOXTextureHeader(header).getDataSize(-1, true, true);
    if (dataSize > size - headerSize)
        return Fail(error, c_fileDataTruncated);
    moxtexture::PixelType format;
    LumakitColourSpace colourSpace;
    LumakitVariableType channelType;
    bool preMultiplied;
    // The pixel type in the flags word at byte 16 gives the format and channel type that SwapUnit
    // needs. The colour space and alpha results are there just to complete the call.
    moxtexture::MapLegacyEnumToNewFormat(Word(p + 16) & moxtexture::MOX_LEGACY_PIXEL_TYPE_MASK, format,
                                         colourSpace, channelType, preMultiplied);
    SwapUnits(p + headerSize, dataSize, SwapUnit(format.PixelTypeID, channelType));
    return 0;
}

bool MOXTTextureHostIsBigEndian()
{
    // The value 1 is stored as the bytes 1, 0 on a little-endian host and 0, 1 on a big-endian
    // one, so the first byte decides.
    const uint16_t one = 1;
    uint8_t first;
    std::memcpy(&first, &one, 1);
    return first == 0;
}
