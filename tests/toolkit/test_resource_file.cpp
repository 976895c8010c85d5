/*
 * Checks how a file name becomes bytes: a load callback tries the disk under the read path first,
 * and the registry of in-memory files answers when that yields nothing. The fixture gives its
 * tests a fresh folder, while two recording callbacks note the path asked for and count releases
 * before passing the call on to the defaults. Read path and callbacks are static state, so
 * teardown resets them; the registry is not cleared, so a name registered by one test can still be
 * found by a later one in the same process. The last tests turn to the regular-file functions, the
 * parser and the KIV source, which must refuse pipes, folders and devices without waiting.
 */
#include "toolkit/MOXTJEXParser.h"
#include "toolkit/MOXTKIVFileSource.h"
#include "toolkit/MOXTMemoryFileSystem.h"
#include "toolkit/MOXTRegularFile.h"
#include "toolkit/MOXTResourceFile.h"

#include "../support/PipeWatchdog.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// Each test works in a fresh folder used as the read path, and restores the defaults afterwards.
class ResourceFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An unset and an empty HOME both lead to /tmp.
        const char* home = getenv("HOME");
        std::string base = std::string(home && *home ? home : "/tmp") + "/resfileXXXXXX";
        std::vector<char> buffer(base.begin(), base.end());
        // mkdtemp replaces the six X characters in place, so it needs a writable, NUL-terminated
        // buffer rather than the string itself.
        buffer.push_back('\0');
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        m_dir = buffer.data();
        // The read path is passed with its closing slash; the load callback later sees this text
        // followed directly by the name.
        CMOXTResourceFile::SetReadPath((m_dir + "/").c_str());
    }

    void TearDown() override
    {
        // Both settings outlive the fixture object, so without these two resets the next test
        // would start with a deleted folder as its read path and with this test's callbacks.
        CMOXTResourceFile::SetReadPath(nullptr);
        CMOXTResourceFile::SetLoadReleaseFunctions(nullptr, nullptr);
        // The single quotes keep a space in the folder's path from splitting it into two
        // arguments.
        std::string command = "rm -rf '" + m_dir + "'";
        ASSERT_EQ(system(command.c_str()), 0);
    }

    // Writes by explicit length in binary mode, so embedded NUL bytes reach the disk unchanged.
    // The fatal assertion requires a void function, which is why callers that need the full path
    // build it themselves; when it fires it leaves only this helper, not the calling test.
    void WriteFile(const std::string& name, const std::string& content)
    {
        FILE* f = fopen((m_dir + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(content.data(), 1, content.size(), f);
        fclose(f);
    }

    // Takes the length from Size(), so NUL bytes take part in comparisons. A closed file gives a
    // marker text, so a failed open shows as a readable mismatch instead of building a string from
    // a null pointer.
    static std::string Content(const CMOXTResourceFile& file)
    {
        return file.IsOpen() ? std::string(file.DataPtr(), file.Size()) : std::string("<closed>");
    }

    std::string m_dir;
};

// The callbacks are plain function pointers without a context argument, so what they record has to
// live in globals. The count carries over between tests; a test that checks it sets it to zero
// first.
int g_releaseCalls = 0;
std::string g_lastPath;

// Hands the block on to the default release, so it must be paired with a load that gets its handle
// from LoadFileFunc, as RecordingLoad does.
bool CountingRelease(void* handle)
{
    ++g_releaseCalls;
    return CMOXTResourceFile::ReleaseFileFunc(handle);
}

// Records the path as the callback receives it, after the read path has been applied, and then
// loads as the default does.
void* RecordingLoad(const char* path, char** data, size_t& size)
{
    g_lastPath = path;
    return CMOXTResourceFile::LoadFileFunc(path, data, size);
}

// Has static storage, so it can be registered without a copy and stay valid for as long as the
// registry points to it. Users pass sizeof minus 1, 16 bytes, to leave out the terminator.
const char c_registered[] = "registered bytes";

} // namespace

