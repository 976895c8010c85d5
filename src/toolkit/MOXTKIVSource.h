#pragma once

#include <cstddef>
#include <cstdint>

class CMOXTResourceFile;

/// The KIV reader's byte source.
class CSource
{
public:
    virtual ~CSource();
    /// Copies n bytes and advances; false (nothing copied) when fewer remain.
    virtual bool Read(void* buffer, uint32_t n) = 0;
    /// Advances by n bytes; false when fewer remain.
    virtual bool Skip(uint32_t n) = 0;
    /// The next n bytes where they lie, without advancing, so a reader can copy
    /// them once straight into their final place; null when fewer remain or the
    /// source keeps no such block.
    virtual const uint8_t* View(uint32_t n) const;
    /// Whether n more bytes are known to be there, so a reader may allocate a block of
    /// that size for them at once; by default only bytes that View shows.
    virtual bool Holds(uint32_t n) const;

    /// Reads an item head: a 32-bit tag and a 32-bit length, both little-endian.
    virtual bool ReadMarker(uint32_t& tag, uint32_t& length);
    /// Reads one little-endian 32-bit word.
    virtual bool ReadWord(uint32_t& word);
};

/// A source over a whole file opened as a CMOXTResourceFile (disk, then registered memory files).
class CSourceStream : public CSource
{
public:
    CSourceStream();
    ~CSourceStream() override;
    CSourceStream(const CSourceStream&) = delete;
    CSourceStream& operator=(const CSourceStream&) = delete;

    /// Opens path; false for a null path or a file that cannot be opened.
    bool Init(const char* path);
    /// Reads from a caller's block, which must outlive the source.
    bool Init(const char* data, size_t size);

    bool Read(void* buffer, uint32_t n) override;
    bool Skip(uint32_t n) override;
    const uint8_t* View(uint32_t n) const override;
    // Item heads and words are many and small: decoded where they lie.
    bool ReadMarker(uint32_t& tag, uint32_t& length) override;
    bool ReadWord(uint32_t& word) override;

private:
    void Release();

    CMOXTResourceFile* m_pFile;
    size_t m_Position;
};
