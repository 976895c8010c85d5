// The toolkit's whole-file read: a file is read to its end whatever size it counted when opened,
// and a file larger than the caller can hold is refused before a byte of it is read.
#include "toolkit/MOXTRegularFile.h"
#include "toolkit/MOXTResourceFile.h"

#include "../support/OddSizedFiles.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

class RegularFileReadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/readXXXXXX";
        std::vector<char> buffer(base.begin(), base.end());
        buffer.push_back('\0');
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        m_dir = buffer.data();
    }
    void TearDown() override { ASSERT_EQ(std::system(("rm -rf '" + m_dir + "'").c_str()), 0); }

    std::string Write(const std::string& name, const std::string& content)
    {
        const std::string path = m_dir + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f)
        {
            std::fwrite(content.data(), 1, content.size(), f);
            std::fclose(f);
        }
        return path;
    }

    std::string m_dir;
};

// A room that records every size it is asked for.
struct SRecordingRoom
{
    std::string bytes;
    std::vector<size_t> asked;
    MOXTReadRoom Room()
    {
        return [this](size_t n) -> char*
        {
            asked.push_back(n);
            bytes.resize(n);
            return &bytes[0];
        };
    }
};

// Kernel files count 0 bytes (/proc) or a page (sysfs) whatever they hold: each reader of whole
// files finds in them what a plain read to the end finds.
TEST_F(RegularFileReadTest, KernelFilesAreReadToTheirEnd)
{
    const moxtest::KernelFile files[] = {moxtest::KernelFileCountingNothing(),
                                         moxtest::KernelFileCountingMore()};
    if (!files[0].Found() && !files[1].Found())
        GTEST_SKIP() << "neither /proc nor /sys has a file that counts other than it holds";
    for (const moxtest::KernelFile& file : files)
    {
        if (!file.Found())
            continue;
        SCOPED_TRACE(file.path + " counting " + std::to_string(file.counted));
        std::string bytes;
        int error = 99;
        uint64_t size = 0;
        EXPECT_TRUE(MOXTReadRegularFile(file.path.c_str(), bytes, &error, c_uMOXTNoReadLimit, &size));
        EXPECT_EQ(bytes, file.bytes);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(size, file.bytes.size());
        // No more memory is kept than the file holds.
        EXPECT_LE(bytes.capacity(), file.bytes.size() + file.bytes.size() / 8 + 15);

        // The room is last asked for exactly what was read.
        SRecordingRoom room;
        EXPECT_TRUE(
            MOXTReadRegularFileInto(file.path.c_str(), c_uMOXTNoReadLimit, room.Room(), &size, &error));
        ASSERT_FALSE(room.asked.empty());
        EXPECT_EQ(room.asked.back(), file.bytes.size());
        EXPECT_EQ(room.bytes, file.bytes);

        // Effect files, textures and shaders named by a scene are read the same way.
        CMOXTResourceFile resource(file.path.c_str());
        ASSERT_TRUE(resource.IsOpen());
        EXPECT_EQ(std::string(resource.DataPtr(), resource.Size()), file.bytes);
    }
}