TEST_F(ResourceFileTest, DiskCopyComesBeforeTheRegisteredOne)
{
    CMOXTMemoryFileSystem::RegisterMemoryFile("both.txt", c_registered, sizeof c_registered - 1, false);
    WriteFile("both.txt", "disk bytes");
    {
        // The inner scope closes this view before the disk file is removed and the same name is
        // opened again.
        CMOXTResourceFile file("both.txt");
        EXPECT_TRUE(file.IsOpen());
        EXPECT_FALSE(file.IsMemoryFile());
        EXPECT_EQ(Content(file), "disk bytes");
    }
    ASSERT_EQ(unlink((m_dir + "/both.txt").c_str()), 0);
    CMOXTResourceFile file("both.txt");
    EXPECT_TRUE(file.IsMemoryFile());
    EXPECT_EQ(Content(file), "registered bytes");
    // Comparing addresses, not just content, shows that neither the registration without a copy
    // nor the view duplicated the bytes.
    EXPECT_EQ(file.DataPtr(), c_registered);
}

TEST_F(ResourceFileTest, EmptyOrUnreadableDiskFilesCountAsAbsent)
{
    CMOXTMemoryFileSystem::RegisterMemoryFile("empty.txt", c_registered, sizeof c_registered - 1, false);
    WriteFile("empty.txt", "");
    // The default load stays in place, so only the release side changes and the count reflects
    // real disk attempts.
    CMOXTResourceFile::SetLoadReleaseFunctions(&CMOXTResourceFile::LoadFileFunc, &CountingRelease);
    g_releaseCalls = 0;
    {
        CMOXTResourceFile file("empty.txt");
        EXPECT_TRUE(file.IsMemoryFile());
        EXPECT_EQ(Content(file), "registered bytes");
        EXPECT_EQ(g_releaseCalls, 1); // the empty block from the disk attempt
    }
    EXPECT_EQ(g_releaseCalls, 1); // registry data is never released

    // This name has no registered copy, so after the empty disk file is passed over nothing is
    // left to open.
    WriteFile("solo-empty.txt", "");
    CMOXTResourceFile solo("solo-empty.txt");
    EXPECT_FALSE(solo.IsOpen());
    EXPECT_EQ(solo.Size(), 0u);
    EXPECT_EQ(solo.DataPtr(), nullptr);

    ASSERT_EQ(mkdir((m_dir + "/folder").c_str(), 0700), 0);
    CMOXTResourceFile folder("folder");
    EXPECT_FALSE(folder.IsOpen());

    // The cast makes the null a file name.
    CMOXTResourceFile nothing(static_cast<const char*>(nullptr));
    EXPECT_FALSE(nothing.IsOpen());
}

TEST_F(ResourceFileTest, RegistryLookupIsExact)
{
    // Only the name matters here; the length 4 just registers the first four bytes.
    CMOXTMemoryFileSystem::RegisterMemoryFile("Exact/Name.jex", c_registered, 4, false);
    struct Case
    {
        const char* name;
        bool found;
    } cases[] = {
        {"Exact/Name.jex", true},      {"exact/name.jex", false}, {"Name.jex", false},
        {"dir/Exact/Name.jex", false}, {"Exact/Name.je", false},
    };
    // None of these names exists in the fresh folder, so the registry alone decides each result: a
    // change of case, a missing or added folder part and a shortened name must all miss.
    for (const Case& c : cases)
    {
        CMOXTResourceFile file(c.name);
        EXPECT_EQ(file.IsOpen(), c.found) << c.name;
        EXPECT_EQ(file.IsMemoryFile(), c.found) << c.name;
    }
}

TEST_F(ResourceFileTest, ReadPathPrefixesOnlyTheDiskAttempt)
{
    // The content begins with a NUL, so the length 3 is given explicitly; a plain C string would
    // be empty.
    WriteFile("a.bin", std::string("\0\1\2", 3));
    CMOXTResourceFile::SetLoadReleaseFunctions(&RecordingLoad, &CMOXTResourceFile::ReleaseFileFunc);
    CMOXTResourceFile file("a.bin");
    EXPECT_EQ(g_lastPath, m_dir + "/a.bin");
    EXPECT_EQ(Content(file), std::string("\0\1\2", 3));
    EXPECT_EQ(CMOXTResourceFile::GetReadPath() == (m_dir + "/").c_str(), true);

    CMOXTResourceFile::SetReadPath(nullptr);
    EXPECT_TRUE(CMOXTResourceFile::GetReadPath().empty());
}

