/*
 * Appends values to one growing byte vector, least significant byte first, and can put the result
 * on disk. The wider integer calls split their value and hand the halves down until u8 pushes
 * single bytes, so the host's byte order plays no part. Appending calls return the builder, which
 * makes the order of a call chain the order of fields in the file. Stated sizes are not checked
 * against the data, so a test can make them disagree.
 */
#include "support/MoxFileBuilder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace moxtest
{

MoxFileBuilder& MoxFileBuilder::u8(uint8_t v)
{
    m_Bytes.push_back(v);
    return *this;
}

MoxFileBuilder& MoxFileBuilder::u16(uint16_t v)
{
    return u8(uint8_t(v)).u8(uint8_t(v >> 8));
}

// Low half first: 0x03584F4D goes out as 4D 4F 58 03.
MoxFileBuilder& MoxFileBuilder::u32(uint32_t v)
{
    return u16(uint16_t(v)).u16(uint16_t(v >> 16));
}

MoxFileBuilder& MoxFileBuilder::u64(uint64_t v)
{
    return u32(uint32_t(v)).u32(uint32_t(v >> 32));
}

MoxFileBuilder& MoxFileBuilder::bytes(const std::vector<uint8_t>& v)
{
    m_Bytes.insert(m_Bytes.end(), v.begin(), v.end());
    return *this;
}

MoxFileBuilder& MoxFileBuilder::pattern(size_t n, uint8_t first)
{
    for (size_t i = 0; i < n; ++i)
        u8(uint8_t(first + i));
    return *this;
}

// Height precedes width in the file, although the parameters take width first. metaDataSize is
// written as given; later block() calls do not update it.
MoxFileBuilder& MoxFileBuilder::v3Header(uint64_t pixelFormat, uint32_t width, uint32_t height,
                                         uint32_t depth, uint32_t surfaces, uint32_t faces, uint32_t mips,
                                         uint32_t metaDataSize, uint32_t flags, uint32_t colourSpace,
                                         uint32_t channelType)
{
    return u32(kMox3)
        .u32(flags)
        .u64(pixelFormat)
        .u32(colourSpace)
        .u32(channelType)
        .u32(height)
        .u32(width)
        .u32(depth)
        .u32(surfaces)
        .u32(faces)
        .u32(mips)
        .u32(metaDataSize);
}

MoxFileBuilder& MoxFileBuilder::v1Header(uint32_t width, uint32_t height, uint32_t mipMapCount,
                                         uint32_t flags, uint32_t dataSize)
{
    return u32(44)
        .u32(height)
        .u32(width)
        .u32(mipMapCount)
        .u32(flags)
        .u32(dataSize)
        .u32(32)
        .u32(0)
        .u32(0)
        .u32(0)
        .u32(0);
}

// The first word states the header's own size. The twelfth, 0x21584F4D, lands as the bytes "MOX!".
MoxFileBuilder& MoxFileBuilder::v2Header(uint32_t width, uint32_t height, uint32_t mipMapCount,
                                         uint32_t flags, uint32_t surfaces)
{
    return u32(52)
        .u32(height)
        .u32(width)
        .u32(mipMapCount)
        .u32(flags)
        .u32(0)
        .u32(32)
        .u32(0)
        .u32(0)
        .u32(0)
        .u32(0)
        .u32(0x21584F4D)
        .u32(surfaces);
}

// Takes 12 bytes plus the data, with no padding, so a matching metaDataSize is the sum of 12 +
// data.size() over the blocks.
MoxFileBuilder& MoxFileBuilder::block(uint32_t fourcc, uint32_t key, const std::vector<uint8_t>& data)
{
    return u32(fourcc).u32(key).u32(uint32_t(data.size())).bytes(data);
}

// Only shortens: without the test, resize would extend a shorter buffer with zeros.
MoxFileBuilder& MoxFileBuilder::truncate(size_t n)
{
    if (n < m_Bytes.size())
        m_Bytes.resize(n);
    return *this;
}

std::string MoxFileBuilder::write(const std::string& name) const
{
    return writeFile(name, m_Bytes);
}

namespace
{

// One folder for the files of this test program, under its HOME (or the temporary folder),
// removed with everything in it when the program ends.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        const char* home = std::getenv("HOME");
        // mkdtemp replaces the six X characters in place, so the pattern must be a writable
        // string.
        std::string pattern =
            std::string(home && *home ? home : std::filesystem::temp_directory_path().c_str()) + "/moxtestXXXXXX";
        if (mkdtemp(&pattern[0]))
            m_Path = pattern;
    }
    ~ScratchFolder()
    {
        // With an error code, a failed removal does not throw a filesystem_error out of the
        // destructor.
        std::error_code ignored;
        if (!m_Path.empty())
            std::filesystem::remove_all(m_Path, ignored);
    }
    const std::string& path() const { return m_Path; }

private:
    std::string m_Path;
};

} // namespace

std::string writeFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    // Made on the first call and destroyed at program exit, so returned paths stay usable until
    // then.
    static const ScratchFolder scratch;
    static std::atomic<int> counter{0};
    EXPECT_FALSE(scratch.path().empty());
    // A folder per call keeps equal names apart: two calls with "t.dds" write 0/t.dds and 1/t.dds.
    const std::string dir = scratch.path() + "/" + std::to_string(counter++);
    EXPECT_EQ(0, mkdir(dir.c_str(), 0700));
    const std::string path = dir + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

} // namespace moxtest
