#pragma once

// What the tests of a save's leftovers share: a folder of the test's own, files read and written
// whole, the old, new and torn bytes of a save in place, and a whole save through CSave.

#include "toolkit/MOXTSaveTemp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

namespace moxtest
{

/** The old bytes of a file saved in place, longer than the new ones. */
inline const std::string c_oldBytes(70000, 'o');
/** The new bytes of that save. */
inline const std::string c_newBytes(30000, 'n');
/** What the file holds when the save is cut short after the new bytes: the old file's tail follows. */
inline const std::string c_torn = c_newBytes + c_oldBytes.substr(c_newBytes.size());

/** A name of 250 bytes: 82 characters of three bytes each and a suffix. */
inline std::string LongName()
{
    std::string runes;
    for (int i = 0; i < 82; ++i)
        runes += "\xE1\x9A\xA0";
    return runes + ".fsh";
}

/** The names each case of a table is tried with: a short one and one of 250 bytes. */
inline std::vector<std::string> ShortAndLongNames()
{
    return {"water.fsh", LongName()};
}

/** What a case is, and with which of those two names. */
inline std::string CaseTrace(const char* what, const std::string& name)
{
    return std::string(what) + (name.size() > 100 ? ", a 250-byte name" : "");
}

/** A new folder named stem and six random characters in HOME (the system's temporary folder
 *  where HOME is unset); "" when it could not be made. */
inline std::string NewFolder(const std::string& stem)
{
    const char* home = std::getenv("HOME");
    std::string pattern =
        std::string(home && *home ? home : std::filesystem::temp_directory_path().c_str()) + "/" + stem + "XXXXXX";
    return mkdtemp(&pattern[0]) ? pattern : std::string();
}

/** The file's bytes; "" when it cannot be read. */
inline std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/** Writes bytes as the whole of the file at path. */
inline void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

/**
 * Marks the file at path as a save in place marks the file it is about to write, naming the kept
 * copy of its old bytes and the pair with its new ones: what a save cut short leaves on the file.
 */
inline void MarkCutShort(const std::string& path, const std::string& kept, const std::string& pair)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(MOXTSaveTemp::Mark(fd, kept, pair), 1) << path;
    if (fd >= 0)
        close(fd);
}

/**
 * Leaves the sign a save in place of path leaves beside it where the file system keeps no marks,
 * naming the kept copy of its old bytes and the pair with its new ones.
 */
inline void SignCutShort(const std::string& path, const std::string& kept, const std::string& pair)
{
    MOXTSaveTemp::STarget t;
    EXPECT_TRUE(MOXTSaveTemp::SaveTarget(path, t)) << path;
    EXPECT_TRUE(MOXTSaveTemp::Sign(t.path, t.tempPrefix, kept, pair)) << path;
}

/** Every name of folder with its bytes. */
inline std::map<std::string, std::string> Contents(const std::string& folder)
{
    std::map<std::string, std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        out[entry.path().filename().string()] = Read(entry.path().string());
    return out;
}

/** A whole save of bytes to path through CSave, as the program saves; whether it succeeded. */
inline bool Save(const std::string& path, const std::string& bytes)
{
    MOXTSaveTemp::STarget t;
    if (!MOXTSaveTemp::SaveTarget(path, t))
        return false;
    MOXTSaveTemp::CSave save;
    const int fd = save.Begin(t.path, t.tempPrefix);
    if (fd < 0)
        return false;
    const bool written = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    return close(fd) == 0 && written && save.Commit();
}

/**
 * A test of saves in a folder of its own, named stem and six random characters, which goes at the
 * end with all in it; the notes of earlier saves are dropped first.
 */
class CSaveFolderTest : public ::testing::Test
{
protected:
    explicit CSaveFolderTest(std::string stem) : m_stem(std::move(stem)) {}

    void SetUp() override
    {
        m_folder = NewFolder(m_stem);
        ASSERT_FALSE(m_folder.empty());
        MOXTSaveTemp::TakeNotes();
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    /** A new folder inside the test's own, for the next case of a table. */
    std::string NextFolder()
    {
        const std::string folder = m_folder + "/" + std::to_string(++m_round);
        std::filesystem::create_directories(folder);
        return folder;
    }

    std::string m_folder;

private:
    std::string m_stem;
    int m_round = 0;
};

} // namespace moxtest