TEST_F(ResourceFileTest, WrappedBlocksAreNeverReleased)
{
    CMOXTResourceFile::SetLoadReleaseFunctions(&CMOXTResourceFile::LoadFileFunc, &CountingRelease);
    g_releaseCalls = 0;
    const char block[] = "caller";
    {
        // Giving a pointer and a length wraps the caller's block directly, with no load call and
        // so no handle to release.
        CMOXTResourceFile file(block, 6);
        EXPECT_TRUE(file.IsOpen());
        EXPECT_TRUE(file.IsMemoryFile());
        EXPECT_EQ(file.Size(), 6u);
        file.Close();
        EXPECT_FALSE(file.IsOpen());
        EXPECT_FALSE(file.IsMemoryFile());
        EXPECT_EQ(file.Size(), 0u);
        EXPECT_EQ(file.DataPtr(), nullptr);
    }
    EXPECT_EQ(g_releaseCalls, 0);

    WriteFile("disk.txt", "x");
    {
        CMOXTResourceFile file("disk.txt");
        file.Close();
        // The second Close and the destructor both find the view already closed, so three chances
        // to release give a count of one.
        file.Close();
    }
    EXPECT_EQ(g_releaseCalls, 1);
}

TEST_F(ResourceFileTest, NullLoadCallbackRestoresTheDefaults)
{
    WriteFile("d.txt", "data");
    CMOXTResourceFile::SetLoadReleaseFunctions(&CMOXTResourceFile::LoadFileFunc, &CountingRelease);
    // A null load callback discards the release callback passed with it too. Had CountingRelease
    // been kept, the view below would raise the count to 1.
    CMOXTResourceFile::SetLoadReleaseFunctions(nullptr, &CountingRelease);
    g_releaseCalls = 0;
    {
        CMOXTResourceFile file("d.txt");
        EXPECT_EQ(Content(file), "data");
    }
    EXPECT_EQ(g_releaseCalls, 0);

    // A null release callback means nothing is released (the block leaks by the caller's choice),
    // so use a load callback that hands out static data.
    CMOXTResourceFile::SetLoadReleaseFunctions(
        [](const char*, char** data, size_t& size) -> void*
        {
            // Static, because the view goes on pointing at these bytes after the callback has
            // returned.
            static char fixed[] = "fixed";
            *data = fixed;
            size = 5;
            return fixed;
        },
        nullptr);
    // No such file is on disk or registered; the callback alone decides what a name yields.
    CMOXTResourceFile file("anything");
    EXPECT_EQ(Content(file), "fixed");
    file.Close();
}

// Needs no fixture, since registration and lookup touch neither the disk nor the read path.
TEST(MemoryFileSystem, RegistrationCopiesAndLookups)
{
    char data[] = "original";
    CMOXTMemoryFileSystem::RegisterMemoryFile("copied.dat", data, 8, true);
    CMOXTMemoryFileSystem::RegisterMemoryFile("shared.dat", data, 8, false);
    // A repeated name does not replace the first entry: lookup still finds "original", while the
    // new entry is added at the end of the list.
    CMOXTMemoryFileSystem::RegisterMemoryFile("copied.dat", "second", 6, true);
    // Overwrites the source after registration, which tells the two modes apart: the copied entry
    // keeps its old bytes, the shared one shows the new ones. Eight characters leave the
    // terminator alone.
    memcpy(data, "CHANGED!", 8);

    const void* found = nullptr;
    size_t size = 0;
    ASSERT_TRUE(CMOXTMemoryFileSystem::GetFile("copied.dat", &found, &size));
    EXPECT_EQ(std::string(static_cast<const char*>(found), size), "original");
    ASSERT_TRUE(CMOXTMemoryFileSystem::GetFile("shared.dat", &found, &size));
    EXPECT_EQ(std::string(static_cast<const char*>(found), size), "CHANGED!");
    // Null output pointers turn the lookup into a plain test for existence.
    EXPECT_TRUE(CMOXTMemoryFileSystem::GetFile("shared.dat", nullptr, nullptr));

    // Sets recognisable values first, so the checks below prove that a failed lookup leaves both
    // outputs untouched.
    found = &size;
    size = 77;
    EXPECT_FALSE(CMOXTMemoryFileSystem::GetFile("missing.dat", &found, &size));
    EXPECT_FALSE(CMOXTMemoryFileSystem::GetFile(nullptr, &found, &size));
    EXPECT_EQ(found, &size);
    EXPECT_EQ(size, 77u);

    const int count = CMOXTMemoryFileSystem::GetNumFiles();
    // The last entry is the second "copied.dat"; had the duplicate been dropped or merged,
    // "shared.dat" would stand here. Indexes count back from the total because other tests may
    // have registered files before.
    EXPECT_STREQ(CMOXTMemoryFileSystem::GetFilename(count - 1), "copied.dat");
    EXPECT_EQ(CMOXTMemoryFileSystem::GetFilename(count), nullptr);
    EXPECT_EQ(CMOXTMemoryFileSystem::GetFilename(-1), nullptr);
}

