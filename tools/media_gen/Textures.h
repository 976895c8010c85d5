#pragma once

#include "media_gen/GenImage.h"

#include <cstdint>
#include <string>
#include <vector>

/** How the levels of a texture are stored. */
enum class EGenPixels
{
    RUVEV4,   ///< first-generation RUVEV, 4 bits per pixel (legacy pixel type 0x19)
    RGBA8888, ///< four 8-bit channels (legacy pixel type 0x12)
    I8,       ///< one 8-bit channel (legacy pixel type 0x16)
};

/**
 * One built-in texture: its pictures per face and level in the order they are stored
 * (rows bottom first, as the vertical-flip flag of the header says), and how they are
 * written.
 */
struct SGenTexture
{
    std::string name;
    EGenPixels pixels = EGenPixels::RUVEV4;
    uint32_t flags = 0;                        ///< legacy flags word
    std::vector<std::vector<SGenImage>> faces; ///< [face][level]
};

/** The seven built-in textures, in the order they are registered among themselves. */
SGenTexture MakeDefaultTexture();
SGenTexture MakeBaseMap();
SGenTexture MakeCubeMap();
SGenTexture MakeNormalMap();
SGenTexture MakeReflectMap();
SGenTexture MakeRefractMap();
SGenTexture MakeThicknessMap();

/**
 * The MOX file: a legacy version 2 header of 52 bytes, then for every face its levels,
 * largest first (RUVEV levels below 8 x 8 take the space of 8 x 8).
 */
std::vector<uint8_t> WriteLegacyMOX(const SGenTexture& texture);
