/*
 * Splits 16-byte UASTC blocks into mode, endpoint and weight fields, writes such fields back, and
 * repacks them as ASTC blocks without decoding a pixel. One table of mode layouts drives all of
 * this. The unpacker and the packer walk the fields in the same order, so a change to one needs
 * the same change in the other. The transcoder unpacks first, then puts the endpoints in the order
 * ASTC expects, then writes header and endpoints from the bottom of the block and weights from the
 * top. Partition maps, anchor masks and the inverse trit and quint tables are built once, on first
 * use, and only read afterwards.
 */
#include "codecs/UASTCBlock.h"

#include <algorithm>
#include <cstring>

namespace moxtexture
{

namespace
{

// code, code bits, subsets, comps, tq, ebits, wbits, dual, bc1h1, etcbi, etc2, pat bits, patterns,
// ASTC block mode, CEM.
const SUASTCMode kModes[kUASTCModes] = {
    {0x01, 4, 1, 3, 3, 6, 4, false, true, true, false, 0, 0, 578, 8},
    {0x35, 6, 1, 3, 0, 8, 2, false, true, true, false, 0, 0, 66, 8},
    {0x1D, 5, 2, 3, 0, 4, 3, false, true, true, false, 5, 30, 83, 8},
    {0x03, 5, 3, 3, 3, 2, 2, false, true, true, false, 4, 11, 66, 8},
    {0x13, 5, 2, 3, 5, 3, 2, false, true, true, false, 5, 30, 66, 8},
    {0x0B, 5, 1, 3, 0, 8, 3, false, true, true, false, 0, 0, 83, 8},
    {0x1B, 5, 1, 3, 5, 5, 2, true, true, true, false, 0, 0, 1090, 8},
    {0x07, 5, 2, 3, 5, 3, 2, false, true, true, false, 5, 19, 66, 8},
    {0x17, 5, 0, 4, 0, 8, 0, false, false, false, false, 0, 0, 0, 0},
    {0x0F, 5, 2, 4, 0, 4, 2, false, true, true, true, 5, 30, 66, 12},
    {0x02, 3, 1, 4, 3, 4, 4, false, false, false, true, 0, 0, 578, 12},
    {0x00, 2, 1, 4, 3, 4, 2, true, false, false, true, 0, 0, 1090, 12},
    {0x06, 3, 1, 4, 3, 6, 3, false, false, false, true, 0, 0, 83, 12},
    {0x1F, 5, 1, 4, 0, 8, 1, true, true, true, true, 0, 0, 1089, 12},
    {0x0D, 5, 1, 4, 0, 8, 2, false, true, true, true, 0, 0, 66, 12},
    {0x05, 7, 1, 2, 0, 8, 4, false, true, true, true, 0, 0, 578, 4},
    {0x15, 6, 2, 2, 0, 8, 2, false, true, true, true, 5, 30, 66, 4},
    {0x25, 6, 1, 2, 0, 8, 2, true, true, true, true, 0, 0, 1090, 4},
    {0x09, 4, 1, 3, 0, 5, 5, false, true, true, false, 0, 0, 595, 8},
};
constexpr uint8_t kReservedCode = 0x45; // mode 19, 7 bits

// The ASTC partition seeds that reproduce the UASTC patterns.
const uint16_t kSeeds2[30] = {28,  20,  16,  29,  91,  9,   107, 72,  149, 204, 50,  114, 496, 17,  78,
                              39,  252, 828, 43,  156, 116, 210, 476, 273, 684, 359, 246, 195, 694, 524};
const uint16_t kSeeds3[11] = {260, 74, 32, 156, 183, 15, 745, 0, 335, 902, 254};
const uint16_t kSeeds7[19] = {36, 48, 61, 137, 161, 183, 226, 281, 302, 307, 479, 495, 593, 594, 605, 799, 812, 988, 993};

// The 128 bits of a block as two little-endian words, read from bit 0 up.
class BitReader
{
public:
    explicit BitReader(const uint8_t* bytes)
    {
        // The copy keeps the host's byte order, so bit 0 of the block is bit 0 of m_lo on a
        // little-endian machine.
        std::memcpy(&m_lo, bytes, 8);
        std::memcpy(&m_hi, bytes + 8, 8);
    }
    // Reads past bit 127 give 0, and n = 0 gives 0 without moving, which the anchors of 1-bit
    // weights rely on. At position 60, get(8) takes four bits from the top of m_lo and four from
    // the bottom of m_hi.
    unsigned get(unsigned n)
    {
        uint64_t v;
        if (m_pos >= 64)
            v = m_pos >= 128 ? 0 : m_hi >> (m_pos - 64);
        else
            v = (m_lo >> m_pos) | (m_pos ? m_hi << (64 - m_pos) : 0);
        m_pos += n;
        return unsigned(v & ((uint64_t(1) << n) - 1));
    }

private:
    uint64_t m_lo = 0, m_hi = 0;
    unsigned m_pos = 0;
};

class BitWriter
{
public:
    explicit BitWriter(uint8_t* bytes) : m_bytes(bytes) {}
    // The bytes reach the caller's buffer only here, so the output is complete once the writer
    // goes out of scope, early returns included. Copying is deleted because a copy would store its
    // own version of the block as well.
    ~BitWriter()
    {
        std::memcpy(m_bytes, &m_lo, 8);
        std::memcpy(m_bytes + 8, &m_hi, 8);
    }
    BitWriter(const BitWriter&) = delete;
    BitWriter& operator=(const BitWriter&) = delete;

