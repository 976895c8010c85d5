// MOX textures of every target kind uploaded to a real (software) GL and read back.
#include "codecs/RUVEVDecompress.h"
#include "support/MoxFileBuilder.h"
#include "support/RuvevBlocks.h"
#include "support/TestGLContext.h"
#include "toolkit/MOXTMemoryFileSystem.h"
#include "toolkit_gl/MOXTTexture.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using moxtest::kRGBA8;
using moxtest::MoxFileBuilder;

namespace
{
using Bytes = std::vector<uint8_t>;

// The tests compare the whole captured standard error with these texts, so a changed word or an
// extra line in the loader's output fails them.
const char c_ruvevWarning[] =
    "MOXTTextureLoadFromPointer warning: RUVEV not supported. Converting to RGBA8888 instead.\n";
const char c_imageFailed[] = "MOXTTextureLoadFromPointer failed: glTexImage2D() failed.\n";

// Byte i is first + 7 * i modulo 256, so Pattern(4, 200) gives 200, 207, 214, 221. As 7 is odd,
// the values repeat only after 256 bytes, and different starts keep small levels, faces and layers
// apart when they are read back.
Bytes Pattern(size_t n, uint8_t first)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(first + i * 7);
    return b;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// googletest builds a new fixture for each test, so each one gets its own context through m_gl.
// Textures that a test leaves undeleted do not reach the next one.
class GLTextureUpload : public testing::Test
{
protected:
    void SetUp() override
    {
        // This comes first because the GL calls below need a current context.
        ASSERT_EQ(m_gl.Failure(), "");
        // GL holds error flags until they are read. One left over from creating the context would
        // otherwise be blamed on the first upload or read-back.
        while (glGetError() != GL_NO_ERROR)
        {
        }
        // Read-back rows are then packed without padding; the default alignment of 4 could pad
        // rows whose length is not a multiple of 4.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
    }

    // Uploads from memory; the captured standard error goes to m_messages.
    int Upload(const Bytes& file, GLuint& name, bool allowDecompress = true,
               moxtexture::MetaDataMap* metaData = nullptr)
    {
        testing::internal::CaptureStderr();
        // As n starts at 0, name ends up as 0 unless the loader writes something else, whatever
        // the caller had in it.
        uint32_t n = 0;
        // Nothing may return between the start and the end of the capture, or standard error would
        // stay redirected for the code that follows.
        const int result = MOXTTextureLoadFromPointer(file.data(), file.size(), &n, nullptr, allowDecompress,
                                                      0, nullptr, 0, metaData);
        m_messages = testing::internal::GetCapturedStderr();
        name = n;
        return result;
    }

