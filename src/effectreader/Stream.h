#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace mox
{

/// An abstract byte stream with reading, writing and seeking capabilities.
/// The position is mutable state: reading and seeking are constant
/// operations that move it. Failures are exceptions of the MoxError family.
class Stream
{
public:
    enum SeekOrigin : int
    {
        FromStart = 0,
        FromCurrent = 1,
        FromEnd = 2,
    };

    virtual ~Stream();

    /// Moves the position; implementations clamp or fail as they describe.
    virtual void _seek(long offset, SeekOrigin origin) const = 0;
    /// Writes `count` elements of `size` bytes, counting whole elements.
    virtual void _write(size_t size, size_t count, const void* data, size_t& dataWritten) = 0;
    /// Reads `count` elements of `size` bytes, counting whole elements.
    virtual void _read(size_t size, size_t count, void* data, size_t& dataRead) const = 0;
    virtual size_t _getPosition() const = 0;
    virtual size_t _getSize() const = 0;

    /// Sets `dataRead` to 0 and reads; throws InvalidOperationError on a
    /// stream that is not readable.
    void read(size_t size, size_t count, void* data, size_t& dataRead) const;
    /// Seeks; throws InvalidOperationError on a stream that is not seekable.
    void seek(long offset, SeekOrigin origin) const;

    /// The bytes from the current position to the end (empty at the end).
    template <typename T>
    std::vector<T> readToEnd() const
    {
        const size_t size = _getSize();
        const size_t position = _getPosition();
        const size_t count = size > position ? (size - position) / sizeof(T) : 0;
        std::vector<T> data(count);
        if (count != 0)
        {
            size_t dataRead = 0;
            read(sizeof(T), count, data.data(), dataRead);
        }
        return data;
    }

    bool isReadable() const { return readable; }
    bool isWritable() const { return writable; }
    bool isSeekable() const { return seekable; }
    const std::string& getFileName() const { return fileName; }

protected:
    Stream(std::string name, bool canRead, bool canWrite, bool canSeek);

    bool readable;
    bool writable;
    bool seekable;
    std::string fileName;
};

} // namespace mox
