#pragma once

#include "toolkit/MOXTKIVSource.h"

#include <cstddef>
#include <cstdint>
#include <memory>

/**
 * The KIV reader's source over a file on disk, read as the parse goes rather than
 * loaded whole first: item heads and small payloads come through a small buffer,
 * larger payloads go from the file straight into the caller's memory, so each byte
 * of the file is copied once. Nothing past the size the file had when it was opened
 * is ever read; a file that shrinks under the reader makes its reads fail.
 */
class CKIVFileSource : public CSource
{
public:
    CKIVFileSource();
    ~CKIVFileSource() override;
    CKIVFileSource(const CKIVFileSource&) = delete;
    CKIVFileSource& operator=(const CKIVFileSource&) = delete;

    /** Opens a regular, non-empty file; false for anything else (nothing stays open). */
    bool Open(const char* path);
    /**
     * Why the last Open failed, as MOXTOpenRegularFile says it (EBUSY for a file another
     * program is still saving); 0 where it opened, or the file was empty.
     */
    int Error() const { return m_error; }

    bool Read(void* buffer, uint32_t n) override;
    bool Skip(uint32_t n) override;
    /** Only bytes already buffered are viewed. */
    const uint8_t* View(uint32_t n) const override;
    bool Holds(uint32_t n) const override;

private:
    // The window is what the buffer holds of the file from the read position on.
    size_t Buffered() const { return WindowSize(); }
    uint64_t Remaining() const { return m_size - m_fileOffset + Buffered(); }
    /// Buffers at least need bytes (need <= remaining); false when the file ends early.
    bool Fill(size_t need);
    /// Reads n bytes straight into to, and what follows into the emptied buffer.
    bool ReadDirect(uint8_t* to, size_t n);
    void Close();

    int m_fd;
    uint64_t m_size;       ///< the file's size when it was opened
    uint64_t m_fileOffset; ///< offset of the next byte not yet read from the file
    std::unique_ptr<uint8_t[]> m_buffer;
    size_t m_ahead; ///< bytes a refill reads: grows while small items follow one another
    int m_error = 0;
};
