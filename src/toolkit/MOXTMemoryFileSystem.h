#pragma once

#include <cstddef>
#include <cstdint>

/** One registered in-memory file. */
struct SMemoryFileEntry
{
    const char* name;
    const void* data;
    size_t size;
    /** The registry made its own copies of name and data and frees them at exit. */
    bool owned;
};

/**
 * Process-wide registry of named files held in memory, filled during static initialisation (one
 * static object per built-in file) and only read afterwards, from any thread. Entries are never
 * removed; a second registration of a name is kept too, and lookups find the first.
 */
class CMOXTMemoryFileSystem
{
public:
    /** Registers a file: RegisterMemoryFile(name, data, size, copy). */
    CMOXTMemoryFileSystem(const char* name, const void* data, size_t size, bool copy);

    /**
     * Appends an entry. With copy the registry keeps its own copies of name and data; without, the
     * caller's pointers must stay valid for the life of the process. A null name registers nothing.
     */
    static void RegisterMemoryFile(const char* name, const void* data, size_t size, bool copy);
    /** Finds the first entry named exactly name; writes through the non-null out pointers. */
    static bool GetFile(const char* name, const void** data, size_t* size);
    static int GetNumFiles();
    /** Name of entry i, or null when i is out of range. */
    static const char* GetFilename(int i);
    /** Entries allocated; grows 10 at a time. */
    static int GetCapacity();

private:
    static SMemoryFileEntry* s_pFileInfo;
    static int32_t s_i32NumFiles;
    static int32_t s_i32Capacity;

    /** Frees the owned copies and the entry array at process exit. */
    struct SAtExit
    {
        constexpr SAtExit() {}
        ~SAtExit();
    };
    static SAtExit s_AtExit;
};
