/*
 * Converts runs of uncompressed pixels between two texture layouts with loops that handle whole
 * pixels. Choose inspects both layouts and returns an object set up for one of three methods, or
 * null when none fits: Bytes moves source bytes to target bytes, Wide reduces 16- and 32-bit
 * elements to bytes, and Table looks up ready-made target bits for each source byte. The table is
 * filled once by running the ordinary channel objects over all 256 byte values, so their colour
 * conversion and bit packing are already in it. Convert then dispatches on the chosen method and
 * changes nothing in the object.
 */
#include "transcode/FastConversion.h"

#include "transcode/ChannelHelper.h"
#include "transcode/ColourSpace.h"
#include "transcode/SmallFloat.h"

#include <atomic>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <tmmintrin.h>
#define MOX_FAST_SSSE3 1
#endif

namespace moxtexture
{

namespace
{

// SK_Constant is zero so that a fresh SourceInfo means a target channel without a source.
enum SourceKind : uint8_t
{
    SK_Constant = 0,
    SK_Byte = 1,
    SK_Short = 2,
    SK_Float = 3,
    SK_Half = 4,
};

bool isColour(TranscoderChannelName n)
{
    return n == TCN_Red || n == TCN_Green || n == TCN_Blue;
}

bool isPlainName(TranscoderChannelName n)
{
    return isColour(n) || n == TCN_Alpha || n == TCN_Luminance || n == TCN_Intensity;
}

/// Whether a channel is a whole element inside its pixel; offset is its first byte.
bool wholeElement(const SPerTextureData& d, const SPerChannelData& c, uint32_t& offset)
{
    // Beyond plane 0, or where the plane's sample is not the entire pixel, a byte offset inside
    // the pixel would not locate the element.
    if (c.plane != 0 || !isAligned(c.variableType, c.bitWidth))
        return false;
    const unsigned int bytes = elementBytes(c.variableType, c.bitWidth);
    // For aligned channels position counts elements, not bits. Position 2 with 2-byte elements
    // starts at byte 4 and needs a sample of at least 48 bits.
    if ((c.position + 1) * bytes * 8 > d.planeSampleBits[0] || d.planeSampleBits[0] != d.bitsPerPixel)
        return false;
    offset = static_cast<uint32_t>(c.position * bytes);
    return true;
}

bool isUnsignedByte(const SPerChannelData& c)
{
    // Normalised and plain integer bytes are treated alike, since both are moved as raw bytes.
    return (c.variableType == LVT_UnsignedByteNorm || c.variableType == LVT_UnsignedByte) && c.bitWidth == 8;
}

struct SourceInfo
{
    uint32_t offset = 0;
    uint8_t kind = SK_Constant;
    uint8_t bits = 0;
    bool signedHalf = false;
};

/// How the plain reader answers for a source channel: its kind, or false when it
/// is outside what the fast paths read.
bool sourceKind(const SPerTextureData& d, const SPerChannelData& c, SourceInfo& info)
{
    if (!wholeElement(d, c, info.offset))
        return false;
    const LumakitVariableType t = c.variableType;
    info.bits = c.bitWidth;
    if (isUnsignedByte(c))
        info.kind = SK_Byte;
    else if ((t == LVT_UnsignedShortNorm || t == LVT_UnsignedShort) && c.bitWidth == 16)
        info.kind = SK_Short;
    else if (isFloatType(t) && c.bitWidth == 32)
    {
        info.kind = SK_Float;
        // The bit count carries the signedness on to ConvertWide: 31 or 15 for signed floats, 32
        // or 16 for the others.
        info.bits = t == LVT_SignedFloat ? 31 : 32;
    }
    else if (isFloatType(t) && c.bitWidth == 16)
    {
        info.kind = SK_Half;
        info.signedHalf = t == LVT_SignedFloat;
        info.bits = t == LVT_SignedFloat ? 15 : 16;
    }
    else
        return false;
    return true;
}

/// The source channel the plain reader hands out for target name n, or null for
/// a constant; false when the answer would mix channels or depend on others.
bool resolve(const SPerTextureData& in, TranscoderChannelName n, const SPerChannelData*& from)
{
    // Three outcomes must be kept apart: true with a channel, true with null (use constantByte),
    // and false (no fast path). Colours fall back to luminance, then intensity, so a
    // luminance-only source feeds red, green and blue from the same byte.
    from = in.GetChannel(n);
    if (from)
        return true;
    if (isColour(n))
    {
        from = in.GetChannel(TCN_Luminance);
        if (!from)
            from = in.GetChannel(TCN_Intensity);
        return true;
    }
    if (n == TCN_Luminance || n == TCN_Intensity)
    {
        from = in.GetChannel(n == TCN_Luminance ? TCN_Intensity : TCN_Luminance);
        // Luminance made from red, green and blue depends on three channels.
        return from || (!in.HasChannel(TCN_Red) && !in.HasChannel(TCN_Green) && !in.HasChannel(TCN_Blue));
    }
    return n == TCN_Alpha;
}

/// The byte of a constant target channel: opaque alpha, anything else 0.
uint8_t constantByte(TranscoderChannelName n)
{
    return n == TCN_Alpha ? 255 : 0;
}

void setBits(uint64_t (&mask)[2], unsigned int bit)
{
    // Bit 70, for example, is bit 6 of the second word.
    mask[bit / 64] |= uint64_t(1) << (bit % 64);
}

/// The bits of a target pixel that channel c occupies; false for a layout the
/// table cannot attribute.
bool footprint(const SPerTextureData& d, const SPerChannelData& c, uint64_t (&mask)[2])
{
    mask[0] = mask[1] = 0;
    uint32_t offset = 0;
    if (isAligned(c.variableType, c.bitWidth))
    {
        if (!wholeElement(d, c, offset))
            return c.plane == 0 && d.planeSampleBits[0] == d.bitsPerPixel; // never written
        const unsigned int bytes = elementBytes(c.variableType, c.bitWidth);
        for (unsigned int b = offset * 8; b < (offset + bytes) * 8; ++b)
            setBits(mask, b);
        return true;
    }
    // For unaligned channels position is a mask of the sample's bits, not an index, so each set
    // bit is one bit the channel owns.
    const unsigned int sample = d.planeSampleBits[0];
    if (c.plane != 0 || sample != d.bitsPerPixel)
        return false;
    if (sample != 8 && sample != 16 && sample != 24 && sample != 32 && sample != 64)
        return true; // never written
    for (unsigned int b = 0; b < sample; ++b)
        if ((c.position >> b) & 1)
            setBits(mask, b);
    return true;
}

void load16(const uint8_t* p, unsigned int bytes, uint64_t (&v)[2])
{
    // The zero padding lets pixels shorter than 16 bytes be compared as two words without reading
    // past their end. bytes must not exceed 16.
    uint8_t tmp[16] = {};
    std::memcpy(tmp, p, bytes);
    std::memcpy(v, tmp, 16);
}

template <unsigned SB, unsigned TB>
void moveBytes(const uint8_t* in, uint8_t* out, uint64_t count, const uint32_t* shift, const uint32_t* mask,
               uint32_t constant)
{
    // The index is taken modulo TB so that it stays below the target's byte count. The surplus
    // values for small TB are never used.
    const uint32_t s0 = shift[0], s1 = shift[1 % TB], s2 = shift[2 % TB], s3 = shift[3 % TB];
    const uint32_t m0 = mask[0], m1 = mask[1 % TB], m2 = mask[2 % TB], m3 = mask[3 % TB];
    for (uint64_t i = 0; i < count; ++i)
    {
        uint32_t x = 0;
        // Copies exactly SB bytes, so the last pixel is not overrun. The whole source pixel is in
        // x before the target is stored, which is what lets InPlace allow equal sizes. For three
        // bytes to four with opaque alpha, the shifts are 0, 8, 16, the masks 0xFF, 0xFF, 0xFF, 0
        // and the constant is 0xFF000000.
        std::memcpy(&x, in + i * SB, SB);
        uint32_t y = constant | ((x >> s0) & m0);
        if (TB > 1)
            y |= ((x >> s1) & m1) << 8;
        if (TB > 2)
            y |= ((x >> s2) & m2) << 16;
        if (TB > 3)
            y |= ((x >> s3) & m3) << 24;
        std::memcpy(out + i * TB, &y, TB);
    }
}

#if defined(__SSE2__)
// Four pixels of four bytes per step; the tail goes through the scalar loop.
void moveBytes44(const uint8_t* in, uint8_t* out, uint64_t count, const uint32_t* shift, const uint32_t* mask,
                 uint32_t constant)
{
    const __m128i c = _mm_set1_epi32(int(constant));
    const __m128i s0 = _mm_cvtsi32_si128(int(shift[0])), s1 = _mm_cvtsi32_si128(int(shift[1]));
    const __m128i s2 = _mm_cvtsi32_si128(int(shift[2])), s3 = _mm_cvtsi32_si128(int(shift[3]));
    const __m128i m0 = _mm_set1_epi32(int(mask[0])), m1 = _mm_set1_epi32(int(mask[1]));
    const __m128i m2 = _mm_set1_epi32(int(mask[2])), m3 = _mm_set1_epi32(int(mask[3]));
    uint64_t i = 0;
    // The loads and stores are the unaligned kind, so neither buffer needs 16-byte alignment.
    for (; i + 4 <= count; i += 4)
    {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * i));
        __m128i y = _mm_or_si128(c, _mm_and_si128(_mm_srl_epi32(x, s0), m0));
        y = _mm_or_si128(y, _mm_slli_epi32(_mm_and_si128(_mm_srl_epi32(x, s1), m1), 8));
        y = _mm_or_si128(y, _mm_slli_epi32(_mm_and_si128(_mm_srl_epi32(x, s2), m2), 16));
        y = _mm_or_si128(y, _mm_slli_epi32(_mm_and_si128(_mm_srl_epi32(x, s3), m3), 24));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), y);
    }
    // At most three pixels are left here, and the same shifts and masks apply to them.
    moveBytes<4, 4>(in + 4 * i, out + 4 * i, count - i, shift, mask, constant);
}
#endif

