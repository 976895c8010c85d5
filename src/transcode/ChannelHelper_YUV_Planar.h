#pragma once

#include "transcode/ChannelHelper_YUV.h"

namespace moxtexture
{

/// Planar YUV: a luma plane of width x height samples followed by one plane of
/// U-and-V words or by separate U and V planes. Chroma planes hold
/// ceil(width / hx) x ceil(height / vy) samples, hx and vy being the horizontal
/// and vertical sub-sampling (1 or 2); an odd last column or row has a chroma
/// sample of its own, so every surface stays inside the level's data.
///
/// Planar data are written only surface by surface; a run of pixels writes
/// nothing, and a reader that was given no surface reads its chroma at the
/// start of its data.
class ChannelHelper_YUV_Planar : public ChannelHelper_YUV
{
public:
    ChannelHelper_YUV_Planar(const SPerTextureData* description, uint8_t* pixels, unsigned int hx,
                             unsigned int vy);

    void GetChannelFromInput(TranscoderChannelName name, VariableType& value) override;
    void SetOutputChannels(ChannelHelper* input, unsigned int width, unsigned int height,
                           unsigned int depth) override;
    void SetOutputChannels(ChannelHelper* input, unsigned long count) override;
    void NextPixel() override;
    /// Places the chroma planes after a luma plane of width x height samples
    /// that starts at the current pixel.
    void SetCbCrPlaneDataOffsets(unsigned int width, unsigned int height) override;
    uint8_t* GetPixelData(TranscoderChannelName name) const override;

    /// Writes luma, and chroma when asked, for the current pixel.
    void SetYUVChannels(ChannelHelper* input, bool withChroma);

private:
    /// Writes the current row from the pixels at in, inStep bytes apart, of a
    /// reader PrepareByteColour accepted, into channels stored in place.
    void WriteByteRow(const uint8_t* in, uint32_t inStep);

    unsigned int ChromaWidth() const { return (m_uWidth + m_uSubX - 1) / m_uSubX; }
    unsigned int ChromaHeight() const { return (m_uHeight + m_uSubY - 1) / m_uSubY; }

    unsigned int m_uSubX;
    unsigned int m_uSubY;
    uint32_t m_uLumaBytes;
    uint32_t m_uChromaBytes;
    bool m_bSurface = false;
    unsigned int m_uWidth = 1;
    unsigned int m_uHeight = 1;
    unsigned int m_uX = 0;
    unsigned int m_uY = 0;
    uint8_t* m_pUPlane;
    uint8_t* m_pVPlane;
    /// The first byte after the surface's last plane, where a next slice starts.
    uint8_t* m_pSurfaceEnd;
};

} // namespace moxtexture
