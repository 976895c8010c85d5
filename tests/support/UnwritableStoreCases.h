#pragma once

// The ways a settings file can refuse a save while the program runs, for the tests of everything
// that stores settings: a disk that fills (the test holds a FileSizeLimit around the save), a
// folder put where the file was, a file put where its folder was, and a file its owner made
// read-only. Each case names the system's reason the failure must give, and can be undone so the
// next save succeeds.

#include "WithoutWriteOverride.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace moxtest
{

struct UnwritableStoreCase
{
    const char* what;
    const char* reason;
    std::function<void()> spoil;
    // Undoes spoil, leaving the file's folder in place.
    std::function<void()> mend;
    bool limitSize;
};

inline std::vector<UnwritableStoreCase> UnwritableStoreCases(const QString& folder, const QString& file)
{
    // Tests run as root, who writes any file: the read-only case gives that power up on the
    // thread that saves (the test's own) until it is undone.
    auto withoutOverride = std::make_shared<std::unique_ptr<WithoutWriteOverride>>();
    return {
        {"a disk that fills", "File too large", [] {}, [] {}, true},
        {"a folder of the store file's name", "Is a directory",
         [file]
         {
             ASSERT_TRUE(QFile::remove(file));
             ASSERT_TRUE(QDir().mkdir(file));
         },
         [file] { ASSERT_TRUE(QDir().rmdir(file)); }, false},
        {"a file where its folder belongs", "Not a directory",
         [folder]
         {
             ASSERT_TRUE(QDir(folder).removeRecursively());
             QFile blocker(folder);
             ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
             blocker.write("not a folder");
         },
         [folder]
         {
             ASSERT_TRUE(QFile::remove(folder));
             ASSERT_TRUE(QDir().mkpath(folder));
         },
         false},
        {"a store file its owner made read-only", "Permission denied",
         [file, withoutOverride]
         {
             ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
             *withoutOverride = std::make_unique<WithoutWriteOverride>();
             ASSERT_TRUE((*withoutOverride)->Held());
         },
         [file, withoutOverride]
         {
             withoutOverride->reset();
             ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                         QFile::ReadOther));
         },
         false},
    };
}

} // namespace moxtest
