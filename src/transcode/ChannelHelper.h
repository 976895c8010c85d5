#pragma once

#include "transcode/ColourSpace.h"
#include "transcode/PerTextureData.h"
#include "transcode/SampleWord.h"
#include "transcode/VariableType.h"

#include <cstdint>
#include <memory>

namespace moxtexture
{

/// Walks the pixels of one run of texture data in one pixel format.
///
/// As a reader it hands out the value of a named channel of the current pixel,
/// with a substitute when the format lacks the channel; as a writer it pulls
/// every channel it needs from a reader, converts type, width and colour space,
/// and stores the result into its own pixels. A writer never moves either side
/// past the count of pixels it is given. The object does not own the pixels or
/// the description; it belongs to one run on one thread.
class ChannelHelper
{
public:
    ChannelHelper(const SPerTextureData* description, uint8_t* pixels);
    virtual ~ChannelHelper() = default;
    ChannelHelper(const ChannelHelper&) = delete;
    ChannelHelper& operator=(const ChannelHelper&) = delete;

    /// Reader side: the value of channel name of the current pixel.
    virtual void GetChannelFromInput(TranscoderChannelName name, VariableType& value);
    /// Writer side: converts one surface of width x height x depth pixels from input.
    virtual void SetOutputChannels(ChannelHelper* input, unsigned int width, unsigned int height,
                                   unsigned int depth);
    /// Writer side: converts a run of count pixels from input.
    virtual void SetOutputChannels(ChannelHelper* input, unsigned long count);
    /// Moves on to the next pixel.
    virtual void NextPixel();
    /// Tells a planar object the size of its surface; nothing for packed formats.
    virtual void SetCbCrPlaneDataOffsets(unsigned int width, unsigned int height);
    /// The sample word of the plane of channel name for the current pixel.
    virtual uint8_t* GetPixelData(TranscoderChannelName name) const;

    /// Stores value into channel of the current pixel as an unsigned integer of the channel's width.
    void SetChannelUInt(const SPerChannelData& channel, const VariableType& value) const;
    /// Chooses the colour-space conversion from source's colour space to this
    /// object's, and notes whether source's channels may be read in place.
    void SetColourSpaceTransform(const ChannelHelper* source);

    const SPerTextureData* GetDescription() const { return m_pDescription; }
    ColourSpaceFromTo GetConversionCode() const { return m_uConversion; }

protected:
    /// input's value of channel name, as input->GetChannelFromInput gives it;
    /// channels a plain reader holds as whole elements are read in place.
    void ReadInput(ChannelHelper* input, TranscoderChannelName name, VariableType& value) const
    {
        if (m_bPlainInput && name < TCN_NumNames)
        {
            const DirectRead& d = input->m_Direct[name];
            if (d.kind != VK_None)
            {
                value = {readElement(input->m_pCurrentPixel, d.position, d.bytes), d.kind, d.bits};
                input->m_uUsedChannels |= 1u << name;
                return;
            }
        }
        input->GetChannelFromInput(name, value);
    }
    /// Stores value into channel name as SetChannelUInt would, when the channel
    /// is a whole unsigned element of this object's pixels; false otherwise.
    bool StoreDirect(TranscoderChannelName name, const VariableType& value) const
    {
        if (name >= TCN_NumNames || m_Direct[name].kind != VK_Unsigned)
            return false;
        const DirectRead& d = m_Direct[name];
        writeElement(GetPixelData(name), d.position, d.bytes, value.toUint(d.bits));
        return true;
    }
    /// Notes whether input is a reader of this base class, whose channels ReadInput may read in place.
    void PrepareInput(const ChannelHelper* input);
    /// Stores value into channel of the current pixel by the channel's data type.
    void WriteChannel(const SPerChannelData& channel, const VariableType& value) const;
    /// The value of a channel this object's format has, marked as used.
    VariableType TakeChannel(TranscoderChannelName name);
    bool IsUsed(TranscoderChannelName name) const { return (m_uUsedChannels >> name) & 1u; }
    /// The maximum range stored with the texture (RGBM, RGBD); 1 when there is none.
    float MaximumRange() const;
    /// The reader's red, green and blue as clamped unit values in this writer's colour space.
    void ReadColour(ChannelHelper* input, float rgb[3]) const;
    /// The answer of a packed-format reader for a channel its format does not
    /// hold: alpha is opaque, anything else 0.
    static VariableType AbsentChannel(TranscoderChannelName name);
    /// Stores {value, unsigned, bits} into channel name when the format has it.
    void StoreUnsigned(TranscoderChannelName name, uint32_t value, uint8_t bits) const;

    const SPerTextureData* m_pDescription;
    uint8_t* m_pCurrentPixel;
    uint32_t m_uBytesPerPixel;
    ColourSpaceFromTo m_uConversion = 0;
    uint32_t m_uUsedChannels = 0;

    /// How a channel held as a whole unsigned integer or float32 element is read:
    /// kind VK_None for every other channel.
    struct DirectRead
    {
        uint64_t position = 0;
        uint8_t kind = VK_None;
        uint8_t bytes = 0;
        uint8_t bits = 0;
    };
    /// The in-place read ReadInput makes of input's channel name; null when it asks input instead.
    const DirectRead* InputDirect(const ChannelHelper* input, TranscoderChannelName name) const
    {
        if (!m_bPlainInput || name >= TCN_NumNames || input->m_Direct[name].kind == VK_None)
            return nullptr;
        return &input->m_Direct[name];
    }
    /// This object's own element of channel name; StoreDirect stores it when its kind is VK_Unsigned.
    const DirectRead& OwnDirect(TranscoderChannelName name) const { return m_Direct[name]; }
    /// input's current pixel and the bytes from one of its pixels to the next.
    static const uint8_t* PixelOf(const ChannelHelper* input) { return input->m_pCurrentPixel; }
    static uint32_t PixelStepOf(const ChannelHelper* input) { return input->m_uBytesPerPixel; }
    /// Moves a reader of this base class on by count pixels, as count calls of NextPixel would.
    static void SkipPlainPixels(ChannelHelper* input, uint64_t count)
    {
        input->m_pCurrentPixel += count * input->m_uBytesPerPixel;
        input->m_uUsedChannels = 0;
    }

private:
    DirectRead m_Direct[TCN_NumNames];
    bool m_bPlainInput = false;

    void WriteSigned(const SPerChannelData& channel, const VariableType& value) const;
    void WriteFloat(const SPerChannelData& channel, const VariableType& value) const;
    /// Replaces the bits of a masked channel in its sample word.
    void WriteMasked(const SPerChannelData& channel, uint64_t bits) const;
    /// Stores an aligned channel's element; false when it lies outside the sample word.
    bool WriteElement(const SPerChannelData& channel, uint32_t element) const;
    VariableType Substitute(TranscoderChannelName name);
};

/// A new object of the class that suits description's pixel format, positioned
/// on pixels.
std::unique_ptr<ChannelHelper> CreateChannelHelper(const SPerTextureData* description, uint8_t* pixels);

} // namespace moxtexture