TEST(MemoryFileSystem, CapacityGrowsTenEntriesAtATime)
{
    // Constructing an object registers a file just as the static call does.
    static CMOXTMemoryFileSystem s_byObject("static-object.dat", "x", 1, false);
    EXPECT_TRUE(CMOXTMemoryFileSystem::GetFile("static-object.dat", nullptr, nullptr));

    // Twenty-five additions cross at least two multiples of ten whatever the count was at the
    // start.
    for (int i = 0; i < 25; ++i)
    {
        CMOXTMemoryFileSystem::RegisterMemoryFile("growth.dat", "g", 1, false);
        const int count = CMOXTMemoryFileSystem::GetNumFiles();
        // Rounds the count up to the next multiple of ten: 10 gives 19 / 10 * 10 = 10, and 11
        // gives 20 / 10 * 10 = 20.
        EXPECT_EQ(CMOXTMemoryFileSystem::GetCapacity(), (count + 9) / 10 * 10) << count;
    }
}

TEST_F(ResourceFileTest, AbsoluteNamesAreNotPutUnderTheReadPath)
{
    WriteFile("absolute.txt", "absolute bytes");
    CMOXTResourceFile::SetLoadReleaseFunctions(&RecordingLoad, &CountingRelease);
    const std::string absolute = m_dir + "/absolute.txt";
    CMOXTResourceFile file(absolute.c_str());
    EXPECT_EQ(g_lastPath, absolute);
    EXPECT_EQ(Content(file), "absolute bytes");
    CMOXTResourceFile relative("absolute.txt");
    EXPECT_EQ(g_lastPath, absolute); // the read path ends in '/'
    EXPECT_EQ(Content(relative), "absolute bytes");
}

TEST_F(ResourceFileTest, AViewIsReleasedThroughTheCallbackItWasLoadedWith)
{
    WriteFile("kept.txt", "kept");
    g_releaseCalls = 0;
    CMOXTResourceFile::SetLoadReleaseFunctions(&RecordingLoad, &CountingRelease);
    CMOXTResourceFile file("kept.txt");
    ASSERT_TRUE(file.IsOpen());
    // Swaps the callbacks while the view is open. If Close used the ones now in force, the count
    // would stay at 0; it must use the release that was current at loading.
    CMOXTResourceFile::SetLoadReleaseFunctions(nullptr, nullptr);
    file.Close();
    EXPECT_EQ(g_releaseCalls, 1);
}

// Names that lead to a pipe, a folder or a device are refused at once by every reader of files a
// scene or an effect names: the regular-file open, the resource file (effect files, MOX textures,
// shader files), the JEX parser's message and the KIV file source.

TEST_F(ResourceFileTest, ARegularFileIsReadWhole)
{
    WriteFile("a.txt", std::string("one\0two", 7));
    const std::string path = m_dir + "/a.txt";
    std::string bytes;
    // Starts at a value other than 0, so the check shows that success writes the error code as
    // well.
    int error = 99;
    ASSERT_TRUE(MOXTReadRegularFile(path.c_str(), bytes, &error));
    EXPECT_EQ(bytes, std::string("one\0two", 7));
    EXPECT_EQ(error, 0);

    uint64_t size = 0;
    const int fd = MOXTOpenRegularFile(path.c_str(), &error, &size);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(size, 7u);
    // Reads block as usual once the file is open.
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    // The descriptor must not be inherited by a program the process starts.
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    close(fd);

    WriteFile("empty.txt", "");
    const std::string empty = m_dir + "/empty.txt";
    // The string still holds the seven bytes read above, so finding it empty shows that old
    // content is replaced. An empty file is a success here, whereas the resource file counts it as
    // absent.
    ASSERT_TRUE(MOXTReadRegularFile(empty.c_str(), bytes, &error));
    EXPECT_TRUE(bytes.empty());
}

