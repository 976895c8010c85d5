#include "effectreader/FileStream.h"

#include "effectreader/MoxError.h"
#include "effectreader/RegularFileHook.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mox
{
namespace
{

bool holdsAny(const std::string& text, const char* letters)
{
    return text.find_first_of(letters) != std::string::npos;
}

// A descriptor of path when it is a regular file, else -1: the open does not wait on a pipe, and
// the kind of file is asked of what was opened. The program installs the toolkit's open, which
// also reads a file whole that a save cut short; this one serves the reader on its own.
int openRegularDescriptor(const std::string& path)
{
    if (const RegularFileOpener opener = GetRegularFileOpener())
        return opener(path.c_str(), nullptr, nullptr);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info;
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Opens a file for reading only when it is a regular file.
std::FILE* openRegularFile(const std::string& path, const std::string& mode)
{
    const int fd = openRegularDescriptor(path);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, mode.c_str());
    if (!file)
        ::close(fd);
    return file;
}

} // namespace

FileStream::FileStream(const std::string& filePath, const std::string& openMode, bool errorIfNotFound)
    : Stream(filePath, holdsAny(openMode, "r+"), holdsAny(openMode, "wa+"), true), mode(openMode),
      errorOnFileNotFound(errorIfNotFound)
{
    open();
}

FileStream::~FileStream()
{
    try
    {
        close();
    }
    catch (...)
    {
    }
}

void FileStream::open()
{
    if (file)
    {
        seek(0, FromStart);
        return;
    }
    if (fileName.empty() || mode.empty())
        throw InvalidOperationError("[FileStream::open] Attempted to open a nonexistent file");
    // A stream that only reads takes only a regular file: a folder, pipe or device named by a
    // document counts as not found, and is never waited on.
    file = holdsAny(mode, "wa+") ? std::fopen(fileName.c_str(), mode.c_str()) : openRegularFile(fileName, mode);
    if (file)
        return;
    if (errorOnFileNotFound)
        throw FileNotFoundError(fileName, "[FileStream::open] Failed to open file.");
    readable = false;
    writable = false;
    seekable = false;
}

void FileStream::close()
{
    if (!file)
        return;
    if (std::fclose(file) != 0)
        throw FileIOError(fileName, "[FileStream::close] Failure closing file.");
    file = nullptr;
}

void FileStream::_seek(long offset, SeekOrigin origin) const
{
    if (!file)
    {
        if (offset == 0)
            return;
        throw FileIOError(fileName, "[FileStream::seek] Attempt to seek in empty stream.");
    }
    if (std::fseek(file, offset, origin) != 0)
        throw FileIOError(fileName, "[FileStream::seek] Attempt to seek  past the end of stream.");
}

void FileStream::_write(size_t size, size_t count, const void* data, size_t& dataWritten)
{
    dataWritten = 0;
    if (!file)
        throw FileIOError(fileName, "[Filestream::read] Attempted to write an empty string.");
    if (!writable)
        throw FileIOError(fileName, "[Filestream::read] Attempted to write a non-writable stream.");
    dataWritten = std::fwrite(data, size, count, file);
    if (dataWritten == count)
        return;
    if (std::feof(file))
        throw FileIOError(fileName, "[Filestream::write] Was attempting to write past the end of stream.");
    throw FileIOError(fileName, "[Filestream::write] Unknown error");
}

void FileStream::_read(size_t size, size_t count, void* data, size_t& dataRead) const
{
    dataRead = 0;
    if (!file)
        throw FileIOError(fileName, "[Filestream::read] Attempted to read empty stream.");
    if (!readable)
        throw FileIOError(fileName, "[Filestream::read] Attempted to read non-readable stream.");
    dataRead = std::fread(data, size, count, file);
    if (dataRead == count)
        return;
    if (std::feof(file))
        throw FileEOFError(fileName, "[Filestream::read] Was attempting to read past the end of stream.");
    throw FileIOError(fileName, "[Filestream::read] Unknown Error.");
}

size_t FileStream::_getPosition() const
{
    if (!file)
        return 0;
    const long position = std::ftell(file);
    return position < 0 ? 0 : static_cast<size_t>(position);
}

size_t FileStream::_getSize() const
{
    if (!file)
        return 0;
    // Asking for the size must not move the stream: a caller reading the rest
    // of a file after a seek relies on the position it left.
    const long position = std::ftell(file);
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, position < 0 ? 0 : position, SEEK_SET);
    return size < 0 ? 0 : static_cast<size_t>(size);
}

} // namespace mox
