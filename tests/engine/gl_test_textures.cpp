/*
 * Drives CTextureManager against a live GL context and compares what it reports with what GL
 * holds. A test writes small files into a temporary folder or asks for render targets, loads them
 * by name, then checks identity, size, flags, time stamps, error text and texels read back from
 * GL. The texture bound in GL is shared state: several checks read it straight after a load and
 * rely on the load leaving its texture bound. A reload takes its steps in a fixed order:
 * FlagAllUnused, then the requests, then CleanUpUnused, which deletes what was not asked for
 * again. Leaks are found by counting live GL texture names before and after.
 */
#include "support/GLToolkitFixture.h"
#include "support/RecordingOutput.h"

#include "engine/COGLTexture.h"
#include "engine/CRenderPass.h"
#include "engine/CTextureManager.h"
#include "support/MoxFileBuilder.h"
#include "toolkit/MOXTJEXParserTexture.h"
#include "toolkit/MOXTJEXRenderPass.h"

#include "../support/OddSizedFiles.h"
#include "../support/PipeWatchdog.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <utime.h>
#include <vector>

namespace
{

// Load calls take filters in the order magnification, minification, mip. The render target tests
// write the numbers out, so their 1, 1, 3 is linear, linear, none.
const uint32_t c_linear = 1, c_nearest = 0, c_none = 3;

// Managers are locals of the test bodies, so they are gone before the folder, the recorder and the
// context whose addresses they were given.
class GLTextures : public CGLToolkitTest
{
protected:
    void SetUp() override
    {
        CGLToolkitTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
    }

    // Only builds the name and creates nothing, so it also serves for files that must be missing.
    std::string Path(const std::string& name) const { return m_dir.path().toStdString() + "/" + name; }

    // A width x height image whose pixel (x, y) has red x * 40, green y * 40, blue 200, alpha 255.
    std::string WriteImage(const std::string& name, int width, int height, const char* format = "PNG")
    {
        // Colours tell where a pixel came from, so a flip or a swapped axis shows. The step of 40
        // fits a byte up to coordinate 6 (240); larger images would repeat values. The default PNG
        // loses nothing, so texels can be compared exactly.
        QImage image(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, qRgba(x * 40, y * 40, 200, 255));
        const std::string path = Path(name);
        EXPECT_TRUE(image.save(QString::fromStdString(path), format));
        return path;
    }

    std::string WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = Path(name);
        // The stream is a temporary that closes at the end of this statement, so the bytes are on
        // file before the path is handed to a load.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path;
    }

    // Moves the file's modification time, as an edit on disk would.
    static void Touch(const std::string& path, time_t when)
    {
        // Sets access and modification time alike, in whole seconds. A failed assertion leaves
        // only this helper, and the calling test runs on.
        utimbuf times{when, when};
        ASSERT_EQ(utime(path.c_str(), &times), 0);
    }

    // Sets the file's modification time to the nanosecond.
    static void TouchPrecisely(const std::string& path, time_t seconds, long nanoseconds)
    {
        // utimensat takes the access time first and the modification time second; both get the
        // same value, so the order cannot matter here.
        const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }

    // GL texture objects alive among the first names the GL hands out.
    static int LiveTextureObjects()
    {
        // The count means something only as a difference, since the context may own textures of
        // its own. glIsTexture is true only for a name that has been bound at least once, and
        // names from 512 up are not seen, so a test must keep few textures alive.
        int live = 0;
        for (GLuint n = 1; n < 512; ++n)
            live += glIsTexture(n) ? 1 : 0;
        return live;
    }

    // Asks for a plain file texture with no size and no flags, so two calls can differ only in
    // path and magnification filter. Flags found on the result therefore come from the file.
    CTexture* LoadFile(CTextureManager& manager, const std::string& path, uint32_t mag = c_linear)
    {
        return manager.LoadTexture(path.c_str(), mag, c_linear, c_none, false, 0, 0, 0, false);
    }