TEST_F(ResourceFileTest, MissingFilesGiveTheSystemsReason)
{
    // The old text shows that a failed read also clears the output.
    std::string bytes = "old";
    int error = 0;
    EXPECT_FALSE(MOXTReadRegularFile((m_dir + "/missing").c_str(), bytes, &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(MOXTFileErrorText(error), "No such file or directory");
    EXPECT_EQ(MOXTOpenRegularFile(nullptr, &error), -1);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(MOXTRegularFileProblem((m_dir + "/missing").c_str()), ENOENT);
}

// Each kind of file is refused by each reader, without waiting on the pipe (the watchdog lets a
// waiting reader go after a bound and records it) and without reading the endless device.
TEST_F(ResourceFileTest, PipesFoldersAndDevicesAreRefusedByEveryReader)
{
    moxtest::PipeWatchdog pipe(m_dir + "/pipe.jex");
    ASSERT_TRUE(pipe.Made());
    const std::vector<moxtest::NotRegularFile> files = moxtest::NotRegularFiles(pipe, m_dir, ".jex");
    // Guards the loop: with an empty list it would pass without checking anything.
    ASSERT_EQ(files.size(), 4u);
    for (const moxtest::NotRegularFile& file : files)
    {
        SCOPED_TRACE(file.kind);
        const char* path = file.path.c_str();
        std::string bytes;
        int error = 0;
        EXPECT_FALSE(MOXTReadRegularFile(path, bytes, &error));
        EXPECT_EQ(error, c_iMOXTNotRegularFile);
        EXPECT_EQ(MOXTFileErrorText(error), "not a regular file");
        EXPECT_EQ(MOXTOpenRegularFile(path, &error), -1);
        EXPECT_EQ(MOXTRegularFileProblem(path), c_iMOXTNotRegularFile);

        // The resource file counts it as absent, as it does a missing file.
        CMOXTResourceFile resource(path);
        EXPECT_FALSE(resource.IsOpen());

        // The effect parser says why it could not open the file.
        CMOXTJEXParser parser;
        CMOXTString message;
        EXPECT_EQ(parser.ParseFromFile(path, &message), 1u);
        EXPECT_STREQ(message.c_str(), ("Unable to open file " + file.path + ": not a regular file").c_str());

        CKIVFileSource source;
        EXPECT_FALSE(source.Open(path));

        // A view within a limit, as an effect's files are read, refuses it as well.
        CMOXTResourceFile limited(path, CMOXTResourceFile::SReadLimit{CMOXTJEXParser::ShaderFileSizeLimit()});
        EXPECT_FALSE(limited.IsOpen());

        // An effect that names it as its shader fails the parse on that line.
        for (const char* keyword : {"FILE", "BINARYFILE"})
        {
            SCOPED_TRACE(keyword);
            const std::string effect = std::string("[FRAGMENTSHADER]\nNAME FS\n") + keyword + " " +
                                       file.path + "\n[/FRAGMENTSHADER]\n";
            CMOXTJEXParser named;
            CMOXTString why;
            EXPECT_EQ(named.ParseFromMemory(effect.c_str(), &why), 1u);
            // Searching backwards from position 0 can match only at the very start, so this tests
            // for a prefix and leaves the rest of the message open.
            EXPECT_EQ(std::string(why.c_str())
                          .rfind("Error loading file '" + file.path + "' in [FRAGMENTSHADER] on line 3", 0),
                      0u)
                << why.c_str();
        }
    }
    // Checked after the loop, so one look covers all the readers above.
    EXPECT_FALSE(pipe.Released()) << "a reader waited on the pipe";
}

TEST_F(ResourceFileTest, ARefusedDiskFileFallsBackToTheRegisteredOne)
{
    // A name registered in memory is still found when a pipe stands in its place on disk.
    const std::string name = "regular_file_test_pipe.jex";
    // Registered under the bare name, while the pipe below takes the same name inside the read
    // path, so the disk attempt meets the pipe first.
    CMOXTMemoryFileSystem::RegisterMemoryFile(name.c_str(), "registered", 10, true);
    moxtest::PipeWatchdog pipe(m_dir + "/" + name);
    ASSERT_TRUE(pipe.Made());
    CMOXTResourceFile file(name.c_str());
    ASSERT_TRUE(file.IsOpen());
    EXPECT_TRUE(file.IsMemoryFile());
    EXPECT_EQ(std::string(file.DataPtr(), file.Size()), "registered");
    EXPECT_FALSE(pipe.Released()) << "a reader waited on the pipe";
}