// Shared by all conversions in the process. It only picks between two loops that produce the same
// bytes, so relaxed loads are enough.
std::atomic<bool> g_SSE2Only{false};

#if defined(MOX_FAST_SSSE3)
bool HasSSSE3()
{
    // The processor is asked once, on the first call; initialisation of a function-local static is
    // thread-safe.
    static const bool s_Has = __builtin_cpu_supports("ssse3");
    return s_Has;
}

// Four pixels: bytes in the order of control, then the constants.
__attribute__((target("ssse3"))) inline void shuffleStep(const uint8_t* from, uint8_t* to, __m128i control, __m128i c)
{
    // A control byte with its top bit set yields zero, which leaves room for the constant to be
    // ORed in. Callers must have checked HasSSSE3 first, because this function is compiled for
    // that instruction set whatever the rest of the build targets.
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_or_si128(_mm_shuffle_epi8(x, control), c));
}

// Four-byte pixels with one byte shuffle per four pixels, sixteen pixels a step:
// each target byte is a byte of its own source pixel (its shift) or zero, and
// constants are added after.
__attribute__((target("ssse3"))) void moveBytes44Shuffle(const uint8_t* in, uint8_t* out, uint64_t count,
                                                         const uint32_t* shift, const uint32_t* mask,
                                                         uint32_t constant)
{
    // Indices count from the start of the 16-byte block: target byte 1 of pixel 2 with a shift of
    // 16 reads byte 4 x 2 + 2 = 10. Shifts must therefore be multiples of 8, and masks either 0 or
    // 0xFF.
    alignas(16) uint8_t order[16];
    for (unsigned pixel = 0; pixel < 4; ++pixel)
        for (unsigned at = 0; at < 4; ++at)
            order[4 * pixel + at] = mask[at] != 0 ? uint8_t(4 * pixel + shift[at] / 8) : uint8_t(0x80);
    const __m128i control = _mm_load_si128(reinterpret_cast<const __m128i*>(order));
    const __m128i c = _mm_set1_epi32(int(constant));
    uint64_t i = 0;
    for (; i + 16 <= count; i += 16)
    {
        shuffleStep(in + 4 * i, out + 4 * i, control, c);
        shuffleStep(in + 4 * i + 16, out + 4 * i + 16, control, c);
        shuffleStep(in + 4 * i + 32, out + 4 * i + 32, control, c);
        shuffleStep(in + 4 * i + 48, out + 4 * i + 48, control, c);
    }
    for (; i + 4 <= count; i += 4)
        shuffleStep(in + 4 * i, out + 4 * i, control, c);
    moveBytes<4, 4>(in + 4 * i, out + 4 * i, count - i, shift, mask, constant);
}
#endif

} // namespace