// The limit is what the caller can hold: a file of that size is read, a larger one is refused with
// its size, and no room is asked for it; a file that counts nothing but goes on past the limit
// while read is refused too.
TEST_F(RegularFileReadTest, AFileLargerThanTheLimitIsRefusedBeforeItIsRead)
{
    const std::string text(1000, 'x');
    const std::string path = Write("thousand.txt", text);
    const struct
    {
        uint64_t limit;
        bool read;
    } cases[] = {{1000, true}, {999, false}, {0, false}, {c_uMOXTNoReadLimit, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.limit);
        SRecordingRoom room;
        uint64_t size = 7;
        int error = 99;
        EXPECT_EQ(MOXTReadRegularFileInto(path.c_str(), c.limit, room.Room(), &size, &error), c.read);
        EXPECT_EQ(size, 1000u);
        if (c.read)
        {
            EXPECT_EQ(error, 0);
            EXPECT_EQ(room.bytes, text);
            continue;
        }
        EXPECT_EQ(error, c_iMOXTFileTooLarge);
        EXPECT_EQ(MOXTFileErrorText(error), "too large to open");
        EXPECT_TRUE(room.asked.empty()) << "room asked for " << room.asked[0] << " bytes";

        std::string bytes = "old";
        error = 99;
        EXPECT_FALSE(MOXTReadRegularFile(path.c_str(), bytes, &error, c.limit));
        EXPECT_EQ(error, c_iMOXTFileTooLarge);
        EXPECT_TRUE(bytes.empty());
    }

    const moxtest::KernelFile growing = moxtest::KernelFileCountingNothing();
    if (!growing.Found())
        return;
    SCOPED_TRACE(growing.path);
    const uint64_t limit = growing.bytes.size() - 1;
    std::string bytes;
    int error = 0;
    uint64_t size = 0;
    EXPECT_FALSE(MOXTReadRegularFile(growing.path.c_str(), bytes, &error, limit, &size));
    EXPECT_EQ(error, c_iMOXTFileTooLarge);
    EXPECT_GT(size, limit);
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(MOXTReadRegularFile(growing.path.c_str(), bytes, &error, limit + 1, &size));
    EXPECT_EQ(bytes, growing.bytes);
}

// Sparse files of 2 GiB and of more than 32 bits count, against the limit of what an int counts:
// refused with their size, and neither read nor held meanwhile.
TEST_F(RegularFileReadTest, SparseFilesPastWhatAnIntCountsAreNeitherReadNorHeld)
{
    const uint64_t sizes[] = {uint64_t(INT_MAX) + 1, (uint64_t(1) << 32) + 1};
    for (const uint64_t fileSize : sizes)
    {
        SCOPED_TRACE(fileSize);
        const std::string path = m_dir + "/sparse.bin";
        ASSERT_TRUE(moxtest::MakeSparseFile(path, fileSize));
        const moxtest::ReadAndPeak before = moxtest::ReadAndPeak::Now();
        std::string bytes;
        int error = 0;
        uint64_t size = 0;
        EXPECT_FALSE(MOXTReadRegularFile(path.c_str(), bytes, &error, uint64_t(INT_MAX), &size));
        const moxtest::ReadAndPeak after = moxtest::ReadAndPeak::Now();
        EXPECT_EQ(error, c_iMOXTFileTooLarge);
        EXPECT_EQ(size, fileSize);
        EXPECT_TRUE(bytes.empty());
        // Only the counters' own file is read between the two looks.
        if (before.known && after.known)
        {
            EXPECT_LT(after.readBytes - before.readBytes, 64u * 1024) << "the file was read";
        }
        EXPECT_LT(after.peakKiB - before.peakKiB, 64u * 1024) << "the file was held";
        ASSERT_EQ(::unlink(path.c_str()), 0);
    }
}

// A file that holds what it counts is read in one go into room of its size, and the probe for
// more at its end finds nothing: the room is asked for the size once, then once more to fit.
TEST_F(RegularFileReadTest, AFileThatHoldsWhatItCountsIsReadIntoRoomOfItsSize)
{
    const struct
    {
        const char* name;
        std::string content;
    } cases[] = {{"empty", ""}, {"nul", std::string("a\0b", 3)}, {"large", std::string(300000, 'q')}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.name, c.content);
        SRecordingRoom room;
        uint64_t size = 0;
        int error = 99;
        ASSERT_TRUE(MOXTReadRegularFileInto(path.c_str(), c_uMOXTNoReadLimit, room.Room(), &size, &error));
        EXPECT_EQ(error, 0);
        EXPECT_EQ(size, c.content.size());
        EXPECT_EQ(room.bytes, c.content);
        for (const size_t asked : room.asked)
            EXPECT_EQ(asked, c.content.size());
    }
}

} // namespace
