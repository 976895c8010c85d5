// The ETC1S decoder on hand-built BasisLZ sections, written by the fixture
// writer from the KTX 2 specification's appendix: Huffman tables with run
// symbols 17-20, endpoint codebooks through the three colour delta models,
// raw and XOR-DPCM selector codebooks, a slice that uses every endpoint
// prediction and the selector history with a run, and the checks that guard
// BASISUDecompress against an inconsistent BasisLZ global data block.
#include "codecs/BASISUCodec.h"
#include "codecs/BasisLZHuffman.h"
#include "codecs/ETC1SDecoder.h"
#include "support/BasisLZWriter.h"
#include "texture/MOXFileFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

using namespace moxtexture;
using codectest::BasisLZWriter;

namespace
{

using Lengths = std::vector<uint8_t>;

Lengths range(unsigned size, unsigned first, unsigned last, uint8_t length)
{
    Lengths l(size, 0);
    for (unsigned s = first; s <= last; ++s)
        l[s] = length;
    return l;
}

// Model 0 takes every delta, model 1 only 0-15 and model 2 only 16-31, so a
// wrong choice of model reads a different delta.
const Lengths kColour[3] = {range(32, 0, 31, 5), range(32, 0, 15, 4), range(32, 16, 31, 4)};
const Lengths kInten = range(8, 0, 7, 3);

bool writeEndpoints(BasisLZWriter& w, const std::vector<SETC1SEndpoint>& endpoints, bool grey)
{
    for (const Lengths& l : kColour)
        w.table(l);
    w.table(kInten);
    w.bits(grey, 1);
    unsigned prevInten = 0, prev[3] = {16, 16, 16};
    for (const SETC1SEndpoint& e : endpoints)
    {
        w.symbol(kInten, (e.inten - prevInten) & 7);
        prevInten = e.inten;
        for (unsigned c = 0; c < (grey ? 1u : 3u); ++c)
        {
            const unsigned delta = (e.rgb[c] - prev[c]) & 31;
            const Lengths& model = kColour[prev[c] <= 9 ? 0 : prev[c] <= 21 ? 1 : 2];
            if (model[delta] == 0)
                return false;
            w.symbol(model, delta);
            prev[c] = e.rgb[c];
        }
    }
    return true;
}

const std::vector<SETC1SEndpoint> kEndpoints = {{{21, 16, 25}, 1}, {{4, 31, 10}, 5}, {{9, 19, 13}, 7}};
const uint8_t kSelectors[2][4] = {{0x1B, 0xE4, 0x00, 0xFF}, {0x55, 0xAA, 0x5A, 0xA5}};

std::vector<uint8_t> rawSelectors(bool reservedBits = false)
{
    BasisLZWriter w;
    w.bits(reservedBits ? 3 : 0, 2);
    w.bits(1, 1);
    for (const auto& s : kSelectors)
        for (uint8_t row : s)
            w.bits(row, 8);
    return w.bytes();
}

// The slice tables: endpoint prediction symbols 31, 99 and the repeat 256;
// deltas 0-2; selector symbols 0-6 (2 codebook entries, 4 history slots, the
// run); run lengths 0 and 63. History of 4.
const Lengths kPred = [] {
    Lengths l(257, 0);
    l[31] = 1;
    l[99] = 2;
    l[256] = 2;
    return l;
}();
const Lengths kDelta = {2, 2, 1};
const Lengths kSelector = range(7, 0, 6, 3);
const Lengths kRun = [] {
    Lengths l(64, 0);
    l[0] = 1;
    l[63] = 1;
    return l;
}();

std::vector<uint8_t> tables(unsigned history = 4)
{
    BasisLZWriter w;
    w.table(kPred);
    w.table(kDelta);
    w.table(kSelector);
    w.table(kRun);
    w.bits(history, 13);
    return w.bytes();
}

// A 4 x 2 block slice. Endpoints, row 0: delta +2 (E2), delta +2 wrapping (E1),
// delta +2 wrapping (E0), left (E0); row 1: up (E2), left (E2), up-left (E1),
// up (E0). Selectors B, A, history 2 (B), run start (A); run (A), run (A),
// history 1 (B), history 0 (B).
std::vector<uint8_t> slice()
{
    BasisLZWriter w;
    w.symbol(kPred, 31); // blocks 0, 1 of both rows: 3, 3 above 1, 0
    w.symbol(kDelta, 2);
    w.symbol(kSelector, 1);
    w.symbol(kDelta, 2);
    w.symbol(kSelector, 0);
    w.symbol(kPred, 99); // blocks 2, 3: 3, 0 above 2, 1
    w.symbol(kDelta, 2);
    w.symbol(kSelector, 2 + 2);
    w.symbol(kSelector, 2 + 4); // run
    w.symbol(kRun, 0);          // of 3
    w.symbol(kSelector, 2 + 1);
    w.symbol(kSelector, 2 + 0);
    return w.bytes();
}
const unsigned kSliceEndpoints[8] = {2, 1, 0, 0, 2, 2, 1, 0};
const unsigned kSliceSelectors[8] = {1, 0, 1, 0, 0, 0, 1, 1};

// The ETC1S texel by the ETC1 formula, without the codec's block decoder.
void expectedBlock(const SETC1SEndpoint& e, const uint8_t selector[4], uint8_t rgba[64])
{
    static const int ab[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 4; ++x)
        {
            const unsigned s = (selector[y] >> (2 * x)) & 3;
            const int mod[4] = {-ab[e.inten][1], -ab[e.inten][0], ab[e.inten][0], ab[e.inten][1]};
            for (unsigned c = 0; c < 3; ++c)
            {
                const int base = (e.rgb[c] << 3) | (e.rgb[c] >> 2);
                rgba[(y * 4 + x) * 4 + c] = uint8_t(std::min(255, std::max(0, base + mod[s])));
            }
            rgba[(y * 4 + x) * 4 + 3] = 255;
        }
}

ETC1SDecoder readyDecoder()
{
    BasisLZWriter e;
    EXPECT_TRUE(writeEndpoints(e, kEndpoints, false));
    const std::vector<uint8_t> s = rawSelectors(), t = tables();
    ETC1SDecoder d;
    EXPECT_TRUE(d.decodePalettes(3, e.bytes().data(), e.bytes().size(), 2, s.data(), s.size()));
    EXPECT_TRUE(d.decodeTables(t.data(), t.size()));
    return d;
}

} // namespace

