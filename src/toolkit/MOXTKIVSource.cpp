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

namespace
{

uint32_t LittleWord(const unsigned char* b)
{
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

} // namespace

bool CSource::ReadMarker(uint32_t& tag, uint32_t& length)
{
    unsigned char b[8];
    if (!Read(b, 8))
        return false;
    tag = LittleWord(b);
    length = LittleWord(b + 4);
    return true;
}

bool CSource::ReadWord(uint32_t& word)
{
    unsigned char b[4];
    if (!Read(b, 4))
        return false;
    word = LittleWord(b);
    return true;
}

CSourceStream::CSourceStream() : m_pFile(nullptr), m_Position(0) {}

CSourceStream::~CSourceStream()
{
    Release();
}

void CSourceStream::Release()
{
    delete m_pFile;
    m_pFile = nullptr;
}

bool CSourceStream::Init(const char* path)
{
    m_Position = 0;
    Release();
    if (!path)
        return false;
    m_pFile = new CMOXTResourceFile(path);
    if (!m_pFile->IsOpen())
    {
        Release();
        return false;
    }
    return true;
}

bool CSourceStream::Init(const char* data, size_t size)
{
    m_Position = 0;
    Release();
    if (!data)
        return false;
    m_pFile = new CMOXTResourceFile(data, size);
    if (!m_pFile->IsOpen())
    {
        Release();
        return false;
    }
    return true;
}

bool CSourceStream::Read(void* buffer, uint32_t n)
{
    if (!m_pFile || n > m_pFile->Size() - m_Position)
        return false;
    if (n)
        std::memcpy(buffer, m_pFile->DataPtr() + m_Position, n);
    m_Position += n;
    return true;
}

bool CSourceStream::Skip(uint32_t n)
{
    if (!m_pFile || n > m_pFile->Size() - m_Position)
        return false;
    m_Position += n;
    return true;
}

const uint8_t* CSourceStream::View(uint32_t n) const
{
    if (!m_pFile || n > m_pFile->Size() - m_Position)
        return nullptr;
    return reinterpret_cast<const uint8_t*>(m_pFile->DataPtr()) + m_Position;
}

bool CSourceStream::ReadMarker(uint32_t& tag, uint32_t& length)
{
    if (!m_pFile || 8 > m_pFile->Size() - m_Position)
        return false;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(m_pFile->DataPtr()) + m_Position;
    tag = LittleWord(b);
    length = LittleWord(b + 4);
    m_Position += 8;
    return true;
}

bool CSourceStream::ReadWord(uint32_t& word)
{
    if (!m_pFile || 4 > m_pFile->Size() - m_Position)
        return false;
    word = LittleWord(reinterpret_cast<const unsigned char*>(m_pFile->DataPtr()) + m_Position);
    m_Position += 4;
    return true;
}
