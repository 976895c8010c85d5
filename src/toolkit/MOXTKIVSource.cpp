/*
 * Supplies the base class defaults of the KIV byte source and a stream whose window spans a whole
 * resource file. Init sets the window to the file's bytes; after that Read, Skip and the inline
 * readers of the header all move the window's start, the one read position. The inline readers
 * call in here only when the window is too short for a head or word.
 */
#include "toolkit/MOXTKIVSource.h"

#include "toolkit/MOXTKIVTags.h"

#include "toolkit/MOXTResourceFile.h"

#include <cstring>

const char c_MOXTKIVVersion[11] = "AB.KIV.2.0";

CSource::~CSource() = default;

const uint8_t* CSource::View(uint32_t) const
{
    return nullptr;
}

bool CSource::Holds(uint32_t n) const
{
    return View(n) != nullptr;
}

// The eight bytes are asked for in one Read, so a short source gives up none of them and tag and
// length stay unset.
bool CSource::ReadMarkerThroughRead(uint32_t& tag, uint32_t& length)
{
    unsigned char b[8];
    if (!Read(b, 8))
        return false;
    tag = LittleWord(b);
    length = LittleWord(b + 4);
    return true;
}

bool CSource::ReadWordThroughRead(uint32_t& word)
{
    unsigned char b[4];
    if (!Read(b, 4))
        return false;
    word = LittleWord(b);
    return true;
}

CSourceStream::CSourceStream() : m_pFile(nullptr) {}

CSourceStream::~CSourceStream()
{
    Release();
}

// The window points into the file's memory, so both go together and a second Init starts clean.
void CSourceStream::Release()
{
    delete m_pFile;
    m_pFile = nullptr;
    SetWindow(nullptr, nullptr);
}

bool CSourceStream::Init(const char* path)
{
    Release();
    if (!path)
        return false;
    m_pFile = new CMOXTResourceFile(path);
    if (!m_pFile->IsOpen())
    {
        Release();
        return false;
    }
    const uint8_t* data = reinterpret_cast<const uint8_t*>(m_pFile->DataPtr());
    SetWindow(data, data + m_pFile->Size());
    return true;
}

bool CSourceStream::Init(const char* data, size_t size)
{
    Release();
    if (!data)
        return false;
    m_pFile = new CMOXTResourceFile(data, size);
    if (!m_pFile->IsOpen())
    {
        Release();
        return false;
    }
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(m_pFile->DataPtr());
    SetWindow(bytes, bytes + m_pFile->Size());
    return true;
}

bool CSourceStream::Read(void* buffer, uint32_t n)
{
    if (!m_pFile || n > WindowSize())
        return false;
    // memcpy may not be given a null pointer even for zero bytes, so an empty read skips it.
    if (n)
        std::memcpy(buffer, Window(), n);
    Consume(n);
    return true;
}

bool CSourceStream::Skip(uint32_t n)
{
    if (!m_pFile || n > WindowSize())
        return false;
    Consume(n);
    return true;
}

const uint8_t* CSourceStream::View(uint32_t n) const
{
    if (!m_pFile || n > WindowSize())
        return nullptr;
    return Window();
}