    // Gives the text of a std::runtime_error, or "" when f returns normally. An exception of
    // another type is not caught and fails the test.
    static std::string Thrown(const std::function<void()>& f)
    {
        try
        {
            f();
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

// Reads whichever texture is bound to target, so bind it first. For a cube map, target has to be
// one face, not the cube map itself. If GL rejects the query v stays 0, which matches none of the
// sizes expected here.
GLint Level0(GLenum target, GLenum parameter)
{
    GLint v = 0;
    glGetTexLevelParameteriv(target, 0, parameter, &v);
    return v;
}

// The cast is unchecked: t must really be a COGLTexture and not null.
uint32_t Handle(const CTexture* t)
{
    return static_cast<const COGLTexture*>(t)->GetHandle();
}

} // namespace

TEST_F(GLTextures, ImageFilesUploadFlippedAsRGBA)
{
    // Width and height differ, so swapping them would fail the checks below.
    const std::string path = WriteImage("picture.png", 3, 2);
    CTextureManager manager(&m_context, &m_output);
    CTexture* t = LoadFile(manager, path);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetWidth(), 3u);
    EXPECT_EQ(t->GetHeight(), 2u);
    EXPECT_FALSE(t->IsRenderTexture());
    EXPECT_TRUE(t->Written());
    EXPECT_TRUE(t->Used());
    EXPECT_EQ(t->GetFlags() & c_uiTextureCubeMap, 0u);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The stamp is the modification time in nanoseconds as one number: 1000000 seconds and 100
    // nanoseconds give 1000000000000100. Widening to 64 bits before the multiplication keeps it
    // from overflowing.
    EXPECT_EQ(t->GetTimeStamp(), uint64_t(st.st_mtim.tv_sec) * 1000000000u + uint64_t(st.st_mtim.tv_nsec));
    EXPECT_EQ(m_output.loadingFiles, std::vector<std::string>{path});

    // The new texture is still bound after the load; the read of its texels below depends on that.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<uint32_t>(bound), Handle(t));
    std::vector<uint8_t> texels(3 * 2 * 4);
    // Rows must follow one another without padding, because the index below counts 3 * 4 = 12
    // bytes a row.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // GL row 0 is the image's bottom row (y = 1).
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < 3; ++x)
        {
            // For row 0 and x 2 this is byte 8, and y is 1, so the texel must be 80, 40, 200, 255.
            const uint8_t* p = &texels[(row * 3 + x) * 4];
            const int y = 1 - row;
            EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{x * 40, y * 40, 200, 255}))
                << "x " << x << " row " << row;
        }
}

TEST_F(GLTextures, OtherImageLayoutsAndFormats)
{
    CTextureManager manager(&m_context, &m_output);
    // Palette, grey and 24-bit images all come out as 32-bit RGBA.
    const std::pair<const char*, QImage::Format> layouts[] = {{"palette.png", QImage::Format_Indexed8},
                                                              {"grey.png", QImage::Format_Grayscale8},
                                                              {"rgb.bmp", QImage::Format_RGB32}};
    for (const auto& layout : layouts)
    {
        // Each case starts from the same two pixels and only then takes its own layout. Both
        // colours have equal red, green and blue, so turning them grey changes nothing and one
        // expected array serves the three cases.
        QImage palette(2, 1, QImage::Format_Indexed8);
        palette.setColorTable({qRgb(80, 80, 80), qRgb(160, 160, 160)});
        palette.setPixel(0, 0, 0);
        palette.setPixel(1, 0, 1);
        const std::string path = Path(layout.first);
        ASSERT_TRUE(palette.convertToFormat(layout.second).save(QString::fromStdString(path)));
        ASSERT_NO_THROW(LoadFile(manager, path)) << layout.first;
        // Two texels of four bytes fill this exactly. glGetTexImage is not told the buffer's size,
        // so a larger image would write past its end.
        uint8_t texels[8] = {};
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        EXPECT_EQ(std::vector<int>(texels, texels + 8),
                  (std::vector<int>{80, 80, 80, 255, 160, 160, 160, 255}))
            << layout.first;
    }

    // A 1x1 GIF whose only pixel is transparent.
    const std::vector<uint8_t> gif = {
        'G', 'I', 'F', '8', '9', 'a',  1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0,    0, 0x21, 0xF9, 4,
        1,   0,   0,   0,   0,   0x2C, 0, 0, 0, 0, 1,    0, 1, 0,    0,    2,    2, 0x44, 1, 0,    0x3B};
    CTexture* one = LoadFile(manager, WriteBytes("one.gif", gif));
    EXPECT_EQ(one->GetWidth(), 1u);
    EXPECT_EQ(one->GetHeight(), 1u);
    // Starts from ones, so an alpha of 0 must have come from GL and cannot be left over from the
    // initialisation.
    uint8_t texel[4] = {1, 1, 1, 1};
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    EXPECT_EQ(texel[3], 0);
}

