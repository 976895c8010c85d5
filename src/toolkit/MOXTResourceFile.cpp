#include "toolkit/MOXTResourceFile.h"

#include "toolkit/MOXTMemoryFileSystem.h"
#include "toolkit/MOXTRegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

CMOXTResourceFile::PFNLoadFileFunc CMOXTResourceFile::s_pLoadFileFunc = &CMOXTResourceFile::LoadFileFunc;
CMOXTResourceFile::PFNReleaseFileFunc CMOXTResourceFile::s_pReleaseFileFunc =
    &CMOXTResourceFile::ReleaseFileFunc;

namespace
{

// Built on first use, so a file opened during another unit's static initialisation still sees it.
CMOXTString& readPath()
{
    static CMOXTString s_ReadPath;
    return s_ReadPath;
}

// Guards the read path and the two callbacks, which compile threads read while the GUI may set them.
std::mutex& settingsMutex()
{
    static std::mutex s_Mutex;
    return s_Mutex;
}

} // namespace

CMOXTResourceFile::CMOXTResourceFile(const char* name)
    : m_bOpen(false), m_bMemoryFile(false), m_Size(0), m_pData(nullptr), m_pLoadHandle(nullptr),
      m_pfnRelease(nullptr)
{
    Open(name, c_uMOXTNoReadLimit);
}

CMOXTResourceFile::CMOXTResourceFile(const char* name, SReadLimit limit)
    : m_bOpen(false), m_bMemoryFile(false), m_Size(0), m_pData(nullptr), m_pLoadHandle(nullptr),
      m_pfnRelease(nullptr)
{
    Open(name, limit.bytes);
}

void CMOXTResourceFile::Open(const char* name, uint64_t limit)
{
    CMOXTString path;
    PFNLoadFileFunc load = nullptr;
    {
        const std::lock_guard<std::mutex> lock(settingsMutex());
        if (!name || name[0] != '/')
            path = readPath();
        load = s_pLoadFileFunc;
        m_pfnRelease = s_pReleaseFileFunc;
    }
    path.append(name);

    char* data = nullptr;
    // Without a limit a file that cannot be read is absent, as it always was for these callers.
    const bool limited = limit != c_uMOXTNoReadLimit;
    if (load == &CMOXTResourceFile::LoadFileFunc)
        m_pLoadHandle = LoadWithin(path.c_str(), &data, m_Size, limit, limited ? &m_iError : nullptr,
                                   limited ? &m_uRefusedSize : nullptr);
    else if (load)
        m_pLoadHandle = load(path.c_str(), &data, m_Size);
    m_pData = data;
    if (m_pData && m_Size > limit)
    {
        m_iError = c_iMOXTFileTooLarge;
        m_uRefusedSize = m_Size;
    }
    else if (m_pData && m_Size != 0)
    {
        m_bOpen = true;
        return;
    }

    // An empty disk file counts as absent, so a registered file of the same name is used instead.
    if (m_pLoadHandle && m_pfnRelease)
    {
        m_pfnRelease(m_pLoadHandle);
    }
    m_pLoadHandle = nullptr;
    m_pData = nullptr;
    m_Size = 0;
    // A file refused is there all the same: another one of its name would be taken for it.
    if (m_iError != 0)
        return;

    const void* registered = nullptr;
    size_t size = 0;
    if (CMOXTMemoryFileSystem::GetFile(name, &registered, &size))
    {
        m_pData = static_cast<const char*>(registered);
        m_Size = size;
        m_bOpen = true;
        m_bMemoryFile = true;
    }
}

CMOXTResourceFile::CMOXTResourceFile(const char* data, size_t size)
    : m_bOpen(true), m_bMemoryFile(true), m_Size(size), m_pData(data), m_pLoadHandle(nullptr), m_pfnRelease(nullptr)
{
}

CMOXTResourceFile::~CMOXTResourceFile()
{
    Close();
}

