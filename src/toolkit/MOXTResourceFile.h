#pragma once

#include "toolkit/MOXTString.h"

#include <cstddef>

/**
 * A read-only view of a whole file. Opening by name first asks the load callback for the file on
 * disk (read path + name; an absolute name is used as it stands); an absent or empty disk file falls back to the file of that exact name
 * registered in CMOXTMemoryFileSystem. A file found nowhere gives a closed view; no message is
 * produced, callers report their own errors. The read path and the callbacks may be changed while
 * other threads open files: each opening uses one consistent set, and a view is released through
 * the release callback it was loaded with.
 */
class CMOXTResourceFile
{
public:
    /** Loads the file at path into *data (size in size); returns a handle for the release callback, or null.
     */
    typedef void* (*PFNLoadFileFunc)(const char* path, char** data, size_t& size);
    /** Releases what a load callback returned; false for a null handle. */
    typedef bool (*PFNReleaseFileFunc)(void* handle);

    /** Opens a file by name: disk first, then the memory-file registry. */
    explicit CMOXTResourceFile(const char* name);
    /** Wraps a caller's block, which must outlive the view; it is never released here. */
    CMOXTResourceFile(const char* data, size_t size);
    virtual ~CMOXTResourceFile();

    CMOXTResourceFile(const CMOXTResourceFile&) = delete;
    CMOXTResourceFile& operator=(const CMOXTResourceFile&) = delete;

    bool IsOpen() const { return m_bOpen; }
    bool IsMemoryFile() const { return m_bMemoryFile; }
    /** Byte count; 0 when not open. */
    size_t Size() const { return m_Size; }
    /** First byte (not NUL-terminated); null when not open. */
    const char* DataPtr() const { return m_pData; }
    /** Releases disk data through the release callback; a closed view stays closed. */
    void Close();

    /** Prefix put before every relative name for the disk attempt; null makes it empty. */
    static void SetReadPath(const char* path);
    static CMOXTString GetReadPath();
    /**
     * The path the default load would open for name (the read path + name; an absolute name
     * as it stands), for a reader that reads a disk file in its own way; false while a load
     * callback of the caller's is installed, whose files only a view can open.
     */
    static bool DiskPath(const char* name, CMOXTString& path);
    /**
     * A non-null load installs both callbacks (a null release means nothing is ever released);
     * a null load restores the defaults, whatever release is.
     */
    static void SetLoadReleaseFunctions(PFNLoadFileFunc load, PFNReleaseFileFunc release);

    /**
     * Default load: reads the whole of a regular file; null (and size 0) when it cannot. A folder,
     * pipe or device counts as absent and is never waited on.
     */
    static void* LoadFileFunc(const char* path, char** data, size_t& size);
    /** Default release: frees the block LoadFileFunc returned. */
    static bool ReleaseFileFunc(void* handle);

private:
    bool m_bOpen;
    bool m_bMemoryFile;
    size_t m_Size;
    const char* m_pData;
    void* m_pLoadHandle;
    PFNReleaseFileFunc m_pfnRelease;

    static PFNLoadFileFunc s_pLoadFileFunc;
    static PFNReleaseFileFunc s_pReleaseFileFunc;
};