TEST(ETC1SDecoder, HuffmanTablesWithRunsOfLengths)
{
    // 2; four zeros (17); 3 then three more (19); eleven zeros (18); 5 then seven more (20); 0.
    const std::vector<std::pair<unsigned, unsigned>> sent = {{2, 0},  {17, 1}, {3, 0}, {19, 0},
                                                             {18, 0}, {5, 0},  {20, 0}, {0, 0}};
    Lengths expected = {2, 0, 0, 0, 0, 3, 3, 3, 3};
    expected.insert(expected.end(), 11, 0);
    expected.insert(expected.end(), 8, 5);
    expected.push_back(0);
    BasisLZWriter w;
    w.table(expected, sent);
    for (unsigned s : {0u, 27u, 5u, 8u, 20u, 6u})
        w.symbol(expected, s);
    BasisLZBitReader r(w.bytes().data(), w.bytes().size());
    BasisLZHuffman table;
    ASSERT_TRUE(table.read(r));
    EXPECT_EQ(table.lengths(), expected);
    for (unsigned s : {0u, 27u, 5u, 8u, 20u, 6u})
        EXPECT_EQ(table.decode(r), s);
    EXPECT_FALSE(r.failed());
    BasisLZBitReader empty(nullptr, 0);
    EXPECT_EQ(table.decode(empty), 0u);
    EXPECT_TRUE(empty.failed());
}

TEST(ETC1SDecoder, BrokenHuffmanTablesAreRefused)
{
    const struct
    {
        const char* what;
        Lengths lengths;
        std::vector<std::pair<unsigned, unsigned>> sent;
    } cases[] = {
        {"repeat first", Lengths(5, 0), {{19, 2}}},
        {"repeat a zero", Lengths(5, 0), {{0, 0}, {19, 1}}},
        {"run past the end", Lengths(5, 0), {{17, 7}}},
        {"over-full code", Lengths(3, 1), {}},
        {"no symbols", Lengths(), {}},
    };
    for (const auto& c : cases)
    {
        BasisLZWriter w;
        w.table(c.lengths, c.sent);
        BasisLZBitReader r(w.bytes().data(), w.bytes().size());
        BasisLZHuffman table;
        EXPECT_FALSE(table.read(r)) << c.what;
    }
    // A stream cut inside the table.
    BasisLZWriter w;
    w.table(range(40, 0, 31, 5));
    BasisLZBitReader r(w.bytes().data(), w.bytes().size() / 2);
    BasisLZHuffman table;
    EXPECT_FALSE(table.read(r));
}

