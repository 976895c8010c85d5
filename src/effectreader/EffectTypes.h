#pragma once

#include <cstdint>

namespace mox
{

/// Stage of a shader.
enum class ShaderType : uint32_t
{
    Unspecified = 0,
    Vertex = 1,
    Fragment = 2,
    TessControl = 4,
    TessEvaluation = 5,
    Geometry = 6,
};

/// Shape of a GPU data type: bit 0 floating point, bits 1-2 rows minus one,
/// bits 3-4 columns minus one. Integer, unsigned and boolean types of one
/// shape share a value.
enum class GpuDatatypes : uint32_t
{
    Integer = 0,
    Float32 = 1,
    ivec2 = 2,
    vec2 = 3,
    ivec3 = 4,
    vec3 = 5,
    ivec4 = 6,
    vec4 = 7,
    mat2x2 = 11,
    mat2x3 = 13,
    mat2x4 = 15,
    mat3x2 = 19,
    mat3x3 = 21,
    mat3x4 = 23,
    mat4x2 = 27,
    mat4x3 = 29,
    mat4x4 = 31,
    None = 0xFFFFFFFFu,
};

/// Sampler filter.
enum class Filter : uint8_t
{
    Nearest = 0,
    Linear = 1,
    None = 2,
    Cubic = 3,
};

/// Sampler address mode (only the two the reader knows).
enum class SamplerAddressMode : uint8_t
{
    Repeat = 0,
    Clamp = 2,
};

/// Lifetime scope of a buffer or uniform.
enum class ScopeKind : uint32_t
{
    Automatic = 1,
    Model = 2,
    Effect = 3,
    Node = 4,
    BoneBatch = 5,
};

/// Pixel format of a texture: channel letters in the low four bytes (first
/// channel lowest), their bit widths in the high four bytes in the same order.
struct TextureFormat
{
    uint64_t pixelFormat = 0;
    /// 0-3 8-bit, 4-7 16-bit, 8-11 32-bit (unsigned normalised, signed
    /// normalised, unsigned integer, signed integer); 12 signed float.
    uint32_t variableType = 0;
    /// 0 linear, 1 sRGB.
    uint32_t colourSpace = 0;

    /// Packs up to four channel letters with their widths.
    static constexpr uint64_t pack(const char* letters, uint8_t w0, uint8_t w1 = 0, uint8_t w2 = 0, uint8_t w3 = 0)
    {
        uint64_t value = 0;
        const uint8_t widths[4] = {w0, w1, w2, w3};
        for (int i = 0; i < 4 && letters[i] != '\0'; ++i)
            value |= (uint64_t(uint8_t(letters[i])) << (8 * i)) | (uint64_t(widths[i]) << (32 + 8 * i));
        return value;
    }

    /// 8-bit red, green, blue, alpha, unsigned normalised, linear.
    static constexpr TextureFormat rgba8() { return TextureFormat{pack("rgba", 8, 8, 8, 8), 0, 0}; }

    bool operator==(const TextureFormat& o) const
    {
        return pixelFormat == o.pixelFormat && variableType == o.variableType && colourSpace == o.colourSpace;
    }
};

} // namespace mox
