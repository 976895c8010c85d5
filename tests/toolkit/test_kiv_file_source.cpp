// Scenes read from a file on disk: the file is parsed as it is read, and must give
// exactly what the same bytes give from memory, fail where they fail, and leave the
// resource layer's order (disk, a caller's load callback, registered files) intact.
#include "support/kiv_builder.h"
#include "toolkit/MOXTKIVFileSource.h"
#include "toolkit/MOXTKIVWriter.h"
#include "toolkit/MOXTMemoryFileSystem.h"
#include "toolkit/MOXTModelKIV.h"
#include "toolkit/MOXTResourceFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

using kivbuild::Builder;

namespace
{

// Gives each test a new folder of its own, under HOME or, where that is unset or empty, under
// /tmp.
class KIVFileSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* home = getenv("HOME");
        std::string base = std::string(home && *home ? home : "/tmp") + "/kivfileXXXXXX";
        // mkdtemp writes the chosen name over the six X's in place, so it needs a writable copy
        // that ends in a null.
        std::vector<char> buffer(base.begin(), base.end());
        buffer.push_back('\0');
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        m_dir = buffer.data();
    }
    void TearDown() override
    {
        // The read path and the callbacks are static and outlive the test; left set, they would
        // steer the loads of whichever test runs next.
        CMOXTResourceFile::SetReadPath(nullptr);
        CMOXTResourceFile::SetLoadReleaseFunctions(nullptr, nullptr);
        ASSERT_EQ(system(("rm -rf '" + m_dir + "'").c_str()), 0);
    }

    // Replaces any file of the same name, so a test may write one name again and again. Failures
    // are recorded with EXPECT because ASSERT needs a function returning void; the path is
    // returned either way.
    std::string Write(const std::string& name, const void* bytes, size_t size)
    {
        const std::string path = m_dir + "/" + name;
        FILE* f = fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f)
        {
            EXPECT_EQ(fwrite(bytes, 1, size, f), size);
            fclose(f);
        }
        return path;
    }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        return Write(name, bytes.data(), bytes.size());
    }

    std::string m_dir;
};

// What a model holds, as the writer puts it: equal bytes, equal scenes.
std::string Written(const SKIVScene& scene)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&buffer, &size);
    if (!f)
        return "<no stream>";
    const bool ok = WriteKIV(f, "", "", scene);
    // The stream's buffer and size are only settled once it is flushed or closed, so the close
    // comes before the copy. The buffer is then the caller's to free.
    fclose(f);
    std::string bytes(buffer, size);
    free(buffer);
    return ok ? bytes : "<not written>";
}

// Puts the low byte first by shifting, whatever the host's own order: 0x0102 becomes 02 01.
std::vector<uint8_t> LittleEndian16(const std::vector<uint16_t>& values)
{
    std::vector<uint8_t> bytes;
    for (uint16_t v : values)
    {
        bytes.push_back(uint8_t(v));
        bytes.push_back(uint8_t(v >> 8));
    }
    return bytes;
}

// A mesh with large channels (larger than any buffer of the source), then many small
// named nodes and materials (a long run of small items), then user data.
Builder LargeAndSmallItems(uint32_t faces, uint32_t nodes, bool badIndex)
{
    std::vector<uint16_t> indices(3 * size_t(faces));
    // Indices cycle through 0 to 3, all valid for the four vertices below.
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = uint16_t(i % 4);
    // With four vertices the highest valid index is 3, so 4 is just out of range. It sits second
    // from the end, where only a reader that checks the channel to its last piece finds it.
    if (badIndex)
        indices[indices.size() - 2] = 4;
    std::vector<uint8_t> positions;
    for (int v = 0; v < 4; ++v)
    {
        const std::vector<uint8_t> p = kivbuild::Floats({float(v), float(v * v), 1.5f});
        positions.insert(positions.end(), p.begin(), p.end());
    }
    Builder b;
    b.Version().Begin(1001).ItemU32(2004, 1).ItemU32(2005, nodes).ItemU32(2006, 1).ItemU32(2008, nodes);
    b.Begin(2012).ItemU32(6000, 4).ItemU32(6001, faces);
    b.Channel(6003, 3, 1, 2, LittleEndian16(indices));
    b.Channel(6006, 1, 3, 12, positions);
    b.End(2012);
    for (uint32_t i = 0; i < nodes; ++i)
    {
        b.Begin(2013).ItemI32(5000, i == 0 ? 0 : -1).ItemString(5001, "node " + std::to_string(i));
        b.ItemI32(5002, int32_t(i)).ItemI32(5003, -1).End(2013);
        b.Begin(2015).ItemString(3000, "material " + std::to_string(i)).ItemF32s(3004, {0.5f, 0.25f, 1}).End(2015);
    }
    // One item of 70000 bytes, more than 64 KiB, makes the reader go from many small items back to
    // a large one.
    b.Item(2018, std::vector<uint8_t>(70000, 7));
    b.End(1001);
    return b;
}

} // namespace