void CMOXTResourceFile::Close()
{
    if (m_bOpen && !m_bMemoryFile && m_pfnRelease)
    {
        m_pfnRelease(m_pLoadHandle);
    }
    m_bOpen = false;
    m_bMemoryFile = false;
    m_Size = 0;
    m_pData = nullptr;
    m_pLoadHandle = nullptr;
}

std::string CMOXTResourceFile::ErrorText() const
{
    return m_iError == c_iMOXTFileTooLarge ? MOXTFileTooLargeText(m_uRefusedSize) : MOXTFileErrorText(m_iError);
}

void CMOXTResourceFile::SetReadPath(const char* path)
{
    const std::lock_guard<std::mutex> lock(settingsMutex());
    readPath().assign(path);
}

CMOXTString CMOXTResourceFile::GetReadPath()
{
    const std::lock_guard<std::mutex> lock(settingsMutex());
    return readPath();
}

bool CMOXTResourceFile::DiskPath(const char* name, CMOXTString& path)
{
    {
        const std::lock_guard<std::mutex> lock(settingsMutex());
        if (s_pLoadFileFunc != &CMOXTResourceFile::LoadFileFunc)
            return false;
        path = (!name || name[0] != '/') ? readPath() : CMOXTString();
    }
    path.append(name);
    return true;
}

void CMOXTResourceFile::SetLoadReleaseFunctions(PFNLoadFileFunc load, PFNReleaseFileFunc release)
{
    const std::lock_guard<std::mutex> lock(settingsMutex());
    if (load)
    {
        s_pLoadFileFunc = load;
        s_pReleaseFileFunc = release;
    }
    else
    {
        s_pLoadFileFunc = &CMOXTResourceFile::LoadFileFunc;
        s_pReleaseFileFunc = &CMOXTResourceFile::ReleaseFileFunc;
    }
}

void* CMOXTResourceFile::LoadFileFunc(const char* path, char** data, size_t& size)
{
    return LoadWithin(path, data, size, c_uMOXTNoReadLimit, nullptr, nullptr);
}

void* CMOXTResourceFile::LoadWithin(const char* path, char** data, size_t& size, uint64_t limit, int* error,
                                    uint64_t* refusedSize)
{
    size = 0;
    if (!path || !data)
    {
        return nullptr;
    }
    // A folder, pipe or device under the name is refused without waiting on it. The file is read
    // to its end, whatever size it counted when opened.
    char* block = nullptr;
    size_t held = 0;
    const MOXTReadRoom room = [&block, &held](size_t n) -> char*
    {
        // Room goes back only when much of it is left over: a copy is not worth a few bytes.
        if (n <= held && n >= held / 2 && block)
            return block;
        char* moved = new (std::nothrow) char[n ? n : 1];
        if (moved && block)
            std::memcpy(moved, block, std::min(n, held));
        if (moved)
        {
            delete[] block;
            block = moved;
            held = n;
        }
        return moved;
    };
    uint64_t length = 0;
    int code = 0;
    if (!MOXTReadRegularFileInto(path, std::min<uint64_t>(limit, SIZE_MAX - 1), room, &length, &code) || !block)
    {
        delete[] block;
        // Only what makes a file that is there unreadable as a whole is kept (a save of another
        // program still writing it, a torn file whose older bytes cannot be read among them); a
        // file that is not there, or not a regular one, leaves the registry to be asked.
        if (error &&
            (code == c_iMOXTFileTooLarge || code == ENOMEM || code == EBUSY || code == c_iMOXTFileTorn))
            *error = code;
        if (refusedSize && code == c_iMOXTFileTooLarge)
            *refusedSize = length;
        return nullptr;
    }
    *data = block;
    size = static_cast<size_t>(length);
    return block;
}

bool CMOXTResourceFile::ReleaseFileFunc(void* handle)
{
    if (!handle)
    {
        return false;
    }
    delete[] static_cast<char*>(handle);
    return true;
}
