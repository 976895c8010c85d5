/*
 * Keeps a texture's header and its single data buffer in step. Offsets are computed from the
 * header's sizes on each request, so whatever changes the layout also has to resize the buffer.
 * The single-field setters all go through setLayout, which puts the old header back when the new
 * size is zero or the allocation fails. Resizing does not move image bytes to their new offsets.
 */
#include "texture/CMOXTexture.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace moxtexture
{

// The base is built first because getDataSize works from its fields. A non-null data must point to
// at least that whole size, since exactly that many bytes are copied.
CMOXTexture::CMOXTexture(const CMOXTextureHeader& header, const void* data) : CMOXTextureHeader(header)
{
    m_Data.assign(getDataSize(-1, true, true), 0);
    if (data && !m_Data.empty())
        std::memcpy(m_Data.data(), data, m_Data.size());
}

CMOXTexture& CMOXTexture::operator=(CMOXTexture&& other) noexcept
{
    // Without this test, assigning a texture to itself would clear its own metadata and data
    // below.
    if (this == &other)
        return *this;
    m_sHeader = other.m_sHeader;
    m_MetaData = std::move(other.m_MetaData);
    other.m_MetaData.clear();
    m_Data = std::move(other.m_Data);
    other.m_Data.clear();
    other.m_Data.shrink_to_fit();
    return *this;
}

void CMOXTexture::resetToEmpty()
{
    // The cast assigns the base part alone, which puts a default header in place while the buffer
    // is dealt with separately.
    static_cast<CMOXTextureHeader&>(*this) = CMOXTextureHeader();
    m_Data.clear();
    m_Data.shrink_to_fit();
}

// Skips whole levels, then array members, faces and slices. With one array member, six faces, 64
// bytes a face at level 0 and 16 at level 1, face 2 of level 1 starts at 6 * 64 + 2 * 16 = 416.
uint64_t CMOXTexture::CalculateDataPtrOffset(uint32_t mipLevel, uint32_t arrayMember, uint32_t face,
                                             uint32_t slice) const
{
    uint64_t offset = 0;
    for (uint32_t level = 0; level < mipLevel && level < getNumMIPLevels(); ++level)
        offset += getDataSize(static_cast<int>(level), true, true);
    const uint64_t faceSize = getDataSize(static_cast<int>(mipLevel), false, false);
    if (arrayMember != 0)
        offset += uint64_t(arrayMember) * getDataSize(static_cast<int>(mipLevel), false, true);
    if (face != 0)
        offset += uint64_t(face) * faceSize;
    // A format whose minimum depth is above 1 packs several slices into one block, so a slice has
    // no start of its own and the face's start is returned.
    if (slice != 0 && getFormatMinDepth() == 1)
    {
        // Shifting a 32-bit value by 32 or more is undefined, hence the guard. Depth 8 at level 2
        // gives 2 slices, each half of the face.
        const uint32_t depth = mipLevel >= 32 ? 1 : std::max(1u, m_sHeader.u32Depth >> mipLevel);
        offset += uint64_t(slice) * (faceSize / depth);
    }
    return offset;
}

const uint8_t* CMOXTexture::getDataPtr(uint32_t mipLevel, uint32_t arrayMember, uint32_t face,
                                       uint32_t slice) const
{
    if (m_Data.empty() || mipLevel >= getNumMIPLevels() || arrayMember >= getNumArrayMembers() ||
        face >= getNumFaces() || slice >= getDepth(mipLevel))
        return nullptr;
    // A caller may write the whole face from any of its slices: all of it must be in the buffer.
    const uint64_t faceStart = CalculateDataPtrOffset(mipLevel, arrayMember, face, 0);
    const uint64_t faceSize = getDataSize(static_cast<int>(mipLevel), false, false);
    const uint64_t offset = CalculateDataPtrOffset(mipLevel, arrayMember, face, slice);
    // The start is tested before the subtraction, which would otherwise wrap around; adding start
    // and size instead could overflow.
    if (faceSize == 0 || faceStart > m_Data.size() || faceSize > m_Data.size() - faceStart || offset >= m_Data.size())
        return nullptr;
    return m_Data.data() + offset;
}

uint8_t* CMOXTexture::getDataPtr(uint32_t mipLevel, uint32_t arrayMember, uint32_t face, uint32_t slice)
{
    return const_cast<uint8_t*>(
        static_cast<const CMOXTexture&>(*this).getDataPtr(mipLevel, arrayMember, face, slice));
}

void CMOXTexture::setKVNICMetaData(LumakitKVNICMode mode, LumakitCompressorQuality quality,
                                   LumakitMemoryLayout layout)
{
    CMOXTextureHeader::setKVNICMetaData(mode, quality, layout);
    m_Data.resize(getDataSize(-1, true, true), 0);
}

bool CMOXTexture::setLayout(PixelType pixelFormat, uint32_t width, uint32_t height, uint32_t depth,
                            uint32_t numMipMaps, uint32_t numArrayMembers, uint32_t numFaces)
{
    const MOXTextureHeaderV3 before = m_sHeader;
    setLayoutFields(pixelFormat, width, height, depth, numMipMaps, numArrayMembers, numFaces);
    // With no buffer there is nothing to resize, and the new fields stay even if they give no
    // valid size.
    if (m_Data.empty())
        return true;
    const uint64_t size = getDataSize(-1, true, true);
    if (size == 0)
    {
        m_sHeader = before;
        return false;
    }
    try
    {
        m_Data.resize(size, 0);
    }
    catch (...)
    {
        // A failed resize leaves the old bytes in place, so restoring the header makes the two
        // agree again before the exception goes on.
        m_sHeader = before;
        throw;
    }
    return true;
}

void CMOXTexture::setPixelFormat(PixelType pixelFormat)
{
    // The reference is to the live header, but setLayout takes its arguments by value, so they are
    // copied before any field changes.
    const MOXTextureHeaderV3& h = m_sHeader;
    setLayout(pixelFormat, h.u32Width, h.u32Height, h.u32Depth, h.u32MIPMapCount, h.u32NumSurfaces, h.u32NumFaces);
}

void CMOXTexture::setNumArrayMembers(uint32_t n)
{
    const MOXTextureHeaderV3& h = m_sHeader;
    setLayout(getPixelType(), h.u32Width, h.u32Height, h.u32Depth, h.u32MIPMapCount, n, h.u32NumFaces);
}

void CMOXTexture::setNumMIPLevels(uint32_t n)
{
    const MOXTextureHeaderV3& h = m_sHeader;
    setLayout(getPixelType(), h.u32Width, h.u32Height, h.u32Depth, n, h.u32NumSurfaces, h.u32NumFaces);
}

void CMOXTexture::setNumFaces(uint32_t n)
{
    const MOXTextureHeaderV3& h = m_sHeader;
    setLayout(getPixelType(), h.u32Width, h.u32Height, h.u32Depth, h.u32MIPMapCount, h.u32NumSurfaces, n);
}

void CMOXTexture::setWidth(uint32_t w)
{
    const MOXTextureHeaderV3& h = m_sHeader;
    setLayout(getPixelType(), w, h.u32Height, h.u32Depth, h.u32MIPMapCount, h.u32NumSurfaces, h.u32NumFaces);
}

void CMOXTexture::setHeight(uint32_t height)
{
    const MOXTextureHeaderV3& h = m_sHeader;
    setLayout(getPixelType(), h.u32Width, height, h.u32Depth, h.u32MIPMapCount, h.u32NumSurfaces, h.u32NumFaces);
}

void CMOXTexture::setDepth(uint32_t d)
{
    const MOXTextureHeaderV3& h = m_sHeader;
    setLayout(getPixelType(), h.u32Width, h.u32Height, d, h.u32MIPMapCount, h.u32NumSurfaces, h.u32NumFaces);
}

} // namespace moxtexture
