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

bool CSource::ReadMarker(uint32_t& tag, uint32_t& length)
{
    unsigned char b[8];
    if (!Read(b, 8))
        return false;
    tag = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    length = uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24;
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