TEST_F(GLTextures, MOXFilesAndCubeMaps)
{
    using namespace moxtest;
    MoxFileBuilder flat;
    // The pattern has to cover the pixels the header promises: 2 x 2 texels of 4 bytes are 16, and
    // the cube below needs 6 faces of one texel, 24 bytes.
    flat.v3Header(kRGBA8, 2, 2, 1, 1, 1, 1, 0).pattern(16, 0);
    MoxFileBuilder cube;
    cube.v3Header(kRGBA8, 1, 1, 1, 1, 6, 1, 0).pattern(24, 10);

    CTextureManager manager(&m_context, &m_output);
    CTexture* t2d =
        manager.LoadTexture(WriteBytes("flat.mox", flat.data()).c_str(), 1, 1, 3, false, 0, 0, 0x77, false);
    EXPECT_EQ(t2d->GetWidth(), 2u);
    EXPECT_EQ(t2d->GetFlags(), 0x77u) << "a 2D MOX file keeps the requested flags";

    CTexture* tcube = LoadFile(manager, WriteBytes("cube.mox", cube.data()));
    // No flags were requested, so the cube map flag was taken from the file itself.
    EXPECT_EQ(tcube->GetFlags(), c_uiTextureCubeMap);
    EXPECT_EQ(tcube->GetWidth(), 1u);
    GLint bound = 0;
    // A cube map has a binding point of its own, apart from GL_TEXTURE_2D, and the load leaves the
    // new cube bound there.
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
    EXPECT_EQ(static_cast<uint32_t>(bound), Handle(tcube));
}

// A MOX texture larger than an effect or shader file may be is read whole, as it always was:
// the limits of an effect's files are not those of its textures.
TEST_F(GLTextures, AMOXFileLargerThanAnEffectFileMayBeLoads)
{
    using namespace moxtest;
    // 1100 x 1100 texels of 4 bytes are 4840000 bytes, above the 4194304 of 4 MiB even without the
    // header.
    const uint32_t side = 1100;
    MoxFileBuilder large;
    large.v3Header(kRGBA8, side, side, 1, 1, 1, 1, 0).pattern(size_t(side) * side * 4, 7);
    ASSERT_GT(large.size(), size_t(4) << 20);

    CTextureManager manager(&m_context, &m_output);
    CTexture* texture = LoadFile(manager, WriteBytes("large.mox", large.data()));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetWidth(), side);
    EXPECT_EQ(texture->GetHeight(), side);
    std::vector<uint8_t> texels(size_t(side) * side * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // The last texel, from the end of the file.
    const size_t last = texels.size() - 4;
    // The pattern counts up from 7 and wraps at 256. Here last is 4839996, so the first byte is
    // 4840003 modulo 256, which is 67, and the fourth is 70. The file's end is also the last
    // texel: MOX rows are not flipped as those of images are.
    EXPECT_EQ(texels[last], static_cast<uint8_t>(7 + last));
    EXPECT_EQ(texels[last + 3], static_cast<uint8_t>(7 + last + 3));
}