    void put(unsigned v, unsigned n)
    {
        // Bits are only ORed into words that start at zero, so each position may be written once;
        // a second write would merge with the first.
        putAt(m_pos, v, n, 128);
        m_pos += n;
    }
    // Writes at a given position, but only below limit: a trailing ISE group is cut there.
    void putAt(unsigned pos, unsigned v, unsigned n, unsigned limit)
    {
        if (pos >= limit)
            return;
        n = std::min(n, limit - pos);
        const uint64_t bits = uint64_t(v) & ((uint64_t(1) << n) - 1);
        if (pos < 64)
        {
            m_lo |= bits << pos;
            if (pos + n > 64)
                m_hi |= bits >> (64 - pos);
        }
        else
            m_hi |= bits << (pos - 64);
    }
    void setBit(unsigned pos, unsigned bit)
    {
        if (bit && pos < 128)
            (pos < 64 ? m_lo : m_hi) |= uint64_t(1) << (pos & 63);
    }
    unsigned pos() const { return m_pos; }

private:
    uint8_t* m_bytes;
    uint64_t m_lo = 0, m_hi = 0;
    unsigned m_pos = 0;
};

// The hash that the ASTC format prescribes for partition seeds. It relies on unsigned arithmetic
// wrapping at 32 bits, and the order of the steps is part of the result.
uint32_t hash52(uint32_t p)
{
    p ^= p >> 15;
    p -= p << 17;
    p += p << 7;
    p += p << 4;
    p ^= p >> 5;
    p += p << 16;
    p ^= p >> 7;
    p ^= p >> 3;
    p ^= p << 6;
    p ^= p >> 17;
    return p;
}

// The ASTC partition of a texel of a small (4x4) 2D block.
unsigned astcPartition(unsigned seed, unsigned x, unsigned y, unsigned count)
{
    // ASTC doubles the coordinates of blocks with fewer than 31 texels, so that the pattern varies
    // enough across them.
    x <<= 1;
    y <<= 1;
    // The subset count enters the hash, so one seed gives unrelated patterns for two and three
    // subsets. Adding multiples of 1024 leaves the two low bits, tested below, as they were.
    seed += (count - 1) * 1024;
    const uint32_t rnum = hash52(seed);
    unsigned s[8];
    for (unsigned i = 0; i < 8; ++i)
    {
        const unsigned v = (rnum >> (4 * i)) & 0xF;
        s[i] = v * v;
    }
    unsigned sh1, sh2;
    if (seed & 1)
    {
        sh1 = (seed & 2) ? 4 : 5;
        sh2 = count == 3 ? 6 : 5;
    }
    else
    {
        sh1 = count == 3 ? 6 : 5;
        sh2 = (seed & 2) ? 4 : 5;
    }
    // The even entries scale x and the odd ones y, so sh1 sets the horizontal and sh2 the vertical
    // frequency.
    for (unsigned i = 0; i < 8; ++i)
        s[i] >>= (i % 2 == 0) ? sh1 : sh2;
    // z is 0 in 2D, so seeds 9 to 12 drop out.
    unsigned a = (s[0] * x + s[1] * y + (rnum >> 14)) & 0x3F;
    unsigned b = (s[2] * x + s[3] * y + (rnum >> 10)) & 0x3F;
    unsigned c = (s[4] * x + s[5] * y + (rnum >> 6)) & 0x3F;
    // With c at 0 the comparisons below can only yield 0 or 1. Ties go to the lower subset.
    if (count < 3)
        c = 0;
    if (a >= b && a >= c)
        return 0;
    if (b >= c)
        return 1;
    return 2;
}

struct PatternTables
{
    uint8_t two[30][16];
    uint8_t three[11][16];
    uint8_t seven[19][16];
    uint16_t anchors2[30], anchors3[11], anchors7[19]; // bit t: texel t is the first of its subset
    // Indexed by the low seven bits of a block; signed so that it can hold kUASTCInvalidMode.
    int8_t modeOfCode[128];
    // Indexed by t0 + 3 t1 + 9 t2 + 27 t3 + 81 t4, the sum that decodeTrits returns; quintCode
    // does the same with powers of 5.
    uint8_t tritCode[243];
    uint8_t quintCode[125];

