#pragma once

#include "texture/MOXFileFormat.h"

#include <cstdint>

extern "C"
{

    /// Caller-supplied allocation: returns bytes bytes, or null.
    typedef void* (*LumakitAllocator)(uint64_t bytes);

    /// Allocates, through allocate, a version 3 header followed by room for a texture
    /// of the given size (with a full MIP chain when mipChain is set), each level
    /// enlarged to the minimum dimensions, and writes the header (pixel format unset,
    /// one surface, one face, no metadata). Returns null when allocate does, or when
    /// the size cannot be represented.
    moxtexture::MOXTextureHeaderV3* Lumakit_TextureCreateRaw(uint32_t width, uint32_t height, uint32_t depth,
                                                             uint32_t minWidth, uint32_t minHeight,
                                                             uint32_t minDepth, uint32_t bitsPerPixel,
                                                             bool mipChain, LumakitAllocator allocate);

    /// Fills destinationWidth x destinationHeight elements of elementSize bytes by
    /// repeating the source as a tile; in twiddled (Morton) order when twiddled is set.
    /// The caller provides buffers of the right size; twiddled dimensions stay below 65536.
    void Lumakit_TextureLoadTiled(uint8_t* destination, uint32_t destinationWidth, uint32_t destinationHeight,
                                  const uint8_t* source, uint32_t sourceWidth, uint32_t sourceHeight,
                                  uint32_t elementSize, bool twiddled);
}
