#pragma once

#include "texture/LumakitEnums.h"

namespace moxtexture
{

/// Encodes one channel of a 4 x 4 block into an 8-byte interpolated channel
/// block (BC3 alpha, BC4, BC5). pixels points at the block's top-left RGBA pixel,
/// stride is the row stride in pixels; channel 1, 2 or 3 picks red, green or blue,
/// any other value alpha. signedData reads the channel as two's-complement values.
void StoreInterpolatedChannel(const unsigned int* pixels, unsigned int* block, unsigned int stride,
                              LumakitChannelName channel, bool signedData);

/// The eight palette entries of a channel block whose first two bytes are the
/// low 16 bits of endpoints, each shifted left by shift bits. Unsigned entries are
/// 0 to 255; with signedData the endpoints are two's-complement and entries run
/// from -128 to 127.
void DecompressInterpolatedChannelData(int* palette, unsigned int endpoints, unsigned int shift,
                                       bool signedData);

} // namespace moxtexture
