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
    bool ReadMarker(uint32_t& tag, uint32_t& length)
    {
        if (m_pWindowEnd - m_pWindow < 8)
            return ReadMarkerThroughRead(tag, length);
        tag = LittleWord(m_pWindow);
        length = LittleWord(m_pWindow + 4);
        m_pWindow += 8;
        return true;
    }
    /// Reads one little-endian 32-bit word.
    bool ReadWord(uint32_t& word)
    {
        if (m_pWindowEnd - m_pWindow < 4)
            return ReadWordThroughRead(word);
        word = LittleWord(m_pWindow);
        m_pWindow += 4;
        return true;
    }
    /// Skip, done in place without a call when the n bytes lie in the window.
    bool Step(uint32_t n)
    {
        if (n > WindowSize())
            return Skip(n);
        Consume(n);
        return true;
    }

protected:
    /// The bytes from the read position on that the source holds in place; item
    /// heads and words, which are many and small, are decoded there without a call.
    /// A source that keeps such bytes moves the window as it reads; empty by default.
    void SetWindow(const uint8_t* begin, const uint8_t* end)
    {
        m_pWindow = begin;
        m_pWindowEnd = end;
    }
    const uint8_t* Window() const { return m_pWindow; }
    size_t WindowSize() const { return static_cast<size_t>(m_pWindowEnd - m_pWindow); }
    /// Moves the read position n bytes on within the window (n <= WindowSize()).
    void Consume(size_t n) { m_pWindow += n; }

private:
    static uint32_t LittleWord(const uint8_t* b)
    {
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    bool ReadMarkerThroughRead(uint32_t& tag, uint32_t& length);
    bool ReadWordThroughRead(uint32_t& word);

    const uint8_t* m_pWindow = nullptr;
    const uint8_t* m_pWindowEnd = nullptr;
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

private:
    void Release();

    /// The window is the whole rest of the file: its start is the read position.
    CMOXTResourceFile* m_pFile;
};
