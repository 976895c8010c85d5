#pragma once

#include "codecs/AMTCImage.h"
#include "codecs/RUVEVTypes.h"

#include <cstdint>

/// Decodes a RUVEV surface of either generation to 8-bit RGBA, width x height
/// pixels with row stride width x 4. secondGeneration nonzero reads
/// second-generation blocks in raster order; zero reads first-generation blocks
/// in Morton order. is2bpp 1 selects 8 x 4 blocks, any other value 4 x 4. The
/// data holds ceil(width / block width) x ceil(height / 4) blocks of 8 bytes.
/// Returns 1, or 0 with the output untouched when a pointer is null, the padded
/// surface exceeds the working image limits (reported on standard error), or
/// first-generation block counts are not powers of two. maxThreads as for
/// MOXTDecompressRUVEV.
int ruvev_decompress(const unsigned char* compressedData, unsigned char* output, uint32_t width,
                     uint32_t height, int secondGeneration, int is2bpp, unsigned int maxThreads = 1);

/// The engine's decoder: fills width x height pixels of image (both multiples
/// of the block size) and sets its Width and Height. Only the arguments the
/// engine passes are supported: forceTwoBlocks 0, channels 4, bpp 2 or 4, wrap
/// 1, visualise 0. secondGenSemantics selects the colour word layout and the
/// hard transitions, rasterOrder raster rather than Morton block numbers.
/// Returns 1 when the image was filled, 0 without work when the arguments are
/// unsupported, the image is too small, or Morton block counts are not powers
/// of two.
int Decompress(const unsigned char* compressedData, int forceTwoBlocks, int secondGenSemantics, int channels,
               int bpp, uint32_t width, uint32_t height, int wrap, int visualise, int rasterOrder,
               AMTCImage* image);

/// Bilinear 8-bit colour of the pixel at offset (x, y) from block P's centre,
/// from the 5-bit colour / 4-bit alpha block colours P, Q, R, S.
void InterpolateColours(const moxtexture::Pixel32& p, const moxtexture::Pixel32& q,
                        const moxtexture::Pixel32& r, const moxtexture::Pixel32& s, int channels, int bpp,
                        int x, int y, unsigned char* output);

/// Sub-mode, weight (0 .. 8) and punch-through indicator of grid position
/// (x, y) of the unpacked 2 x 2 block group. centre makes a 4 bpp mode-1 value
/// use the weights 0, 3, 5, 8 without punch-through.
void GetModulationValue(int x, int y, int channels, int bpp, int centre, const int (*values)[8],
                        const int (*modes)[8], int* subMode, int* weight, int* punchThrough);