std::unique_ptr<FastConversion> FastConversion::Choose(const SPerTextureData& input,
                                                       const SPerTextureData& output)
{
    if (input.pixelFormat.isCompressed() || output.pixelFormat.isCompressed())
        return nullptr;
    // The 128-bit limit matches the two 64-bit words that hold a target pixel in the table, its
    // masks and its constants.
    if (input.bitsPerPixel == 0 || output.bitsPerPixel == 0 || input.bitsPerPixel % 8 != 0 ||
        output.bitsPerPixel % 8 != 0 || input.bitsPerPixel > 128 || output.bitsPerPixel > 128)
        return nullptr;

    bool allBytes = true;
    for (const auto& c : input.channels)
    {
        if (!c)
            continue;
        // Unnamed channels are harmless only at zero width; with bits of their own they rule out
        // the fast paths.
        if (c->channelName == TCN_None)
        {
            if (c->bitWidth != 0)
                return nullptr;
            continue;
        }
        SourceInfo info;
        if (!isPlainName(c->channelName) || !sourceKind(input, *c, info))
            return nullptr;
        // Counts all named source channels, including those the target does not use, so a single
        // 16-bit channel is enough to exclude Bytes and Table.
        allBytes = allBytes && info.kind == SK_Byte;
    }

    std::unique_ptr<FastConversion> f(new FastConversion);
    f->m_uInBytes = input.bitsPerPixel / 8;
    f->m_uOutBytes = output.bitsPerPixel / 8;
    // Bytes and Wide do no colour conversion. A pair of differing colour spaces can therefore only
    // be served by the table, which has the conversion built in.
    const bool converts = GetColourSpaceFromTo(input.colourSpace, output.colourSpace) != 0;

    // Byte targets: every target channel an 8-bit unsigned element.
    bool byteTargets = true;
    for (const auto& c : output.channels)
    {
        if (!c)
            continue;
        if (c->channelName == TCN_None)
        {
            if (c->bitWidth != 0)
                return nullptr;
            continue;
        }
        if (!isPlainName(c->channelName))
            return nullptr;
        const SPerChannelData* from = nullptr;
        if (!resolve(input, c->channelName, from))
            return nullptr;
        uint32_t offset = 0;
        // One target channel that is not a whole unsigned byte sends the entire conversion to the
        // table. The offset recorded for it then goes unused, as ConvertTable works from
        // footprints.
        if (!isUnsignedByte(*c) || !wholeElement(output, *c, offset))
            byteTargets = false;
        // Tested before the slot is written, so the per-channel arrays are never indexed past 15.
        if (f->m_uTargets == 16)
            return nullptr;
        Source& s = f->m_Sources[f->m_uTargets];
        f->m_uTargetOffsets[f->m_uTargets] = offset;
        ++f->m_uTargets;
        s.constant = constantByte(c->channelName);
        if (from)
        {
            SourceInfo info;
            // The result can be ignored: the loop over the input has already turned away layouts
            // with a named channel that sourceKind refuses.
            sourceKind(input, *from, info);
            s.offset = info.offset;
            s.kind = info.kind;
            s.bits = info.bits;
            s.signedHalf = info.signedHalf;
        }
    }

    if (byteTargets && !converts)
    {
        f->m_Kind = allBytes ? Kind::Bytes : Kind::Wide;
        return f;
    }
    // A failed BuildTable leaves the object half filled, but it is dropped with the null return.
    if (allBytes && f->BuildTable(input, output))
    {
        f->m_Kind = Kind::Table;
        return f;
    }
    return nullptr;
}

