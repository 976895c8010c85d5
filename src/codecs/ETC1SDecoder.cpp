/*
 * Decodes ETC1S codebooks and slices into RGBA texels. The codebooks and the slice tables are
 * loaded first, in either order, and slice decoding refuses to run until both are present. For
 * each block a slice yields an endpoint index, predicted from neighbours or coded as a delta, and
 * a selector index, coded directly or through a history list. The pair is rebuilt as an ETC1 block
 * and passed to the ordinary block decoder. History and prediction state is local to one call, so
 * slices do not affect each other's decoding.
 */
#include "codecs/ETC1SDecoder.h"

#include "codecs/ETCBlockDecoder.h"

#include <algorithm>
#include <cstring>

namespace moxtexture
{

namespace
{

// One symbol packs four 2-bit predictors, for a 2 x 2 group of blocks, which gives 256 values. The
// extra last symbol, 256, means repeat.
constexpr uint32_t kPredSymbols = 4 * 4 * 4 * 4 + 1;
constexpr uint32_t kPredRepeat = kPredSymbols - 1;
constexpr uint32_t kPredMinRepeat = 3;
constexpr uint32_t kHistoryRunThreshold = 3;
constexpr uint32_t kHistoryRunTotal = 64;
constexpr uint32_t kMaxHistory = 8191;

// The selector history: an approximate move-to-front list.
class ApproxMoveToFront
{
public:
    // Insertion starts at the middle, so new values cycle through the back half and leave the
    // front half to entries promoted by use.
    explicit ApproxMoveToFront(uint32_t n) : m_values(n, 0), m_rover(n / 2) {}
    uint32_t size() const { return uint32_t(m_values.size()); }
    uint32_t operator[](uint32_t i) const { return m_values[i]; }
    void add(uint32_t v)
    {
        // The list must not be empty here, as the write happens before the wrap test.
        m_values[m_rover++] = v;
        if (m_rover == m_values.size())
            m_rover = uint32_t(m_values.size()) / 2;
    }
    void use(uint32_t i)
    {
        // Each use halves the entry's position, so one at 12 moves to 6, 3, 1 and then 0. Entry 0
        // stays where it is.
        if (i)
            std::swap(m_values[i / 2], m_values[i]);
    }

private:
    std::vector<uint32_t> m_values;
    uint32_t m_rover;
};

// Which colour delta model a previous 5-bit value picks.
unsigned colourModel(unsigned previous)
{
    return previous <= 9 ? 0 : previous <= 21 ? 1 : 2;
}

} // namespace

bool ETC1SDecoder::decodePalettes(uint32_t endpointCount, const uint8_t* endpoints, uint64_t endpointBytes,
                                  uint32_t selectorCount, const uint8_t* selectors, uint64_t selectorBytes)
{
    m_endpoints.clear();
    m_selectors.clear();
    if (endpointCount == 0 || selectorCount == 0)
        return false;

    BasisLZBitReader e(endpoints, endpointBytes);
    BasisLZHuffman colour[3], inten;
    for (BasisLZHuffman& model : colour)
        if (!model.read(e))
            return false;
    if (!inten.read(e))
        return false;
    const bool grey = e.bit();
    // Deltas start from the middle of the 5-bit range and wrap modulo 32, so 30 plus 5 gives 3.
    // The previous value also picks the model, so entries can only be decoded in order.
    unsigned prevInten = 0, prev[3] = {16, 16, 16};
    m_endpoints.resize(endpointCount);
    for (SETC1SEndpoint& ep : m_endpoints)
    {
        prevInten = (prevInten + inten.decode(e)) & 7;
        ep.inten = uint8_t(prevInten);
        // A grey codebook stores one delta per entry, and its result is copied to all three
        // channels.
        for (unsigned c = 0; c < (grey ? 1u : 3u); ++c)
            prev[c] = (prev[c] + colour[colourModel(prev[c])].decode(e)) & 31;
        for (unsigned c = 0; c < 3; ++c)
            ep.rgb[c] = uint8_t(grey ? prev[0] : prev[c]);
        if (e.failed())
            return false;
    }

    BasisLZBitReader s(selectors, selectorBytes);
    if (s.get(2) != 0) // the two reserved bits: set only by the older global-codebook form
        return false;
    const bool raw = s.bit();
    // Each selector is four bytes, one per row, with two bits per texel.
    m_selectors.resize(uint64_t(selectorCount) * 4);
    if (raw)
    {
        for (uint8_t& b : m_selectors)
            b = uint8_t(s.get(8));
    }
    else
    {
        BasisLZHuffman delta;
        if (!delta.read(s))
            return false;
        for (unsigned j = 0; j < 4; ++j)
            m_selectors[j] = uint8_t(s.get(8));
        for (uint64_t i = 4; i < m_selectors.size(); ++i)
        {
            const uint32_t d = delta.decode(s);
            if (d > 255)
                s.fail();
            // Each byte is the XOR with the same row of the previous selector, which is why the
            // first four bytes are read raw.
            m_selectors[i] = uint8_t(d ^ m_selectors[i - 4]);
        }
    }
    return !s.failed();
}

bool ETC1SDecoder::decodeTables(const uint8_t* tables, uint64_t bytes)
{
    BasisLZBitReader t(tables, bytes);
    // The tables lie in the stream in this order, and a failed read skips the rest. The flag stays
    // false after a failure, which makes decodeSlice refuse to run.
    m_tables = m_endpointPred.read(t) && m_endpointDelta.read(t) && m_selector.read(t) && m_historyRle.read(t);
    m_historySize = t.get(13);
    m_tables = m_tables && !t.failed() && m_historySize <= kMaxHistory;
    return m_tables;
}

uint64_t ETC1SDecoder::ETC1Block(const SETC1SEndpoint& endpoint, const uint8_t selector[4])
{
    // The 5-bit colour sits at the top of each channel byte and the 3-bit delta below it stays
    // zero, so both halves share one colour. The table number is written twice, once per half, and
    // bit 33 selects differential mode.
    uint64_t word = uint64_t(endpoint.rgb[0]) << 59 | uint64_t(endpoint.rgb[1]) << 51 |
                    uint64_t(endpoint.rgb[2]) << 43 | uint64_t(endpoint.inten) << 37 |
                    uint64_t(endpoint.inten) << 34 | uint64_t(1) << 33;
    // Selector 0 to 3 are the ETC1 modifiers -b, -a, +a, +b.
    static const uint8_t msb[4] = {1, 1, 0, 0}, lsb[4] = {1, 0, 0, 1};
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 4; ++x)
        {
            // Selector rows hold x = 0 in their lowest bits, whereas ETC1 numbers texels down the
            // columns, so x = 2, y = 1 is texel 9.
            const unsigned s = (selector[y] >> (2 * x)) & 3, j = x * 4 + y;
            word |= uint64_t(msb[s]) << (16 + j) | uint64_t(lsb[s]) << j;
        }
    return word;
}

