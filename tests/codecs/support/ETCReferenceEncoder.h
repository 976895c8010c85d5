#pragma once

#include "codecs/ETCBlockEncoder.h"

#include <cstdint>

namespace codectest
{

/// The ETC colour-block encoder before its half-block fit was vectorised:
/// moxtexture::etc::EncodeColourBlock as it stood, for comparing bytes and speed.
uint64_t ReferenceEncodeColourBlock(const int texels[16][4], uint16_t transparent,
                                    const moxtexture::etc::ColourBlockOptions& options);

} // namespace codectest