    PatternTables()
    {
        for (unsigned p = 0; p < 30; ++p)
            for (unsigned t = 0; t < 16; ++t)
                two[p][t] = uint8_t(astcPartition(kSeeds2[p], t % 4, t / 4, 2));
        for (unsigned p = 0; p < 11; ++p)
            for (unsigned t = 0; t < 16; ++t)
                three[p][t] = uint8_t(astcPartition(kSeeds3[p], t % 4, t / 4, 3));
        for (unsigned p = 0; p < 19; ++p)
            for (unsigned t = 0; t < 16; ++t)
                seven[p][t] = uint8_t(astcPartition(kSeeds7[p], t % 4, t / 4, 2));
        anchorMasks(two, anchors2, 30);
        anchorMasks(three, anchors3, 11);
        anchorMasks(seven, anchors7, 19);
        // A code fills only the low codeBits bits, so every value ending in it belongs to its
        // mode: 0x01 with 4 bits takes 0x01, 0x11 and so on to 0x71. No two codes overlap, and
        // together they leave just 0x45 unmatched.
        for (unsigned x = 0; x < 128; ++x)
        {
            modeOfCode[x] = kUASTCInvalidMode;
            for (unsigned m = 0; m < kUASTCModes; ++m)
                if ((x & ((1u << kModes[m].codeBits) - 1)) == kModes[m].code)
                    modeOfCode[x] = int8_t(m);
        }
        // The smallest packed value of every trit and quint combination; its
        // unused high bits are then zero for a short final group.
        std::memset(tritCode, 0xFF, sizeof tritCode);
        // 256 packed values share 243 combinations. Counting down makes the smallest one the last
        // to be stored, so it wins.
        for (int T = 255; T >= 0; --T)
            tritCode[decodeTrits(unsigned(T))] = uint8_t(T);
        std::memset(quintCode, 0xFF, sizeof quintCode);
        for (int Q = 127; Q >= 0; --Q)
            quintCode[decodeQuints(unsigned(Q))] = uint8_t(Q);
    }

    // Scans the texels in raster order and marks the first of each subset. A pattern that starts
    // 0, 0, 1 and has two subsets gives bits 0 and 2, a mask of 5. Texel 0 is always marked.
    static void anchorMasks(const uint8_t (*patterns)[16], uint16_t* masks, unsigned count)
    {
        for (unsigned p = 0; p < count; ++p)
        {
            masks[p] = 0;
            unsigned seen = 0;
            for (unsigned t = 0; t < 16; ++t)
                if (!(seen & (1u << patterns[p][t])))
                {
                    seen |= 1u << patterns[p][t];
                    masks[p] = uint16_t(masks[p] | (1u << t));
                }
        }
    }