bool ETC1SDecoder::decodeSlice(const uint8_t* data, uint64_t bytes, uint32_t w, uint32_t h, bool alphaSlice,
                               uint8_t* rgba) const
{
    if (!m_tables || m_endpoints.empty() || m_selectors.empty() || w == 0 || h == 0)
        return false;
    const uint32_t bx = (w + 3) / 4, by = (h + 3) / 4;
    const uint32_t endpointCount = uint32_t(m_endpoints.size()), selectorCount = uint32_t(m_selectors.size() / 4);
    // Symbols fall into three ranges. With 100 selectors and a history of 16, 0 to 99 name a
    // selector, 100 to 115 a history entry, and 116 starts a run.
    const uint32_t historyRun = selectorCount + m_historySize;

    BasisLZBitReader bits(data, bytes);
    // Endpoint indices of the current and previous block rows, which swap roles by the parity of
    // y.
    std::vector<uint32_t> preds[2] = {std::vector<uint32_t>(bx, 0), std::vector<uint32_t>(bx, 0)};
    std::vector<uint8_t> predBits((bx + 1) / 2, 0);
    ApproxMoveToFront history(m_historySize);
    uint32_t runLeft = 0, curPred = 0, prevPredSym = 0, predRepeat = 0, prevEndpoint = 0;
    uint8_t texels[64];

    for (uint32_t y = 0; y < by; ++y)
    {
        const unsigned row = y & 1;
        for (uint32_t x = 0; x < bx; ++x)
        {
            if ((x & 1) == 0)
            {
                if ((y & 1) == 0)
                {
                    if (predRepeat)
                    {
                        --predRepeat;
                        curPred = prevPredSym;
                    }
                    else
                    {
                        curPred = m_endpointPred.decode(bits);
                        if (curPred == kPredRepeat)
                        {
                            // This group already uses one repeat, hence the minus 1: a coded 0
                            // means three groups, this one and two more.
                            predRepeat = bits.vlc4() + kPredMinRepeat - 1;
                            curPred = prevPredSym;
                        }
                        else if (curPred > kPredRepeat)
                            return false;
                        else
                            prevPredSym = curPred;
                    }
                    // The low four bits serve the two blocks of this row. The high four are kept
                    // for the two blocks below, read on the next odd row.
                    predBits[x >> 1] = uint8_t(curPred >> 4);
                }
                else
                    curPred = predBits[x >> 1];
            }
            const uint32_t pred = curPred & 3;
            curPred >>= 2;

            uint32_t endpoint;
            if (pred == 0)
            {
                if (x == 0)
                    return false;
                // The previous endpoint carries over from the end of the row above, so column 0
                // has no left neighbour and is refused.
                endpoint = prevEndpoint;
            }
            else if (pred == 1)
            {
                if (y == 0)
                    return false;
                endpoint = preds[row ^ 1][x];
            }
            else if (pred == 2)
            {
                if (x == 0 || y == 0)
                    return false;
                endpoint = preds[row ^ 1][x - 1];
            }
            else
            {
                // The sum wraps once around the codebook: with 100 entries, 90 plus 20 gives 10. A
                // sum still too large is rejected by the check below.
                endpoint = m_endpointDelta.decode(bits) + prevEndpoint;
                if (endpoint >= endpointCount)
                    endpoint -= endpointCount;
            }
            if (bits.failed() || endpoint >= endpointCount)
                return false;
            preds[row][x] = endpoint;
            prevEndpoint = endpoint;

            uint32_t sym;
            if (runLeft > 0)
            {
                --runLeft;
                sym = selectorCount;
            }
            else
            {
                sym = m_selector.decode(bits);
                if (sym == historyRun)
                {
                    const uint32_t run = m_historyRle.decode(bits);
                    // Symbol 63 is an escape to a longer count. Symbol 2 means 5 blocks, of which
                    // this one is the first, leaving 4. Blocks in a run use history entry 0, which
                    // using it does not move.
                    runLeft = (run == kHistoryRunTotal - 1 ? bits.vlc7() : run) + kHistoryRunThreshold;
                    sym = selectorCount;
                    --runLeft;
                }
                else if (sym > historyRun)
                    return false;
            }
            uint32_t selector;
            if (sym >= selectorCount)
            {
                const uint32_t index = sym - selectorCount;
                if (index >= history.size())
                    return false;
                // Read before the promotion, which puts a different value in this slot.
                selector = history[index];
                history.use(index);
            }
            else
            {
                selector = sym;
                if (history.size())
                    history.add(selector);
            }
            if (bits.failed() || selector >= selectorCount)
                return false;

            etc::DecodeColourBlock(ETC1Block(m_endpoints[endpoint], &m_selectors[uint64_t(selector) * 4]), false,
                                   texels);
            // Blocks on the right and bottom edges may reach past the image, so their surplus
            // texels are dropped.
            for (uint32_t ty = 0; ty < 4 && y * 4 + ty < h; ++ty)
                for (uint32_t tx = 0; tx < 4 && x * 4 + tx < w; ++tx)
                {
                    uint8_t* out = rgba + (uint64_t(y * 4 + ty) * w + x * 4 + tx) * 4;
                    const uint8_t* in = texels + (ty * 4 + tx) * 4;
                    // An alpha slice changes only the alpha byte, while a colour slice resets it
                    // to 255. For the same buffer, the colour slice has to be decoded first.
                    if (alphaSlice)
                        out[3] = in[1];
                    else
                    {
                        std::memcpy(out, in, 3);
                        out[3] = 255;
                    }
                }
        }
    }
    return true;
}

} // namespace moxtexture
