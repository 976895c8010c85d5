/*
 * Stores high dynamic range RGB as two 8-bit RUVEV textures, one of log luminance and one of each
 * channel's share of it. Encoding is sequential: the luminance texture is compressed and decoded
 * again, and the shares are divided by that decoded value, so that multiplying the two later
 * offsets part of its compression error. Decoding unpacks both and multiplies them per pixel. Both
 * directions and the size query take padded sizes and the second texture's offset from one layout
 * calculation, so changing it changes the stored format.
 */
#include "codecs/RUVEVHDRCodec.h"

#include "codecs/AMTCDecompress.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace moxtexture
{

namespace
{

struct HDRFormat
{
    RUVEVGeneration generation;
    // Only the second rate varies: the first texture takes 4 bpp, so 6 bpp means 4 + 2 and 8 bpp
    // means 4 + 4.
    RUVEVBitsPerPixel secondBpp;
};

bool hdrFormat(LumakitPixelFormat format, HDRFormat& f)
{
    switch (format)
    {
    case LPF_RUVEV1_HDR_6bpp: f = {RUVEV_GENERATION_1, RUVEV_2BPP}; return true;
    case LPF_RUVEV1_HDR_8bpp: f = {RUVEV_GENERATION_1, RUVEV_4BPP}; return true;
    case LPF_RUVEV2_HDR_6bpp: f = {RUVEV_GENERATION_2, RUVEV_2BPP}; return true;
    case LPF_RUVEV2_HDR_8bpp: f = {RUVEV_GENERATION_2, RUVEV_4BPP}; return true;
    default: return false;
    }
}

// Block footprints less one, by generation (first, second) and bit rate
// (4 bpp, 2 bpp): the padded size is the next multiple of the footprint.
constexpr uint64_t masks[2][2][2] = {{{7, 7}, {15, 7}}, {{3, 3}, {7, 3}}};

void RoundDimensionsToBlockSize(uint64_t w, uint64_t h, RUVEVGeneration g, RUVEVBitsPerPixel bpp, uint64_t& pw,
                                uint64_t& ph)
{
    const uint64_t* mask = masks[g == RUVEV_GENERATION_1 ? 0 : 1][bpp == RUVEV_2BPP ? 1 : 0];
    pw = (w + mask[0]) & ~mask[0];
    ph = (h + mask[1]) & ~mask[1];
}

// Padded pixel sizes of the two textures; the second follows the first directly, so firstBytes is
// also its offset. A 10 x 10 second-generation surface at 4 + 2 bpp pads to 12 x 12 and 16 x 12,
// giving 72 + 48 = 120 bytes.
struct Layout
{
    uint64_t pw1, ph1, pw2, ph2;
    uint64_t firstBytes() const { return pw1 * ph1 / 2; }
    uint64_t total(RUVEVBitsPerPixel bpp) const { return firstBytes() + pw2 * ph2 / (bpp == RUVEV_2BPP ? 4 : 2); }
};

Layout layout(uint64_t w, uint64_t h, const HDRFormat& f)
{
    Layout l;
    RoundDimensionsToBlockSize(w, h, f.generation, RUVEV_4BPP, l.pw1, l.ph1);
    RoundDimensionsToBlockSize(l.pw1, l.ph1, f.generation, f.secondBpp, l.pw2, l.ph2);
    return l;
}

float luminance(const float* p)
{
    // Zero comes first in each max because std::max returns its first argument when the comparison
    // fails, so a NaN channel counts as 0 just like a negative one.
    return 0.25f * std::max(0.0f, p[0]) + 0.5f * std::max(0.0f, p[1]) + 0.25f * std::max(0.0f, p[2]);
}

unsigned char share(float channel, float y, float scale)
{
    // The scales equal the luminance weights, so a pure colour can reach full range: red alone has
    // y = R / 4, and R / y x 0.25 x 255 = 255.
    const float v = std::round(std::max(0.0f, channel) / y * scale * 255.0f);
    // Limited while still a float, since converting an out-of-range float to unsigned char is
    // undefined; a decoded y below the true luminance can push v past 255.
    return static_cast<unsigned char>(std::min(v, 255.0f));
}

// Fills the columns and rows beyond w x h of a pw x ph RGBA image by repeating
// the surface from its start.
void repeatSurface(std::vector<unsigned char>& image, uint64_t w, uint64_t h, uint64_t pw, uint64_t ph)
{
    // Rows inside the surface start at w and rows below it at 0, so the modulo source is always an
    // original pixel; w and h must not be zero. Width 10 padded to 12 copies columns 0 and 1.
    for (uint64_t y = 0; y < ph; ++y)
        for (uint64_t x = (y < h ? w : 0); x < pw; ++x)
            for (int c = 0; c < 4; ++c)
                image[(y * pw + x) * 4 + c] = image[((y % h) * pw + x % w) * 4 + c];
}

} // namespace

void hdrLogLuminanceTexel(const float* rgb, unsigned char* rgba)
{
    const float lum = luminance(rgb);
    const float logL = std::min(std::max((std::log2(std::max(lum, 0.000001f)) * 16.0f + 255.0f) * 0.5f, 0.0f), 255.0f);
    // Floor and ceiling together keep half a step: luminance 1 gives L = 127.5, stored as 127 and
    // 128, whose sum 255 decodes to 2^0 = 1.
    rgba[0] = static_cast<unsigned char>(std::floor(logL));
    rgba[1] = static_cast<unsigned char>(std::ceil(logL));
    rgba[2] = 0;
    rgba[3] = 255;
}

float hdrDecodedLuminance(const unsigned char* rgba)
{
    // The sum spans 0 to 510, so the exponent stays within about 15.94 of zero and the result is
    // positive, which lets share divide by it.
    return std::exp2(float(int(rgba[0]) + int(rgba[1]) - 255) * 0.0625f);
}

void hdrShareTexel(const float* rgb, float y, unsigned char* rgba)
{
    rgba[0] = share(rgb[0], y, 0.25f);
    rgba[1] = share(rgb[1], y, 0.5f);
    rgba[2] = share(rgb[2], y, 0.25f);
    rgba[3] = 255;
}

unsigned int MOXTCHDRFmtSize(unsigned int width, unsigned int height, LumakitPixelFormat format)
{
    HDRFormat f;
    if (!hdrFormat(format, f))
        return 0;
    const uint64_t bytes = layout(width, height, f).total(f.secondBpp);
    return bytes > UINT32_MAX ? 0 : static_cast<unsigned int>(bytes);
}

int CompressDualTextureLogYUVW(const float* source, void* output, unsigned int width, unsigned int height,
                               LumakitCompressorQuality quality, RUVEVBitsPerPixel bpp, RUVEVGeneration generation,
                               unsigned int maxThreads)
{
    if (!source || !output || width == 0 || height == 0)
        return 0;
    const Layout l = layout(width, height, {generation, bpp});
    if (l.total(bpp) > UINT32_MAX)
        return 0;

    std::vector<unsigned char> first(size_t(l.pw1 * l.ph1 * 4));
    for (uint64_t y = 0; y < height; ++y)
        for (uint64_t x = 0; x < width; ++x)
            hdrLogLuminanceTexel(source + (y * width + x) * 3, &first[(y * l.pw1 + x) * 4]);
    repeatSurface(first, width, height, l.pw1, l.ph1);
    unsigned char* out = static_cast<unsigned char*>(output);
    // The decode reads what the compressor has just written, so the order is fixed. It also
    // overwrites first, which from here on holds decoded texels and no longer the source's.
    if (!InvokeCompressor(first.data(), out, unsigned(l.pw1), unsigned(l.ph1), generation, RUVEV_4BPP, quality,
                          maxThreads) ||
        !ruvev_decompress(out, first.data(), uint32_t(l.pw1), uint32_t(l.ph1), generation, 0, maxThreads))
        return 0;

    // The shares are taken against the luminance as the decoder will see it.
    std::vector<unsigned char> second(size_t(l.pw2 * l.ph2 * 4));
    for (uint64_t y = 0; y < height; ++y)
        for (uint64_t x = 0; x < width; ++x)
            hdrShareTexel(source + (y * width + x) * 3, hdrDecodedLuminance(&first[(y * l.pw1 + x) * 4]),
                          &second[(y * l.pw2 + x) * 4]);
    repeatSurface(second, width, height, l.pw2, l.ph2);
    return InvokeCompressor(second.data(), out + l.firstBytes(), unsigned(l.pw2), unsigned(l.ph2), generation, bpp,
                            quality, maxThreads)
               ? 1
               : 0;
}

unsigned int MOXTCHDRCompress(const CMOXTexture& source, CMOXTexture& target, LumakitPixelFormat format,
                              LumakitCompressorQuality quality, unsigned int maxThreads)
{
    HDRFormat f;
    if (!hdrFormat(format, f) || source.getNumMIPLevels() == 0 || source.getDepth() >= 2)
        return 0;
    uint64_t total = 0;
    for (uint32_t j = 0; j < source.getNumMIPLevels(); ++j)
        for (uint32_t k = 0; k < source.getNumArrayMembers(); ++k)
            for (uint32_t l = 0; l < source.getNumFaces(); ++l)
            {
                const uint32_t w = std::max(1u, source.getWidth() >> j), h = std::max(1u, source.getHeight() >> j);
                // Halving keeps a power of two, with 1 as the lowest size, and so does padding to
                // whole blocks, so a power-of-two base passes at every level.
                if (f.generation == RUVEV_GENERATION_1 && ((w & (w - 1)) != 0 || (h & (h - 1)) != 0))
                    return 0;
                const uint8_t* src = source.getDataPtr(j, k, l);
                uint8_t* dst = target.getDataPtr(j, k, l);
                if (!src || !dst ||
                    !CompressDualTextureLogYUVW(reinterpret_cast<const float*>(src), dst, w, h,
                                                std::min(quality, LumakitCompressorQuality(7)), f.secondBpp,
                                                f.generation, maxThreads))
                    return 0;
                total += MOXTCHDRFmtSize(w, h, format);
                if (total > UINT32_MAX)
                    return 0;
            }
    return static_cast<unsigned int>(total);
}

bool DecompressDualTextureLogYUVW(const unsigned char* data, float* output, unsigned int width,
                                  unsigned int height, RUVEVBitsPerPixel bpp, RUVEVGeneration generation)
{
    if (!data || !output || width == 0 || height == 0)
        return false;
    const Layout l = layout(width, height, {generation, bpp});
    std::vector<unsigned char> first(size_t(l.pw1 * l.ph1 * 4)), second(size_t(l.pw2 * l.ph2 * 4));
    if (!ruvev_decompress(data, first.data(), uint32_t(l.pw1), uint32_t(l.ph1), generation, 0) ||
        !ruvev_decompress(data + l.firstBytes(), second.data(), uint32_t(l.pw2), uint32_t(l.ph2), generation,
                          bpp == RUVEV_2BPP ? 1 : 0))
        return false;
    for (uint64_t y = 0; y < height; ++y)
        for (uint64_t x = 0; x < width; ++x)
        {
            const float yd = hdrDecodedLuminance(&first[(y * l.pw1 + x) * 4]);
            const unsigned char* s = &second[(y * l.pw2 + x) * 4];
            float* o = output + (y * width + x) * 3;
            // Undoes the scales of hdrShareTexel. White at 1.0 with yd = 1 is stored as shares 64,
            // 128, 64 and returns 64 / 255 x 4 = 128 / 255 x 2, about 1.004.
            o[0] = float(s[0]) / 255.0f * 4.0f * yd;
            o[1] = float(s[1]) / 255.0f * 2.0f * yd;
            o[2] = float(s[2]) / 255.0f * 4.0f * yd;
        }
    return true;
}

unsigned int MOXTCHDRDecompress(const void* data, void* output, unsigned int width, unsigned int height,
                                LumakitPixelFormat format)
{
    HDRFormat f;
    const uint64_t bytes = uint64_t(width) * height * 12;
    // The order of the tests matters: f is filled before it is used, and the size limit is checked
    // before output is written.
    if (!hdrFormat(format, f) || bytes > UINT32_MAX ||
        !DecompressDualTextureLogYUVW(static_cast<const unsigned char*>(data), static_cast<float*>(output), width,
                                      height, f.secondBpp, f.generation))
        return 0;
    return static_cast<unsigned int>(bytes);
}

} // namespace moxtexture
