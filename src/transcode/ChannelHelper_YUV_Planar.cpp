/*
 * Walks a surface whose luma and chroma lie in separate planes. SetCbCrPlaneDataOffsets places the
 * planes and resets the position; GetPixelData turns column and row into a chroma address, and
 * NextPixel moves through rows and on to the next slice. Surface writes go through WriteByteRow
 * for directly accessible bytes, or pixel by pixel through SetYUVChannels.
 */
#include "transcode/ChannelHelper_YUV_Planar.h"

namespace moxtexture
{

ChannelHelper_YUV_Planar::ChannelHelper_YUV_Planar(const SPerTextureData* description, uint8_t* pixels,
                                                   unsigned int hx, unsigned int vy)
    : ChannelHelper_YUV(description, pixels), m_uSubX(hx), m_uSubY(vy),
      m_uLumaBytes(description->planeSampleBits[0] / 8), m_pUPlane(pixels), m_pVPlane(pixels),
      m_pSurfaceEnd(pixels)
{
    const SPerChannelData* u = description->GetChannel(TCN_U);
    // The size is that of one element of U's plane, which spans both U and V when they share a
    // plane.
    m_uChromaBytes = u ? description->planeSampleBits[u->plane] / 8 : 0;
}

// Must be called with the current pixel at the surface's first luma sample. For 5 x 3 in 4:2:0,
// with 1-byte luma and 2-byte chroma words, luma takes 15 bytes and chroma 3 x 2 x 2 = 12, so the
// surface ends at byte 27.
void ChannelHelper_YUV_Planar::SetCbCrPlaneDataOffsets(unsigned int width, unsigned int height)
{
    m_bSurface = true;
    m_uWidth = width ? width : 1;
    m_uHeight = height ? height : 1;
    m_uX = m_uY = 0;
    const uint64_t luma = uint64_t(m_uWidth) * m_uHeight * m_uLumaBytes;
    const uint64_t chroma = uint64_t(ChromaWidth()) * ChromaHeight() * m_uChromaBytes;
    uint8_t* first = m_pCurrentPixel + luma;
    if (m_pDescription->pixelFormat.numPlanes() == 2)
    {
        // Both pointers address the same word; the channel's position within it tells U from V.
        m_pUPlane = m_pVPlane = first;
        m_pSurfaceEnd = first + chroma;
        return;
    }
    // Format 288 stores its V plane before its U plane.
    const bool vFirst = m_pDescription->pixelFormat.getLowBits() == LPF_YVU_3P_420_8bit;
    m_pUPlane = vFirst ? first + chroma : first;
    m_pVPlane = vFirst ? first : first + chroma;
    m_pSurfaceEnd = first + 2 * chroma;
}

uint8_t* ChannelHelper_YUV_Planar::GetPixelData(TranscoderChannelName name) const
{
    if (name != TCN_U && name != TCN_V)
        return m_pCurrentPixel;
    // In a 4:2:0 surface 5 wide, column 3 of row 2 gives 1 x 3 + 1 = chroma sample 4.
    const uint64_t index = uint64_t(m_uY / m_uSubY) * ChromaWidth() + m_uX / m_uSubX;
    return (name == TCN_U ? m_pUPlane : m_pVPlane) + index * m_uChromaBytes;
}

void ChannelHelper_YUV_Planar::NextPixel()
{
    m_pCurrentPixel += m_uLumaBytes;
    m_uUsedChannels = 0;
    // Without a surface (a run of pixels) only the luma advances.
    if (!m_bSurface)
        return;
    if (++m_uX < m_uWidth)
        return;
    m_uX = 0;
    if (++m_uY < m_uHeight)
        return;
    // The next slice is a surface of its own, after this one's last plane.
    m_pCurrentPixel = m_pSurfaceEnd;
    // The planes are placed relative to the current pixel, so it has to move to the new slice
    // first.
    SetCbCrPlaneDataOffsets(m_uWidth, m_uHeight);
}

void ChannelHelper_YUV_Planar::GetChannelFromInput(TranscoderChannelName name, VariableType& value)
{
    switch (name)
    {
    case TCN_Red:
        value = YUV2RGB_R(TCN_Y);
        break;
    case TCN_Green:
        value = YUV2RGB_G(TCN_Y);
        break;
    case TCN_Blue:
        value = YUV2RGB_B(TCN_Y);
        break;
    default:
        value = AbsentChannel(name);
        break;
    }
}

// A run has no width and height from which to place the planes. The input isn't advanced either.
void ChannelHelper_YUV_Planar::SetOutputChannels(ChannelHelper*, unsigned long) {}

void ChannelHelper_YUV_Planar::SetYUVChannels(ChannelHelper* input, bool withChroma)
{
    float rgb[3];
    GetInputChannels(input, rgb);
    const float y = RGB2YUV_Y(rgb);
    StoreUnit(TCN_Y, y);
    if (!withChroma)
        return;
    StoreUnit(TCN_U, RGB2YUV_U(rgb, y));
    StoreUnit(TCN_V, RGB2YUV_V(rgb, y));
}

void ChannelHelper_YUV_Planar::SetOutputChannels(ChannelHelper* input, unsigned int width,
                                                 unsigned int height, unsigned int depth)
{
    // The reader needs the same dimensions, since it may be planar and have chroma planes to
    // place.
    input->SetCbCrPlaneDataOffsets(width, height);
    SetCbCrPlaneDataOffsets(width, height);
    SetColourSpaceTransform(input);
    // The plane setup turns a zero size into 1, so the original arguments are tested before
    // touching pixels.
    if (width == 0 || height == 0 || depth == 0)
        return;
    // WriteByteRow picks chroma columns with a bit mask, which works for the sub-sampling factors
    // 1 and 2.
    if ((m_uSubX == 1 || m_uSubX == 2) && StoresInPlace(TCN_Y) && StoresInPlace(TCN_U) && StoresInPlace(TCN_V) &&
        PrepareByteColour(input, uint64_t(width) * height * depth))
    {
        const uint8_t* in = PixelOf(input);
        const uint64_t rowBytes = uint64_t(width) * PixelStepOf(input);
        for (unsigned int z = 0; z < depth; ++z)
            for (unsigned int y = 0; y < height; ++y, in += rowBytes)
                WriteByteRow(in, PixelStepOf(input));
        // WriteByteRow has moved this object, but the reader was followed with a local pointer and
        // still has to be advanced.
        SkipPlainPixels(input, uint64_t(width) * height * depth);
        return;
    }
    for (unsigned int z = 0; z < depth; ++z)
        for (unsigned int y = 0; y < height; ++y)
            for (unsigned int x = 0; x < width; ++x)
            {
                // The first column and row of each chroma cell carry its chroma.
                SetYUVChannels(input, m_uX % m_uSubX == 0 && m_uY % m_uSubY == 0);
                input->NextPixel();
                NextPixel();
            }
}

void ChannelHelper_YUV_Planar::WriteByteRow(const uint8_t* in, uint32_t inStep)
{
    // One row of the surface from its first column, with the same sums and
    // stores as SetYUVChannels and the same moves as NextPixel.
    const DirectRead& dy = OwnDirect(TCN_Y);
    const DirectRead& du = OwnDirect(TCN_U);
    const DirectRead& dv = OwnDirect(TCN_V);
    const unsigned int width = m_uWidth;
    uint8_t* luma = m_pCurrentPixel;
    const uint64_t chromaStart = uint64_t(m_uY / m_uSubY) * ChromaWidth() * m_uChromaBytes;
    uint8_t* uSample = m_pUPlane + chromaStart;
    uint8_t* vSample = m_pVPlane + chromaStart;
    const bool chromaRow = m_uY % m_uSubY == 0;
    // The mask is 0 for full-width chroma, matching each column, and 1 for halved chroma, matching
    // even columns. A width of 5 then stores at columns 0, 2 and 4, which agrees with ChromaWidth.
    const unsigned int chromaMask = m_uSubX - 1;
    for (unsigned int x = 0; x < width; ++x)
    {
        float rgb[3];
        ByteColour(in, rgb);
        const float y = RGB2YUV_Y(rgb);
        StoreInPlace(luma, dy, y);
        if (chromaRow && (x & chromaMask) == 0)
        {
            StoreInPlace(uSample, du, RGB2YUV_U(rgb, y));
            StoreInPlace(vSample, dv, RGB2YUV_V(rgb, y));
            uSample += m_uChromaBytes;
            vSample += m_uChromaBytes;
        }
        in += inStep;
        luma += m_uLumaBytes;
    }
    m_pCurrentPixel = luma;
    m_uUsedChannels = 0;
    m_uX = 0;
    if (++m_uY < m_uHeight)
        return;
    // The last row is done, so the next call starts on the following slice, as in NextPixel.
    m_pCurrentPixel = m_pSurfaceEnd;
    SetCbCrPlaneDataOffsets(m_uWidth, m_uHeight);
}

} // namespace moxtexture