TEST(ETC1SDecoder, EndpointCodebooksThroughTheThreeColourModels)
{
    for (bool grey : {false, true})
    {
        std::vector<SETC1SEndpoint> endpoints = kEndpoints;
        if (grey)
            for (SETC1SEndpoint& e : endpoints)
                e.rgb[1] = e.rgb[2] = e.rgb[0];
        BasisLZWriter w;
        ASSERT_TRUE(writeEndpoints(w, endpoints, grey));
        const std::vector<uint8_t> s = rawSelectors();
        ETC1SDecoder d;
        ASSERT_TRUE(d.decodePalettes(3, w.bytes().data(), w.bytes().size(), 2, s.data(), s.size())) << grey;
        ASSERT_EQ(d.endpoints().size(), 3u);
        for (unsigned i = 0; i < 3; ++i)
        {
            EXPECT_EQ(d.endpoints()[i].inten, endpoints[i].inten) << i;
            for (unsigned c = 0; c < 3; ++c)
                EXPECT_EQ(d.endpoints()[i].rgb[c], endpoints[i].rgb[c]) << grey << " endpoint " << i << " channel " << c;
        }
        // One endpoint more than the section holds.
        EXPECT_FALSE(d.decodePalettes(4, w.bytes().data(), w.bytes().size(), 2, s.data(), s.size()));
    }
}

TEST(ETC1SDecoder, SelectorCodebooksRawAndDPCM)
{
    BasisLZWriter e;
    ASSERT_TRUE(writeEndpoints(e, kEndpoints, false));
    const std::vector<uint8_t> raw = rawSelectors();

    // XOR-DPCM: the first entry raw, then each row byte as a delta from the row above it.
    const Lengths deltas = range(256, 0, 255, 8);
    BasisLZWriter dpcm;
    dpcm.bits(0, 2);
    dpcm.bits(0, 1);
    dpcm.table(deltas);
    for (uint8_t row : kSelectors[0])
        dpcm.bits(row, 8);
    for (unsigned j = 0; j < 4; ++j)
        dpcm.symbol(deltas, kSelectors[1][j] ^ kSelectors[0][j]);

    for (const std::vector<uint8_t>* bytes : {&raw, &dpcm.bytes()})
    {
        ETC1SDecoder d;
        ASSERT_TRUE(d.decodePalettes(3, e.bytes().data(), e.bytes().size(), 2, bytes->data(), bytes->size()));
        ASSERT_EQ(d.selectors().size(), 8u);
        EXPECT_EQ(std::memcmp(d.selectors().data(), kSelectors, 8), 0);
    }

    // The two reserved leading bits mark the older global-codebook form.
    const std::vector<uint8_t> reserved = rawSelectors(true);
    ETC1SDecoder d;
    EXPECT_FALSE(d.decodePalettes(3, e.bytes().data(), e.bytes().size(), 2, reserved.data(), reserved.size()));
}

TEST(ETC1SDecoder, SliceUsesEveryPredictionAndTheSelectorHistory)
{
    const ETC1SDecoder d = readyDecoder();
    const std::vector<uint8_t> bytes = slice();
    std::vector<uint8_t> rgba(16 * 8 * 4, 0);
    ASSERT_TRUE(d.decodeSlice(bytes.data(), bytes.size(), 16, 8, false, rgba.data()));
    for (unsigned b = 0; b < 8; ++b)
    {
        uint8_t expected[64];
        expectedBlock(kEndpoints[kSliceEndpoints[b]], kSelectors[kSliceSelectors[b]], expected);
        const unsigned bx = b % 4, by = b / 4;
        for (unsigned t = 0; t < 16; ++t)
            EXPECT_EQ(std::memcmp(&rgba[((by * 4 + t / 4) * 16 + bx * 4 + t % 4) * 4], expected + t * 4, 4), 0)
                << "block " << b << " texel " << t;
    }

    // As an alpha slice only alpha changes: each texel's grey (green) level.
    std::vector<uint8_t> alpha(16 * 8 * 4, 7);
    ASSERT_TRUE(d.decodeSlice(bytes.data(), bytes.size(), 16, 8, true, alpha.data()));
    for (size_t i = 0; i < alpha.size(); ++i)
        EXPECT_EQ(alpha[i], i % 4 == 3 ? rgba[i - 2] : 7) << i;

    // Cut short, or larger than its data: refused.
    EXPECT_FALSE(d.decodeSlice(bytes.data(), bytes.size() - 1, 16, 8, false, rgba.data()));
    std::vector<uint8_t> big(32 * 8 * 4);
    EXPECT_FALSE(d.decodeSlice(bytes.data(), bytes.size(), 32, 8, false, big.data()));
}

TEST(ETC1SDecoder, PredictionsThatPointOutsideTheSliceAreRefused)
{
    const ETC1SDecoder d = readyDecoder();
    // Symbol 31 on a slice one block wide: its second block would use "left"
    // in the next column; alone, a first block predicted from the left.
    BasisLZWriter left;
    Lengths pred = kPred;
    pred[0] = 3;
    pred[256] = 3;
    pred[99] = 0;
    BasisLZWriter t;
    t.table(pred);
    t.table(kDelta);
    t.table(kSelector);
    t.table(kRun);
    t.bits(4, 13);
    ETC1SDecoder first = d;
    ASSERT_TRUE(first.decodeTables(t.bytes().data(), t.bytes().size()));
    left.symbol(pred, 0); // every block "left"
    left.symbol(kSelector, 0);
    std::vector<uint8_t> rgba(4 * 4 * 4);
    EXPECT_FALSE(first.decodeSlice(left.bytes().data(), left.bytes().size(), 4, 4, false, rgba.data()));
}