TEST_F(KIVFileSourceTest, DiskFilesReadAsTheSameBytesInMemory)
{
    struct Case
    {
        const char* name;
        Builder file;
    };
    // 60000 faces make 180000 indices, or 360000 bytes. 1365 faces make 4095 indices, or 8190
    // bytes, two short of 8192.
    const Case cases[] = {
        {"small scene", kivbuild::SmallScene()},
        {"large channels and many small items", LargeAndSmallItems(60000, 3000, false)},
        {"a bad face index in the last piece", LargeAndSmallItems(60000, 3, true)},
        {"items just around the buffer's sizes", LargeAndSmallItems(1365, 700, false)},
    };
    for (const Case& c : cases)
    {
        CMOXTModelKIV fromMemory;
        const int memoryResult = fromMemory.ReadFromMemory(c.file.Data(), c.file.Size());
        CMOXTModelKIV fromDisk;
        EXPECT_EQ(fromDisk.ReadFromFile(Write("scene.kiv", c.file.Bytes()).c_str()), memoryResult) << c.name;
        // After a failed read only the result codes are compared; there is no whole scene to write
        // out.
        if (memoryResult == 0)
        {
            EXPECT_EQ(Written(fromDisk), Written(fromMemory)) << c.name;
        }
    }
    // The loop only asks that disk and memory agree, so it would also pass if both accepted the
    // bad index. This pins the answer to a failure.
    CMOXTModelKIV bad;
    const Builder badFile = LargeAndSmallItems(60000, 3, true);
    EXPECT_EQ(bad.ReadFromMemory(badFile.Data(), badFile.Size()), 1) << "the bad index is caught at all";
}

// A scene larger than an effect or shader file may be is read whole from disk, as it always
// was: the limits of an effect's files are not those of the scene.
TEST_F(KIVFileSourceTest, ASceneLargerThanAnEffectFileMayBeReads)
{
    // 800000 faces make 2400000 indices of two bytes, 4800000 bytes in all, which is past the
    // 4194304 checked next.
    const Builder large = LargeAndSmallItems(800000, 3, false);
    ASSERT_GT(large.Size(), size_t(4) << 20);
    CMOXTModelKIV fromMemory;
    ASSERT_EQ(fromMemory.ReadFromMemory(large.Data(), large.Size()), 0);
    CMOXTModelKIV fromDisk;
    ASSERT_EQ(fromDisk.ReadFromFile(Write("large.kiv", large.Bytes()).c_str()), 0);
    EXPECT_EQ(Written(fromDisk), Written(fromMemory));
}

// Every prefix of a valid file, on disk, is a truncated file: none reads.
TEST_F(KIVFileSourceTest, EveryTruncatedFileFails)
{
    const std::vector<uint8_t> full = kivbuild::SmallScene().Bytes();
    // Starts at one byte, since an empty disk file is treated as absent, not as truncated.
    for (size_t n = 1; n < full.size(); ++n)
    {
        CMOXTModelKIV model;
        const std::string path = Write("cut.kiv", full.data(), n);
        ASSERT_EQ(model.ReadFromFile(path.c_str()), 1) << n << " of " << full.size() << " bytes";
    }
    const Builder large = LargeAndSmallItems(60000, 200, false);
    // The indices alone take 360000 bytes, so the four fixed sizes all stop before that channel is
    // complete, while the last size lacks a single byte of the file.
    for (size_t n : {size_t(100), size_t(4096), size_t(65536), size_t(70000), large.Size() / 2, large.Size() - 1})
    {
        CMOXTModelKIV model;
        const std::string path = Write("cut.kiv", large.Data(), n);
        EXPECT_EQ(model.ReadFromFile(path.c_str()), 1) << n << " of " << large.Size() << " bytes";
    }
}