TEST_F(GLTextures, FailuresNameTheFileAndLeaveNothingBehind)
{
    // The content is a real PNG, so the capital letters of the suffix are the only reason for the
    // refusal: suffixes are matched by case.
    const std::string upperPng = WriteImage("texture.PNG", 2, 2);
    const std::string jpeg = WriteBytes("photo.jpeg", {1, 2, 3});
    const std::string garbagePng = WriteBytes("garbage.png", {1, 2, 3, 4, 5});
    // Begins like a MOX file but stops after six bytes, so the suffix is accepted and the failure
    // comes from the loader.
    const std::string brokenMox = WriteBytes("broken.mox", {'M', 'O', 'X', 3, 0, 0});
    const std::string noSuffix = WriteBytes("plain", {1});
    const std::string missing = Path("missing.png");

    CTextureManager manager(&m_context, &m_output);
    // Taken before the failing loads, so a GL name made for one of them and not released would
    // raise the later count.
    const int before = LiveTextureObjects();
    struct SCase
    {
        std::string path;
        std::string error;
    };
    const SCase cases[] = {
        {upperPng, "File type 'PNG' unknown for texture file '" + upperPng + "'."},
        {jpeg, "File type 'jpeg' unknown for texture file '" + jpeg + "'."},
        {noSuffix, "File type '' unknown for texture file '" + noSuffix + "'."},
        {garbagePng, "Could not load texture file: " + garbagePng + "."},
        {brokenMox, "Could not load MOX texture '" + brokenMox +
                        "'. File may be corrupt or is not a valid OpenGL format."},
        {missing, "Cannot open texture file '" + missing + "'. Check file exists."},
        {"", "Filename empty."},
    };
    // One manager goes through the whole list, so a failed load must not disturb the next one.
    for (const SCase& c : cases)
        EXPECT_EQ(Thrown([&] { LoadFile(manager, c.path); }), c.error);
    EXPECT_TRUE(manager.GetTextures().empty());
    EXPECT_EQ(LiveTextureObjects(), before);
    // Every named file is reported as loading before its texture is made; the empty name is not.
    EXPECT_EQ(m_output.loadingFiles.size(), 6u);
}

// A texture named by a scene or effect that is a pipe, a folder or a device is refused at once, as
// a missing file is, whichever reader its suffix chooses.
TEST_F(GLTextures, PipesFoldersAndDevicesAreRefusedWithoutWaiting)
{
    CTextureManager manager(&m_context, &m_output);
    const int before = LiveTextureObjects();
    for (const char* suffix : {".png", ".jpg", ".mox"})
    {
        SCOPED_TRACE(suffix);
        moxtest::PipeWatchdog pipe(Path(std::string("pipe") + suffix));
        ASSERT_TRUE(pipe.Made());
        // The list is made for the current suffix, so the same kinds of path are tried with each
        // one.
        const std::vector<moxtest::NotRegularFile> files = moxtest::NotRegularFiles(pipe, m_dir.path().toStdString(), suffix);
        ASSERT_EQ(files.size(), 4u);
        for (const moxtest::NotRegularFile& file : files)
        {
            SCOPED_TRACE(file.kind);
            EXPECT_EQ(Thrown([&] { LoadFile(manager, file.path); }),
                      "Cannot open texture file '" + file.path + "': not a regular file.");
        }
        // Asked only after the four loads, so it covers them together.
        EXPECT_FALSE(pipe.Released()) << "the load waited on the pipe";
    }
    EXPECT_TRUE(manager.GetTextures().empty());
    EXPECT_EQ(LiveTextureObjects(), before);

    // The manager goes on: a regular image beside them loads.
    EXPECT_NE(LoadFile(manager, WriteImage("fine.png", 2, 2)), nullptr);
}

