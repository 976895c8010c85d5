/*
 * Draws the built-in textures and serialises them into legacy MOX bytes. A Make function picks a
 * pattern, size, pixel format and flags, and gets back pictures with their rows flipped and a
 * chain of levels under each face. WriteLegacyMOX then turns the levels into bytes, joins them and
 * puts a header in front whose fields come from the same struct.
 */
#include "media_gen/Textures.h"

#include "media_gen/RUVEVEncoder.h"
#include "media_gen/TexturePatterns.h"
#include "texture/MOXFileFormat.h"

#include <stdexcept>

namespace
{

using namespace moxtexture;

SGenTexture Textured(const std::string& name, EGenPixels pixels, uint32_t flags, const SGenImage& picture,
                     unsigned levels)
{
    SGenTexture texture;
    texture.name = name;
    texture.pixels = pixels;
    texture.flags = flags;
    texture.faces.push_back(MipChain(FlipRows(picture), levels));
    return texture;
}

// The low byte 0x19 is the legacy pixel type and must agree with EGenPixels::RUVEV4, because the
// encoding and the bit count follow the enum and not these flags.
const uint32_t c_ruvevFlags = 0x19 | MOX_LEGACY_FLAG_MIPMAPS | 0x200 | MOX_LEGACY_FLAG_VERTICAL_FLIP;

std::vector<uint8_t> LevelBytes(const SGenImage& level, EGenPixels pixels)
{
    if (pixels != EGenPixels::RUVEV4)
        return level.pixels;
    // The codec works on surfaces of at least 8 x 8; smaller levels fill one of those
    // with their picture repeated, and the reader shows its top-left corner.
    const SGenImage surface =
        level.width < 8 || level.height < 8
            ? Tile(level, level.width < 8 ? 8 : level.width, level.height < 8 ? 8 : level.height)
            : level;
    // An empty result stops the build, since a level left out would shift the later ones in the
    // file. At 4 bits per pixel a 4 x 4 level, tiled to 8 x 8, takes 32 bytes instead of 8.
    std::vector<uint8_t> bytes = EncodeRUVEV4(surface);
    if (bytes.empty())
        throw std::runtime_error("RUVEV encoding failed");
    return bytes;
}

} // namespace

SGenTexture MakeDefaultTexture()
{
    // 512 halves down to 1 in ten sizes, hence 10 levels.
    return Textured("__defaulttexture.mox", EGenPixels::RUVEV4, c_ruvevFlags, DefaultPattern(512), 10);
}

SGenTexture MakeBaseMap()
{
    return Textured("kalmir_basemap.mox", EGenPixels::RUVEV4, c_ruvevFlags, BasePattern(256), 9);
}

SGenTexture MakeCubeMap()
{
    SGenTexture texture;
    texture.name = "kalmir_cubemap.mox";
    texture.pixels = EGenPixels::RUVEV4;
    texture.flags = c_ruvevFlags | MOX_LEGACY_FLAG_CUBE_MAP;
    for (int face = 0; face < 6; ++face)
        texture.faces.push_back(MipChain(FlipRows(CubeFacePattern(128, face)), 8));
    return texture;
}

SGenTexture MakeNormalMap()
{
    // A single level, so the mipmap flag is left out and the header's count becomes 0.
    return Textured("kalmir_normalmap.mox", EGenPixels::RGBA8888,
                    0x12 | MOX_LEGACY_FLAG_BUMP_MAP | MOX_LEGACY_FLAG_VERTICAL_FLIP, NormalPattern(256), 1);
}

SGenTexture MakeReflectMap()
{
    return Textured("kalmir_reflectmap.mox", EGenPixels::RUVEV4, c_ruvevFlags, ReflectionPattern(256), 9);
}

SGenTexture MakeRefractMap()
{
    return Textured("kalmir_refractmap.mox", EGenPixels::RUVEV4, c_ruvevFlags, RefractionPattern(512), 10);
}

SGenTexture MakeThicknessMap()
{
    return Textured("kalmir_thicknessmap.mox", EGenPixels::I8,
                    0x16 | MOX_LEGACY_FLAG_MIPMAPS | MOX_LEGACY_FLAG_VERTICAL_FLIP, ThicknessPattern(256), 9);
}

// Needs at least one face with one level, since the header takes its size from the first.
std::vector<uint8_t> WriteLegacyMOX(const SGenTexture& texture)
{
    std::vector<uint8_t> data;
    for (const auto& levels : texture.faces)
    {
        for (const SGenImage& level : levels)
        {
            const std::vector<uint8_t> bytes = LevelBytes(level, texture.pixels);
            data.insert(data.end(), bytes.begin(), bytes.end());
        }
    }

    const SGenImage& top = texture.faces.front().front();
    MOXTextureHeaderV2 header;
    header.u32Height = top.height;
    header.u32Width = top.width;
    // The top level is not counted: ten levels give 9.
    header.u32MIPMapCount = uint32_t(texture.faces.front().size() - 1);
    header.u32Flags = texture.flags;
    header.u32DataSize = uint32_t(data.size());
    switch (texture.pixels)
    {
    case EGenPixels::RUVEV4:
        header.u32BitCount = 4;
        break;
    case EGenPixels::RGBA8888:
        header.u32BitCount = 32;
        header.u32RBitMask = 0x000000FF;
        header.u32GBitMask = 0x0000FF00;
        header.u32BBitMask = 0x00FF0000;
        header.u32AlphaBitMask = 0xFF000000;
        break;
    case EGenPixels::I8:
        // One byte serves red, green and blue alike, so the three masks are equal.
        header.u32BitCount = 8;
        header.u32RBitMask = 0xFF;
        header.u32GBitMask = 0xFF;
        header.u32BBitMask = 0xFF;
        break;
    }
    header.u32NumSurfaces = uint32_t(texture.faces.size());

    std::vector<uint8_t> file(MOX_HEADER_V2_SIZE);
    writeHeaderV2(header, file.data());
    file.insert(file.end(), data.begin(), data.end());
    return file;
}
