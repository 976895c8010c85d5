#include "toolkit/MOXTKIVFileSource.h"

#include "toolkit/MOXTRegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace
{

constexpr size_t c_BufferSize = 65536;
// What a refill reads at first. Small, because a refill mostly happens just before
// a large payload, whose bytes taken in here are copied twice; it doubles while
// refills follow one another without such a payload, as in a run of small items.
constexpr size_t c_FirstAhead = 4096;
// Payloads from this size on skip the buffer.
constexpr size_t c_DirectSize = 4096;
// What a read into the caller's memory also brings into the buffer: the item heads
// up to the next payload, which mostly follows within a few hundred bytes.
constexpr size_t c_AheadOfPayload = 1024;

} // namespace

CKIVFileSource::CKIVFileSource()
    : m_fd(-1), m_size(0), m_fileOffset(0), m_ahead(c_FirstAhead)
{
}

CKIVFileSource::~CKIVFileSource()
{
    Close();
}

void CKIVFileSource::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_size = m_fileOffset = 0;
    SetWindow(nullptr, nullptr);
}

bool CKIVFileSource::Open(const char* path)
{
    Close();
    m_error = 0;
    if (!path)
        return false;
    // Only a regular file, refused without waiting on a pipe in its place.
    uint64_t size = 0;
    const int fd = MOXTOpenRegularFile(path, &m_error, &size);
    if (fd < 0)
        return false;
    if (size == 0)
    {
        ::close(fd);
        return false;
    }
    if (!m_buffer)
        m_buffer.reset(new (std::nothrow) uint8_t[c_BufferSize]);
    if (!m_buffer)
    {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_size = size;
    m_ahead = c_FirstAhead;
    SetWindow(m_buffer.get(), m_buffer.get());
    return true;
}

bool CKIVFileSource::Fill(size_t need)
{
    size_t end = Buffered();
    if (end >= need)
        return true;
    uint8_t* const buffer = m_buffer.get();
    if (end && Window() != buffer)
        std::memmove(buffer, Window(), end);
    SetWindow(buffer, buffer + end);
    const size_t want = need > m_ahead ? need : m_ahead;
    m_ahead = m_ahead * 2 < c_BufferSize ? m_ahead * 2 : c_BufferSize;
    while (end < need)
    {
        size_t room = (want < c_BufferSize ? want : c_BufferSize) - end;
        if (room > m_size - m_fileOffset)
            room = static_cast<size_t>(m_size - m_fileOffset);
        if (room == 0)
            return false;
        const ssize_t got = ::pread(m_fd, buffer + end, room, static_cast<off_t>(m_fileOffset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        end += static_cast<size_t>(got);
        m_fileOffset += static_cast<uint64_t>(got);
        SetWindow(buffer, buffer + end);
    }
    return true;
}

bool CKIVFileSource::ReadDirect(uint8_t* to, size_t n)
{
    // The buffer is empty here; it takes the bytes that follow in the same call.
    uint8_t* const buffer = m_buffer.get();
    SetWindow(buffer, buffer);
    m_ahead = c_FirstAhead;
    while (n != 0)
    {
        iovec parts[2];
        parts[0].iov_base = to;
        parts[0].iov_len = n;
        size_t ahead = c_AheadOfPayload;
        if (ahead > m_size - m_fileOffset - n)
            ahead = static_cast<size_t>(m_size - m_fileOffset - n);
        parts[1].iov_base = buffer;
        parts[1].iov_len = ahead;
        const ssize_t got = ::preadv(m_fd, parts, ahead ? 2 : 1, static_cast<off_t>(m_fileOffset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        const size_t g = static_cast<size_t>(got);
        m_fileOffset += g;
        if (g >= n)
        {
            SetWindow(buffer, buffer + (g - n));
            return true;
        }
        to += g;
        n -= g;
    }
    return true;
}

bool CKIVFileSource::Read(void* buffer, uint32_t n)
{
    if (m_fd < 0 || n > Remaining())
        return false;
    uint8_t* to = static_cast<uint8_t*>(buffer);
    size_t left = n;
    const size_t buffered = Buffered() < left ? Buffered() : left;
    if (buffered)
    {
        std::memcpy(to, Window(), buffered);
        Consume(buffered);
        to += buffered;
        left -= buffered;
    }
    if (left >= c_DirectSize)
    {
        if (!ReadDirect(to, left))
            return false;
    }
    else if (left)
    {
        if (!Fill(left))
            return false;
        std::memcpy(to, Window(), left);
        Consume(left);
    }
    return true;
}

bool CKIVFileSource::Skip(uint32_t n)
{
    if (m_fd < 0 || n > Remaining())
        return false;
    if (n <= Buffered())
    {
        Consume(n);
    }
    else
    {
        m_fileOffset += n - Buffered();
        SetWindow(m_buffer.get(), m_buffer.get());
    }
    return true;
}

const uint8_t* CKIVFileSource::View(uint32_t n) const
{
    if (m_fd < 0 || n > Buffered())
        return nullptr;
    return Window();
}

bool CKIVFileSource::Holds(uint32_t n) const
{
    return m_fd >= 0 && n <= Remaining();
}