// The BasisLZ global data block of a texture is checked before it is used.
TEST(ETC1SDecoder, GlobalDataIsCheckedBeforeUse)
{
    BasisLZWriter e;
    ASSERT_TRUE(writeEndpoints(e, kEndpoints, false));
    const std::vector<uint8_t> s = rawSelectors(), t = tables(), sl = slice();
    auto makeTexture = [&](const std::function<void(std::vector<uint8_t>&, std::vector<uint8_t>&)>& change)
    {
        CMOXTexture texture(CMOXTextureHeader(PixelType(LPF_BASISU_ETC1S), 8, 16));
        std::vector<uint8_t> g(20 + 20 + e.bytes().size() + s.size() + t.size(), 0);
        auto put32 = [&g](size_t at, uint32_t v)
        {
            for (unsigned i = 0; i < 4; ++i)
                g[at + i] = uint8_t(v >> (8 * i));
        };
        g[0] = 3;
        g[2] = 2;
        put32(4, uint32_t(e.bytes().size()));
        put32(8, uint32_t(s.size()));
        put32(12, uint32_t(t.size()));
        put32(20 + 8, uint32_t(sl.size()));  // RGB length
        put32(20 + 16, uint32_t(sl.size())); // alpha: the same slice again
        std::copy(e.bytes().begin(), e.bytes().end(), g.begin() + 40);
        std::copy(s.begin(), s.end(), g.begin() + 40 + long(e.bytes().size()));
        std::copy(t.begin(), t.end(), g.begin() + 40 + long(e.bytes().size() + s.size()));
        std::vector<uint8_t> region(sl);
        region.insert(region.end(), sl.begin(), sl.end());
        change(g, region);
        std::memcpy(texture.getDataPtr(), region.data(), std::min<size_t>(region.size(), texture.getDataBufferSize()));
        texture.addMetaData(MetaDataBlock(MOX_METADATA_FOURCC, MOX_KEY_BASISLZ_GLOBAL_DATA, uint32_t(g.size()), g.data()));
        return texture;
    };
    std::vector<uint8_t> out(16 * 8 * 4);
    const CMOXTexture good = makeTexture([](std::vector<uint8_t>&, std::vector<uint8_t>&) {});
    ASSERT_EQ(BASISUDecompress(good, out.data(), LPF_BASISU_ETC1S, 0, 0, 0), out.size());
    EXPECT_EQ(out[3], out[1]); // the alpha slice's grey

    const struct
    {
        const char* what;
        std::function<void(std::vector<uint8_t>&, std::vector<uint8_t>&)> change;
    } cases[] = {
        {"one byte more", [](std::vector<uint8_t>& g, std::vector<uint8_t>&) { g.push_back(0); }},
        {"extended data", [](std::vector<uint8_t>& g, std::vector<uint8_t>&) { g[16] = 1; }},
        {"tables longer than the block", [](std::vector<uint8_t>& g, std::vector<uint8_t>&) { g[12] += 1; }},
        {"no RGB slice", [](std::vector<uint8_t>& g, std::vector<uint8_t>&) { std::fill(g.begin() + 28, g.begin() + 32, 0); }},
        {"slices larger than the image", [](std::vector<uint8_t>& g, std::vector<uint8_t>&) { g[36] = 200; }},
        {"a P-frame", [](std::vector<uint8_t>& g, std::vector<uint8_t>&) { g[20] = 2; }},
        {"fewer selectors than the slice uses", [](std::vector<uint8_t>& g, std::vector<uint8_t>&) { g[2] = 1; }},
        {"reserved selector bits", [&e](std::vector<uint8_t>& g, std::vector<uint8_t>&) { g[40 + e.bytes().size()] |= 3; }},
        {"a broken slice", [](std::vector<uint8_t>&, std::vector<uint8_t>& r) { std::fill(r.begin(), r.end(), 0xFF); }},
    };
    for (const auto& c : cases)
    {
        const CMOXTexture texture = makeTexture(c.change);
        EXPECT_EQ(BASISUDecompress(texture, out.data(), LPF_BASISU_ETC1S, 0, 0, 0), 0u) << c.what;
    }
    CMOXTexture removed = good;
    removed.removeMetaData(MOX_METADATA_FOURCC, MOX_KEY_BASISLZ_GLOBAL_DATA);
    EXPECT_EQ(BASISUDecompress(removed, out.data(), LPF_BASISU_ETC1S, 0, 0, 0), 0u);
}
