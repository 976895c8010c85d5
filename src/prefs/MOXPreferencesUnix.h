#pragma once

#include "prefs/MOXPreferencesImpl.h"

/** The empty store written into a store file that does not exist yet. */
extern const char c_szTemplate[];

/** HOME, or the password-database home of the current user when HOME is unset; false when empty. */
bool GetHomeDirectory(std::string& out);

/**
 * File layer for Unix-like systems: stores live in
 * $HOME/.moxconfig/Corvanta Technologies (or /etc/.moxconfig/... for the
 * system-wide kind) as com.talvora.<name>.plist.
 */
class MOXPreferencesUnix : public MOXPreferencesImpl
{
public:
    bool getConfigPath(std::string& directory, MOXPreferences::Type type) const override;
    std::string storeFile(const std::string& name, MOXPreferences::Type type) const override;
    void noteReadWithoutFile(MOXPreferences::Type type) override;
    SFile* openPreferenceFile(const std::string& name, EMode mode, MOXPreferences::Type type, bool useTemp,
                              std::string& message) override;
    bool closeFile(SFile* file, bool commit, int& error, std::string* keptCopy = nullptr) override;
    bool lastModificationTimeHash(const std::string& name, MOXPreferences::Type type, MOXHash& hash) override;
    bool preserveUnreadable(const std::string& name, MOXPreferences::Type type,
                            std::string& copyPath) override;

private:
    std::string storeFilePath(const std::string& name, MOXPreferences::Type type, bool& ok) const;

    /** The folder the per-user store was last read from, made there if missing. */
    std::string m_readFolder;
};
