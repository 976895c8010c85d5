#include "toolkit/MOXTKIVReader.h"
#include "toolkit/MOXTKIVReaderDetail.h"

#include <cstdlib>
#include <cstring>

namespace
{

// Payloads above this size are read in pieces of this size, so a length field that
// promises more than the file holds never leads to a huge allocation.
const uint32_t c_ChunkSize = 1u << 20;

void SwapWords(uint8_t* p, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i, p += 4)
    {
        uint8_t t = p[0];
        p[0] = p[3];
        p[3] = t;
        t = p[1];
        p[1] = p[2];
        p[2] = t;
    }
}

} // namespace

bool MOXTIsLittleEndian()
{
    // Worked out once; the initialisation of a function-local static is thread-safe.
    static const bool s_Little = []
    {
        const uint16_t probe = 1;
        uint8_t first;
        std::memcpy(&first, &probe, 1);
        return first == 1;
    }();
    return s_Little;
}

namespace kivread
{

bool ReadCountOnce(CSource& src, uint32_t length, bool& seen, uint32_t& count)
{
    if (seen)
        return false;
    seen = true;
    return ReadFixedU32(src, length, count);
}

bool ReadFixedFloats(CSource& src, uint32_t length, float* out, uint32_t count)
{
    if (length < 4 * count)
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t bits;
        if (!ReadU32(src, bits))
            return false;
        std::memcpy(&out[i], &bits, 4);
    }
    return src.Step(length - 4 * count);
}

namespace
{

// Pieces are read a run at a time, so a source that goes to a file for them does so
// in few calls, while the run is still small enough to stay in cache for the visitor.
constexpr uint32_t c_PiecesPerRun = 16;

bool ReadVisited(CSource& src, uint8_t* p, uint32_t n, CBlockVisitor* visitor)
{
    if (!visitor)
        return src.Read(p, n);
    const uint32_t run = static_cast<uint32_t>(c_BlockPieceSize) * c_PiecesPerRun;
    for (uint32_t at = 0; at < n; at += run)
    {
        const uint32_t size = n - at < run ? n - at : run;
        if (!src.Read(p + at, size))
            return false;
        for (uint32_t piece = 0; piece < size; piece += static_cast<uint32_t>(c_BlockPieceSize))
        {
            const uint32_t bytes =
                static_cast<uint32_t>(size - piece < c_BlockPieceSize ? size - piece : c_BlockPieceSize);
            visitor->Piece(p + at + piece, bytes);
        }
    }
    return true;
}

} // namespace

bool ReadBlock(CSource& src, uint32_t length, uint32_t extra, uint8_t*& out, CBlockVisitor* visitor)
{
    out = nullptr;
    const size_t total = static_cast<size_t>(length) + extra;
    // Where the payload lies whole in the source, the bytes are known to be there:
    // one allocation of the final size and one copy, with no zeroing or growing.
    if (const uint8_t* from = length ? src.View(length) : nullptr)
    {
        uint8_t* p = static_cast<uint8_t*>(std::malloc(total));
        if (!p)
            return false;
        if (visitor)
            visitor->Copy(p, from, length);
        else
            std::memcpy(p, from, length);
        if (extra)
            std::memset(p + length, 0, extra);
        if (!src.Skip(length))
        {
            std::free(p);
            return false;
        }
        out = p;
        return true;
    }
    // A source that knows the bytes are there (a file of known size) reads them
    // straight into a block of the final size.
    if (length && src.Holds(length))
    {
        uint8_t* p = static_cast<uint8_t*>(std::malloc(total));
        if (!p)
            return false;
        if (!ReadVisited(src, p, length, visitor))
        {
            std::free(p);
            return false;
        }
        if (extra)
            std::memset(p + length, 0, extra);
        out = p;
        return true;
    }
    size_t capacity = length <= c_ChunkSize ? total : c_ChunkSize;
    uint8_t* p = static_cast<uint8_t*>(std::malloc(capacity ? capacity : 1));
    if (!p)
        return false;
    size_t got = 0;
    while (got < length)
    {
        const uint32_t n = static_cast<uint32_t>(length - got < c_ChunkSize ? length - got : c_ChunkSize);
        if (got + n > capacity)
        {
            size_t grown = capacity * 2 > got + n ? capacity * 2 : got + n;
            if (grown > total)
                grown = total;
            uint8_t* q = static_cast<uint8_t*>(std::realloc(p, grown));
            if (!q)
            {
                std::free(p);
                return false;
            }
            p = q;
            capacity = grown;
        }
        if (!ReadVisited(src, p + got, n, visitor))
        {
            std::free(p);
            return false;
        }
        got += n;
    }
    if (capacity < total)
    {
        uint8_t* q = static_cast<uint8_t*>(std::realloc(p, total));
        if (!q)
        {
            std::free(p);
            return false;
        }
        p = q;
    }
    if (extra)
        std::memset(p + length, 0, extra);
    out = p;
    return true;
}

bool ReadString(CSource& src, uint32_t length, char*& field)
{
    uint8_t* p = nullptr;
    if (length && !ReadBlock(src, length, 1, p))
        return false;
    std::free(field);
    field = reinterpret_cast<char*>(p);
    return true;
}

bool ReadUserData(CSource& src, uint32_t length, uint8_t*& field, uint32_t& size)
{
    uint8_t* p = nullptr;
    if (length && !ReadBlock(src, length, 0, p))
        return false;
    std::free(field);
    field = p;
    size = length;
    return true;
}

bool ReadWords(CSource& src, uint32_t length, void*& field, uint64_t& count)
{
    const uint32_t n = length / 4;
    uint8_t* p = nullptr;
    if (n)
    {
        if (!ReadBlock(src, n * 4, 0, p))
            return false;
        if (!MOXTIsLittleEndian())
            SwapWords(p, n);
    }
    if (!src.Skip(length - n * 4))
    {
        std::free(p);
        return false;
    }
    std::free(field);
    field = p;
    count = n;
    return true;
}

} // namespace kivread

void MOXTFixInterleavedEndiannessUsingCKIVData(uint8_t* interleaved, CKIVData& channel, uint32_t numVertices)
{
    if (MOXTIsLittleEndian() || channel.numComponents == 0 || !interleaved)
        return;
    const uint32_t size = MOXTModelKIVDataTypeSize(channel.dataType);
    if (size != 2 && size != 4)
        return;
    uint8_t* base = interleaved + reinterpret_cast<uintptr_t>(channel.data);
    for (uint32_t v = 0; v < numVertices; ++v, base += channel.stride)
    {
        uint8_t* unit = base;
        for (uint32_t c = 0; c < channel.numComponents; ++c, unit += size)
        {
            if (size == 4)
                SwapWords(unit, 1);
            else
            {
                const uint8_t t = unit[0];
                unit[0] = unit[1];
                unit[1] = t;
            }
        }
    }
}
