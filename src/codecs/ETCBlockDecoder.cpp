/*
 * Decodes 64-bit ETC and EAC block words into sixteen row-major texels. DecodeColourBlock finds
 * the mode from the header bits and hands the word to the subblock, T, H or planar decoder. The
 * first three look up a 2-bit index per texel, while planar computes its colours from position;
 * they all write through Store, which clamps. The alpha and EAC functions instead read 3-bit
 * indices that scale a modifier around a base value. No state is kept between calls.
 */
#include "codecs/ETCBlockDecoder.h"
#include "codecs/ETCTables.h"

#include <algorithm>

namespace moxtexture
{
namespace etc
{
namespace
{

inline unsigned Bits(uint64_t v, unsigned high, unsigned low)
{
    // Both ends are included, so 39 to 37 yields three bits. The field must be narrower than 64
    // bits for the shift to be defined.
    return unsigned((v >> low) & ((uint64_t(1) << (high - low + 1)) - 1));
}

inline uint8_t Clamp255(int v)
{
    return uint8_t(std::min(255, std::max(0, v)));
}

inline int Extend4(unsigned v)
{
    // Repeats the four bits, the same as times 17: 8 gives 136 and 15 gives 255.
    return int(v << 4 | v);
}

inline int Extend5(unsigned v)
{
    return int(v << 3 | v >> 2);
}

inline int Extend6(unsigned v)
{
    // 32 gives 128 + 2 = 130, and 63 gives 255.
    return int(v << 2 | v >> 4);
}

inline int Extend7(unsigned v)
{
    // 64 gives 128 + 1 = 129, and 127 gives 255.
    return int(v << 1 | v >> 6);
}

// Index bits of texel (x, y): the colour half stores them column by column, the
// most significant bit 16 places above the least.
inline unsigned ColourIndex(uint64_t block, int x, int y)
{
    // Texel (1, 2) has its low bit at 6 and its high bit at 22.
    const unsigned bit = unsigned(x * 4 + y);
    return unsigned((block >> (bit + 16)) & 1) << 1 | unsigned((block >> bit) & 1);
}

// Colours may arrive outside 0..255 and are clamped here; alpha is only narrowed, so callers must
// pass a value in range.
inline void Store(uint8_t* texel, int r, int g, int b, int a)
{
    texel[0] = Clamp255(r);
    texel[1] = Clamp255(g);
    texel[2] = Clamp255(b);
    texel[3] = uint8_t(a);
}

void DecodeSubblocks(uint64_t block, const int base[2][3], bool transparentMiddle, uint8_t rgba[64])
{
    const bool flip = (block >> 32) & 1;
    const unsigned table[2] = {Bits(block, 39, 37), Bits(block, 36, 34)};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // With flip set the halves lie one above the other, otherwise side by side.
            const int sub = flip ? (y >= 2) : (x >= 2);
            const unsigned index = ColourIndex(block, x, y);
            uint8_t* texel = rgba + (y * 4 + x) * 4;
            if (transparentMiddle && index == 2)
            {
                Store(texel, 0, 0, 0, 0);
                continue;
            }
            // Without the opaque flag the small modifiers are zero.
            const int m = (transparentMiddle && (index & 1) == 0) ? 0 : kModifiers[table[sub]][index];
            // One modifier moves all three channels, so a texel differs from its base only in
            // brightness until a channel clamps.
            Store(texel, base[sub][0] + m, base[sub][1] + m, base[sub][2] + m, 255);
        }
}

// Shared by T and H, which differ only in how they build the four paints. The paints may be out of
// range, as Store clamps them.
void DecodePaintColours(uint64_t block, const int paint[4][3], bool transparentMiddle, uint8_t rgba[64])
{
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const unsigned index = ColourIndex(block, x, y);
            uint8_t* texel = rgba + (y * 4 + x) * 4;
            if (transparentMiddle && index == 2)
                Store(texel, 0, 0, 0, 0);
            else
                Store(texel, paint[index][0], paint[index][1], paint[index][2], 255);
        }
}

void DecodeT(uint64_t block, bool transparentMiddle, uint8_t rgba[64])
{
    // Red is split around bit 58: that bit and 63 to 61 hold no colour, leaving them free to push
    // the red sum out of range, which is what marks a T block.
    const int c1[3] = {Extend4(Bits(block, 60, 59) << 2 | Bits(block, 57, 56)), Extend4(Bits(block, 55, 52)),
                       Extend4(Bits(block, 51, 48))};
    const int c2[3] = {Extend4(Bits(block, 47, 44)), Extend4(Bits(block, 43, 40)),
                       Extend4(Bits(block, 39, 36))};
    // The 3-bit distance index skips bit 33, which is the differential or opaque flag.
    const int d = kDistances[Bits(block, 35, 34) << 1 | Bits(block, 32, 32)];
    const int paint[4][3] = {{c1[0], c1[1], c1[2]},
                             {c2[0] + d, c2[1] + d, c2[2] + d},
                             {c2[0], c2[1], c2[2]},
                             {c2[0] - d, c2[1] - d, c2[2] - d}};
    DecodePaintColours(block, paint, transparentMiddle, rgba);
}

void DecodeH(uint64_t block, bool transparentMiddle, uint8_t rgba[64])
{
    const unsigned r1 = Bits(block, 62, 59);
    // Green skips bits 55 to 53, which with bit 50 are free to push the green sum out of range and
    // so select this mode.
    const unsigned g1 = Bits(block, 58, 56) << 1 | Bits(block, 52, 52);
    const unsigned b1 = Bits(block, 51, 51) << 3 | Bits(block, 49, 47);
    const unsigned r2 = Bits(block, 46, 43), g2 = Bits(block, 42, 39), b2 = Bits(block, 38, 35);
    const int c1[3] = {Extend4(r1), Extend4(g1), Extend4(b1)};
    const int c2[3] = {Extend4(r2), Extend4(g2), Extend4(b2)};
    const unsigned value1 = unsigned(c1[0]) << 16 | unsigned(c1[1]) << 8 | unsigned(c1[2]);
    const unsigned value2 = unsigned(c2[0]) << 16 | unsigned(c2[1]) << 8 | unsigned(c2[2]);
    // The lowest distance bit is not stored but read from the order of the two colours, with red
    // weighing most. Equal colours give 1, so they can't reach the even distances.
    const int d =
        kDistances[Bits(block, 34, 34) << 2 | Bits(block, 32, 32) << 1 | (value1 >= value2 ? 1 : 0)];
    const int paint[4][3] = {{c1[0] + d, c1[1] + d, c1[2] + d},
                             {c1[0] - d, c1[1] - d, c1[2] - d},
                             {c2[0] + d, c2[1] + d, c2[2] + d},
                             {c2[0] - d, c2[1] - d, c2[2] - d}};
    DecodePaintColours(block, paint, transparentMiddle, rgba);
}

void DecodePlanar(uint64_t block, uint8_t rgba[64])
{
    const int o[3] = {Extend6(Bits(block, 62, 57)), Extend7(Bits(block, 56, 56) << 6 | Bits(block, 54, 49)),
                      Extend6(Bits(block, 48, 48) << 5 | Bits(block, 44, 43) << 3 | Bits(block, 41, 39))};
    const int h[3] = {Extend6(Bits(block, 38, 34) << 1 | Bits(block, 32, 32)), Extend7(Bits(block, 31, 25)),
                      Extend6(Bits(block, 24, 19))};
    const int v[3] = {Extend6(Bits(block, 18, 13)), Extend7(Bits(block, 12, 6)), Extend6(Bits(block, 5, 0))};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            int c[3];
            // Here h and v are the colours at x = 4 and y = 4, just outside the block. With o =
            // 100, h = 140, x = 3 and y = 0 this is (120 + 400 + 2) >> 2 = 130. Steep planes leave
            // 0..255 and are clamped by Store.
            for (int i = 0; i < 3; ++i)
                c[i] = (x * (h[i] - o[i]) + y * (v[i] - o[i]) + 4 * o[i] + 2) >> 2;
            Store(rgba + (y * 4 + x) * 4, c[0], c[1], c[2], 255);
        }
}