// Works because each target channel depends on one source byte at most. Row v holds the finished
// target pixel for a source made of bytes v, and a real pixel is put together from several rows:
// red of 10 takes its bits from row 10, green of 200 its bits from row 200. The method reuses
// m_Sources and m_uTargets, packing the channels that have a source to the front and leaving out
// the constant ones.
bool FastConversion::BuildTable(const SPerTextureData& input, const SPerTextureData& output)
{
    // The channel objects themselves convert the 256 values: a source pixel
    // whose every byte is v holds v in each of its channels.
    std::vector<uint8_t> source(size_t(256) * m_uInBytes);
    for (size_t v = 0; v < 256; ++v)
        std::memset(source.data() + v * m_uInBytes, int(v), m_uInBytes);
    // Two runs over different backgrounds show which bits the writer touches: an untouched bit
    // stays 0 in one and 1 in the other.
    std::vector<uint8_t> zeros(size_t(256) * m_uOutBytes, 0), ones(zeros.size(), 0xFF);
    for (std::vector<uint8_t>* target : {&zeros, &ones})
    {
        std::unique_ptr<ChannelHelper> writer = CreateChannelHelper(&output, target->data());
        std::unique_ptr<ChannelHelper> reader = CreateChannelHelper(&input, source.data());
        writer->SetOutputChannels(reader.get(), 256ul);
    }
    // Bits that come out the same whatever the target held are the ones written.
    m_Written[0] = m_Written[1] = ~uint64_t(0);
    for (size_t v = 0; v < 256; ++v)
    {
        uint64_t a[2], b[2];
        load16(zeros.data() + v * m_uOutBytes, m_uOutBytes, a);
        load16(ones.data() + v * m_uOutBytes, m_uOutBytes, b);
        // The padding from load16 is equal in both runs and would pass for written, so the masks
        // also cut off everything past the pixel. A 12-byte pixel keeps the low 32 bits of the
        // second word. Eight bytes are handled apart because shifting a 64-bit value by 64 is
        // undefined.
        m_Written[0] &= ~(a[0] ^ b[0]);
        m_Written[1] &= ~(a[1] ^ b[1]) & (m_uOutBytes > 8 ? ~uint64_t(0) >> (128 - 8 * m_uOutBytes) : 0);
        if (m_uOutBytes <= 8)
            m_Written[0] &= m_uOutBytes == 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * m_uOutBytes)) - 1;
        m_Table[v][0] = a[0];
        m_Table[v][1] = a[1];
    }

    // Each written bit must belong to exactly one channel, whose source byte decides it.
    uint64_t covered[2] = {0, 0};
    uint32_t dynamic = 0;
    m_Constant[0] = m_Constant[1] = 0;
    for (const auto& c : output.channels)
    {
        if (!c || c->channelName == TCN_None)
            continue;
        uint64_t mask[2];
        if (!footprint(output, *c, mask))
            return false;
        // Restricting the footprint to written bits keeps bits the writer never touches out of the
        // ownership test.
        mask[0] &= m_Written[0];
        mask[1] &= m_Written[1];
        if ((mask[0] & covered[0]) != 0 || (mask[1] & covered[1]) != 0)
            return false;
        covered[0] |= mask[0];
        covered[1] |= mask[1];
        const SPerChannelData* from = nullptr;
        resolve(input, c->channelName, from);
        if (!from)
        {
            // A channel without a source has the same bits in each row, so row 0 serves as well as
            // another.
            m_Constant[0] |= m_Table[0][0] & mask[0];
            m_Constant[1] |= m_Table[0][1] & mask[1];
            continue;
        }
        uint32_t offset = 0;
        wholeElement(input, *from, offset);
        m_Sources[dynamic].offset = offset;
        m_Footprint[dynamic][0] = mask[0];
        m_Footprint[dynamic][1] = mask[1];
        ++dynamic;
    }
    // A written bit without an owner could not be rebuilt from the rows, so such a layout is
    // refused.
    if (covered[0] != m_Written[0] || covered[1] != m_Written[1])
        return false;
    m_uTargets = dynamic;
    return true;
}

