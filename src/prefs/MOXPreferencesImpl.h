#pragma once

#include "prefs/MOXPreferences.h"
#include "toolkit/MOXTSaveTemp.h"

#include <cstdio>
#include <memory>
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
        std::string path; // the store file itself
        // set when writing through the temporary file, which replaces the file path's links lead to
        std::unique_ptr<MOXTSaveTemp::CSave> save;
        int error = 0; // the error number of a failed open; 0 when it has none
    };

    virtual ~MOXPreferencesImpl() = default;

    virtual bool getConfigPath(std::string& directory, MOXPreferences::Type type) const = 0;

    /** The store file's path; empty where no folder can be determined. */
    virtual std::string storeFile(const std::string& name, MOXPreferences::Type type) const = 0;

    /**
     * The store was read now without opening its file (the process's record of a file that has
     * gone): its folder counts as the one read, which a save may make again.
     */
    virtual void noteReadWithoutFile(MOXPreferences::Type type) = 0;

    /**
     * Opens the store file for reading (creating it from the template when
     * missing, where its links lead) or its temporary file for writing. Never returns null; on
     * failure the record holds no file and `message` says why. The temporary
     * file is made beside the file a symbolic link leads to, and a store file
     * that may not be written is refused (MOXTSaveTemp::MayReplace).
     */
    virtual SFile* openPreferenceFile(const std::string& name, EMode mode, MOXPreferences::Type type,
                                      bool useTemp, std::string& message) = 0;

    /**
     * Closes and frees the record. With `commit`, a temporary file is flushed
     * to disk and put in place of the store file (the file its links lead to,
     * so a link stays a link; its other names, owner, group and mode kept,
     * MOXTSaveTemp::CSave); without it a temporary file is
     * removed. Returns false when any of that failed (the store file then
     * holds its old bytes); `error` then holds the failing call's error number
     * (0 when there was no file to close), and `keptCopy`, when given, the
     * file beside it that holds the old bytes where they could not be put back.
     */
    virtual bool closeFile(SFile* file, bool commit, int& error, std::string* keptCopy = nullptr) = 0;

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
