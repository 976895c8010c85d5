#pragma once

#include "transcode/ChannelHelper.h"

namespace moxtexture
{

/// Base of the YUV channel objects: full-range YCbCr (luma 0..1, chroma centred
/// on 0.5) with the BT.601, BT.709 or BT.2020 matrix that the description's
/// colour space chooses (3 BT.709, 4 BT.2020, anything else BT.601).
class ChannelHelper_YUV : public ChannelHelper
{
public:
    ChannelHelper_YUV(const SPerTextureData* description, uint8_t* pixels);

    /// Red, green or blue of the current pixel computed with luma channel luma,
    /// each limited to 0..1, as {value, float, 32}.
    VariableType YUV2RGB_R(TranscoderChannelName luma) const;
    VariableType YUV2RGB_G(TranscoderChannelName luma) const;
    VariableType YUV2RGB_B(TranscoderChannelName luma) const;

    /// The reader's red, green and blue, converted to this writer's colour space
    /// when the conversion code is not 0, as unit values.
    void GetInputChannels(ChannelHelper* input, float rgb[3]) const;
    /// Luma of red, green and blue, at most 1 (no lower limit).
    float RGB2YUV_Y(const float rgb[3]) const
    {
        const float y = m_fKr * rgb[0] + m_fKg * rgb[1] + m_fKb * rgb[2];
        return y < 1.0f ? y : 1.0f; // as std::min(1.0f, y): NaN gives 1
    }
    /// Chroma from blue (U) or red (V) and luma, limited to 0..1.
    float RGB2YUV_U(const float rgb[3], float y) const { return Unit01((rgb[2] - y) * m_fBToU + 0.5f); }
    float RGB2YUV_V(const float rgb[3], float y) const { return Unit01((rgb[0] - y) * m_fRToV + 0.5f); }

protected:
    /// v limited to 0..1; NaN fails both tests and is kept (the writers turn it into 0).
    static float Unit01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
    /// Stores a unit value into channel name when the format has it.
    void StoreUnit(TranscoderChannelName name, float value) const;

    /// Settles, after SetColourSpaceTransform, whether input's red, green and
    /// blue are bytes read in place, so that ByteColour may stand in for
    /// GetInputChannels over a run of count pixels.
    bool PrepareByteColour(const ChannelHelper* input, uint64_t count);
    /// GetInputChannels for the pixel at pixel of a reader PrepareByteColour accepted.
    void ByteColour(const uint8_t* pixel, float rgb[3]) const
    {
        rgb[0] = m_pByteUnit[pixel[m_aByteOffset[0]]];
        rgb[1] = m_pByteUnit[pixel[m_aByteOffset[1]]];
        rgb[2] = m_pByteUnit[pixel[m_aByteOffset[2]]];
    }
    /// Whether StoreUnit stores channel name as a whole unsigned element of this object's pixels.
    bool StoresInPlace(TranscoderChannelName name) const { return OwnDirect(name).kind == VK_Unsigned; }
    /// StoreUnit of such a channel into the sample word at sample.
    static void StoreInPlace(uint8_t* sample, const DirectRead& d, float value)
    {
        writeElement(sample, d.position, d.bytes, VariableType::Float(value).toUint(d.bits));
    }

    float m_fKr, m_fKg, m_fKb;
    float m_fUToB, m_fVToR;
    float m_fBToU, m_fRToV;
    float m_fUToG, m_fVToG;

private:
    /// Offsets of red, green and blue in the reader's pixel and their unit values by byte.
    uint64_t m_aByteOffset[3] = {0, 0, 0};
    const float* m_pByteUnit = nullptr;
    float m_aConvertedByte[256];
    ColourSpaceFromTo m_uConvertedFor = 0;

    void ReadYUV(TranscoderChannelName luma, float& y, float& u, float& v) const;
};

} // namespace moxtexture
