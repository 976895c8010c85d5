// A texture file larger than a texture may be (a disk image or a capture named by mistake) is left
// out before it is read, with its size in the words of every other file refused as too large,
// whichever reader its suffix chooses; an ordinary large texture still loads whole.
#include "support/GLToolkitFixture.h"
#include "support/RecordingOutput.h"

#include "engine/COGLTexture.h"
#include "engine/CTextureManager.h"
#include "support/MoxFileBuilder.h"
#include "texture/CMOXTexture.h"
#include "toolkit/MOXTRegularFile.h"
#include "toolkit_gl/MOXTTexture.h"

#include "../support/OddSizedFiles.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace
{

class GLTextureFileSize : public CGLToolkitTest
{
protected:
    void SetUp() override
    {
        CGLToolkitTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
    }

    std::string Path(const std::string& name) const { return m_dir.path().toStdString() + "/" + name; }

    // A file of size bytes that starts with head; the rest is a hole that takes no room on the disk.
    std::string SparseFile(const std::string& name, const std::vector<uint8_t>& head, uint64_t size)
    {
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(head.data()), head.size());
        EXPECT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
        return path;
    }

    // The message the load throws, or "" when it loaded.
    std::string Refusal(CTextureManager& manager, const std::string& path)
    {
        try
        {
            manager.LoadTexture(path.c_str(), 1, 1, 3, false, 0, 0, 0, false);
        }
        catch (const std::runtime_error& e)
        {
            return e.what();
        }
        return "";
    }

    QTemporaryDir m_dir;
    CRecordingOutput m_output;
};

TEST_F(GLTextureFileSize, ASparse3GiBMOXFileIsLeftOutUnreadWithItsSize)
{
    // A header that asks for all 3 GiB of the file as pixels.
    moxtest::MoxFileBuilder head;
    head.v3Header(moxtest::kRGBA8, 32768, 24576, 1, 1, 1, 1, 0);
    const uint64_t size = uint64_t(3) << 30;
    for (const std::vector<uint8_t>& start : {head.data(), std::vector<uint8_t>{}})
    {
        SCOPED_TRACE(start.empty() ? "all zeros" : "a header asking for every byte");
        const std::string path = SparseFile("disk.mox", start, size);
        CTextureManager manager(&m_context, &m_output);
        const moxtest::ReadAndPeak before = moxtest::ReadAndPeak::Now();
        EXPECT_EQ(Refusal(manager, path),
                  "Cannot open texture file '" + path +
                      "': too large to open: the file is 3.00 GiB (3221225472 bytes).");
        const moxtest::ReadAndPeak after = moxtest::ReadAndPeak::Now();
        EXPECT_LT(after.readBytes - before.readBytes, uint64_t(1) << 20) << "the file was read";
        EXPECT_LT(after.peakKiB - before.peakKiB, uint64_t(64) << 10) << "the file was held";
        EXPECT_TRUE(manager.GetTextures().empty());
        // The manager goes on: an ordinary MOX texture beside it loads.
        moxtest::MoxFileBuilder small;
        small.v3Header(moxtest::kRGBA8, 2, 2, 1, 1, 1, 1, 0).pattern(16, 0);
        const std::string fine = Path("fine.mox");
        std::ofstream(fine, std::ios::binary)
            .write(reinterpret_cast<const char*>(small.data().data()), small.data().size());
        EXPECT_EQ(Refusal(manager, fine), "");
        ::unlink(path.c_str());
    }
}

// The upload's own read holds the same limit, for a file that grew after its size was asked.
TEST_F(GLTextureFileSize, TheMOXUploadRefusesAFileOverTheLimitUnread)
{
    moxtest::MoxFileBuilder head;
    head.v3Header(moxtest::kRGBA8, 32768, 24576, 1, 1, 1, 1, 0);
    const std::string path = SparseFile("grown.mox", head.data(), uint64_t(3) << 30);
    uint32_t name = 0;
    const moxtest::ReadAndPeak before = moxtest::ReadAndPeak::Now();
    EXPECT_NE(MOXTTextureLoadFromMOX(path.c_str(), &name, nullptr, true, 0, nullptr), 0);
    const moxtest::ReadAndPeak after = moxtest::ReadAndPeak::Now();
    EXPECT_EQ(name, 0u);
    EXPECT_LT(after.readBytes - before.readBytes, uint64_t(1) << 20) << "the file was read";
    EXPECT_LT(after.peakKiB - before.peakKiB, uint64_t(64) << 10) << "the file was held";
    ::unlink(path.c_str());
}

