#pragma once

#include "codecs/AMTCImage.h"
#include "codecs/RUVEVTypes.h"

#include <cstdint>

/// The RUVEV decoders as they stood before their hot paths were rewritten: the
/// byte-exact reference for the tests, the fuzzer and the benchmark's baseline.
/// Same contracts as their namesakes in codecs/RUVEVDecoder.h and
/// codecs/AMTCDecompress.h.
namespace ruvevref
{

int MOXTDecompressRUVEV(const void* compressedData, int mode, int width, int height, unsigned char* output);

unsigned int ruvevDecompress(const unsigned char* compressedData, moxtexture::Pixel32* output,
                             unsigned int width, unsigned int height, unsigned char bpp);

int Decompress(const unsigned char* compressedData, int forceTwoBlocks, int secondGenSemantics, int channels,
               int bpp, uint32_t width, uint32_t height, int wrap, int visualise, int rasterOrder,
               AMTCImage* image);

int ruvev_decompress(const unsigned char* compressedData, unsigned char* output, uint32_t width,
                     uint32_t height, int secondGeneration, int is2bpp);

} // namespace ruvevref
