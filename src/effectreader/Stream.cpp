/*
 * Checks the flags set at construction before handing a read or seek to the derived stream's
 * virtual functions; calling _read or _seek directly skips that check.
 */
#include "effectreader/Stream.h"

#include "effectreader/MoxError.h"
#include "effectreader/Strings.h"

namespace mox
{

Stream::Stream(std::string name, bool canRead, bool canWrite, bool canSeek)
    : readable(canRead), writable(canWrite), seekable(canSeek), fileName(std::move(name))
{
}

Stream::~Stream() = default;

void Stream::read(size_t size, size_t count, void* data, size_t& dataRead) const
{
    // Cleared before the check, so a caller that catches the exception finds 0 and not an old
    // count.
    dataRead = 0;
    if (!readable)
        throw InvalidOperationError("[Stream::read]: Attempted to read non readable stream");
    _read(size, count, data, dataRead);
}

void Stream::seek(long offset, SeekOrigin origin) const
{
    if (!seekable)
        throw InvalidOperationError(
            strings::createFormatted("[mox::Stream] Attempted to seek on non-seekable stream '%s'", fileName.c_str()));
    _seek(offset, origin);
}

} // namespace mox
