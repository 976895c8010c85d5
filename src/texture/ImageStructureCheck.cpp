/*
 * Walks the structure of Radiance and PNG files held in memory, without decoding any pixels, to
 * tell whether the promised data is there. The Radiance check reads header lines and then
 * scanlines through a Cursor, passing each channel to channelComplete; the PNG check hops from
 * chunk to chunk by declared length. Neither keeps state between calls, and readImage runs both
 * before it asks the decoder for pixels.
 */
#include "texture/ImageStructureCheck.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace moxtexture
{

namespace
{

// Reads the file the way the decoder does: byte by byte, past the end nothing.
class Cursor
{
public:
    // Borrows the bytes, which must outlive the cursor. m_At never passes m_Size, which keeps the
    // subtraction in left from wrapping.
    Cursor(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    bool atEnd() const { return m_At >= m_Size; }
    size_t left() const { return atEnd() ? 0 : m_Size - m_At; }
    // Zero at the end looks like a stored zero, so callers for whom it matters test atEnd or left
    // first.
    uint8_t next() { return atEnd() ? 0 : m_Data[m_At++]; }
    void skip(size_t n) { m_At += n < left() ? n : left(); }

    // One header line, as the decoder cuts it: up to a newline or the end of
    // the file, at most 1023 characters kept.
    std::string token()
    {
        constexpr size_t kMaxToken = 1023;
        std::string t;
        char c = static_cast<char>(next());
        // The end is tested before the character is kept, so a final byte without a newline is
        // dropped: "ab" at the end of the file yields "a".
        while (!atEnd() && c != '\n')
        {
            t += c;
            if (t.size() == kMaxToken)
            {
                // Discards the rest of an overlong line so that the next token starts on a new
                // line.
                while (!atEnd() && next() != '\n')
                {
                }
                break;
            }
            c = static_cast<char>(next());
        }
        return t;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
};

// One channel of a run-length scanline: runs and literal dumps that fill it exactly.
bool channelComplete(Cursor& in, long width)
{
    long filled = 0;
    while (filled < width)
    {
        if (in.atEnd())
            return false;
        int count = in.next();
        // Above 128 the count is a run of one repeated value: 133 means 5 samples from a single
        // byte. Up to 128 it is the number of literal bytes that follow.
        if (count > 128)
        {
            if (in.atEnd())
                return false;
            in.next();
            count -= 128;
        }
        else
        {
            if (count == 0 || static_cast<size_t>(count) > in.left())
                return false;
            in.skip(static_cast<size_t>(count));
        }
        if (count > width - filled)
            return false;
        filled += count;
    }
    return true;
}

} // namespace

bool isRadianceDataComplete(const uint8_t* data, size_t size)
{
    Cursor in(data, size);
    const std::string id = in.token();
    if (id != "#?RADIANCE" && id != "#?RGBE")
        return false;
    bool rgbe = false;
    // A blank line ends the header. The end of the file also yields an empty token, so the loop
    // stops there too.
    for (std::string t = in.token(); !t.empty(); t = in.token())
        rgbe = rgbe || t == "FORMAT=32-bit_rle_rgbe";
    if (!rgbe)
        return false;
    const std::string layout = in.token();
    if (layout.compare(0, 3, "-Y ") != 0)
        return false;
    char* end = nullptr;
    // For "-Y 512 +X 768" this gives 512 and leaves end at the space before "+X". Without digits
    // the result is 0, which the range check below refuses.
    const long height = std::strtol(layout.c_str() + 3, &end, 10);
    while (*end == ' ')
        ++end;
    if (std::strncmp(end, "+X ", 3) != 0)
        return false;
    const long width = std::strtol(end + 3, nullptr, 10);
    if (width <= 0 || height <= 0 || width > (1 << 24) || height > (1 << 24))
        return false;

    const auto flatComplete = [&in](long pixels) { return static_cast<uint64_t>(pixels) * 4 <= in.left(); };
    // Run-length scanlines exist only for widths from 8 to 32767, as their length field has 15
    // bits; other widths need four bytes per pixel.
    if (width < 8 || width >= 32768)
        return flatComplete(width * height);
    for (long y = 0; y < height; ++y)
    {
        if (in.left() < 4)
            return false;
        const uint8_t c1 = in.next(), c2 = in.next(), hi = in.next();
        if (c1 != 2 || c2 != 2 || (hi & 0x80))
        {
            // Not run-length coded: the decoder reads the whole image flat from
            // here, this pixel being the first.
            in.next();
            // Four bytes are already consumed, hence one pixel less: a 10 by 2 image still needs
            // 76 bytes.
            return flatComplete(width * height - 1);
        }
        const long length = long(hi) << 8 | in.next();
        if (length != width)
            return false;
        // The four channels of a scanline are stored one after another, each with its own runs.
        for (int channel = 0; channel < 4; ++channel)
            if (!channelComplete(in, width))
                return false;
    }
    return true;
}

bool arePNGChunksComplete(const uint8_t* data, size_t size)
{
    constexpr size_t kSignatureSize = 8, kChunkOverhead = 12; // length, type, checksum
    size_t at = kSignatureSize;
    // The first test keeps the unsigned subtraction from wrapping when the data is shorter than
    // the signature.
    while (at <= size && size - at >= kChunkOverhead)
    {
        const uint32_t length = uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 |
                                uint32_t(data[at + 2]) << 8 | data[at + 3];
        // Compares by subtraction because adding length to at could overflow. With 27 bytes left,
        // a chunk may declare at most 15.
        if (length > size - at - kChunkOverhead)
            return false;
        if (std::memcmp(data + at + 4, "IEND", 4) == 0)
            return true;
        at += kChunkOverhead + length;
    }
    return false;
}

} // namespace moxtexture
