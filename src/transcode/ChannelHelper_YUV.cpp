/*
 * Supplies the YUV arithmetic that the packed and planar channel objects share. The constructor
 * copies one matrix into members; the YUV2RGB methods fetch samples through ReadYUV and apply it,
 * while writers take colours from GetInputChannels and store results with StoreUnit. For byte
 * input, PrepareByteColour sets up offsets and a lookup table that replace the per-channel reads.
 */
#include "transcode/ChannelHelper_YUV.h"

#include <algorithm>

namespace moxtexture
{

namespace
{

struct Matrix
{
    // The later factors follow from the weights: uToB is 2 x (1 - kb), bToU its inverse, and uToG
    // is kb x uToB / kg; the V factors use kr likewise. For BT.601, 2 x (1 - 0.114) = 1.772.
    float kr, kg, kb, uToB, vToR, bToU, rToV, uToG, vToG;
};

// Values as stored, not recomputed: the results must match them bit for bit.
constexpr Matrix kBT601 = {0.299f,      0.587f,      0.114f,     1.772f,     1.402f,
                           0.56433403f, 0.71326679f, 0.3441363f, 0.71413624f};
constexpr Matrix kBT709 = {0.2126f,     0.7152f,     0.0722f,     1.8556f,    1.5748f,
                           0.53890926f, 0.63500124f, 0.18732427f, 0.46812427f};
constexpr Matrix kBT2020 = {0.2627f,     0.678f,   0.0593f,     1.8814f,   1.4746f,
                            0.53151911f, 0.67815f, 0.16455312f, 0.5713532f};

const Matrix& matrixFor(LumakitColourSpace space)
{
    switch (space)
    {
    case LCS_BT709:
        return kBT709;
    case LCS_BT2020:
        return kBT2020;
    default:
        return kBT601;
    }
}

float unit01(float v)
{
    // NaN fails both tests and is kept; the writers turn it into 0.
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

} // namespace

ChannelHelper_YUV::ChannelHelper_YUV(const SPerTextureData* description, uint8_t* pixels)
    : ChannelHelper(description, pixels)
{
    const Matrix& m = matrixFor(description->colourSpace);
    m_fKr = m.kr;
    m_fKg = m.kg;
    m_fKb = m.kb;
    m_fUToB = m.uToB;
    m_fVToR = m.vToR;
    m_fBToU = m.bToU;
    m_fRToV = m.rToV;
    m_fUToG = m.uToG;
    m_fVToG = m.vToG;
}

// Each sample is located through GetPixelData, so a planar object can return chroma from another
// plane than luma.
void ChannelHelper_YUV::ReadYUV(TranscoderChannelName luma, float& y, float& u, float& v) const
{
    y = m_pDescription->GetChannelValue(luma, GetPixelData(luma)).unitValue();
    u = m_pDescription->GetChannelValue(TCN_U, GetPixelData(TCN_U)).unitValue();
    v = m_pDescription->GetChannelValue(TCN_V, GetPixelData(TCN_V)).unitValue();
}

VariableType ChannelHelper_YUV::YUV2RGB_R(TranscoderChannelName luma) const
{
    float y, u, v;
    ReadYUV(luma, y, u, v);
    // Chroma is stored around 0.5, so 0.5 adds nothing. With BT.601, y = 0.5 and v = 1 give 0.5 +
    // 0.5 x 1.402 = 1.201, which is limited to 1.
    return VariableType::Float(unit01(y + (v - 0.5f) * m_fVToR));
}

VariableType ChannelHelper_YUV::YUV2RGB_G(TranscoderChannelName luma) const
{
    float y, u, v;
    ReadYUV(luma, y, u, v);
    return VariableType::Float(unit01(y - (u - 0.5f) * m_fUToG - (v - 0.5f) * m_fVToG));
}

VariableType ChannelHelper_YUV::YUV2RGB_B(TranscoderChannelName luma) const
{
    float y, u, v;
    ReadYUV(luma, y, u, v);
    return VariableType::Float(unit01(y + (u - 0.5f) * m_fUToB));
}

void ChannelHelper_YUV::GetInputChannels(ChannelHelper* input, float rgb[3]) const
{
    static const TranscoderChannelName aInputChannels[3] = {TCN_Red, TCN_Green, TCN_Blue};
    for (int i = 0; i < 3; ++i)
    {
        VariableType v;
        ReadInput(input, aInputChannels[i], v);
        // The transfer curves get values clamped to the unit range; without a conversion the value
        // passes unclamped, and the limits in the RGB2YUV methods apply later.
        rgb[i] = m_uConversion != 0 ? ConvertToColourSpace<float>(m_uConversion, v.clampedUnitValue())
                                    : v.unitValue();
    }
}

// On false the offsets may be partly updated and the table pointer may be stale, so ByteColour
// must not be used.
bool ChannelHelper_YUV::PrepareByteColour(const ChannelHelper* input, uint64_t count)
{
    static const TranscoderChannelName aInputChannels[3] = {TCN_Red, TCN_Green, TCN_Blue};
    for (int i = 0; i < 3; ++i)
    {
        const DirectRead* d = InputDirect(input, aInputChannels[i]);
        if (!d || d->kind != VK_Unsigned || d->bytes != 1 || d->bits != 8)
            return false;
        m_aByteOffset[i] = d->position;
    }
    if (m_uConversion == 0)
    {
        m_pByteUnit = detail::kUnit8.values;
        return true;
    }
    // A converted byte costs a transfer function; the table pays off only over a longer run.
    if (m_uConvertedFor != m_uConversion)
    {
        // Filling the table takes 256 conversions, against 3072 for the three colours of 1024
        // pixels. A table already filled for this code serves shorter runs too.
        if (count < 1024)
            return false;
        for (int v = 0; v < 256; ++v)
            m_aConvertedByte[v] = ConvertToColourSpace<float>(m_uConversion, detail::kUnit8.values[v]);
        // Code 0 has returned above, so the initial 0 here can't be mistaken for a filled table.
        m_uConvertedFor = m_uConversion;
    }
    m_pByteUnit = m_aConvertedByte;
    return true;
}

void ChannelHelper_YUV::StoreUnit(TranscoderChannelName name, float value) const
{
    // The direct store is tried first; the general path handles other layouts and skips a channel
    // the format lacks.
    if (StoreDirect(name, VariableType::Float(value)))
        return;
    if (const SPerChannelData* channel = m_pDescription->GetChannel(name))
        SetChannelUInt(*channel, VariableType::Float(value));
}

} // namespace moxtexture
