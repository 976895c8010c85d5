#pragma once

#include "texture/LumakitEnums.h"
#include "texture/MOXFileFormat.h"
#include "texture/MetaDataBlock.h"
#include "texture/PixelType.h"

#include <cstdint>
#include <map>

namespace moxtexture
{

/// Metadata blocks by FOURCC, then key; visited in ascending order of both.
using MetaDataMap = std::map<uint32_t, std::map<uint32_t, MetaDataBlock>>;

/// A texture without its pixels: the version 3 header fields plus the metadata
/// blocks, and every size question about the texture's data.
///
/// Sizes are computed in 64 bits. A header whose MIP count exceeds 32, or whose
/// data size does not fit in 32 bits, is refused: its data sizes are 0. A MIP
/// count beyond the levels the largest dimension allows is accepted; the extra
/// levels are 1 x 1, since files with them exist.
class CMOXTextureHeader
{
public:
    /// Version magic, flags 0, pixel format unset, every count 0, no metadata.
    CMOXTextureHeader();
    CMOXTextureHeader(PixelType pixelFormat, uint32_t height, uint32_t width, uint32_t depth = 1,
                      uint32_t numMipMaps = 1, uint32_t numArrayMembers = 1, uint32_t numFaces = 1,
                      LumakitColourSpace colourSpace = LCS_lRGB,
                      LumakitVariableType channelType = LVT_UnsignedByteNorm, bool preMultiplied = false);
    /// Takes all fields of header (its metadata size included), then adds the blocks in order.
    CMOXTextureHeader(const MOXTextureHeaderV3& header, uint32_t numMetaData = 0,
                      const MetaDataBlock* metaData = nullptr);
    CMOXTextureHeader(const CMOXTextureHeader&) = default;
    CMOXTextureHeader& operator=(const CMOXTextureHeader&) = default;
    virtual ~CMOXTextureHeader() = default;

    /// Finds or creates the KVNIC parameters block and stores the three values.
    virtual void setKVNICMetaData(LumakitKVNICMode mode, LumakitCompressorQuality quality,
                                  LumakitMemoryLayout layout);

    /// The header fields in their file form.
    const MOXTextureHeaderV3& getFileHeader() const { return m_sHeader; }

    PixelType getPixelType() const { return PixelType(m_sHeader.u64PixelFormat); }
    /// Relabels the data; nothing is converted. This and the other layout setters (array members,
    /// MIP levels, faces, width, height, depth) resize the data of a texture that holds some.
    virtual void setPixelFormat(PixelType pixelFormat) { m_sHeader.u64PixelFormat = pixelFormat.PixelTypeID; }
    LumakitColourSpace getColourSpace() const
    {
        return static_cast<LumakitColourSpace>(m_sHeader.u32ColourSpace);
    }
    void setColourSpace(LumakitColourSpace colourSpace) { m_sHeader.u32ColourSpace = colourSpace; }
    LumakitVariableType getChannelType() const
    {
        return static_cast<LumakitVariableType>(m_sHeader.u32ChannelType);
    }
    /// One type per channel of the pixel format: the per-channel-type block's
    /// entries when there is one, else the header's channel type.
    void getChannelType(LumakitVariableType* types) const;
    /// Sets every channel's type (through the per-channel-type block when there is one).
    void setChannelType(LumakitVariableType type);
    /// Finds or creates the per-channel-type block and stores four types; types[0]
    /// also becomes the header's channel type.
    void setChannelType(const LumakitVariableType types[4]);

    uint32_t getNumArrayMembers() const { return m_sHeader.u32NumSurfaces; }
    virtual void setNumArrayMembers(uint32_t n) { m_sHeader.u32NumSurfaces = n; }
    uint32_t getNumMIPLevels() const { return m_sHeader.u32MIPMapCount; }
    virtual void setNumMIPLevels(uint32_t n) { m_sHeader.u32MIPMapCount = n; }
    uint32_t getNumFaces() const { return m_sHeader.u32NumFaces; }
    virtual void setNumFaces(uint32_t n) { m_sHeader.u32NumFaces = n; }
    virtual void setWidth(uint32_t w) { m_sHeader.u32Width = w; }
    virtual void setHeight(uint32_t h) { m_sHeader.u32Height = h; }
    virtual void setDepth(uint32_t d) { m_sHeader.u32Depth = d; }
    uint32_t getMetaDataSize() const { return m_sHeader.u32MetaDataSize; }
    bool isPreMultiplied() const { return (m_sHeader.u32Flags & MOX_FLAG_PREMULTIPLIED) != 0; }
    void setIsPreMultiplied(bool preMultiplied);
    const MetaDataMap& getMetaDataMap() const { return m_MetaData; }
    unsigned int getBitsPerPixel() const { return getPixelType().getBitsPerPixel(); }
    void getFormatMinDims(unsigned int& width, unsigned int& height, unsigned int& depth) const;
    unsigned int getFormatMinDepth() const;

