/*
 * Keeps a texture's header fields together with its metadata blocks and answers size questions
 * from them. Data sizes flow from levelDim through levelBits, which counts the bits of one face of
 * one array member, to isSizeValid and getDataSize, which multiply by faces and members. Blocks
 * enter and leave the map through addMetaData and removeMetaData, which adjust u32MetaDataSize by
 * the same amount, so code that resizes a block must go through them too. The format setters
 * translate an API code first and then write the result into the header.
 */
#include "texture/CMOXTextureHeader.h"

#include "texture/APIFormatMaps.h"
#include "texture/CodecType.h"

#include <algorithm>
#include <cstring>

namespace moxtexture
{

namespace
{

// A 32-bit dimension halves down to 1 in at most 32 levels, so no useful chain is longer. The cap
// also bounds the level loop that isSizeValid starts.
constexpr uint32_t kMaxMIPLevels = 32;

// Halves dim once per level with a floor of 1: 20 gives 2 at level 3 and 1 at level 5. A dimension
// of 0 also gives 1.
uint32_t levelDim(uint32_t dim, uint32_t level)
{
    // Shifting a 32-bit value by 32 or more is undefined in C++, so those levels are answered
    // without a shift.
    return level >= 32 ? 1u : std::max(1u, dim >> level);
}

// Smallest multiple of m that is not below v: 10 with m = 8 gives 16. An m of 0 or 1 returns v,
// which also avoids dividing by zero.
uint64_t roundUp(uint64_t v, uint64_t m)
{
    return m <= 1 ? v : (v + m - 1) / m * m;
}

// a * b, or false when the product does not fit in 64 bits.
bool mul(uint64_t a, uint64_t b, uint64_t& out)
{
    return !__builtin_mul_overflow(a, b, &out);
}

bool add(uint64_t a, uint64_t b, uint64_t& out)
{
    return !__builtin_add_overflow(a, b, &out);
}

} // namespace

CMOXTextureHeader::CMOXTextureHeader()
{
    m_sHeader.u64PixelFormat = LPF_Unset;
}

// Height comes before width here, while setLayoutFields takes width first. Both are plain
// uint32_t, so the compiler does not notice a mix-up.
CMOXTextureHeader::CMOXTextureHeader(PixelType pixelFormat, uint32_t height, uint32_t width, uint32_t depth,
                                     uint32_t numMipMaps, uint32_t numArrayMembers, uint32_t numFaces,
                                     LumakitColourSpace colourSpace, LumakitVariableType channelType,
                                     bool preMultiplied)
{
    m_sHeader.u32Flags = preMultiplied ? MOX_FLAG_PREMULTIPLIED : 0;
    m_sHeader.u32ColourSpace = colourSpace;
    m_sHeader.u32ChannelType = channelType;
    setLayoutFields(pixelFormat, width, height, depth, numMipMaps, numArrayMembers, numFaces);
}

// Writes the fields directly rather than through the virtual setters, so no override runs between
// one field and the next.
void CMOXTextureHeader::setLayoutFields(PixelType pixelFormat, uint32_t width, uint32_t height, uint32_t depth,
                                        uint32_t numMipMaps, uint32_t numArrayMembers, uint32_t numFaces)
{
    m_sHeader.u64PixelFormat = pixelFormat.PixelTypeID;
    m_sHeader.u32Width = width;
    m_sHeader.u32Height = height;
    m_sHeader.u32Depth = depth;
    m_sHeader.u32MIPMapCount = numMipMaps;
    m_sHeader.u32NumSurfaces = numArrayMembers;
    m_sHeader.u32NumFaces = numFaces;
}

CMOXTextureHeader::CMOXTextureHeader(const MOXTextureHeaderV3& header, uint32_t numMetaData,
                                     const MetaDataBlock* metaData)
    : m_sHeader(header)
{
    // A null metaData adds nothing whatever the count. When two blocks share FOURCC and key, the
    // later one replaces the earlier.
    for (uint32_t i = 0; metaData && i < numMetaData; ++i)
        addMetaData(metaData[i]);
}

void CMOXTextureHeader::setIsPreMultiplied(bool preMultiplied)
{
    if (preMultiplied)
        m_sHeader.u32Flags |= MOX_FLAG_PREMULTIPLIED;
    else
        m_sHeader.u32Flags &= ~MOX_FLAG_PREMULTIPLIED;
}

void CMOXTextureHeader::getFormatMinDims(unsigned int& width, unsigned int& height, unsigned int& depth) const
{
    getPixelType().getFormatMinDims(width, height, depth);
}

unsigned int CMOXTextureHeader::getFormatMinDepth() const
{
    unsigned int w, h, d;
    getFormatMinDims(w, h, d);
    return d;
}

// The level test is what yields 0 for a missing level, since levelDim itself never goes below 1.
uint32_t CMOXTextureHeader::getWidth(uint32_t level) const
{
    return level < m_sHeader.u32MIPMapCount ? levelDim(m_sHeader.u32Width, level) : 0;
}

uint32_t CMOXTextureHeader::getHeight(uint32_t level) const
{
    return level < m_sHeader.u32MIPMapCount ? levelDim(m_sHeader.u32Height, level) : 0;
}

uint32_t CMOXTextureHeader::getDepth(uint32_t level) const
{
    return level < m_sHeader.u32MIPMapCount ? levelDim(m_sHeader.u32Depth, level) : 0;
}

// Sums the depths of the levels below level, stopping at the MIP count. With depth 8 and four
// levels, level 2 gives 8 + 4 = 12 and level 4 or more gives 15.
uint32_t CMOXTextureHeader::getNumZSlicesUptoLevel(uint32_t level) const
{
    const uint32_t last = std::min(level, m_sHeader.u32MIPMapCount);
    uint64_t slices = 0;
    for (uint32_t i = 0; i < last && i < 32; ++i)
        slices += levelDim(m_sHeader.u32Depth, i);
    // The MIP count is not validated here and may be huge, so the remaining levels are added in
    // one step instead of being looped over.
    if (last > 32)
        slices += last - 32; // every level from 32 on is one slice deep
    return static_cast<uint32_t>(std::min<uint64_t>(slices, 0xFFFFFFFFu));
}

// Adds up the levels one by one, choosing the size rule by codec family. It does not check last
// against the MIP count; callers pass a range that is already clamped. On false, bits holds only a
// partial sum.
bool CMOXTextureHeader::levelBits(uint32_t first, uint32_t last, uint64_t& bits) const
{
    bits = 0;
    const PixelType pf = getPixelType();
    const uint32_t format = pf.getLowBits();
    // The codec is looked up only for formats that isCompressed() accepts; the others take the
    // plain width x height x depth path below.
    const unsigned int codec =
        pf.isCompressed() ? getCodecType(static_cast<LumakitPixelFormat>(format)) : CF_None;
    if (codec == CF_KVNIC)
        return true; // no KVNIC data layout is defined: such textures hold no data
    unsigned int minW, minH, minD;
    pf.getFormatMinDims(minW, minH, minD);
    const uint64_t bpp = pf.getBitsPerPixel();

    for (uint32_t level = first; level < last; ++level)
    {
        uint64_t w = levelDim(m_sHeader.u32Width, level);
        uint64_t h = levelDim(m_sHeader.u32Height, level);
        uint64_t d = levelDim(m_sHeader.u32Depth, level);
        uint64_t levelBits = 0, area = 0;
        if (!pf.isCompressed())
        {
            // mul takes its factors by value, so area can be both an input and the output.
            if (!mul(w, h, area) || !mul(area, d, area) || !mul(area, bpp, levelBits))
                return false;
        }
        else if (codec == CF_RUVEVHDR)
        {
            // A 4 bpp base texture plus, for the 6 bpp formats, a 2 bpp second texture
            // on whole second-texture blocks; depth plays no part.
            const bool firstGen = format == LPF_RUVEV1_HDR_6bpp || format == LPF_RUVEV1_HDR_8bpp;
            // Rounding to whole blocks comes first, and the second-texture size below is derived
            // from these rounded values, not from the level's own.
            w = roundUp(w, firstGen ? 8 : 4);
            h = roundUp(h, firstGen ? 8 : 4);
            uint64_t bytes = 0;
            if (!mul(w, h, bytes))
                return false;
            if (format == LPF_RUVEV1_HDR_6bpp || format == LPF_RUVEV2_HDR_6bpp)
            {
                // The second texture has larger blocks than the base. An 8 x 8 level of
                // LPF_RUVEV1_HDR_6bpp is padded here to 16 x 8.
                const uint64_t w2 = roundUp(w, format == LPF_RUVEV1_HDR_6bpp ? 16 : 8);
                const uint64_t h2 = roundUp(h, format == LPF_RUVEV1_HDR_6bpp ? 8 : 4);
                uint64_t second = 0;
                if (!mul(w2, h2, second))
                    return false;
                // Half a byte per base pixel plus a quarter byte per second-texture pixel: the 8 x
                // 8 example gives 64 / 2 + 128 / 4 = 64 bytes. Formats that skip this branch keep
                // one byte per pixel.
                bytes = bytes / 2 + second / 4;
            }
            if (!mul(bytes, 8, levelBits))
                return false;
        }
        else if (codec == CF_ASTC)
        {
            // An ASTC block takes 128 bits whatever its footprint, so blocks are counted instead
            // of using bpp. With 6 x 6 blocks a 10 x 10 level needs 2 x 2 blocks, or 64 bytes.
            // Both factors come from 32-bit dimensions, so this product fits in 64 bits unchecked.
            const uint64_t blocks = ((w + minW - 1) / minW) * ((h + minH - 1) / minH);
            if (!mul(blocks, (d + minD - 1) / minD, area) || !mul(area, 128, levelBits))
                return false;
        }
        else
        {
            // Partly filled blocks are stored whole: at 4 bpp with 4 x 4 blocks, a 5 x 5 level
            // counts as 8 x 8 pixels, or 32 bytes.
            if (!mul(roundUp(w, minW), roundUp(h, minH), area) || !mul(area, roundUp(d, minD), area) ||
                !mul(area, bpp, levelBits))
                return false;
        }
        if (!add(bits, levelBits, bits))
            return false;
    }
    return true;
}

// Checks the MIP count before calling levelBits, then scales one face of one member to the whole
// texture with overflow checks at each step. A total of zero bytes is still valid.
bool CMOXTextureHeader::isSizeValid() const
{
    const uint32_t mips = m_sHeader.u32MIPMapCount;
    // Levels past the 1 x 1 one are redundant but stay 1 x 1: files with them exist and read.
    if (mips > kMaxMIPLevels)
        return false;
    uint64_t bits = 0, bytes = 0;
    if (!levelBits(0, mips, bits))
        return false;
    return mul(bits / 8, m_sHeader.u32NumFaces, bytes) && mul(bytes, m_sHeader.u32NumSurfaces, bytes) &&
           bytes <= 0xFFFFFFFFu;
}

// Any negative level selects the whole chain. A 4 x 4 texture at 32 bpp with three levels has 16 +
// 4 + 1 = 21 pixels, so 84 bytes for one face and 504 for six.
uint32_t CMOXTextureHeader::getDataSize(int level, bool allSurfaces, bool allFaces) const
{
    const uint32_t mips = m_sHeader.u32MIPMapCount;
    uint32_t first = 0, last = mips;
    if (level >= 0)
    {
        first = static_cast<uint32_t>(level);
        // For a level past the chain, last ends up at or below first, which the next test turns
        // into 0.
        last = std::min(first + 1, mips);
    }
    // The whole texture is validated even when one level is asked for, so an oversized header
    // reports 0 for each of its levels.
    if (first >= last || !isSizeValid())
        return 0;
    uint64_t bits = 0;
    if (!levelBits(first, last, bits) || bits == 0)
        return 0;
    uint64_t bytes = bits / 8;
    if (allFaces)
        bytes *= m_sHeader.u32NumFaces; // bounded by isSizeValid()
    if (allSurfaces)
        bytes *= m_sHeader.u32NumSurfaces;
    return static_cast<uint32_t>(bytes);
}

// Derived from the stored bytes, so block padding counts as pixels: the 5 x 5 level stored in 32
// bytes at 4 bpp yields 64.
uint32_t CMOXTextureHeader::getTextureSize(int level, bool allSurfaces, bool allFaces) const
{
    const unsigned int bpp = getBitsPerPixel();
    if (bpp == 0)
        return 0xFFFFFFFFu;
    // Widened before the multiplication, because the byte count times 8 can exceed 32 bits.
    const uint64_t pixels = uint64_t(getDataSize(level, allSurfaces, allFaces)) * 8 / bpp;
    return static_cast<uint32_t>(std::min<uint64_t>(pixels, 0xFFFFFFFFu));
}

// Writes at most four entries, one per channel, so types must have room for them. A block shorter
// than four bytes is ignored in favour of the header's type.
void CMOXTextureHeader::getChannelType(LumakitVariableType* types) const
{
    const unsigned int n = std::min(getPixelType().getNumChannels(), 4u);
    const MetaDataBlock* block = findMetaData(MOX_KEY_CHANNEL_TYPES);
    const bool perChannel = block && block->Data && block->u32DataSize >= 4;
    for (unsigned int i = 0; i < n; ++i)
        types[i] = perChannel ? static_cast<LumakitVariableType>(block->Data[i]) : getChannelType();
}

void CMOXTextureHeader::setChannelType(LumakitVariableType type)
{
    // An existing block overrides the header field when types are read per channel, so it has to
    // be updated as well. Without one, none is created.
    if (findMetaData(MOX_KEY_CHANNEL_TYPES))
    {
        const LumakitVariableType types[4] = {type, type, type, type};
        setChannelType(types);
    }
    else
        m_sHeader.u32ChannelType = type;
}

// Each type is stored in a single byte. The header field follows types[0], so getChannelType()
// without arguments agrees with the first channel.
void CMOXTextureHeader::setChannelType(const LumakitVariableType types[4])
{
    MetaDataBlock& block = ensureMetaData(MOX_KEY_CHANNEL_TYPES, 4);
    for (int i = 0; i < 4; ++i)
        block.Data[i] = static_cast<uint8_t>(types[i]);
    m_sHeader.u32ChannelType = types[0];
}

// The three values sit at byte offsets 0, 4 and 8. A longer existing block keeps its size and its
// bytes after the twelfth.
void CMOXTextureHeader::setKVNICMetaData(LumakitKVNICMode mode, LumakitCompressorQuality quality,
                                         LumakitMemoryLayout layout)
{
    MetaDataBlock& block = ensureMetaData(MOX_KEY_KVNIC_PARAMETERS, 12);
    writeLE32(block.Data.get(), mode);
    writeLE32(block.Data.get() + 4, quality);
    writeLE32(block.Data.get() + 8, layout);
}

void CMOXTextureHeader::addMetaData(const MetaDataBlock& block)
{
    std::map<uint32_t, MetaDataBlock>& keys = m_MetaData[block.u32Fourcc];
    auto it = keys.find(block.u32Key);
    uint64_t size = m_sHeader.u32MetaDataSize;
    if (it != keys.end())
    {
        // The old block's size must be taken off before the assignment overwrites it; otherwise
        // the total would count both blocks.
        size -= it->second.SizeOfBlock();
        it->second = block;
    }
    else
        keys.emplace(block.u32Key, block);
    m_sHeader.u32MetaDataSize = static_cast<uint32_t>(size + block.SizeOfBlock());
}

void CMOXTextureHeader::removeMetaData(const uint32_t& fourcc, const uint32_t& key)
{
    auto f = m_MetaData.find(fourcc);
    if (f == m_MetaData.end())
        return;
    auto k = f->second.find(key);
    if (k == f->second.end())
        return;
    // The size is read before erase, which destroys the block. The inner map stays in place even
    // when it becomes empty.
    m_sHeader.u32MetaDataSize = static_cast<uint32_t>(m_sHeader.u32MetaDataSize - k->second.SizeOfBlock());
    f->second.erase(k);
}

MetaDataBlock CMOXTextureHeader::getMetaData(uint32_t fourcc, uint32_t key) const
{
    return getMetaData(m_MetaData, fourcc, key);
}

MetaDataBlock CMOXTextureHeader::getMetaData(const MetaDataMap& map, uint32_t fourcc, uint32_t key)
{
    auto f = map.find(fourcc);
    if (f == map.end())
        return MetaDataBlock();
    auto k = f->second.find(key);
    return k == f->second.end() ? MetaDataBlock() : k->second;
}

// Returns a pointer into m_MetaData, valid until that block is removed. Unlike operator[], find
// adds no empty entries, which lets this method be const.
const MetaDataBlock* CMOXTextureHeader::findMetaData(uint32_t key) const
{
    auto f = m_MetaData.find(MOX_METADATA_FOURCC);
    if (f == m_MetaData.end())
        return nullptr;
    auto k = f->second.find(key);
    return k == f->second.end() ? nullptr : &k->second;
}

void CMOXTextureHeader::replaceMetaData(uint32_t key, const void* data, uint32_t size)
{
    addMetaData(MetaDataBlock(MOX_METADATA_FOURCC, key, size, data));
}

// Replaces a missing, empty or short block through addMetaData, so the metadata size stays right;
// a block that is large enough is left as it is. The returned reference points into the map, so
// writes through it change the stored block.
MetaDataBlock& CMOXTextureHeader::ensureMetaData(uint32_t key, uint32_t size)
{
    const MetaDataBlock* existing = findMetaData(key);
    if (!existing || !existing->Data || existing->u32DataSize < size)
    {
        // Keep what a short block already holds; the rest starts as zero.
        MetaDataBlock grown(MOX_METADATA_FOURCC, key, size);
        // This copy must precede addMetaData, which overwrites the block that existing points to.
        if (existing && existing->Data)
            std::memcpy(grown.Data.get(), existing->Data.get(), existing->u32DataSize);
        addMetaData(grown);
    }
    MetaDataBlock& block = m_MetaData[MOX_METADATA_FOURCC][key];
    block.u32Fourcc = MOX_METADATA_FOURCC;
    block.u32Key = key;
    return block;
}

bool CMOXTextureHeader::isBumpMap() const
{
    return findMetaData(MOX_KEY_BUMP_MAP) != nullptr;
}

// Bytes 0 to 3 hold the scale as it lies in memory, bytes 4 to 7 the letters. An order of "xyz"
// fills bytes 4 to 6 and leaves byte 7 zero; a null order leaves all four zero.
void CMOXTextureHeader::setBumpMap(float scale, const char* order)
{
    uint8_t data[8] = {};
    std::memcpy(data, &scale, 4);
    for (int i = 0; order && i < 4 && order[i]; ++i)
        data[4 + i] = static_cast<uint8_t>(order[i]);
    replaceMetaData(MOX_KEY_BUMP_MAP, data, 8);
}

void CMOXTextureHeader::setCubeMapOrder(const char* order)
{
    // strnlen stops after six characters, so six letters need no terminator. The terminator is not
    // counted, and null gives length 0.
    const size_t n = order ? strnlen(order, 6) : 0;
    replaceMetaData(MOX_KEY_CUBE_MAP_ORDER, order, static_cast<uint32_t>(n));
}

// The axis value is the byte index into the block that setOrientation writes. An axis beyond the
// block's end reads as 0.
uint8_t CMOXTextureHeader::getOrientation(LumakitAxis axis) const
{
    const MetaDataBlock* block = findMetaData(MOX_KEY_ORIENTATION);
    if (!block || !block->Data || axis >= block->u32DataSize)
        return 0;
    return block->Data[axis];
}

void CMOXTextureHeader::setOrientation(uint32_t orientation)
{
    const uint8_t data[3] = {static_cast<uint8_t>(orientation & LO_Left),
                             static_cast<uint8_t>(orientation & LO_Up),
                             static_cast<uint8_t>(orientation & LO_Out)};
    replaceMetaData(MOX_KEY_ORIENTATION, data, 3);
}

// All three outputs are set on every path, to 0 when the block is absent or shorter than the 12
// bytes setBorder writes.
void CMOXTextureHeader::getBorder(uint32_t& x, uint32_t& y, uint32_t& z) const
{
    const MetaDataBlock* block = findMetaData(MOX_KEY_BORDER);
    if (!block || !block->Data || block->u32DataSize < 12)
    {
        x = y = z = 0;
        return;
    }
    x = readLE32(block->Data.get());
    y = readLE32(block->Data.get() + 4);
    z = readLE32(block->Data.get() + 8);
}

void CMOXTextureHeader::setBorder(uint32_t x, uint32_t y, uint32_t z)
{
    uint8_t data[12];
    writeLE32(data, x);
    writeLE32(data + 4, y);
    writeLE32(data + 8, z);
    replaceMetaData(MOX_KEY_BORDER, data, 12);
}

uint32_t CMOXTextureHeader::getVulkanFormat() const
{
    uint32_t vkFormat = 0;
    // The namespace must be spelled out, since the member of the same name hides the free
    // function.
    moxtexture::getVulkanFormat(getPixelType(), getChannelType(), getColourSpace(), vkFormat);
    return vkFormat;
}

// The locals start with the current values, and an unknown code leaves them alone, so writing them
// back changes nothing but the premultiplied flag. setPixelFormat is virtual and therefore runs
// any override even then.
bool CMOXTextureHeader::setD3DFormat(uint32_t d3dFormat)
{
    PixelType pf = getPixelType();
    LumakitVariableType ct = getChannelType();
    LumakitColourSpace cs = getColourSpace();
    bool premultiplied = false;
    const bool known = getTalvoraFormatD3D(pf, ct, cs, premultiplied, d3dFormat);
    setPixelFormat(pf);
    m_sHeader.u32ChannelType = ct;
    m_sHeader.u32ColourSpace = cs;
    setIsPreMultiplied(premultiplied);
    return known;
}

// Unlike setD3DFormat, an unknown code returns before anything is written, and the premultiplied
// flag is not touched in either case.
bool CMOXTextureHeader::setDXGIFormat(uint32_t dxgiFormat)
{
    PixelType pf = getPixelType();
    LumakitVariableType ct = getChannelType();
    LumakitColourSpace cs = getColourSpace();
    if (!getTalvoraFormatDXGI(pf, ct, cs, dxgiFormat))
        return false;
    setPixelFormat(pf);
    m_sHeader.u32ChannelType = ct;
    m_sHeader.u32ColourSpace = cs;
    return true;
}

} // namespace moxtexture
