#pragma once

#include "toolkit/MOXTRegularFile.h"
#include "toolkit/MOXTString.h"

#include <cstddef>
#include <cstdint>
#include <string>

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

    /** The most bytes a view reads of a disk file (a type of its own, not to be taken for a size). */
    struct SReadLimit
    {
        uint64_t bytes;
    };

    /** Opens a file by name: disk first, then the memory-file registry. */
    explicit CMOXTResourceFile(const char* name);
    /**
     * Opens a file by name as above, with a disk file of at most limit bytes: a larger one is
     * refused before a byte of it is read (a load callback of the caller's reads it first), and
     * so is one whose bytes memory cannot hold. A refused file stays closed without the
     * registry being asked, as it is there on disk; Error() says why.
     */
    CMOXTResourceFile(const char* name, SReadLimit limit);
    /** Wraps a caller's block, which must outlive the view; it is never released here. */
    CMOXTResourceFile(const char* data, size_t size);
    virtual ~CMOXTResourceFile();

    CMOXTResourceFile(const CMOXTResourceFile&) = delete;
    CMOXTResourceFile& operator=(const CMOXTResourceFile&) = delete;

    bool IsOpen() const { return m_bOpen; }
    bool IsMemoryFile() const { return m_bMemoryFile; }
    /**
     * Why a view opened with a limit refused the disk file: c_iMOXTFileTooLarge
     * (toolkit/MOXTRegularFile.h), with its size in RefusedSize(), or ENOMEM; otherwise 0.
     */
    int Error() const { return m_iError; }
    /** The bytes a disk file refused as too large has at least; 0 otherwise. */
    uint64_t RefusedSize() const { return m_uRefusedSize; }
    /** Error() for a message: the too-large text with the size, the system's text, or empty. */
    std::string ErrorText() const;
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
    void Open(const char* name, uint64_t limit);
    /** LoadFileFunc within limit, with the error and the size of a refused file. */
    static void* LoadWithin(const char* path, char** data, size_t& size, uint64_t limit, int* error,
                            uint64_t* refusedSize);

    bool m_bOpen;
    bool m_bMemoryFile;
    size_t m_Size;
    const char* m_pData;
    void* m_pLoadHandle;
    PFNReleaseFileFunc m_pfnRelease;
    int m_iError = 0;
    uint64_t m_uRefusedSize = 0;

    static PFNLoadFileFunc s_pLoadFileFunc;
    static PFNReleaseFileFunc s_pReleaseFileFunc;
};