bool FastConversion::InPlace() const
{
    // Only three- and four-byte pixels with all bytes assigned qualify, because ConvertBytes sends
    // them to loops that load a pixel fully before storing it. Two-byte pixels of equal size use
    // the byte-by-byte loop, where swapping the two bytes in place would read the first one after
    // it was overwritten.
    return m_Kind == Kind::Bytes && m_uInBytes == m_uOutBytes && m_uTargets == m_uOutBytes && m_uOutBytes <= 4 &&
           m_uOutBytes != 2 && m_uOutBytes != 1;
}

void FastConversion::Convert(const uint8_t* in, uint8_t* out, uint64_t count) const
{
    // count is in pixels. The buffers must hold count times the input and output pixel sizes given
    // to Choose.
    switch (m_Kind)
    {
    case Kind::Bytes:
        ConvertBytes(in, out, count);
        break;
    case Kind::Table:
        ConvertTable(in, out, count);
        break;
    case Kind::Wide:
        ConvertWide(in, out, count);
        break;
    }
}

void FastConversion::UseVectors(Vectors vectors)
{
    // Takes effect for all objects at once, and passing another value lifts the restriction again.
    // Only the four-byte to four-byte case looks at it.
    g_SSE2Only.store(vectors == Vectors::SSE2Only);
}