inline int SignExtend3(unsigned v)
{
    // 0 to 3 stay as they are, 4 becomes -4 and 7 becomes -1.
    return int(v) - ((v & 4) ? 8 : 0);
}

} // namespace

uint64_t ReadBlockWord(const uint8_t* bytes)
{
    uint64_t v = 0;
    // Building the word byte by byte gives the same result on any byte order and needs no
    // alignment.
    for (int i = 0; i < 8; ++i)
        v = v << 8 | bytes[i];
    return v;
}

void DecodeColourBlock(uint64_t block, bool punchThrough, uint8_t rgba[64])
{
    const bool flag = (block >> 33) & 1;
    // Punch-through blocks have no individual mode: bit 33 says opaque instead.
    if (!punchThrough && !flag)
    {
        const int base[2][3] = {
            {Extend4(Bits(block, 63, 60)), Extend4(Bits(block, 55, 52)), Extend4(Bits(block, 47, 44))},
            {Extend4(Bits(block, 59, 56)), Extend4(Bits(block, 51, 48)), Extend4(Bits(block, 43, 40))}};
        DecodeSubblocks(block, base, false, rgba);
        return;
    }
    const bool transparentMiddle = punchThrough && !flag;
    const int r = int(Bits(block, 63, 59)), g = int(Bits(block, 55, 51)), b = int(Bits(block, 47, 43));
    const int r2 = r + SignExtend3(Bits(block, 58, 56));
    const int g2 = g + SignExtend3(Bits(block, 50, 48));
    const int b2 = b + SignExtend3(Bits(block, 42, 40));
    // The order of the tests matters: the first sum out of range decides. Red 30 with difference 3
    // gives 33, so T, whatever the other sums are, since a T block keeps colour bits there.
    if (r2 < 0 || r2 > 31)
        DecodeT(block, transparentMiddle, rgba);
    else if (g2 < 0 || g2 > 31)
        DecodeH(block, transparentMiddle, rgba);
    else if (b2 < 0 || b2 > 31)
        DecodePlanar(block, rgba); // planar is always opaque
    else
    {
        // The difference was added in 5 bits, so both bases are widened only now.
        const int base[2][3] = {{Extend5(unsigned(r)), Extend5(unsigned(g)), Extend5(unsigned(b))},
                                {Extend5(unsigned(r2)), Extend5(unsigned(g2)), Extend5(unsigned(b2))}};
        DecodeSubblocks(block, base, transparentMiddle, rgba);
    }
}

