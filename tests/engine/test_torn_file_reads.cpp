// Every road by which the program reads a file a scene or the user names (the toolkit's read,
// the texture library's, the effect reader's) reads a file whole that a save in place left torn:
// opened by its second name in another folder, the file is put back first and that said once.
#include "../support/SaveLeftovers.h"
#include "effectreader/FileStream.h"
#include "texture/Platform.h"
#include "toolkit/MOXTRegularFile.h"
#include "toolkit/MOXTSaveTemp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using moxtest::c_newBytes;
using moxtest::c_oldBytes;
using moxtest::c_torn;
using moxtest::Read;
using moxtest::Write;

namespace
{

class TornFileReads : public moxtest::CSaveFolderTest
{
protected:
    TornFileReads() : CSaveFolderTest("tornreads") {}
};

// Takes over the handle and closes it. A null handle gives a marker text instead of a crash, so a
// failed open shows up as a mismatch with the expected bytes.
std::string ReadFile(std::FILE* file)
{
    std::string bytes;
    if (!file)
        return "<not opened>";
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    std::fclose(file);
    return bytes;
}

} // namespace

TEST_F(TornFileReads, EveryRoadReadsATornFileWholeByAnyName)
{
    const struct
    {
        const char* what;
        // Each road is reduced to a function from path to bytes. A road that cannot read gives
        // text or bytes that do not match, so the loop still goes on to the others.
        std::function<std::string(const std::string&)> read;
    } roads[] = {
        {"the toolkit's read",
         [](const std::string& path)
         {
             std::string bytes;
             return MOXTReadRegularFile(path.c_str(), bytes) ? bytes : "<not read>";
         }},
        {"the texture library's file handle",
         [](const std::string& path) { return ReadFile(MOXfopen(path.c_str(), "rb")); }},
        {"the texture library's stream",
         [](const std::string& path)
         {
             std::fstream in = MOXfstream(path.c_str(), std::ios_base::in | std::ios_base::binary);
             return in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())
                       : "<not opened>";
         }},
        {"the effect reader's file stream",
         [](const std::string& path)
         {
             const mox::FileStream in(path, "rb", false);
             const std::vector<char> bytes = in.readToEnd<char>();
             return std::string(bytes.begin(), bytes.end());
         }},
    };
    for (const auto& road : roads)
    {
        SCOPED_TRACE(road.what);
        // Each road needs its own folder, because the first read repairs the file and the next
        // road would find nothing left to mend.
        const std::string folder = NextFolder();
        std::filesystem::create_directories(folder + "/fx");
        std::filesystem::create_directories(folder + "/other");
        const std::string path = folder + "/fx/water.mox";
        const std::string second = folder + "/other/water.mox";
        const std::string kept =
            MOXTSaveTemp::FitPrefix(MOXTSaveTemp::KeptPrefix(path)) + "2000000000.Qz7k2M";
        const std::string pair = MOXTSaveTemp::FitPrefix(folder + "/fx/.water.mox.") + "2000000000.Qz7k2M";
        Write(path, c_torn);
        // A hard link needs an existing file, so the torn bytes are written first. Both names then
        // share one file: replacing it under the first name alone would leave this one torn.
        std::filesystem::create_hard_link(path, second);
        // The kept copy holds the old bytes and the other leftover the new ones, so the checks
        // below can tell which of them was put back. It is the old content that must return.
        Write(kept, c_oldBytes);
        Write(pair, c_newBytes);
        moxtest::MarkCutShort(path, kept, pair);

        // Comparing inside EXPECT_TRUE keeps the file's bytes out of the failure message.
        EXPECT_TRUE(road.read(second) == c_oldBytes);
        EXPECT_TRUE(Read(path) == c_oldBytes);
        EXPECT_FALSE(std::filesystem::exists(kept));
        // Taking the notes must also empty the list, or the last check would see this note again.
        const std::vector<std::string> notes = MOXTSaveTemp::TakeNotes();
        EXPECT_EQ(notes.size(), 1u);
        // The size is tested first so that notes[0] is not touched when the list is empty.
        EXPECT_TRUE(notes.size() == 1 && notes[0].find("was put back") != std::string::npos);
        EXPECT_TRUE(road.read(second) == c_oldBytes);
        EXPECT_TRUE(MOXTSaveTemp::TakeNotes().empty()) << "said once";
    }
}
