#pragma once

#include "prefs/MOXPreferences.h"

#include <cstdio>
#include <string>

/**
 * File layer of a preferences store: where the store file lives, how it is
 * opened and replaced, and a hash of its on-disk state for noticing changes.
 */
class MOXPreferencesImpl
{
public:
    enum EMode
    {
        eRead = 0,
        eWrite = 1
    };

    /** One open store file, from openPreferenceFile() until closeFile(). */
    struct SFile
    {
        FILE* file = nullptr;
        std::string path;     // the store file itself
        std::string tempPath; // set when writing through the temporary file
        std::string target;   // the file the temporary file replaces: where path's links lead
        int error = 0;        // the error number of a failed open; 0 when it has none
    };

    virtual ~MOXPreferencesImpl() = default;

    virtual bool getConfigPath(std::string& directory, MOXPreferences::Type type) const = 0;

    /**
     * Opens the store file for reading (creating it from the template when
     * missing) or its temporary file for writing. Never returns null; on
     * failure the record holds no file and `message` says why. The temporary
     * file is made beside the file a symbolic link leads to, and a store file
     * that may not be written is refused (MOXTSaveTemp::MayReplace).
     */
    virtual SFile* openPreferenceFile(const std::string& name, EMode mode, MOXPreferences::Type type,
                                      bool useTemp, std::string& message) = 0;

    /**
     * Closes and frees the record. With `commit`, a temporary file is flushed
     * to disk and renamed over the store file (the file its links lead to,
     * so a link stays a link); without it a temporary file is
     * removed. Returns false when any of that failed (the store file is then
     * untouched); `error` then holds the failing call's error number (0 when
     * there was no file to close).
     */
    virtual bool closeFile(SFile* file, bool commit, int& error) = 0;

    /** Hash of the store file's modification time and identity; false when it has none. */
    virtual bool lastModificationTimeHash(const std::string& name, MOXPreferences::Type type,
                                          MOXHash& hash) = 0;

    /**
     * Copies the current store file to a new file beside it whose name ends
     * in ".corrupt" (numbered when that exists). True when there was nothing
     * to copy or the copy is safely on disk.
     */
    virtual bool preserveUnreadable(const std::string& name, MOXPreferences::Type type,
                                    std::string& copyPath) = 0;
};
