/*
 * Decodes UASTC blocks by plain formulas as a reference for tests, and makes random valid blocks.
 * The 16-bit decoder unpacks the block, widens the endpoints of each texel's subset and
 * interpolates them by the texel's weight; the 8-bit decoder only rounds that result.
 */
#include "support/UASTCReference.h"


using namespace moxtexture;

namespace codectest
{

namespace
{

// The 16-bit interpolation of the ASTC format text.
uint16_t interpolate(unsigned lo, unsigned hi, unsigned w)
{
    // Replicates each byte, so 255 becomes 65535. The weight must lie in 0 to 64: with ends 0 and
    // 255 and weight 32 the result is (65535 * 32 + 32) >> 6 = 32768.
    lo = lo << 8 | lo;
    hi = hi << 8 | hi;
    return uint16_t((lo * (64 - w) + hi * w + 32) >> 6);
}

// A texel is an anchor when no earlier texel shares its subset, so texel 0 is one in every
// pattern.
bool isAnchor(unsigned mode, unsigned pattern, unsigned texel)
{
    for (unsigned i = 0; i < texel; ++i)
        if (UASTCSubsetOf(mode, pattern, i) == UASTCSubsetOf(mode, pattern, texel))
            return false;
    return true;
}

} // namespace

void decodeUASTCReference(const uint8_t block[16], uint8_t rgba[64])
{
    uint16_t wide[64];
    decodeUASTCReference16(block, wide);
    // Rounds to the nearest: 32768 gives 128.
    for (unsigned i = 0; i < 64; ++i)
        rgba[i] = uint8_t((wide[i] * 255u + 32767) / 65535);
}

void decodeUASTCReference16(const uint8_t block[16], uint16_t rgba[64])
{
    SUASTCBlock b;
    if (!UnpackUASTCBlock(block, b))
    {
        for (unsigned i = 0; i < 64; ++i)
            rgba[i] = i % 4 == 1 ? 0 : 0xFFFF;
        return;
    }
    if (b.mode == kUASTCSolidMode)
    {
        for (unsigned i = 0; i < 64; ++i)
            rgba[i] = uint16_t(b.solid[i % 4] * 257);
        return;
    }
    const SUASTCMode& m = UASTCMode(unsigned(b.mode));
    for (unsigned i = 0; i < 16; ++i)
    {
        const unsigned s = UASTCSubsetOf(unsigned(b.mode), b.pattern, i);
        // Channels the mode does not store keep both ends at 255, so a three-component mode
        // decodes with full alpha.
        unsigned lo[4] = {255, 255, 255, 255}, hi[4] = {255, 255, 255, 255};
        for (unsigned c = 0; c < m.comps; ++c)
        {
            // Values are stored in low and high pairs, by component within subset: subset 1,
            // component 2 of three has its pair at 10 and 11.
            const unsigned at = (s * m.comps + c) * 2;
            lo[c] = UnquantiseASTCEndpoint(m.tq, m.ebits, b.tq[at], b.bits[at]);
            hi[c] = UnquantiseASTCEndpoint(m.tq, m.ebits, b.tq[at + 1], b.bits[at + 1]);
        }
        if (m.comps == 2) // luminance, alpha
        {
            // Alpha must leave slot 1 before luminance is spread over it.
            lo[3] = lo[1];
            hi[3] = hi[1];
            lo[1] = lo[2] = lo[0];
            hi[1] = hi[2] = hi[0];
        }
        // With a single plane, -1 matches no channel and every channel reads plane 0.
        int second = -1;
        if (m.dualPlane)
            second = b.mode == 17 ? 3 : b.csel;
        for (unsigned c = 0; c < 4; ++c)
        {
            const unsigned plane = int(c) == second ? 1 : 0;
            rgba[4 * i + c] = interpolate(lo[c], hi[c], UnquantiseUASTCWeight(m.wbits, b.weights[plane][i]));
        }
    }
}

SUASTCBlock randomUASTCBlock(unsigned mode, std::mt19937& random)
{
    SUASTCBlock b;
    b.mode = int(mode);
    // A count of 0 gives 0 instead of a division by zero.
    auto below = [&random](unsigned n) { return n ? unsigned(random() % n) : 0u; };
    if (mode == kUASTCSolidMode)
    {
        for (uint8_t& c : b.solid)
            c = uint8_t(below(256));
        return b;
    }
    const SUASTCMode& m = UASTCMode(mode);
    b.pattern = uint8_t(below(m.patterns));
    b.csel = uint8_t(below(4));
    b.etc2t = uint8_t(below(16));
    b.etc2m = uint8_t(1 + below(15));
    for (unsigned i = 0; i < m.values(); ++i)
    {
        b.tq[i] = uint8_t(below(m.tq));
        b.bits[i] = uint8_t(below(1u << m.ebits));
    }
    // Anchor weights get one bit less. The pattern has to be drawn before this loop, because it
    // decides which texels are anchors.
    for (unsigned p = 0; p < (m.dualPlane ? 2u : 1u); ++p)
        for (unsigned i = 0; i < 16; ++i)
            b.weights[p][i] = uint8_t(below(1u << (m.wbits - (isAnchor(mode, b.pattern, i) ? 1 : 0))));
    return b;
}

} // namespace codectest