void FastConversion::ConvertBytes(const uint8_t* in, uint8_t* out, uint64_t count) const
{
    const unsigned sb = m_uInBytes, tb = m_uOutBytes;
    // The fast loops store whole target pixels, so they need a channel for each target byte. With
    // fewer, the loop at the end writes just the assigned bytes and the others keep their
    // contents.
    if (m_uTargets == tb && tb <= 4 && sb <= 4)
    {
        // Target channels come in name order; the shifts go by target byte.
        uint32_t shift[4] = {}, mask[4] = {}, constant = 0;
        for (uint32_t k = 0; k < tb; ++k)
        {
            const Source& s = m_Sources[k];
            const uint32_t at = m_uTargetOffsets[k];
            shift[at] = 8 * s.offset;
            mask[at] = s.kind == SK_Constant ? 0 : 0xFF;
            if (s.kind == SK_Constant)
                constant |= uint32_t(s.constant) << (8 * at);
        }
        // Both sizes are at most 4, so the key is unique: three bytes to four gives 28. Pairs not
        // listed, such as 2 to 2, fall through to the general loop.
        switch (sb * 8 + tb)
        {
        case 4 * 8 + 4:
#if defined(MOX_FAST_SSSE3)
            if (HasSSSE3() && !g_SSE2Only.load(std::memory_order_relaxed))
                return moveBytes44Shuffle(in, out, count, shift, mask, constant);
#endif
#if defined(__SSE2__)
            return moveBytes44(in, out, count, shift, mask, constant);
#else
            return moveBytes<4, 4>(in, out, count, shift, mask, constant);
#endif
        case 3 * 8 + 4:
            return moveBytes<3, 4>(in, out, count, shift, mask, constant);
        case 4 * 8 + 3:
            return moveBytes<4, 3>(in, out, count, shift, mask, constant);
        case 3 * 8 + 3:
            return moveBytes<3, 3>(in, out, count, shift, mask, constant);
        case 1 * 8 + 4:
            return moveBytes<1, 4>(in, out, count, shift, mask, constant);
        case 2 * 8 + 4:
            return moveBytes<2, 4>(in, out, count, shift, mask, constant);
        default:
            break;
        }
    }
    for (uint64_t i = 0; i < count; ++i, in += sb, out += tb)
        for (uint32_t k = 0; k < m_uTargets; ++k)
        {
            const Source& s = m_Sources[k];
            out[m_uTargetOffsets[k]] = s.kind == SK_Constant ? s.constant : in[s.offset];
        }
}