    /// Size of a MIP level: max(1, dimension >> level); 0 when the level does not exist.
    uint32_t getWidth(uint32_t level = 0) const;
    uint32_t getHeight(uint32_t level = 0) const;
    uint32_t getDepth(uint32_t level = 0) const;

    /// True when the MIP count fits the dimensions (and 32) and the whole data size fits in 32 bits.
    bool isSizeValid() const;
    /// Bytes of image data of one MIP level (all levels when level is -1), for one
    /// face of one array member unless allFaces / allSurfaces ask for all of them.
    /// 0 when the level does not exist or the header is refused.
    uint32_t getDataSize(int level = -1, bool allSurfaces = true, bool allFaces = true) const;
    /// The data size in pixels; 0xFFFFFFFF for formats without a bits-per-pixel value.
    uint32_t getTextureSize(int level = -1, bool allSurfaces = true, bool allFaces = true) const;
    /// Depth slices of all levels below level.
    uint32_t getNumZSlicesUptoLevel(uint32_t level) const;

    /// Stores a deep copy of block, replacing any block with the same FOURCC and key.
    void addMetaData(const MetaDataBlock& block);
    void removeMetaData(const uint32_t& fourcc, const uint32_t& key);
    /// A copy of the block, or an empty block when there is none.
    MetaDataBlock getMetaData(uint32_t fourcc, uint32_t key) const;
    static MetaDataBlock getMetaData(const MetaDataMap& map, uint32_t fourcc, uint32_t key);

    bool isBumpMap() const;
    /// Scale followed by up to four channel-order letters.
    void setBumpMap(float scale, const char* order);
    /// One letter per stored face ("X", "x", "Y", "y", "Z", "z"), at most six.
    void setCubeMapOrder(const char* order);
    /// The orientation byte of an axis (0, or the LumakitOrientation bit of that axis).
    uint8_t getOrientation(LumakitAxis axis) const;
    void setOrientation(uint32_t orientation);
    void getBorder(uint32_t& x, uint32_t& y, uint32_t& z) const;
    void setBorder(uint32_t x, uint32_t y, uint32_t z);

    /// The Vulkan format of this header's pixel format, channel type and colour space; 0 when none.
    uint32_t getVulkanFormat() const;
    /// Takes format, channel type, colour space and premultiplied flag from a Direct3D 9
    /// format code. An unknown code changes only the premultiplied flag (cleared).
    bool setD3DFormat(uint32_t d3dFormat);
    /// Takes format, channel type and colour space from a DXGI format code.
    bool setDXGIFormat(uint32_t dxgiFormat);

protected:
    /// Sets the fields that decide the data layout, nothing else.
    void setLayoutFields(PixelType pixelFormat, uint32_t width, uint32_t height, uint32_t depth, uint32_t numMipMaps,
                         uint32_t numArrayMembers, uint32_t numFaces);

    /// Stores size bytes under the library FOURCC and key, replacing any block there.
    void replaceMetaData(uint32_t key, const void* data, uint32_t size);
    /// The block under the library FOURCC and key, or null.
    const MetaDataBlock* findMetaData(uint32_t key) const;
    /// The library block under key, grown to at least size bytes (zero-filled).
    MetaDataBlock& ensureMetaData(uint32_t key, uint32_t size);
    /// Data size in bits of the levels [first, last) of one face of one member; false on overflow.
    bool levelBits(uint32_t first, uint32_t last, uint64_t& bits) const;

    MOXTextureHeaderV3 m_sHeader;
    MetaDataMap m_MetaData;
};

} // namespace moxtexture