    // RGBA bytes of one image (all layers or slices of a 3D or array level).
    static Bytes ReadBack(GLenum bindTarget, GLenum imageTarget, GLuint name, int level, size_t bytes)
    {
        // For a cube map the two targets differ: the texture is bound as GL_TEXTURE_CUBE_MAP,
        // while the image is read from a single face. For the other kinds they are the same.
        glBindTexture(bindTarget, name);
        // glGetTexImage does not know the buffer's size and writes the whole level, so bytes has
        // to cover all of its layers or slices. The 0xCD fill makes bytes that were not written
        // stand out in a failed comparison.
        Bytes out(bytes, 0xCD);
        glGetTexImage(imageTarget, level, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return out;
    }

    static GLint Parameter(GLenum target, GLuint name, GLenum parameter)
    {
        // The query works on the bound texture. The binding stays in place afterwards.
        glBindTexture(target, name);
        GLint value = 0;
        glGetTexParameteriv(target, parameter, &value);
        return value;
    }

    // No texture object is left in this test's fresh context.
    static void ExpectNoTextures()
    {
        // glIsTexture is true for a name that has been bound and not yet deleted, so a texture
        // kept after a failed upload shows up here.
        for (GLuint n = 1; n < 64; ++n)
            EXPECT_EQ(glIsTexture(n), GL_FALSE) << n;
    }

    // As a member, the context exists before SetUp runs and lasts until the test body is done.
    CTestGLContext m_gl;
    std::string m_messages;
};
} // namespace

TEST_F(GLTextureUpload, TwoDimensionalLevelsReadBackWithFiltersAndWrap)
{
    // Each level halves both sides: 64, 16 and 4 bytes for 4 x 4, 2 x 2 and 1 x 1 texels of four
    // bytes.
    const Bytes level0 = Pattern(4 * 4 * 4, 1), level1 = Pattern(2 * 2 * 4, 100), level2 = Pattern(4, 200);
    MoxFileBuilder b;
    // After width and height the header takes depth, surfaces, faces and levels, here 1, 1, 1 and
    // 3.
    b.v3Header(kRGBA8, 4, 4, 1, 1, 1, 3, 0).bytes(level0).bytes(level1).bytes(level2);
    GLuint name = 0;
    ASSERT_EQ(Upload(b.data(), name), 0) << m_messages;
    EXPECT_EQ(m_messages, "");
    ASSERT_NE(name, 0u);
    EXPECT_EQ(ReadBack(GL_TEXTURE_2D, GL_TEXTURE_2D, name, 0, level0.size()), level0);
    EXPECT_EQ(ReadBack(GL_TEXTURE_2D, GL_TEXTURE_2D, name, 1, level1.size()), level1);
    EXPECT_EQ(ReadBack(GL_TEXTURE_2D, GL_TEXTURE_2D, name, 2, level2.size()), level2);
    // A file with more than one level gets a mipmapping filter; WrapFollowsPowerOfTwoSides shows
    // plain GL_LINEAR for a single level. Both sides are powers of two, hence GL_REPEAT.
    EXPECT_EQ(Parameter(GL_TEXTURE_2D, name, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(Parameter(GL_TEXTURE_2D, name, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(Parameter(GL_TEXTURE_2D, name, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(Parameter(GL_TEXTURE_2D, name, GL_TEXTURE_WRAP_T), GL_REPEAT);
}

// GL treats a texture with a mipmapping filter as incomplete when levels up to its maximum are
// absent. The loader therefore has to lower GL_TEXTURE_MAX_LEVEL to the last level stored, which
// is 1 here, while a full chain for 16 x 16 would run up to level 4.
TEST_F(GLTextureUpload, PartialMipChainSamplesItsFirstLevel)
{
    // 16 x 16 with 2 of its 5 levels, each of one colour.
    const uint8_t first[4] = {200, 40, 10, 255}, second[4] = {10, 200, 40, 255};
    Bytes level0, level1;
    for (int i = 0; i < 16 * 16; ++i)
        level0.insert(level0.end(), first, first + 4);
    for (int i = 0; i < 8 * 8; ++i)
        level1.insert(level1.end(), second, second + 4);
    MoxFileBuilder b;
    b.v3Header(kRGBA8, 16, 16, 1, 1, 1, 2, 0).bytes(level0).bytes(level1);
    GLuint name = 0;
    ASSERT_EQ(Upload(b.data(), name), 0) << m_messages;
    EXPECT_EQ(Parameter(GL_TEXTURE_2D, name, GL_TEXTURE_MAX_LEVEL), 1);

    // Drawn 1:1 into a 16 x 16 target, the quad samples level 0; an incomplete
    // texture would sample as no texture at all.
    GLuint framebuffer = 0, colour = 0;
    // Drawing goes to a renderbuffer of its own, so the result does not depend on the size or
    // format of the context's default framebuffer.
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 16, 16);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, 16, 16);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // With both matrices at identity, the vertices from -1 to 1 fill the whole viewport.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // Fixed-function drawing ignores an incomplete texture as if texturing were off. The quad
    // would then come out white, which differs from both level colours.
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    uint8_t texel[4] = {};
    // A pixel well inside the quad. Sixteen texels fall on sixteen pixels, so the scale is 1 and
    // GL takes level 0. Level 1 would give 10, 200, 40, and a missing quad the cleared 0, 0, 0, 0.
    glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glDisable(GL_TEXTURE_2D);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &colour);
    EXPECT_EQ(Bytes(texel, texel + 4), Bytes(first, first + 4));
}

TEST_F(GLTextureUpload, WrapFollowsPowerOfTwoSides)
{
    struct Case
    {
        uint32_t width, height;
        GLint wrap;
    };
    // One side that is not a power of two is enough to clamp both directions. The first case has
    // it in the width (100), the last in the height (3), and 128 x 64 shows that the sides need
    // not be equal to repeat.
    for (const Case& c :
         {Case{100, 64, GL_CLAMP_TO_EDGE}, Case{128, 64, GL_REPEAT}, Case{64, 3, GL_CLAMP_TO_EDGE}})
    {
        const Bytes pixels = Pattern(size_t(c.width) * c.height * 4, 3);
        MoxFileBuilder b;
        b.v3Header(kRGBA8, c.width, c.height, 1, 1, 1, 1, 0).bytes(pixels);
        GLuint name = 0;
        ASSERT_EQ(Upload(b.data(), name), 0) << m_messages;
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        EXPECT_EQ(Parameter(GL_TEXTURE_2D, name, GL_TEXTURE_WRAP_S), c.wrap);
        EXPECT_EQ(Parameter(GL_TEXTURE_2D, name, GL_TEXTURE_WRAP_T), c.wrap);
        EXPECT_EQ(Parameter(GL_TEXTURE_2D, name, GL_TEXTURE_MIN_FILTER), GL_LINEAR); // one level
        EXPECT_EQ(ReadBack(GL_TEXTURE_2D, GL_TEXTURE_2D, name, 0, pixels.size()), pixels);
    }
}

// The six face targets have consecutive values, so face f of the file belongs to
// GL_TEXTURE_CUBE_MAP_POSITIVE_X + f: +X, -X, +Y, -Y, +Z, -Z. Start values 40 apart (0, 40, up to
// 200) make two swapped faces fail.
TEST_F(GLTextureUpload, CubeFacesGoToTheirOwnTargets)
{
    std::vector<Bytes> faces;
    MoxFileBuilder b;
    b.v3Header(kRGBA8, 2, 2, 1, 1, 6, 1, 0);
    for (int f = 0; f < 6; ++f)
    {
        faces.push_back(Pattern(16, uint8_t(40 * f)));
        b.bytes(faces.back());
    }
    GLuint name = 0;
    ASSERT_EQ(Upload(b.data(), name), 0) << m_messages;
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(ReadBack(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, name, 0, 16), faces[f])
            << "face " << f;
}

// In the legacy layout each face is followed by its own smaller level before the next face begins.
// A loader that stepped through the file level by level, as for version 3, would take face 0's
// second level for the start of face 1.
TEST_F(GLTextureUpload, LegacyCubeMapWithChainsPerFace)
{
    std::vector<Bytes> level0, level1;
    MoxFileBuilder b;
    // The third argument counts the levels after the first, so 1 stands for two levels here. The
    // bit 0x1000 marks the six surfaces as cube faces; without it they would be array layers.
    b.v2Header(2, 2, 1, 18 | 0x1000, 6);
    for (int f = 0; f < 6; ++f)
    {
        level0.push_back(Pattern(16, uint8_t(30 * f)));
        // The cast wraps the start value modulo 256: face 2 gets 260 - 256 = 4.
        level1.push_back(Pattern(4, uint8_t(30 * f + 200)));
        b.bytes(level0.back()).bytes(level1.back());
    }
    GLuint name = 0;
    ASSERT_EQ(Upload(b.data(), name), 0) << m_messages;
    for (int f = 0; f < 6; ++f)
    {
        EXPECT_EQ(ReadBack(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, name, 0, 16), level0[f]);
        EXPECT_EQ(ReadBack(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, name, 1, 4), level1[f]);
    }
}

TEST_F(GLTextureUpload, ArraysOfEachVersionAndVolumes)
{
    // v3 array: a level's layers side by side.
    const Bytes a0 = Pattern(16, 1), a1 = Pattern(16, 50), a2 = Pattern(16, 99);
    const Bytes b0 = Pattern(4, 150), b1 = Pattern(4, 170), b2 = Pattern(4, 190);
    MoxFileBuilder v3;
    v3.v3Header(kRGBA8, 2, 2, 1, 3, 1, 2, 0).bytes(Concat({a0, a1, a2, b0, b1, b2}));
    GLuint name = 0;
    ASSERT_EQ(Upload(v3.data(), name), 0) << m_messages;
    EXPECT_EQ(ReadBack(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_2D_ARRAY, name, 0, 48), Concat({a0, a1, a2}));
    EXPECT_EQ(ReadBack(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_2D_ARRAY, name, 1, 12), Concat({b0, b1, b2}));

    // Legacy array (three surfaces, no cube flag): each layer's whole chain in turn.
    MoxFileBuilder legacy;
    // The same images as above in the other order. The expected read-back is identical, so the
    // loader has to sort each layer's chain into the levels of the array.
    legacy.v2Header(2, 2, 1, 18, 3).bytes(Concat({a0, b0, a1, b1, a2, b2}));
    ASSERT_EQ(Upload(legacy.data(), name), 0) << m_messages;
    EXPECT_EQ(ReadBack(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_2D_ARRAY, name, 0, 48), Concat({a0, a1, a2}));
    EXPECT_EQ(ReadBack(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_2D_ARRAY, name, 1, 12), Concat({b0, b1, b2}));

    // 3D: the slices of a level together; the next level has half the depth.
    const Bytes slices = Pattern(2 * 2 * 4 * 4, 5), half = Pattern(1 * 1 * 2 * 4, 77);
    MoxFileBuilder volume;
    volume.v3Header(kRGBA8, 2, 2, 4, 1, 1, 2, 0).bytes(slices).bytes(half);
    ASSERT_EQ(Upload(volume.data(), name), 0) << m_messages;
    EXPECT_EQ(ReadBack(GL_TEXTURE_3D, GL_TEXTURE_3D, name, 0, slices.size()), slices);
    EXPECT_EQ(ReadBack(GL_TEXTURE_3D, GL_TEXTURE_3D, name, 1, half.size()), half);
}

// Uploads the same file twice: with decompression forbidden it has to fail with an error, and with
// it allowed it has to succeed with a warning. The pixels are then compared with what the decoder
// gives when called directly.
TEST_F(GLTextureUpload, RuvevIsDecodedInSoftwareWithTheWarning)
{
    // 8 x 8 4 bpp RGBA with a second level (4 x 4, stored padded to 8 x 8).
    const Bytes level0 = ruvevtest::uniformSurface(4, 0x55555555u, 0x801FFC00u);
    const Bytes level1 = ruvevtest::uniformSurface(4, 0xFFFFFFFFu, 0x7A5FD152u);
    MoxFileBuilder b;
    b.v3Header(3, 8, 8, 1, 1, 1, 2, 0).bytes(level0).bytes(level1);
    GLuint name = 0;
    ASSERT_EQ(Upload(b.data(), name, false), 1);
    EXPECT_EQ(m_messages, "MOXTTextureLoadFromPointer error: RUVEV not supported.\n");
    ASSERT_EQ(Upload(b.data(), name, true), 0) << m_messages;
    EXPECT_EQ(m_messages, c_ruvevWarning);

    Bytes expected0(8 * 8 * 4), expected1(4 * 4 * 4);
    ASSERT_NE(moxtexture::RUVEVDecompress(level0.data(), expected0.data(), 8, 8, LPF_RUVEV1_4bpp_RGBA), 0u);
    // The size passed is the visible 4 x 4, so 64 bytes come out although the stored blocks cover
    // 8 x 8.
    ASSERT_NE(moxtexture::RUVEVDecompress(level1.data(), expected1.data(), 4, 4, LPF_RUVEV1_4bpp_RGBA), 0u);
    const Bytes got0 = ReadBack(GL_TEXTURE_2D, GL_TEXTURE_2D, name, 0, expected0.size());
    EXPECT_EQ(got0, expected0);
    EXPECT_EQ(ReadBack(GL_TEXTURE_2D, GL_TEXTURE_2D, name, 1, expected1.size()), expected1);
    // The decoder's known colour for these blocks: the data really went through it.
    EXPECT_EQ(ruvevtest::pixelAt(got0, 8, 3, 5), (ruvevtest::Rgba{159, 0, 95, 255}));
}

// Faces decoded from one legacy file. Each has its own colour, so a loader that decoded one face
// six times, or stepped by a wrong size, would fail.
TEST_F(GLTextureUpload, LegacyRuvevCubeDecodesEveryFace)
{
    // 2 bpp RGB (legacy type 24), 16 x 16, cube: one 64-byte image per face.
    const uint32_t colours[6] = {0x801FFC00u, 0x80007C1Fu, 0xFFFF8000u,
                                 0x7A5FD152u, 0x801F7C01u, 0x80FF00FFu};
    std::vector<Bytes> faces;
    MoxFileBuilder b;
    b.v2Header(16, 16, 0, 24 | 0x1000, 6);
    for (uint32_t colour : colours)
    {
        // 16 x 16 pixels at 2 bits make 64 bytes, which is eight blocks of 8.
        faces.push_back(ruvevtest::uniformSurface(8, 0, colour));
        b.bytes(faces.back());
    }
    GLuint name = 0;
    ASSERT_EQ(Upload(b.data(), name), 0) << m_messages;
    EXPECT_EQ(m_messages, c_ruvevWarning);
    for (int f = 0; f < 6; ++f)
    {
        Bytes expected(16 * 16 * 4);
        ASSERT_NE(moxtexture::RUVEVDecompress(faces[f].data(), expected.data(), 16, 16, LPF_RUVEV1_2bpp_RGBA),
                  0u);
        EXPECT_EQ(ReadBack(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, name, 0, expected.size()),
                  expected)
            << "face " << f;
    }
}

// These formats are given by a channel description in place of a small format number. The last
// header argument is the channel type, 4 for the packed texture and 12 for the float one, and both
// have to reach GL as the matching pixel type.
TEST_F(GLTextureUpload, PackedAndFloatFormatsReachTheGLWithTheirTypes)
{
    // rgb565: red, green, blue, white.
    MoxFileBuilder packed;
    packed.v3Header(0x0005060500626772ull, 2, 2, 1, 1, 1, 1, 0, 0, 0, 4)
        .u16(0xF800)
        .u16(0x07E0)
        .u16(0x001F)
        .u16(0xFFFF);
    GLuint name = 0;
    ASSERT_EQ(Upload(packed.data(), name), 0) << m_messages;
    // Full 5-bit and 6-bit channels (31 and 63) both widen to 255, and the alpha the format does
    // not have reads as 255.
    const Bytes expected = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    EXPECT_EQ(ReadBack(GL_TEXTURE_2D, GL_TEXTURE_2D, name, 0, 16), expected);

    // r32 float, read back as floats.
    MoxFileBuilder floats;
    floats.v3Header(0x0000002000000072ull, 2, 1, 1, 1, 1, 1, 0, 0, 0, 12);
    for (float v : {0.25f, 0.75f})
    {
        uint32_t bits;
        // Copying the bytes takes the float's bit pattern without breaking C++ aliasing rules.
        std::memcpy(&bits, &v, 4);
        floats.u32(bits);
    }
    ASSERT_EQ(Upload(floats.data(), name), 0) << m_messages;
    glBindTexture(GL_TEXTURE_2D, name);
    float red[2] = {0, 0};
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_FLOAT, red);
    // 0.25 is exact in a float, but in 8 bits it would come back as 64 / 255, about 0.251. Exact
    // equality therefore shows that the texture kept float precision.
    EXPECT_EQ(red[0], 0.25f);
    EXPECT_EQ(red[1], 0.75f);
}

// Both files are well formed and hold all their data, so that it is GL that refuses the image and
// not the loader's size check: 8 bytes for one 4 x 4 block, and 2^20 bytes for a row of 2^20
// one-byte texels.
TEST_F(GLTextureUpload, FailedUploadsLeaveNoTextureBehind)
{
    struct Case
    {
        const char* name;
        Bytes file;
        const char* message;
    };
    const Case cases[] = {
        // Second-generation RUVEV goes compressed; this GL does not know the format.
        {"unknown compressed format", MoxFileBuilder().v3Header(5, 4, 4, 1, 1, 1, 1, 0).pattern(8, 0).data(),
         c_imageFailed},
        // Wider than any GL texture.
        {"too wide",
         MoxFileBuilder()
             .v3Header(0x0000000800000072ull, 1u << 20, 1, 1, 1, 1, 1, 0)
             .pattern(1 << 20, 0)
             .data(),
         c_imageFailed},
    };
    for (const Case& c : cases)
    {
        GLuint name = 77;
        EXPECT_EQ(Upload(c.file, name), 1) << c.name;
        EXPECT_EQ(m_messages, c.message) << c.name;
        EXPECT_EQ(name, 0u) << c.name;
        // The loader has to read the error GL raised as well as report it, or it would surface at
        // the caller's next check.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.name;
        ExpectNoTextures();
    }
}

namespace
{
// A 2 x 1 rgb565 texture written big-endian, with one metadata block: registered as a
// constant memory file, so any write to it would fault.
const uint8_t c_bigEndianTexture[] = {
    0x03, 0x58, 0x4F, 0x4D, 0,    0,    0,    0,    // version, flags
    0x00, 0x05, 0x06, 0x05, 0x00, 0x62, 0x67, 0x72, // rgb565
    0,    0,    0,    0,    0,    0,    0,    4,    // colour space, channel type 4
    0,    0,    0,    1,    0,    0,    0,    2,    0, 0, 0, 1, 0,   0,
    0,    1,    0,    0,    0,    1,              // height 1, width 2, depth, surfaces, faces
    0,    0,    0,    1,    0,    0,    0,    14, // one level, 14 bytes of metadata
    0x03, 0x58, 0x4F, 0x4D, 0,    0,    0,    3,    0, 0, 0, 2, 'h', 'i', // one block: key 3, two bytes
    0xF8, 0x00, 0x07, 0xE0,                                               // red, green
};
// The object below registers the array under this name during static initialisation, before a test
// runs, so the test can open it like a file.
const char c_memoryName[] = "upload-test-big-endian.mox";
CMOXTMemoryFileSystem s_register(c_memoryName, c_bigEndianTexture, sizeof c_bigEndianTexture, false);
} // namespace

// Numbers in the file stand in the opposite byte order and have to be swapped in a copy, as the
// registered bytes are constant. The second pass loads the same bytes again and has to give the
// same result, which it would not if the first had altered them.
TEST_F(GLTextureUpload, ByteReversedMemoryFileIsConvertedOnACopy)
{
    const Bytes before(std::begin(c_bigEndianTexture), std::end(c_bigEndianTexture));
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        uint32_t name = 0;
        moxtexture::MetaDataMap map;
        moxtexture::MOXTextureHeaderV3 header;
        ASSERT_EQ(MOXTTextureLoadFromMOX(c_memoryName, &name, &header, true, 0, &map), 0) << attempt;
        EXPECT_EQ(header.u32Width, 2u);
        // 14 bytes are three 4-byte numbers (identifier, key and size) and the two data bytes.
        EXPECT_EQ(header.u32MetaDataSize, 14u);
        // The map is looked up by the block's identifier and then by its key. The size is asserted
        // before Data is read.
        ASSERT_EQ(map[0x03584F4D][3].u32DataSize, 2u);
        // The block's numbers are swapped but its data bytes are not: 'h' still comes first.
        EXPECT_EQ(map[0x03584F4D][3].Data[0], 'h');
        // 0xF8, 0x00 has to be read as 0xF800, pure red. Without the swap it would be 0x00F8, with
        // red 0, green 7 and blue 24.
        const Bytes expected = {255, 0, 0, 255, 0, 255, 0, 255};
        EXPECT_EQ(ReadBack(GL_TEXTURE_2D, GL_TEXTURE_2D, name, 0, 8), expected);
    }
    EXPECT_EQ(Bytes(std::begin(c_bigEndianTexture), std::end(c_bigEndianTexture)), before);
}

TEST_F(GLTextureUpload, FilesFromDiskAndMissingFiles)
{
    const Bytes pixels = Pattern(2 * 2 * 4, 9);
    MoxFileBuilder b;
    b.v3Header(kRGBA8, 2, 2, 1, 1, 1, 1, 0).bytes(pixels);
    const std::string path = b.write("disk.mox");
    uint32_t name = 0;
    // The header and the metadata map are optional outputs; null leaves them out.
    ASSERT_EQ(MOXTTextureLoadFromMOX(path.c_str(), &name, nullptr, true, 0, nullptr), 0);
    EXPECT_EQ(ReadBack(GL_TEXTURE_2D, GL_TEXTURE_2D, name, 0, pixels.size()), pixels);

    // Missing files fail without a message; truncated ones with one.
    testing::internal::CaptureStderr();
    EXPECT_EQ(MOXTTextureLoadFromMOX((path + ".missing").c_str(), &name, nullptr, true, 0, nullptr), 1);
    // A null file name is refused in the same quiet way as a missing file.
    EXPECT_EQ(MOXTTextureLoadFromMOX(nullptr, &name, nullptr, true, 0, nullptr), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Dropping the last byte leaves the header whole and 15 of the 16 pixel bytes, so the check on
    // the data size is what refuses the file.
    const std::string cut = b.truncate(b.size() - 1).write("cut.mox");
    testing::internal::CaptureStderr();
    EXPECT_EQ(MOXTTextureLoadFromMOX(cut.c_str(), &name, nullptr, true, 0, nullptr), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "MOXTTextureLoadFromPointer failed: texture data truncated.\n");
}