// An image file too large for the image readers (a sparse one, taking no room on the disk) is
// refused with its size before it is read.
TEST_F(GLTextures, AnImageFileTooLargeIsRefusedWithItsSize)
{
    CTextureManager manager(&m_context, &m_output);
    const std::string path = Path("huge.png");
    // INT_MAX is widened before 1 is added, as the sum would overflow an int. The result,
    // 2147483648, is the first size past what an int can hold.
    ASSERT_TRUE(moxtest::MakeSparseFile(path, uint64_t(INT_MAX) + 1));
    EXPECT_EQ(Thrown([&] { LoadFile(manager, path); }),
              "Cannot open texture file '" + path +
                  "': too large to open: the file is 2.00 GiB (2147483648 bytes).");
    EXPECT_TRUE(manager.GetTextures().empty());
}

TEST_F(GLTextures, FileTexturesAreSharedByNameAndFilters)
{
    const std::string a = WriteImage("a.png", 2, 2);
    const std::string b = WriteImage("b.png", 2, 2);
    CTextureManager manager(&m_context, &m_output);
    CTexture* first = LoadFile(manager, a);
    EXPECT_EQ(LoadFile(manager, a), first);
    // Size and flags are no part of a file texture's key.
    EXPECT_EQ(manager.LoadTexture(a.c_str(), c_linear, c_linear, c_none, false, 64, 64, 0x12, false), first);
    // Only the magnification filter differs from the first request, and that is enough for a
    // texture of its own.
    CTexture* otherFilter = LoadFile(manager, a, c_nearest);
    EXPECT_NE(otherFilter, first);
    CTexture* other = LoadFile(manager, b);
    EXPECT_NE(other, first);
    // Five loads have made three textures: a with linear, a with nearest, and b.
    EXPECT_EQ(manager.GetTextures().size(), 3u);
    // Two textures carry this name by now, and Find, which is given no filters, returns the one
    // loaded first. FindTexture below takes the filters and can tell them apart.
    EXPECT_EQ(manager.Find(a.c_str()), first);
    EXPECT_EQ(manager.Find(b.c_str()), other);
    EXPECT_EQ(manager.Find((a + "x").c_str()), nullptr);
    EXPECT_EQ(manager.FindTexture(a.c_str(), c_nearest, c_linear, c_none, 0, 0, 0), otherFilter);
}

TEST_F(GLTextures, RenderTargetsAreSharedBySizeAndFlags)
{
    CTextureManager manager(&m_context, &m_output);
    // Name and filters are held fixed, so only size and flags can make two targets differ.
    auto target = [&](uint32_t w, uint32_t h, uint32_t flags)
    { return manager.LoadTexture("Target", 1, 1, 3, true, w, h, flags, false); };
    CTexture* first = target(64, 32, 0x12);
    EXPECT_TRUE(first->IsRenderTexture());
    // A target has no content until something draws into it, whereas a file texture counts as
    // written once loaded. It has no file either, so its stamp is 0 and it never turns old.
    EXPECT_FALSE(first->Written());
    EXPECT_EQ(first->GetTimeStamp(), 0u);
    EXPECT_FALSE(first->TimeStampOld());
    EXPECT_EQ(target(64, 32, 0x12), first);
    CTexture* wider = target(128, 32, 0x12);
    CTexture* otherFlags = target(64, 32, 0x15);
    EXPECT_NE(wider, first);
    EXPECT_NE(otherFlags, first);
    EXPECT_NE(otherFlags, wider);
    EXPECT_EQ(manager.GetTextures().size(), 3u);

    first->SetWrittenFlag();
    EXPECT_TRUE(first->Written());
    // Clears the written mark as well as the used mark, so a target kept over a reload must be
    // drawn again before it counts as written.
    manager.FlagAllUnused();
    EXPECT_FALSE(first->Written());
    EXPECT_FALSE(first->Used());
}

