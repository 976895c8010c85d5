// Names that lead to a pipe, a folder or a device are refused at once by every reader of files a
// scene or an effect names: the regular-file open, the resource file (effect files, MOX textures,
// shader files), the JEX parser's message and the KIV file source.

#include "toolkit/MOXTJEXParser.h"
#include "toolkit/MOXTKIVFileSource.h"
#include "toolkit/MOXTMemoryFileSystem.h"
#include "toolkit/MOXTRegularFile.h"
#include "toolkit/MOXTResourceFile.h"

#include "../support/PipeWatchdog.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

class RegularFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/regularXXXXXX";
        std::vector<char> buffer(base.begin(), base.end());
        buffer.push_back('\0');
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        m_dir = buffer.data();
    }
    void TearDown() override
    {
        CMOXTResourceFile::SetReadPath(nullptr);
        ASSERT_EQ(std::system(("rm -rf '" + m_dir + "'").c_str()), 0);
    }

    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_dir + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::string m_dir;
};

TEST_F(RegularFileTest, ARegularFileIsReadWhole)
{
    const std::string path = Write("a.txt", std::string("one\0two", 7));
    std::string bytes;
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
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    close(fd);

    const std::string empty = Write("empty.txt", "");
    ASSERT_TRUE(MOXTReadRegularFile(empty.c_str(), bytes, &error));
    EXPECT_TRUE(bytes.empty());
}

TEST_F(RegularFileTest, MissingFilesGiveTheSystemsReason)
{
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
TEST_F(RegularFileTest, PipesFoldersAndDevicesAreRefusedByEveryReader)
{
    moxtest::PipeWatchdog pipe(m_dir + "/pipe.jex");
    ASSERT_TRUE(pipe.Made());
    const std::vector<moxtest::NotRegularFile> files = moxtest::NotRegularFiles(pipe, m_dir, ".jex");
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
    }
    EXPECT_FALSE(pipe.Released()) << "a reader waited on the pipe";
}

TEST_F(RegularFileTest, ARefusedDiskFileFallsBackToTheRegisteredOne)
{
    // A name registered in memory is still found when a pipe stands in its place on disk.
    const std::string name = "regular_file_test_pipe.jex";
    CMOXTMemoryFileSystem::RegisterMemoryFile(name.c_str(), "registered", 10, true);
    CMOXTResourceFile::SetReadPath((m_dir + "/").c_str());
    moxtest::PipeWatchdog pipe(m_dir + "/" + name);
    ASSERT_TRUE(pipe.Made());
    CMOXTResourceFile file(name.c_str());
    ASSERT_TRUE(file.IsOpen());
    EXPECT_TRUE(file.IsMemoryFile());
    EXPECT_EQ(std::string(file.DataPtr(), file.Size()), "registered");
    EXPECT_FALSE(pipe.Released()) << "a reader waited on the pipe";
}

} // namespace