// Every reader of the texture load says its refusal in the one text of a file too large.
TEST_F(GLTextureFileSize, EveryReaderSaysItsRefusalInTheSameWords)
{
    const uint64_t size = moxtexture::CMOXTexture::FileSizeLimit() + 1;
    CTextureManager manager(&m_context, &m_output);
    for (const char* suffix : {"mox", "png", "jpg", "bmp", "tga", "gif", "pcx"})
    {
        SCOPED_TRACE(suffix);
        const std::string path = SparseFile(std::string("huge.") + suffix, {}, size);
        const moxtest::ReadAndPeak before = moxtest::ReadAndPeak::Now();
        EXPECT_EQ(Refusal(manager, path),
                  "Cannot open texture file '" + path + "': " + MOXTFileTooLargeText(size) + ".");
        const moxtest::ReadAndPeak after = moxtest::ReadAndPeak::Now();
        EXPECT_LT(after.readBytes - before.readBytes, uint64_t(1) << 20) << "the file was read";
        ::unlink(path.c_str());
    }
    EXPECT_EQ(MOXTFileTooLargeText(size), "too large to open: the file is 2.00 GiB (2147483648 bytes)");
    EXPECT_TRUE(manager.GetTextures().empty());
}

// A texture another copy of the program is still saving is left out saying so, whichever reader
// its suffix chooses (a lock belongs to one open of a file, so an open of the test's stands for
// that save); once the save is done it loads.
TEST_F(GLTextureFileSize, ATextureAnotherProgramIsSavingIsLeftOutSayingSo)
{
    moxtest::MoxFileBuilder small;
    small.v3Header(moxtest::kRGBA8, 2, 2, 1, 1, 1, 1, 0).pattern(16, 0);
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(Qt::red);
    CTextureManager manager(&m_context, &m_output);
    for (const char* suffix : {"mox", "png"})
    {
        SCOPED_TRACE(suffix);
        const std::string path = Path(std::string("saved.") + suffix);
        if (std::string(suffix) == "mox")
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(small.data().data()), small.data().size());
        else
            ASSERT_TRUE(image.save(QString::fromStdString(path)));
        const int save = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(save, LOCK_EX), 0);
        EXPECT_EQ(Refusal(manager, path),
                  "Cannot open texture file '" + path + "': another program is still saving it.");
        ::close(save);
        EXPECT_EQ(Refusal(manager, path), "");
    }
}

// A texture of 144 MiB of uncompressed pixels is an ordinary large texture: read and drawn whole.
TEST_F(GLTextureFileSize, AnOrdinaryLargeMOXTextureLoadsWhole)
{
    const uint32_t side = 6144;
    const uint64_t pixelBytes = uint64_t(side) * side * 4;
    ASSERT_EQ(pixelBytes, uint64_t(144) << 20);
    moxtest::MoxFileBuilder head;
    head.v3Header(moxtest::kRGBA8, side, side, 1, 1, 1, 1, 0);
    const std::string path = Path("large.mox");
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(head.data().data()), head.data().size());
        // Row r's texels all hold r's low byte, so the last row tells that the end was read.
        std::vector<char> row(size_t(side) * 4);
        for (uint32_t r = 0; r < side; ++r)
        {
            std::fill(row.begin(), row.end(), static_cast<char>(r + 1));
            out.write(row.data(), row.size());
        }
        ASSERT_TRUE(out.good());
    }

    CTextureManager manager(&m_context, &m_output);
    CTexture* texture = nullptr;
    ASSERT_NO_THROW(texture = manager.LoadTexture(path.c_str(), 1, 1, 3, false, 0, 0, 0, false));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetWidth(), side);
    EXPECT_EQ(texture->GetHeight(), side);
    std::vector<uint8_t> texels(pixelBytes);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(texels[0], 1);
    EXPECT_EQ(texels[pixelBytes - 1], static_cast<uint8_t>(side));
    EXPECT_EQ(texels[pixelBytes / 2], static_cast<uint8_t>(side / 2 + 1));
}

} // namespace