    static unsigned bit(unsigned v, unsigned i) { return (v >> i) & 1; }

    // Five trits from eight bits, as the ASTC format text unpacks them; the
    // result is t0 + 3 t1 + 9 t2 + 27 t3 + 81 t4.
    static unsigned decodeTrits(unsigned T)
    {
        unsigned C, t[5];
        // Three set bits in the middle are an escape for t3 = t4 = 2. T = 28 takes this path with
        // C = 0, so t0 to t2 are 0 and the result is 54 + 162 = 216.
        if (((T >> 2) & 7) == 7)
        {
            C = ((T >> 5) & 7) << 2 | (T & 3);
            t[4] = t[3] = 2;
        }
        else
        {
            C = T & 0x1F;
            if (((T >> 5) & 3) == 3)
            {
                t[4] = 2;
                t[3] = bit(T, 7);
            }
            else
            {
                t[4] = bit(T, 7);
                t[3] = (T >> 5) & 3;
            }
        }
        if ((C & 3) == 3)
        {
            t[2] = 2;
            t[1] = bit(C, 4);
            t[0] = bit(C, 3) << 1 | (bit(C, 2) & ~bit(C, 3) & 1);
        }
        else if (((C >> 2) & 3) == 3)
        {
            t[2] = 2;
            t[1] = 2;
            t[0] = C & 3;
        }
        else
        {
            t[2] = bit(C, 4);
            t[1] = (C >> 2) & 3;
            t[0] = bit(C, 1) << 1 | (bit(C, 0) & ~bit(C, 1) & 1);
        }
        return t[0] + 3 * t[1] + 9 * t[2] + 27 * t[3] + 81 * t[4];
    }