TEST_F(GLTextures, RenderTargetFormatsAndResize)
{
    CTextureManager manager(&m_context, &m_output);
    // Pairs the requested flags with the internal format GL must report. The last two rows lie
    // outside the run from 0x10 to 0x17: 0x0F gives GL_RGBA, and 0x40000012 gives the same format
    // as 0x12 despite its high bit.
    const std::pair<uint32_t, GLint> formats[] = {
        {0x10, GL_RGBA}, {0x11, GL_RGBA},      {0x12, GL_RGBA}, {0x13, GL_RGB},  {0x14, GL_RGBA},
        {0x15, GL_RGB},  {0x16, GL_LUMINANCE}, {0x17, GL_RGBA}, {0x0F, GL_RGBA}, {0x40000012, GL_RGBA},
    };
    for (const auto& f : formats)
    {
        CTexture* t = manager.LoadTexture("T", 1, 1, 3, true, 16, 8, f.first, false);
        // Level0 reads the bound texture, so binding by handle ties the checks to this one.
        glBindTexture(GL_TEXTURE_2D, Handle(t));
        EXPECT_EQ(Level0(GL_TEXTURE_2D, GL_TEXTURE_INTERNAL_FORMAT), f.second) << std::hex << f.first;
        EXPECT_EQ(Level0(GL_TEXTURE_2D, GL_TEXTURE_WIDTH), 16);
        EXPECT_EQ(Level0(GL_TEXTURE_2D, GL_TEXTURE_HEIGHT), 8);
    }
    // GL keeps an error until it is read, so one look here covers the whole loop.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    CTexture* cube = manager.LoadTexture("Cube", 1, 1, 3, true, 8, 8, c_uiTextureCubeMap | 0x12, true);
    EXPECT_TRUE(cube->UsingViewportSize());
    // The six face targets are consecutive numbers in GL, which lets a loop walk them. The cube is
    // still bound from its load.
    for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++face)
        EXPECT_EQ(Level0(face, GL_TEXTURE_WIDTH), 8) << face;

    // The loop left more than one texture called T. The checks below follow whichever one Find
    // returns.
    CTexture* flat = manager.Find("T");
    ASSERT_TRUE(manager.ResizeTexture(flat, 40, 20));
    EXPECT_EQ(flat->GetWidth(), 40u);
    EXPECT_EQ(flat->GetHeight(), 20u);
    // The handle is asked for again after the resize, so the check holds whether the GL name was
    // kept or replaced.
    glBindTexture(GL_TEXTURE_2D, Handle(flat));
    EXPECT_EQ(Level0(GL_TEXTURE_2D, GL_TEXTURE_WIDTH), 40);

    // A manager resizes only textures it holds. For a foreign one it returns false and leaves the
    // size alone, still 40 wide.
    CTextureManager other(&m_context, &m_output);
    EXPECT_FALSE(other.ResizeTexture(flat, 4, 4));
    EXPECT_EQ(flat->GetWidth(), 40u);
}

// Two saves within one second still count as a change.
TEST_F(GLTextures, AChangeWithinTheSameSecondIsSeen)
{
    const std::string path = WriteImage("quick.png", 2, 2);
    // The stamps will be 1000000000000100 and 1000000900000000. Cut to whole seconds they would be
    // equal and the change would be missed.
    TouchPrecisely(path, 1000000, 100);
    CTextureManager manager(&m_context, &m_output);
    CTexture* t = LoadFile(manager, path);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->TimeStampOld());
    TouchPrecisely(path, 1000000, 900000000);
    EXPECT_TRUE(t->TimeStampOld());
}