void DecodeAlphaBlock(uint64_t block, uint8_t alpha[16])
{
    const int base = int(Bits(block, 63, 56));
    const int multiplier = int(Bits(block, 55, 52));
    const int* table = kEACModifiers[Bits(block, 51, 48)];
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
        {
            const unsigned k = unsigned(x * 4 + y);
            // Indices run column by column from the top: k = 0 reads bits 47 to 45 and k = 15 bits
            // 2 to 0. A zero multiplier leaves every texel at the base.
            alpha[y * 4 + x] = Clamp255(base + table[Bits(block, 47 - 3 * k, 45 - 3 * k)] * multiplier);
        }
}

void DecodeEAC11Block(uint64_t block, bool isSigned, int16_t values[16])
{
    int base = isSigned ? int(int8_t(Bits(block, 63, 56))) : int(Bits(block, 63, 56));
    // Keeps the signed range symmetric: -128 and -127 both start from -1016.
    if (base == -128)
        base = -127;
    const int multiplier = int(Bits(block, 55, 52));
    const int* table = kEACModifiers[Bits(block, 51, 48)];
    const int start = isSigned ? base * 8 : base * 8 + 4;
    const int low = isSigned ? -1023 : 0, high = isSigned ? 1023 : 2047;
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
        {
            const unsigned k = unsigned(x * 4 + y);
            const int modifier = table[Bits(block, 47 - 3 * k, 45 - 3 * k)];
            // A zero multiplier stands for one eighth, cancelling the scale of 8.
            const int v = start + (multiplier ? modifier * multiplier * 8 : modifier);
            // Clamped while still an int, because the scaled sum can exceed 16 bits.
            values[y * 4 + x] = int16_t(std::min(high, std::max(low, v)));
        }
}

uint16_t WidenEAC11(int value, bool isSigned)
{
    if (!isSigned)
        return uint16_t(unsigned(value) << 5 | unsigned(value) >> 6);
    // Works on the magnitude, since shifting a negative value would repeat sign bits instead of
    // its top bits. A value of 512 gives 16384 + 16 = 16400, and -512 gives -16400.
    const unsigned m = unsigned(value < 0 ? -value : value);
    const int wide = int(m << 5 | m >> 5);
    return uint16_t(int16_t(value < 0 ? -wide : wide));
}

} // namespace etc
} // namespace moxtexture
