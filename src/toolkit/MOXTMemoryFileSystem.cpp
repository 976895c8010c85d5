/*
 * Keeps the registry in one growing array that registration appends to and lookups scan from the
 * front. The array and its counters are shared statics with no lock, so registration must not
 * overlap with other calls. A static object's destructor releases the array and the copies the
 * registry made.
 */
#include "toolkit/MOXTMemoryFileSystem.h"

#include <cstring>

// Plain zero-initialised state: registrations from other units' static initialisation may run
// before any dynamic initialiser of this unit.
SMemoryFileEntry* CMOXTMemoryFileSystem::s_pFileInfo = nullptr;
int32_t CMOXTMemoryFileSystem::s_i32NumFiles = 0;
int32_t CMOXTMemoryFileSystem::s_i32Capacity = 0;
// The constexpr constructor allows constant initialisation, so start-up never resets what earlier
// registrations stored; the object exists for its destructor.
CMOXTMemoryFileSystem::SAtExit CMOXTMemoryFileSystem::s_AtExit;

namespace
{
const int32_t c_i32GrowthStep = 10;
}

// The object holds no state: constructing it performs the registration, and destroying it leaves
// the entry in place.
CMOXTMemoryFileSystem::CMOXTMemoryFileSystem(const char* name, const void* data, size_t size, bool copy)
{
    RegisterMemoryFile(name, data, size, copy);
}

void CMOXTMemoryFileSystem::RegisterMemoryFile(const char* name, const void* data, size_t size, bool copy)
{
    if (!name || (!data && size != 0))
    {
        return;
    }
    // The first call finds 0 == 0 and allocates 10 entries; the eleventh moves them into an array
    // of 20. Only the pointers move, so names and data already handed out stay valid.
    if (s_i32NumFiles == s_i32Capacity)
    {
        SMemoryFileEntry* grown = new SMemoryFileEntry[s_i32NumFiles + c_i32GrowthStep];
        for (int32_t i = 0; i < s_i32NumFiles; ++i)
        {
            grown[i] = s_pFileInfo[i];
        }
        delete[] s_pFileInfo;
        s_pFileInfo = grown;
        s_i32Capacity += c_i32GrowthStep;
    }

    SMemoryFileEntry& entry = s_pFileInfo[s_i32NumFiles];
    if (copy)
    {
        const size_t nameBytes = strlen(name) + 1;
        char* nameCopy = new char[nameBytes];
        memcpy(nameCopy, name, nameBytes);
        // An empty file still gets one byte, so its copy has a non-null pointer.
        char* dataCopy = new char[size ? size : 1];
        if (size)
        {
            memcpy(dataCopy, data, size);
        }
        entry.name = nameCopy;
        entry.data = dataCopy;
    }
    else
    {
        entry.name = name;
        entry.data = data;
    }
    entry.size = size;
    entry.owned = copy;
    ++s_i32NumFiles;
}

bool CMOXTMemoryFileSystem::GetFile(const char* name, const void** data, size_t* size)
{
    if (!name)
    {
        return false;
    }
    for (int32_t i = 0; i < s_i32NumFiles; ++i)
    {
        if (strcmp(s_pFileInfo[i].name, name) == 0)
        {
            // An empty file registered without copying may have null data, so callers must judge
            // success by the return value.
            if (data)
            {
                *data = s_pFileInfo[i].data;
            }
            if (size)
            {
                *size = s_pFileInfo[i].size;
            }
            return true;
        }
    }
    return false;
}

int CMOXTMemoryFileSystem::GetNumFiles()
{
    return s_i32NumFiles;
}

const char* CMOXTMemoryFileSystem::GetFilename(int i)
{
    if (i < 0 || i >= s_i32NumFiles)
    {
        return nullptr;
    }
    return s_pFileInfo[i].name;
}

int CMOXTMemoryFileSystem::GetCapacity()
{
    return s_i32Capacity;
}

CMOXTMemoryFileSystem::SAtExit::~SAtExit()
{
    for (int32_t i = 0; i < s_i32NumFiles; ++i)
    {
        if (s_pFileInfo[i].owned)
        {
            delete[] static_cast<const char*>(s_pFileInfo[i].name);
            delete[] static_cast<const char*>(s_pFileInfo[i].data);
        }
    }
    delete[] s_pFileInfo;
    // Clearing the state makes a later lookup during exit see an empty registry instead of freed
    // memory.
    s_pFileInfo = nullptr;
    s_i32NumFiles = 0;
    s_i32Capacity = 0;
}
