#pragma once

#include <astcenc.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace codectest
{

/// astcenc's preset quality figures of presets 0 (fastest) to 4 (exhaustive),
/// written out here so that the codec's mapping is checked, not repeated.
inline float astcQuality(unsigned preset)
{
    static const float figures[] = {0.0f, 10.0f, 60.0f, 98.0f, 100.0f};
    return figures[preset];
}

/// One surface straight through libastcenc on one thread: the reference the
/// ASTC codec must equal. Texels are four 8-bit channels (LDR profiles) or four
/// half floats (HDR profile), slices one after another.
class ASTCDirect
{
public:
    /// A compressing context for the footprint and preset, or a decompressing
    /// one (flag 16) when preset is negative. ok() says whether astcenc took it.
    ASTCDirect(astcenc_profile profile, unsigned bx, unsigned by, unsigned bz, int preset)
        : m_profile(profile), m_bx(bx), m_by(by), m_bz(bz)
    {
        astcenc_config config;
        const bool decode = preset < 0;
        m_ok = astcenc_config_init(profile, bx, by, bz, decode ? 10.0f : astcQuality(unsigned(preset)),
                                   decode ? ASTCENC_FLG_DECOMPRESS_ONLY : 0, &config) == ASTCENC_SUCCESS &&
               astcenc_context_alloc(&config, 1, &m_context) == ASTCENC_SUCCESS;
    }
    ~ASTCDirect()
    {
        if (m_context)
            astcenc_context_free(m_context);
    }
    ASTCDirect(const ASTCDirect&) = delete;
    ASTCDirect& operator=(const ASTCDirect&) = delete;

    bool ok() const { return m_ok; }
    unsigned texelBytes() const { return hdr() ? 8 : 4; }
    size_t blockBytes(unsigned w, unsigned h, unsigned d) const
    {
        return size_t((w + m_bx - 1) / m_bx) * ((h + m_by - 1) / m_by) * ((d + m_bz - 1) / m_bz) * 16;
    }

    /// The blocks of one surface; empty when astcenc reports an error.
    std::vector<uint8_t> compress(const uint8_t* texels, unsigned w, unsigned h, unsigned d)
    {
        std::vector<uint8_t> blocks(blockBytes(w, h, d));
        std::vector<void*> slices = sliceTable(const_cast<uint8_t*>(texels), w, h, d);
        astcenc_image image{w, h, d, hdr() ? ASTCENC_TYPE_F16 : ASTCENC_TYPE_U8, slices.data()};
        if (astcenc_compress_image(m_context, &image, &kIdentity, blocks.data(), blocks.size(), 0) !=
                ASTCENC_SUCCESS ||
            astcenc_compress_reset(m_context) != ASTCENC_SUCCESS)
            return {};
        return blocks;
    }

    /// The texels of one surface; empty when astcenc reports an error.
    std::vector<uint8_t> decompress(const uint8_t* blocks, unsigned w, unsigned h, unsigned d)
    {
        std::vector<uint8_t> texels(size_t(w) * h * d * texelBytes());
        std::vector<void*> slices = sliceTable(texels.data(), w, h, d);
        astcenc_image image{w, h, d, hdr() ? ASTCENC_TYPE_F16 : ASTCENC_TYPE_U8, slices.data()};
        if (astcenc_decompress_image(m_context, blocks, blockBytes(w, h, d), &image, &kIdentity, 0) !=
            ASTCENC_SUCCESS)
            return {};
        return texels;
    }

private:
    static constexpr astcenc_swizzle kIdentity = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};

    bool hdr() const { return m_profile == ASTCENC_PRF_HDR; }
    std::vector<void*> sliceTable(uint8_t* base, unsigned w, unsigned h, unsigned d) const
    {
        std::vector<void*> slices(d);
        for (unsigned k = 0; k < d; ++k)
            slices[k] = base + size_t(k) * w * h * texelBytes();
        return slices;
    }

    astcenc_profile m_profile;
    unsigned m_bx, m_by, m_bz;
    astcenc_context* m_context = nullptr;
    bool m_ok = false;
};

} // namespace codectest