TEST_F(KIVFileSourceTest, TheSourceNeverReadsPastTheSizeItOpenedWith)
{
    std::vector<uint8_t> bytes(200000);
    // As 7 is odd, 256 bytes in a row all differ, so a read from a slightly wrong offset shows.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    const std::string path = Write("bytes.bin", bytes);

    CKIVFileSource source;
    // The same source is used for the refused names and then for the real file, so a failed Open
    // must leave it fit to open again.
    EXPECT_FALSE(source.Open(nullptr));
    EXPECT_FALSE(source.Open(m_dir.c_str())) << "a folder";
    EXPECT_FALSE(source.Open(Write("empty.kiv", "", 0).c_str()));
    ASSERT_TRUE(source.Open(path.c_str()));

    uint32_t word = 0;
    ASSERT_TRUE(source.ReadWord(word));
    // The word is built low byte first: bytes 0, 7, 14 and 21 give 0x150E0700.
    EXPECT_EQ(word, uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
    std::vector<uint8_t> got(100000);
    ASSERT_TRUE(source.Read(got.data(), 100000));
    EXPECT_EQ(std::memcmp(got.data(), bytes.data() + 4, 100000), 0);
    // The position is now 4 + 100000 + 49996 = 150000. The next word takes it to 150004, which
    // leaves 49996 of the 200000 bytes, the bound Holds is tried on.
    ASSERT_TRUE(source.Skip(49996));
    EXPECT_EQ(source.View(1), nullptr) << "nothing skipped to is buffered yet";
    ASSERT_TRUE(source.ReadWord(word));
    EXPECT_TRUE(source.Holds(49996));
    EXPECT_FALSE(source.Holds(49997));
    // View hands out buffered bytes without moving on: the read of 10 below starts at 150004 too.
    const uint8_t* view = source.View(16);
    ASSERT_NE(view, nullptr) << "what a read brought along is viewable";
    EXPECT_EQ(std::memcmp(view, bytes.data() + 150004, 16), 0);
    EXPECT_FALSE(source.Read(got.data(), 49997)) << "one byte too many";
    ASSERT_TRUE(source.Read(got.data(), 10));
    EXPECT_EQ(std::memcmp(got.data(), bytes.data() + 150004, 10), 0) << "a failed read moves nothing";

    // The file shrinks under the reader: what is gone cannot be read, and what was
    // never there is not read either when the file grows again.
    ASSERT_EQ(truncate(path.c_str(), 160000), 0);
    // From 150014 this would end at 180014, within the size seen at opening but past the 160000
    // bytes left.
    EXPECT_FALSE(source.Read(got.data(), 30000));
    ASSERT_EQ(truncate(path.c_str(), 400000), 0);
    // 200000 - 150014 leaves 49986, so this is one byte too many by the size at opening, although
    // the file now has 400000.
    EXPECT_FALSE(source.Skip(49987));
}

TEST_F(KIVFileSourceTest, DiskThenCallbackThenRegisteredFiles)
{
    const std::vector<uint8_t> scene = kivbuild::SmallScene().Bytes();
    // Static because the callback below becomes a plain function pointer and so cannot capture.
    // The registration is not undone here either, and the bytes outlive it. Five nodes mark a
    // scene as coming from these bytes.
    static const std::vector<uint8_t> registered = LargeAndSmallItems(3, 5, false).Bytes();
    CMOXTMemoryFileSystem::RegisterMemoryFile("kiv_file_source_test.kiv", registered.data(), registered.size(), false);
    CMOXTResourceFile::SetReadPath((m_dir + "/").c_str());

    CMOXTModelKIV model;
    ASSERT_EQ(model.ReadFromFile("kiv_file_source_test.kiv"), 0) << "only registered";
    EXPECT_EQ(model.numNodes, 5u);

    Write("kiv_file_source_test.kiv", "", 0);
    model.Destroy();
    ASSERT_EQ(model.ReadFromFile("kiv_file_source_test.kiv"), 0) << "an empty disk file counts as absent";
    EXPECT_EQ(model.numNodes, 5u);

    Write("kiv_file_source_test.kiv", scene);
    model.Destroy();
    ASSERT_EQ(model.ReadFromFile("kiv_file_source_test.kiv"), 0) << "the disk file, under the read path";
    EXPECT_NE(model.numNodes, 5u);

    // A load callback of the caller's decides what the disk holds.
    static int s_loads = 0;
    CMOXTResourceFile::SetLoadReleaseFunctions(
        [](const char*, char** data, size_t& size) -> void*
        {
            // Counts the calls, so the check below can tell that the file was asked for exactly
            // once.
            ++s_loads;
            size = registered.size();
            *data = const_cast<char*>(reinterpret_cast<const char*>(registered.data()));
            // The data pointer doubles as the handle. The release function is null, as static
            // bytes need no freeing.
            return *data;
        },
        nullptr);
    model.Destroy();
    ASSERT_EQ(model.ReadFromFile("kiv_file_source_test.kiv"), 0);
    EXPECT_EQ(s_loads, 1);
    // The small scene still lies on disk under this name, so five nodes mean the callback took the
    // place of the disk.
    EXPECT_EQ(model.numNodes, 5u);
}
