#pragma once

#include "effectreader/Stream.h"

#include <cstddef>
#include <string>

namespace mox
{

/// A read-only, seekable stream over a memory block the caller owns and keeps
/// alive for the stream's life. Seeks are clamped to the block; a read that
/// runs into the end copies what remains without an error.
class BufferStream : public Stream
{
public:
    /// A stream over `size` bytes at `block`; neither readable nor seekable
    /// when `block` is null. `fileName` only names the stream in messages.
    BufferStream(const std::string& fileName, const void* block, size_t size);
    ~BufferStream() override;

    void _seek(long offset, SeekOrigin origin) const override;
    void _write(size_t size, size_t count, const void* data, size_t& dataWritten) override;
    void _read(size_t size, size_t count, void* data, size_t& dataRead) const override;
    size_t _getPosition() const override;
    size_t _getSize() const override;

private:
    // Moves up to `count` elements of `size` bytes between the block at the
    // cursor and `to` or `from`, advancing both; returns the whole elements.
    size_t copyElements(size_t size, size_t count, const unsigned char*& from, unsigned char*& to) const;

    const unsigned char* blockStart;
    mutable const unsigned char* cursor;
    size_t blockSize;
    mutable size_t position = 0;
};

} // namespace mox
