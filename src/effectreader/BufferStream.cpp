/*
 * Serves reads, writes and seeks from a memory block. Reads and writes share copyElements, which
 * limits the copy to the bytes that remain, while _seek clamps its target to the block. position
 * holds the offset and cursor the matching address, so the two must change together; both are
 * mutable because reading and seeking are const.
 */
#include "effectreader/BufferStream.h"

#include "effectreader/MoxError.h"

#include <algorithm>
#include <cstring>

namespace mox
{

// cursor is initialised from blockStart, so blockStart has to stay declared before it.
BufferStream::BufferStream(const std::string& name, const void* block, size_t size)
    : Stream(name, block != nullptr, false, block != nullptr),
      blockStart(static_cast<const unsigned char*>(block)), cursor(blockStart), blockSize(size)
{
}

BufferStream::~BufferStream() = default;

size_t BufferStream::copyElements(size_t size, size_t count, const unsigned char*& from, unsigned char*& to) const
{
    // Elements that run into the end copy what remains and do not count.
    const size_t remaining = blockSize - position;
    size_t whole = count;
    size_t bytes = 0;
    if (size != 0)
    {
        // Dividing, unlike size * count, cannot overflow. With 10 bytes left, three 4-byte
        // elements give whole = 2, yet all 10 bytes are copied. A size of zero skips this and
        // returns count with nothing moved.
        whole = std::min(count, remaining / size);
        bytes = whole < count ? remaining : whole * size;
    }
    if (bytes != 0)
        std::memcpy(to, from, bytes);
    position += bytes;
    from += bytes;
    to += bytes;
    // In a read, from is cursor itself and has already advanced; in a write it is the caller's
    // source, so cursor has to be set here.
    cursor = blockStart + position;
    return whole;
}

void BufferStream::_seek(long offset, SeekOrigin origin) const
{
    if (!cursor || !blockStart)
    {
        if (offset == 0)
            return;
        throw FileIOError("BufferStream::seek: Attempt to seek from empty stream");
    }
    const long long size = static_cast<long long>(blockSize);
    const long long current = static_cast<long long>(position);
    const long long wanted = offset;
    long long applied = 0;
    long long target = current;
    switch (origin)
    {
    case FromStart:
        target = std::clamp(wanted, 0LL, size);
        applied = target;
        break;
    case FromCurrent:
        applied = std::clamp(wanted, -current, size - current);
        target = current + applied;
        break;
    case FromEnd:
        applied = std::clamp(wanted, -size, 0LL);
        target = size + applied;
        break;
    }
    // The clamped move stays in force even when the throw follows: from 90 in a block of 100, a
    // seek of 20 from the current position stops at 100, then throws because only 10 was applied.
    position = static_cast<size_t>(target);
    cursor = blockStart + position;
    if (applied != wanted)
        throw FileIOError("[BufferStream::seek] Attempted to seek past the end of stream");
}

void BufferStream::_read(size_t size, size_t count, void* data, size_t& dataRead) const
{
    if (!data || !cursor)
        throw InvalidOperationError("Attempted to read a null BufferStream");
    unsigned char* destination = static_cast<unsigned char*>(data);
    dataRead += copyElements(size, count, cursor, destination);
    if (dataRead == count || position == blockSize)
        return;
    throw FileIOError("[BufferStream::read]: Unknown error while reading BufferStream.");
}

void BufferStream::_write(size_t size, size_t count, const void* data, size_t& dataWritten)
{
    if (!data || !cursor)
        throw FileIOError("[BufferStream::write]: UnknownError: No data / Memory Pointer was NULL");
    const unsigned char* source = static_cast<const unsigned char*>(data);
    // The block is the caller's; it is only written when the caller hands a
    // block it may write and calls this directly (nothing public writes).
    unsigned char* target = const_cast<unsigned char*>(cursor);
    dataWritten += copyElements(size, count, source, target);
    // The bytes that fitted are already in the block when this throws.
    if (dataWritten != count)
        throw FileIOError("[BufferStream::write]: Unknown error trying to write stream");
}

size_t BufferStream::_getPosition() const
{
    return position;
}

size_t BufferStream::_getSize() const
{
    return blockSize;
}

} // namespace mox
