#include "texture/CMOXTexture.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace moxtexture
{

CMOXTexture::CMOXTexture(const CMOXTextureHeader& header, const void* data) : CMOXTextureHeader(header)
{
    m_Data.assign(getDataSize(-1, true, true), 0);
    if (data && !m_Data.empty())
        std::memcpy(m_Data.data(), data, m_Data.size());
}

CMOXTexture& CMOXTexture::operator=(CMOXTexture&& other) noexcept
{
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
    static_cast<CMOXTextureHeader&>(*this) = CMOXTextureHeader();
    m_Data.clear();
    m_Data.shrink_to_fit();
}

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
    if (slice != 0 && getFormatMinDepth() == 1)
    {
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
    const uint64_t offset = CalculateDataPtrOffset(mipLevel, arrayMember, face, slice);
    return offset < m_Data.size() ? m_Data.data() + offset : nullptr;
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

} // namespace moxtexture