namespace
{

// TB is a template parameter so that the copies have a fixed size and the second word drops out
// for pixels of up to 8 bytes.
template <unsigned TB>
void lookUp(const uint8_t* in, uint8_t* out, uint64_t count, unsigned sb, uint32_t channels,
            const uint32_t* offsets, const uint64_t (*footprint)[2], const uint64_t (*table)[2],
            const uint64_t* constant, const uint64_t* written)
{
    // True when the channels write each bit of the pixel, in which case the old target need not be
    // read. The TB >= 8 test avoids an undefined shift by 64.
    const bool whole = written[0] == (TB >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * TB)) - 1) &&
                       written[1] == (TB > 8 ? ~uint64_t(0) >> (128 - 8 * TB) : 0);
    for (uint64_t i = 0; i < count; ++i, in += sb, out += TB)
    {
        // Footprints and constants do not overlap, so ORing them together assembles the pixel
        // without clearing anything first.
        uint64_t v[2] = {constant[0], constant[1]};
        for (uint32_t k = 0; k < channels; ++k)
        {
            const uint64_t* entry = table[in[offsets[k]]];
            v[0] |= entry[0] & footprint[k][0];
            if (TB > 8)
                v[1] |= entry[1] & footprint[k][1];
        }
        if (!whole)
        {
            // Bits no channel writes keep what the target held.
            uint64_t old[2] = {0, 0};
            std::memcpy(old, out, TB);
            v[0] |= old[0] & ~written[0];
            v[1] |= old[1] & ~written[1];
        }
        std::memcpy(out, v, TB);
    }
}

} // namespace

void FastConversion::ConvertTable(const uint8_t* in, uint8_t* out, uint64_t count) const
{
    // Copies the offsets out of the larger Source records into the plain array lookUp expects;
    // Choose allows at most 16 channels.
    uint32_t offsets[16];
    for (uint32_t k = 0; k < m_uTargets; ++k)
        offsets[k] = m_Sources[k].offset;
    const auto run = [&](auto f) { f(in, out, count, m_uInBytes, m_uTargets, offsets, m_Footprint, m_Table,
                                     m_Constant, m_Written); };
    // Turns the run-time pixel size into a compile-time one. Choose admits 1 to 16 bytes, so the
    // default case is exactly 16.
    switch (m_uOutBytes)
    {
    case 1: return run(lookUp<1>);
    case 2: return run(lookUp<2>);
    case 3: return run(lookUp<3>);
    case 4: return run(lookUp<4>);
    case 5: return run(lookUp<5>);
    case 6: return run(lookUp<6>);
    case 7: return run(lookUp<7>);
    case 8: return run(lookUp<8>);
    case 9: return run(lookUp<9>);
    case 10: return run(lookUp<10>);
    case 11: return run(lookUp<11>);
    case 12: return run(lookUp<12>);
    case 13: return run(lookUp<13>);
    case 14: return run(lookUp<14>);
    case 15: return run(lookUp<15>);
    default: return run(lookUp<16>);
    }
}

void FastConversion::ConvertWide(const uint8_t* in, uint8_t* out, uint64_t count) const
{
    const unsigned sb = m_uInBytes, tb = m_uOutBytes;
    for (uint64_t i = 0; i < count; ++i, in += sb, out += tb)
    {
        // Writes only the bytes that belong to a target channel; the rest of the pixel keeps what
        // it held.
        for (uint32_t k = 0; k < m_uTargets; ++k)
        {
            const Source& s = m_Sources[k];
            const uint8_t* p = in + s.offset;
            uint8_t byte = s.constant;
            switch (s.kind)
            {
            case SK_Byte:
                byte = *p;
                break;
            case SK_Short:
                // Reads the 16-bit element and leaves the reduction to 8 bits to VariableType, as
                // the float cases below do.
                byte = uint8_t(VariableType::Unsigned(readElement(p, 0, 2), 16).toUint(8));
                break;
            case SK_Float:
                byte = uint8_t(VariableType{readElement(p, 0, 4), VK_Float, s.bits}.toUint(8));
                break;
            case SK_Half:
                // Halves are first expanded to a float, with signedHalf choosing the reading of
                // the 16 bits, and then reduced like full floats.
                byte = uint8_t(
                    VariableType::Float(halfToFloat(uint16_t(readElement(p, 0, 2)), s.signedHalf), s.bits)
                        .toUint(8));
                break;
            default:
                break;
            }
            out[m_uTargetOffsets[k]] = byte;
        }
    }
}

} // namespace moxtexture
