#pragma once

#include "transcode/PerTextureData.h"

#include <cstdint>
#include <memory>

namespace moxtexture
{

/// A conversion between two packed letter formats that byte moves, a table of
/// the 256 values of an 8-bit source, or a direct rescale to 8 bits does with
/// exactly the bytes the channel objects write.
///
/// Chosen once per request from the two descriptions; afterwards only read, so
/// one object serves every run of the request on any thread.
class FastConversion
{
public:
    /// The fast conversion from input to output, or null when the pair needs the
    /// channel objects: planar, enumerated or colour-space-converted layouts
    /// other than an 8-bit source, depth, stencil, unspecified or other channels,
    /// luminance made from colours, pixels wider than 16 bytes.
    static std::unique_ptr<FastConversion> Choose(const SPerTextureData& input, const SPerTextureData& output);

    /// Converts count pixels from in to out.
    void Convert(const uint8_t* in, uint8_t* out, uint64_t count) const;

    /// The vector instructions the conversions use, for the whole process: the
    /// best the processor has (the default), or SSE2 alone, as a processor
    /// without SSSE3 runs them, for comparing the paths.
    enum class Vectors
    {
        Best,
        SSE2Only,
    };
    static void UseVectors(Vectors vectors);

    enum class Kind
    {
        /// 8-bit unsigned channels to 8-bit unsigned channels: each target byte a source byte or a constant.
        Bytes,
        /// 8-bit unsigned channels to any layout: each target channel looked up by its source byte.
        Table,
        /// 16-bit unsigned, half or float channels to 8-bit unsigned channels.
        Wide,
    };
    Kind GetKind() const { return m_Kind; }
    /// True when Convert may be given the same buffer for in and out: pixels of
    /// the same size, each read whole before it is written whole.
    bool InPlace() const;

private:
    FastConversion() = default;
    void ConvertBytes(const uint8_t* in, uint8_t* out, uint64_t count) const;
    void ConvertTable(const uint8_t* in, uint8_t* out, uint64_t count) const;
    void ConvertWide(const uint8_t* in, uint8_t* out, uint64_t count) const;
    bool BuildTable(const SPerTextureData& input, const SPerTextureData& output);

    /// Where one target byte (Bytes, Wide) or channel (Table) takes its value from.
    struct Source
    {
        uint32_t offset = 0;   ///< byte offset of the source element in its pixel
        uint8_t kind = 0;      ///< 0 constant; Wide: 1 unsigned 16, 2 float32, 3 half
        uint8_t bits = 0;      ///< the value's width tag (Wide)
        bool signedHalf = false;
        uint8_t constant = 0; ///< the byte of a constant (Bytes, Wide)
    };

    Kind m_Kind = Kind::Bytes;
    uint32_t m_uInBytes = 0;
    uint32_t m_uOutBytes = 0;
    uint32_t m_uTargets = 0;
    Source m_Sources[16];
    uint32_t m_uTargetOffsets[16] = {};
    /// Table: per channel, the bits of the target pixel it writes (two 64-bit halves).
    uint64_t m_Footprint[16][2] = {};
    uint64_t m_Written[2] = {};
    uint64_t m_Constant[2] = {};
    /// Table: the target pixel converted from a source pixel whose every channel holds the index.
    uint64_t m_Table[256][2] = {};
};

} // namespace moxtexture