    static unsigned decodeQuints(unsigned Q)
    {
        unsigned q[3];
        // The escape for q0 = q1 = 4, which leaves only q2 to be read: Q = 6 gives q2 = 0 and the
        // result 4 + 20 = 24.
        if (((Q >> 1) & 3) == 3 && ((Q >> 5) & 3) == 0)
        {
            q[2] = bit(Q, 0) << 2 | (bit(Q, 4) & ~bit(Q, 0) & 1) << 1 | (bit(Q, 3) & ~bit(Q, 0) & 1);
            q[1] = q[0] = 4;
        }
        else
        {
            unsigned C;
            if (((Q >> 1) & 3) == 3)
            {
                q[2] = 4;
                C = ((Q >> 3) & 3) << 3 | ((~Q >> 5) & 3) << 1 | (Q & 1);
            }
            else
            {
                q[2] = (Q >> 5) & 3;
                C = Q & 0x1F;
            }
            if ((C & 7) == 5)
            {
                q[1] = 4;
                q[0] = (C >> 3) & 3;
            }
            else
            {
                q[1] = (C >> 3) & 3;
                q[0] = C & 7;
            }
        }
        return q[0] + 5 * q[1] + 25 * q[2];
    }
};

const PatternTables& tables()
{
    // Built by the first caller; C++ makes the initialisation of a local static safe against
    // concurrent first calls.
    static const PatternTables t;
    return t;
}

// A mode's partition patterns and their anchor masks, from one place so that the two can
// never come from different tables; both null for the modes of one subset.
struct PatternSet
{
    const uint8_t (*patterns)[16];
    const uint16_t* anchors;
};

PatternSet patternSetOf(unsigned mode)
{
    const PatternTables& t = tables();
    switch (mode)
    {
    case 2:
    case 4:
    case 9:
    case 16:
        return {t.two, t.anchors2};
    case 3:
        return {t.three, t.anchors3};
    case 7:
        return {t.seven, t.anchors7};
    default:
        return {nullptr, nullptr};
    }
}

// Does not check the pattern number: it must be below the mode's patterns, which UnpackUASTCBlock
// ensures for the blocks it accepts.
const uint8_t* patternOf(unsigned mode, unsigned pattern)
{
    const PatternSet set = patternSetOf(mode);
    return set.patterns ? set.patterns[pattern] : nullptr;
}

unsigned astcSeed(unsigned mode, unsigned pattern)
{
    if (mode == 3)
        return kSeeds3[pattern];
    if (mode == 7)
        return kSeeds7[pattern];
    // Meant for multi-subset modes only; those other than 3 and 7 share the 30 common patterns.
    return kSeeds2[pattern];
}

// The first texel of each subset carries its weight with one bit fewer.
uint16_t anchorMask(unsigned mode, unsigned pattern)
{
    const PatternSet set = patternSetOf(mode);
    // With a single subset texel 0 is the only anchor, hence mask 1.
    return set.anchors ? set.anchors[pattern] : 1;
}

// Bits of a packed trit (group of up to 5) or quint (up to 3) field of k values.
unsigned tqFieldBits(unsigned tq, unsigned k)
{
    // The fewest bits that hold 3^k or 5^k values: three trits have 27 combinations and take 5
    // bits, two quints have 25 and also take 5.
    static const uint8_t trits[6] = {0, 2, 4, 5, 7, 8};
    static const uint8_t quints[4] = {0, 3, 5, 7};
    return tq == 3 ? trits[k] : quints[k];
}

unsigned groupSize(unsigned tq)
{
    return tq == 3 ? 5 : 3;
}

// Moves the reader over the hint fields in stream order. Hints without a use here are still read,
// since everything after them would otherwise be taken from the wrong position. Fields that the
// mode lacks keep their defaults in out.
void readConfigHints(BitReader& r, const SUASTCMode& m, SUASTCBlock& out, unsigned mode)
{
    r.get(1); // BC1H0
    if (m.bc1h1)
        r.get(1);
    r.get(1 + 1 + 3 + 3); // ETC1F, ETC1D, ETCI0, ETCI1
    if (m.etcbi)
        r.get(5);
    if (m.etc2)
    {
        out.etc2t = uint8_t(r.get(4));
        out.etc2m = uint8_t(r.get(4));
    }
    if (m.patBits)
        out.pattern = uint8_t(r.get(m.patBits));
    // Mode 17 also has two planes but stores no selector; its second plane is alpha, which
    // UASTCToASTC fills in itself.
    if (mode == 6 || mode == 11 || mode == 13)
        out.csel = uint8_t(r.get(2));
}

} // namespace

const SUASTCMode& UASTCMode(unsigned mode)
{
    // An out-of-range mode, the solid or invalid ones not included, gets the layout of mode 0
    // instead of reading past the table.
    return kModes[mode < kUASTCModes ? mode : 0];
}

uint8_t UASTCSubsetOf(unsigned mode, unsigned pattern, unsigned texel)
{
    const uint8_t* p = patternOf(mode, pattern);
    return p ? p[texel & 15] : 0;
}

uint8_t UnquantiseASTCEndpoint(unsigned tq, unsigned bits, unsigned t, unsigned m)
{
    if (tq == 0)
    {
        // Bit replication from the top.
        unsigned v = m << (8 - bits);
        // Each pass copies the bits further down: 4 bits of value 0xA start as 0xA0 and become
        // 0xAA. With 8 bits the loop does not run.
        for (unsigned filled = bits; filled < 8; filled += bits)
            v |= v >> bits;
        return uint8_t(v);
    }
    // The lowest bit of m mirrors the result around the middle of the range, so quantised values
    // do not rise in order. For trits with 4 bits and t = 2, m = 14 gives 499 >> 2 = 124, while m
    // = 15 gives 255 - 124 = 131.
    const unsigned A = (m & 1) ? 0x1FF : 0;
    const unsigned x = m >> 1;
    unsigned B = 0, C = 0;
    if (tq == 3)
    {
        switch (bits)
        {
        case 1: C = 204; break;
        case 2: B = x ? 0x116 : 0; C = 93; break;
        case 3: B = (x << 7) | (x << 2) | x; C = 44; break;
        case 4: B = (x << 6) | x; C = 22; break;
        case 5: B = (x << 5) | (x >> 2); C = 11; break;
        default: B = (x << 4) | (x >> 4); C = 5; break;
        }
    }
    else
    {
        switch (bits)
        {
        case 1: C = 113; break;
        case 2: B = x ? 0x10C : 0; C = 54; break;
        case 3: B = (x << 7) | (x << 1) | (x >> 1); C = 26; break;
        case 4: B = (x << 6) | (x >> 1); C = 13; break;
        default: B = (x << 5) | (x >> 3); C = 6; break;
        }
    }
    unsigned unq = t * C + B;
    unq ^= A;
    return uint8_t((A & 0x80) | (unq >> 2));
}

uint8_t UnquantiseUASTCWeight(unsigned wbits, unsigned w)
{
    // Replicates to 6 bits, then adds 1 above 32 so that the largest weight reaches 64. With 3
    // bits, w = 5 becomes 40, then 45, then 46; its mirror w = 2 gives 18, and the two sum to 64.
    unsigned v = w << (6 - wbits);
    for (unsigned filled = wbits; filled < 6; filled += wbits)
        v |= v >> wbits;
    return uint8_t(v > 32 ? v + 1 : v);
}

bool UnpackUASTCBlock(const uint8_t block[16], SUASTCBlock& out)
{
    // Clears what an earlier block left in out, and makes the mode invalid until a valid one is
    // found.
    out = SUASTCBlock();
    BitReader r(block);
    const unsigned low7 = block[0] & 0x7F;
    const int mode = tables().modeOfCode[low7];
    if (mode == kUASTCInvalidMode || low7 == kReservedCode)
        return false;
    const SUASTCMode& m = kModes[mode];
    r.get(m.codeBits);
    out.mode = mode;
    if (mode == kUASTCSolidMode)
    {
        for (uint8_t& c : out.solid)
            c = uint8_t(r.get(8));
        return true;
    }
    readConfigHints(r, m, out, unsigned(mode));
    // A 4- or 5-bit field can name more patterns than exist, 31 where there are 30 for instance.
    // This must be rejected before anchorMask uses the number as an index.
    if ((m.patterns && out.pattern >= m.patterns) || (m.etc2 && out.etc2m == 0))
    {
        out.mode = kUASTCInvalidMode;
        return false;
    }
    const unsigned n = m.values();
    if (m.tq)
    {
        const unsigned g = groupSize(m.tq);
        for (unsigned first = 0; first < n; first += g)
        {
            const unsigned k = std::min(g, n - first);
            unsigned v = r.get(tqFieldBits(m.tq, k));
            // Plain base-3 or base-5 digits, lowest first: v = 5 in trits gives 2, then 1. The
            // remainder keeps each digit below tq even if the field holds more than the
            // combinations need, so the digits always index the ASTC tables within bounds.
            for (unsigned j = 0; j < k; ++j, v /= m.tq)
                out.tq[first + j] = uint8_t(v % m.tq);
        }
    }
    for (unsigned i = 0; i < n; ++i)
        out.bits[i] = uint8_t(r.get(m.ebits));
    const unsigned planes = m.dualPlane ? 2 : 1;
    const unsigned anchors = anchorMask(unsigned(mode), out.pattern);
    // The planes alternate texel by texel, and an anchor is short by one bit in both. Its missing
    // top bit reads as 0, so an anchor weight lies in the lower half of the range.
    for (unsigned i = 0; i < 16; ++i)
        for (unsigned p = 0; p < planes; ++p)
            out.weights[p][i] = uint8_t(r.get(m.wbits - ((anchors >> i) & 1)));
    return true;
}

void PackUASTCBlock(const SUASTCBlock& block, uint8_t out[16])
{
    BitWriter w(out);
    // A negative mode turns into a large unsigned number and so is packed as a solid block of
    // block.solid.
    const unsigned mode = unsigned(block.mode) < kUASTCModes ? unsigned(block.mode) : kUASTCSolidMode;
    const SUASTCMode& m = kModes[mode];
    w.put(m.code, m.codeBits);
    if (mode == kUASTCSolidMode)
    {
        for (uint8_t c : block.solid)
            w.put(c, 8);
        return;
    }
    // The zeros must span exactly what readConfigHints skips before the ETC2 pair: 15 bits when
    // both optional fields are present.
    w.put(0, 1 + (m.bc1h1 ? 1 : 0) + 1 + 1 + 3 + 3 + (m.etcbi ? 5 : 0));
    if (m.etc2)
    {
        w.put(block.etc2t, 4);
        w.put(block.etc2m, 4);
    }
    if (m.patBits)
        w.put(block.pattern, m.patBits);
    if (mode == 6 || mode == 11 || mode == 13)
        w.put(block.csel, 2);
    const unsigned n = m.values();
    if (m.tq)
    {
        const unsigned g = groupSize(m.tq);
        for (unsigned first = 0; first < n; first += g)
        {
            const unsigned k = std::min(g, n - first);
            unsigned v = 0;
            // Starts from the highest digit, so the first value ends up lowest: trits 2, 1 pack to
            // 1 * 3 + 2 = 5, the reverse of the unpacking loop. Each digit must be below m.tq.
            for (unsigned j = k; j-- > 0;)
                v = v * m.tq + block.tq[first + j];
            w.put(v, tqFieldBits(m.tq, k));
        }
    }
    for (unsigned i = 0; i < n; ++i)
        w.put(block.bits[i], m.ebits);
    const unsigned planes = m.dualPlane ? 2 : 1;
    // The pattern must be one the mode has. Anchor weights must already have a clear top bit, at
    // most 7 with 4 bits, because put drops that bit.
    const unsigned anchors = anchorMask(mode, block.pattern);
    for (unsigned i = 0; i < 16; ++i)
        for (unsigned p = 0; p < planes; ++p)
            w.put(block.weights[p][i], m.wbits - ((anchors >> i) & 1));
}

void ASTCSolidBlock(const uint8_t rgba[4], uint8_t astc[16])
{
    // Void extent: mode bits 111111100, LDR, two reserved ones, every extent bit set.
    static const uint8_t head[8] = {0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::memcpy(astc, head, 8);
    for (unsigned c = 0; c < 4; ++c)
    {
        // Void-extent colours are 16 bits per channel; the repeated byte scales 8 bits exactly,
        // 0x80 to 0x8080.
        astc[8 + 2 * c] = rgba[c];
        astc[9 + 2 * c] = rgba[c];
    }
}

void UASTCToASTC(const uint8_t uastc[16], uint8_t astc[16])
{
    static const uint8_t kError[4] = {255, 0, 255, 255};
    SUASTCBlock b;
    if (!UnpackUASTCBlock(uastc, b))
    {
        ASTCSolidBlock(kError, astc);
        return;
    }
    const unsigned mode = unsigned(b.mode);
    if (mode == kUASTCSolidMode)
    {
        ASTCSolidBlock(b.solid, astc);
        return;
    }
    const SUASTCMode& m = kModes[mode];
    const unsigned planes = m.dualPlane ? 2 : 1;
    const unsigned maxWeight = (1u << m.wbits) - 1;

    // Direct RGB(A) endpoints whose low end sums higher would decode with blue
    // contraction: swap the pair and mirror the subset's weights instead.
    if (m.cem == 8 || m.cem == 12)
        for (unsigned s = 0; s < m.subsets; ++s)
        {
            const unsigned base = s * m.comps * 2;
            unsigned lo = 0, hi = 0;
            for (unsigned c = 0; c < 3; ++c)
            {
                lo += UnquantiseASTCEndpoint(m.tq, m.ebits, b.tq[base + 2 * c], b.bits[base + 2 * c]);
                hi += UnquantiseASTCEndpoint(m.tq, m.ebits, b.tq[base + 2 * c + 1], b.bits[base + 2 * c + 1]);
            }
            if (lo <= hi)
                continue;
            // Alpha is swapped too, as the mirrored weights apply to all channels of the subset.
            for (unsigned c = 0; c < m.comps; ++c)
            {
                std::swap(b.tq[base + 2 * c], b.tq[base + 2 * c + 1]);
                std::swap(b.bits[base + 2 * c], b.bits[base + 2 * c + 1]);
            }
            // Both planes are mirrored, for this subset's texels only. Unquantised weights w and
            // maxWeight - w sum to 64, so the interpolated colours stay the same.
            for (unsigned i = 0; i < 16; ++i)
                if (UASTCSubsetOf(mode, b.pattern, i) == s)
                    for (unsigned p = 0; p < planes; ++p)
                        b.weights[p][i] = uint8_t(maxWeight - b.weights[p][i]);
        }

    BitWriter w(astc);
    w.put(m.astcMode, 11);
    w.put(m.subsets - 1u, 2);
    if (m.subsets == 1)
        w.put(m.cem, 4);
    else
    {
        w.put(astcSeed(mode, b.pattern), 10);
        w.put(0, 2); // every partition shares the endpoint mode
        w.put(m.cem, 4);
    }

    // Integer sequence encoding of the endpoints.
    const unsigned n = m.values();
    // Endpoints start at bit 17 with one subset (11 + 2 + 4) and at bit 29 with more (11 + 2 + 10
    // + 2 + 4).
    const unsigned start = w.pos();
    if (m.tq == 0)
        for (unsigned i = 0; i < n; ++i)
            w.put(b.bits[i], m.ebits);
    else
    {
        const unsigned nb = m.ebits;
        // Trits cost 8 bits per five values and quints 7 per three, rounded up. Mode 0 has six
        // values of 6 bits with trits: 36 + 52 / 5 = 46 bits.
        const unsigned length =
            n * nb + (m.tq == 3 ? (8 * n + 4) / 5 : (7 * n + 2) / 3);
        const unsigned limit = start + length;
        const unsigned g = groupSize(m.tq);
        // For each value of a group, the shift and width of the piece of the packed code that
        // follows its low bits. The widths add up to 8 for trits and 7 for quints.
        static const uint8_t tritSplit[5][2] = {{0, 2}, {2, 2}, {4, 1}, {5, 2}, {7, 1}};
        static const uint8_t quintSplit[3][2] = {{0, 3}, {3, 2}, {5, 2}};
        unsigned pos = start;
        for (unsigned first = 0; first < n; first += g)
        {
            // Absent digits of a short final group count as 0, which gives a code whose cut-off
            // high bits are zero.
            unsigned packed = 0, scale = 1;
            for (unsigned j = 0; j < g && first + j < n; ++j, scale *= m.tq)
                packed += b.tq[first + j] * scale;
            const unsigned code = m.tq == 3 ? tables().tritCode[packed] : tables().quintCode[packed];
            // Runs through the whole group even if it is short; putAt drops what lies at or above
            // limit. In mode 0 the second group writes one 6-bit value and 2 code bits, and ends
            // exactly there.
            for (unsigned j = 0; j < g; ++j)
            {
                const unsigned value = first + j < n ? b.bits[first + j] : 0;
                w.putAt(pos, value, nb, limit);
                pos += nb;
                const uint8_t* split = m.tq == 3 ? tritSplit[j] : quintSplit[j];
                w.putAt(pos, code >> split[0], split[1], limit);
                pos += split[1];
            }
        }
    }

    // Weights run down from bit 127, each value's bits reversed with them.
    const unsigned weightBits = 16 * planes * m.wbits;
    unsigned stream = 0;
    // With 4-bit weights, bit 0 of the first weight lands on bit 127 and its bit 3 on 124; the
    // next starts at 123. Anchors are written at full width here, as ASTC has no shortened
    // weights.
    for (unsigned i = 0; i < 16; ++i)
        for (unsigned p = 0; p < planes; ++p)
            for (unsigned k = 0; k < m.wbits; ++k, ++stream)
                w.setBit(127 - stream, (b.weights[p][i] >> k) & 1);
    if (m.dualPlane)
    {
        const unsigned ccs = mode == 17 ? 3 : b.csel;
        // The channel of the second plane sits directly below the weights: at bits 62 and 63 in
        // mode 6, whose weights take 64 bits.
        w.putAt(128 - weightBits - 2, ccs, 2, 128 - weightBits);
    }
}

} // namespace moxtexture