TEST_F(GLTextures, ChangedFilesReloadAndReloadsLeakNoGLObjects)
{
    const std::string path = WriteImage("changing.png", 2, 2);
    const std::string steady = WriteImage("steady.png", 2, 2);
    // Fixed times far in the past make each later Touch a definite change, with no need to wait
    // for the clock.
    Touch(path, 1000000);
    // Counted outside the manager's scope, so the last check of the test can tell whether its
    // destruction released what it made.
    const int before = LiveTextureObjects();
    {
        CTextureManager manager(&m_context, &m_output);
        CTexture* old = LoadFile(manager, path);
        CTexture* kept = LoadFile(manager, steady);
        manager.LoadTexture("Target", 1, 1, 3, true, 16, 16, 0x12, false);
        // Kept as a number because CleanUpUnused will delete the object; after that call old must
        // not be dereferenced.
        const uint32_t oldHandle = Handle(old);

        // One reload after the file changed: the stale texture is passed over, and every
        // further request during the same reload makes another one.
        Touch(path, 2000000);
        EXPECT_TRUE(old->TimeStampOld());
        manager.FlagAllUnused();
        CTexture* fresh = LoadFile(manager, path);
        EXPECT_NE(fresh, old);
        CTexture* again = LoadFile(manager, path);
        EXPECT_NE(again, old);
        EXPECT_NE(again, fresh);
        // The unchanged file gives back the same texture, and the request marks it used again,
        // which saves it from the cleanup.
        EXPECT_EQ(LoadFile(manager, steady), kept);
        manager.CleanUpUnused();
        // Before the cleanup there were five: old, kept, the target, fresh and again. The stale
        // texture and the target were not asked for since the flags were cleared, so they go, and
        // the rest stay in the order they were made.
        ASSERT_EQ(manager.GetTextures().size(), 3u);
        EXPECT_EQ(manager.GetTextures()[0].get(), kept);
        EXPECT_EQ(manager.GetTextures()[1].get(), fresh);
        EXPECT_EQ(manager.GetTextures()[2].get(), again);
        // This is conclusive because fresh and again were made while old was still alive, so
        // neither can have been given its GL name.
        EXPECT_FALSE(glIsTexture(oldHandle));
        EXPECT_EQ(manager.Find("Target"), nullptr) << "a target nobody asked for is deleted";

        // Many reload cycles, each with a changed file and a new target, hold the GL object count.
        int steadyCount = -1;
        for (int cycle = 0; cycle < 20; ++cycle)
        {
            // The time differs in each cycle and from the 2000000 set earlier, so the texture from
            // the cycle before is stale each time.
            Touch(path, 3000000 + cycle);
            manager.FlagAllUnused();
            LoadFile(manager, path);
            LoadFile(manager, steady);
            // The width grows by one each cycle, so the previous target never matches and has to
            // be replaced.
            manager.LoadTexture("Target", 1, 1, 3, true, 16 + cycle, 16, 0x12, false);
            manager.CleanUpUnused();
            EXPECT_EQ(manager.GetTextures().size(), 3u);
            // The first cycle sets the mark, once the extra texture of the reload above has been
            // cleaned up.
            if (steadyCount < 0)
                steadyCount = LiveTextureObjects();
            EXPECT_EQ(LiveTextureObjects(), steadyCount) << "cycle " << cycle;
        }
        // The three are the changing file, the steady file and the target, with one GL name each.
        EXPECT_EQ(steadyCount, before + 3);

        // A file that disappears counts as changed.
        std::remove(path.c_str());
        // Find goes by name alone and still returns the texture although its file is gone; only
        // TimeStampOld looks at the disk.
        EXPECT_TRUE(manager.Find(path.c_str())->TimeStampOld());
    }
    EXPECT_EQ(LiveTextureObjects(), before) << "the manager releases every texture";
}

TEST_F(GLTextures, EmptyReleasesEverything)
{
    const int before = LiveTextureObjects();
    // The output may be null, in which case loading files are reported to nobody.
    CTextureManager manager(&m_context, nullptr);
    LoadFile(manager, WriteImage("a.png", 2, 2));
    manager.LoadTexture("Target", 1, 1, 3, true, 4, 4, 0x12, false);
    EXPECT_EQ(LiveTextureObjects(), before + 2);
    // Releases the GL names while the manager is still alive, so the counts below do not depend on
    // its destructor.
    manager.Empty();
    EXPECT_TRUE(manager.GetTextures().empty());
    EXPECT_EQ(LiveTextureObjects(), before);
}

