#pragma once

#include "effectreader/Stream.h"

#include <cstdio>
#include <string>

namespace mox
{

/// A stream over a C standard-library file. Readable when the mode holds 'r'
/// or '+', writable when it holds 'w', 'a' or '+', always seekable until a
/// quiet failed open clears all three.
class FileStream : public Stream
{
public:
    /// Opens the file at once; throws InvalidOperationError for an empty path
    /// or mode and, with `errorOnFileNotFound`, FileNotFoundError when fopen
    /// fails. Without the flag a failed open leaves a dead stream. A mode that
    /// only reads opens only a regular file: a folder, pipe or device fails
    /// the open at once, never waited on.
    FileStream(const std::string& filePath, const std::string& mode, bool errorOnFileNotFound);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    /// Opens the file, or rewinds it when it is already open.
    void open();
    /// Closes the file; throws FileIOError when fclose fails.
    void close();

    void _seek(long offset, SeekOrigin origin) const override;
    void _write(size_t size, size_t count, const void* data, size_t& dataWritten) override;
    void _read(size_t size, size_t count, void* data, size_t& dataRead) const override;
    size_t _getPosition() const override;
    /// The size in bytes; the position is left where it was.
    size_t _getSize() const override;

private:
    std::FILE* file = nullptr;
    std::string mode;
    bool errorOnFileNotFound;
};

} // namespace mox
