#pragma once

#include "texture/CMOXTextureHeader.h"

#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <vector>

namespace moxtexture
{

/// A texture in memory: its header plus one contiguous data buffer ordered by
/// MIP level, then array member, then face, then depth slice.
class CMOXTexture : public CMOXTextureHeader
{
public:
    /// The empty texture: default header, no data.
    CMOXTexture() = default;
    /// Copies the header (and its metadata) and sizes the buffer to the header's
    /// whole data size, copied from data or zero-filled when data is null.
    /// An allocation failure propagates as std::bad_alloc.
    CMOXTexture(const CMOXTextureHeader& header, const void* data = nullptr);
    /// Reads a texture file, choosing the reader by the lower-cased extension.
    /// Never throws: a file that cannot be read leaves the texture without data.
    /// A file larger than FileSizeLimit() is refused before a byte of it is
    /// read, whatever its kind; its size goes to *refusedSize (when given; 0
    /// for every other outcome), for the caller to say it in its own words.
    explicit CMOXTexture(const char* path, uint64_t* refusedSize = nullptr);
    CMOXTexture(const CMOXTexture&) = default;
    CMOXTexture(CMOXTexture&&) noexcept = default;
    CMOXTexture& operator=(const CMOXTexture&) = default;
    /// Takes over the other texture's header, metadata and data; the other keeps
    /// its header fields but is left without metadata and data.
    CMOXTexture& operator=(CMOXTexture&& other) noexcept;
    ~CMOXTexture() override = default;

    const CMOXTextureHeader& getHeader() const { return *this; }

    /// The most bytes a texture file may have, for every reader and every road
    /// that reads one (2 GiB less a byte: what an int counts, the most the
    /// image readers take). A larger file is a disk image or a capture named
    /// by mistake, not a texture that could be drawn.
    static uint64_t FileSizeLimit();

    /// The start of one image in the buffer, or null when an index is out of
    /// range, the buffer is empty or the image (its face at that level, every
    /// slice of it) does not lie wholly inside the buffer.
    uint8_t* getDataPtr(uint32_t mipLevel = 0, uint32_t arrayMember = 0, uint32_t face = 0,
                        uint32_t slice = 0);
    const uint8_t* getDataPtr(uint32_t mipLevel = 0, uint32_t arrayMember = 0, uint32_t face = 0,
                              uint32_t slice = 0) const;
    /// Byte offset of an image in the buffer, without range checks.
    uint64_t CalculateDataPtrOffset(uint32_t mipLevel, uint32_t arrayMember, uint32_t face,
                                    uint32_t slice) const;
    /// Bytes held in the data buffer (0 for a texture without data).
    uint64_t getDataBufferSize() const { return m_Data.size(); }

    /// Stores the KVNIC parameters, then resizes the buffer to the new data size.
    void setKVNICMetaData(LumakitKVNICMode mode, LumakitCompressorQuality quality,
                          LumakitMemoryLayout layout) override;

    /// Changes the data layout in one step. A texture with data gets a buffer of the new whole
    /// data size (the bytes it had are kept from the start, new ones are zero); a layout without
    /// a valid data size is refused for such a texture: false, nothing changed. A texture
    /// without data only takes the new header fields.
    bool setLayout(PixelType pixelFormat, uint32_t width, uint32_t height, uint32_t depth,
                   uint32_t numMipMaps, uint32_t numArrayMembers, uint32_t numFaces);

    /// The header's layout setters, each through setLayout() (a refused change is ignored).
    void setPixelFormat(PixelType pixelFormat) override;
    void setNumArrayMembers(uint32_t n) override;
    void setNumMIPLevels(uint32_t n) override;
    void setNumFaces(uint32_t n) override;
    void setWidth(uint32_t w) override;
    void setHeight(uint32_t h) override;
    void setDepth(uint32_t d) override;

private:
    void resetToEmpty();
    void readMOX(std::FILE* file, uint64_t fileSize);
    bool readMOXMetaData(std::FILE* file, uint64_t fileSize, uint32_t metaDataSize, uint64_t& dataOffset);
    void readHDRData(std::FILE* file);
    void readBasisLZData(std::FILE* file);
    void readLegacyData(std::FILE* file);

    // KTX and KTX 2 (KTXFileReader.cpp).
    void readKTX(std::istream& in);
    void readKTX1(std::istream& in, uint64_t fileSize);
    void readKTX2(std::istream& in, uint64_t fileSize);
    void readKTX2BasisLZ(std::istream& in, uint64_t fileSize, uint32_t kvdByteLength, uint64_t sgdByteOffset,
                         uint64_t sgdByteLength, uint32_t levelCount, uint8_t transfer);
    /// Applies the key/value pairs of a byteCount-byte area that starts at the stream's position.
    void readKTXKeyValueData(std::istream& in, uint32_t byteCount);
    /// Fills the sized buffer from the stream's position, level by level.
    void ReadKTXImageData(std::istream& in, uint32_t numberOfArrayElements, bool isKTX2);
    // DDS (DDSFileReader.cpp), ASTC (ASTCFileReader.cpp), ordinary images (ImageFileReader.cpp).
    void readDDS(std::FILE* file);
    void readASTC(std::istream& in);
    /// Hands the whole file to the installed .basis reader (BasisFileHook.h).
    void readBasis(std::istream& in);
    void readImage(std::FILE* file);
    /// Sizes the zero-filled buffer when the file holds at least its size (times
    /// expansion) in bytesLeft; a larger size gives the empty texture. False when
    /// there is nothing to read.
    bool sizeDataFor(uint64_t bytesLeft, uint64_t expansion = 1);

    std::vector<uint8_t> m_Data;
};

} // namespace moxtexture