TEST_F(GLTextures, RenderPassFetchesItsTargetWithTheMagnificationFilterFirst)
{
    SMOXTJEXParserTexture record;
    record.renderToTexture = true;
    // The two filters must differ, or the check on their order further down would pass with them
    // swapped.
    record.minFilter = 0;
    record.magFilter = 1;
    record.mipFilter = 3;
    record.width = 32;
    record.height = 16;
    record.surfaceFlags = 0x40000012;
    SMOXTJEXRenderPass jex;
    // jex only points at record, so record is declared first and outlives it.
    jex.texture = &record;
    jex.textureName = "Glow";

    CTextureManager manager(&m_context, &m_output);
    CRenderPass pass(&jex);
    pass.LoadTexture("Glow", manager);
    ASSERT_NE(pass.m_targetTexture, nullptr);
    // Magnification 1 comes before minification 0, the reverse of the order in which the record
    // was filled. With the two swapped, FindTexture would not find this target.
    EXPECT_EQ(pass.m_targetTexture, manager.FindTexture("Glow", 1, 0, 3, 32, 16, 0x40000012));
    EXPECT_TRUE(pass.m_targetTexture->IsRenderTexture());
    EXPECT_FALSE(pass.m_targetTexture->UsingViewportSize());

    // A pass made without a JEX record has no target to fetch: the call leaves the pointer null
    // and adds nothing to the manager.
    CRenderPass scene(nullptr);
    scene.LoadTexture("Glow", manager);
    EXPECT_EQ(scene.m_targetTexture, nullptr);
    EXPECT_EQ(manager.GetTextures().size(), 1u);
}

TEST_F(GLTextures, ANameWrittenWithBackslashesIsFoundInItsFolder)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("textures")));
    WriteImage("textures/brick.png", 3, 2);
    CTextureManager manager(&m_context, &m_output);
    // On Linux a backslash is an ordinary character in a file name, so no file has exactly this
    // name. The load succeeds only if the separators are converted before the file is opened.
    const std::string written = Path("textures\\brick.png");
    CTexture* texture = nullptr;
    EXPECT_EQ(Thrown([&] { texture = LoadFile(manager, written); }), "");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetWidth(), 3u);
    EXPECT_EQ(std::string(texture->GetFilename().c_str()), written) << "the name stays as asked for";
    // The check for changes has to convert the name as well; otherwise the file would seem to have
    // disappeared, which counts as changed.
    EXPECT_FALSE(texture->TimeStampOld());
    EXPECT_EQ(LoadFile(manager, written), texture);
}

TEST_F(GLTextures, BuiltInTexturesAreFoundByTheirRegisteredName)
{
    CTextureManager manager(&m_context, &m_output);
    // An effect beside a scene names the library's texture next to itself, where no file was
    // written; the bare name alone is registered too.
    struct SCase
    {
        std::string path;
        uint32_t width;
        uint32_t flags;
    };
    // These cover a plain path, a bare name, and a path with a backslash into a folder that was
    // never made. None has a file in the temporary folder, so the registered name must be found
    // from the last part of the path.
    const SCase cases[] = {
        {Path("kalmir_basemap.mox"), 256, 0},
        {"kalmir_cubemap.mox", 128, c_uiTextureCubeMap},
        {Path("textures\\kalmir_normalmap.mox"), 256, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.path);
        CTexture* texture = nullptr;
        EXPECT_EQ(Thrown([&] { texture = LoadFile(manager, c.path); }), "");
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetWidth(), c.width);
        // Only the cube map bit is compared, so other flags on a built-in texture would not fail
        // the case.
        EXPECT_EQ(texture->GetFlags() & c_uiTextureCubeMap, c.flags);
        EXPECT_NE(Handle(texture), 0u);
        EXPECT_EQ(std::string(texture->GetFilename().c_str()), c.path) << "the name stays as asked for";
        // A file texture whose file is not on disk counts as old, so a built-in one needs a
        // different answer here or it would be loaded anew on each request.
        EXPECT_FALSE(texture->TimeStampOld()) << "a built-in file never changes";
        EXPECT_EQ(LoadFile(manager, c.path), texture);
    }

    // A name that is neither on disk nor registered is still refused.
    const std::string missing = Path("kalmir_missing.mox");
    EXPECT_EQ(Thrown([&] { LoadFile(manager, missing); }),
              "Cannot open texture file '" + missing + "'. Check file exists.");
}
