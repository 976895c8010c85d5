// The built-in textures uploaded by their registered names to a real (software) GL and
// read back, level by level and face by face, against the texture library's own reading
// of the same bytes: what the renderer and the library effects get when they name them.
#include "codecs/RUVEVDecompress.h"
#include "support/TestGLContext.h"
#include "texture/CMOXTexture.h"
#include "toolkit/MOXTMemoryFileSystem.h"
#include "toolkit_gl/MOXTTexture.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Compared with everything the load prints to stderr, so the wording and the final newline must
// match and an extra message fails the test as well.
const char c_ruvevWarning[] =
    "MOXTTextureLoadFromPointer warning: RUVEV not supported. Converting to RGBA8888 instead.\n";

// What each built-in texture is expected to be. The ruvev flag decides three things in the test:
// whether a warning is expected, whether the pixel type must be compressed, and whether the
// expected texels are decoded or taken as stored.
struct SBuiltInTexture
{
    const char* name;
    uint32_t width;
    uint32_t height;
    uint32_t levels;
    uint32_t faces;
    bool ruvev;
};

// Where there is a mipmap chain it runs down to 1x1: 512 takes 10 levels, 256 takes 9 and 128
// takes 8. The normal map has its top level only.
const SBuiltInTexture c_textures[] = {
    {"__defaulttexture.mox", 512, 512, 10, 1, true},    {"kalmir_basemap.mox", 256, 256, 9, 1, true},
    {"kalmir_cubemap.mox", 128, 128, 8, 6, true},       {"kalmir_normalmap.mox", 256, 256, 1, 1, false},
    {"kalmir_reflectmap.mox", 256, 256, 9, 1, true},    {"kalmir_refractmap.mox", 512, 512, 10, 1, true},
    {"kalmir_thicknessmap.mox", 256, 256, 9, 1, false},
};

// The texture library reads from disk only: a copy of the registered bytes.
moxtexture::CMOXTexture ReadWithTheLibrary(const QTemporaryDir& folder, const char* name)
{
    const void* data = nullptr;
    size_t size = 0;
    // An ASSERT cannot be used in a function that returns a value, so a missing name is recorded
    // as a failure and the function carries on.
    EXPECT_TRUE(CMOXTMemoryFileSystem::GetFile(name, &data, &size)) << name;
    const std::string path = folder.filePath(name).toStdString();
    {
        // The inner scope closes the stream, which flushes the bytes to disk before the library
        // opens the same path.
        std::ofstream out(path, std::ios::binary);
        out.write(static_cast<const char*>(data), std::streamsize(size));
    }
    return moxtexture::CMOXTexture(path.c_str());
}

GLint LevelParameter(GLenum target, int level, GLenum parameter)
{
    // Starts at -1 because 0 is a meaningful answer here: it is the width expected of a level that
    // does not exist. A query that writes nothing then fails the comparison.
    GLint value = -1;
    glGetTexLevelParameteriv(target, level, parameter, &value);
    return value;
}

GLint Parameter(GLenum target, GLenum parameter)
{
    // None of the filter and wrap constants compared with this is 0, so a query that writes
    // nothing cannot match.
    GLint value = 0;
    glGetTexParameteriv(target, parameter, &value);
    return value;
}
} // namespace

TEST(GLBuiltInTextures, EveryTextureUploadsByNameAndReadsBackAsTheLibraryDecodesIt)
{
    // The context has to exist before the first GL call and stays alive until the test ends.
    CTestGLContext gl;
    ASSERT_EQ(gl.Failure(), "");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The default alignment of 4 pads each row that is read back. A one-pixel row of three bytes
    // would take four, shifting later rows and needing more room than the tightly packed buffer
    // has.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Clears errors left from setting up, so that the check after each readback reports only what
    // happened since.
    while (glGetError() != GL_NO_ERROR)
    {
    }

    for (const SBuiltInTexture& c : c_textures)
    {
        SCOPED_TRACE(c.name);
        const moxtexture::CMOXTexture library = ReadWithTheLibrary(folder, c.name);
        ASSERT_EQ(library.getNumMIPLevels(), c.levels);
        ASSERT_EQ(library.getNumFaces(), c.faces);

        uint32_t name = 0;
        moxtexture::MOXTextureHeaderV3 header;
        moxtexture::MetaDataMap metaData;
        // Only the load runs between starting and ending the capture. The assertions come
        // afterwards, because one that returned early would leave stderr captured.
        testing::internal::CaptureStderr();
        const int result = MOXTTextureLoadFromMOX(c.name, &name, &header, true, 0, &metaData);
        const std::string messages = testing::internal::GetCapturedStderr();
        ASSERT_EQ(result, 0) << messages;
        ASSERT_NE(name, 0u);
        // Mesa has no RUVEV: those go through the software decoder, the rest as stored.
        EXPECT_EQ(messages, c.ruvev ? c_ruvevWarning : "");

        // The header as the loader reports it: the legacy header in v3 form, unchanged
        // by the decoding, and the metadata its flags imply.
        EXPECT_EQ(header.u32Version, uint32_t(moxtexture::MOX_VERSION_3));
        EXPECT_EQ(header.u32Width, c.width);
        EXPECT_EQ(header.u32Height, c.height);
        EXPECT_EQ(header.u32Depth, 1u);
        EXPECT_EQ(header.u32NumSurfaces, 1u);
        EXPECT_EQ(header.u32NumFaces, c.faces);
        EXPECT_EQ(header.u32MIPMapCount, c.levels);
        EXPECT_EQ(header.u64PixelFormat, library.getPixelType().PixelTypeID);
        EXPECT_EQ(header.u32ChannelType, uint32_t(library.getChannelType()));
        EXPECT_EQ(header.u32ColourSpace, uint32_t(library.getColourSpace()));
        EXPECT_EQ(moxtexture::PixelType(header.u64PixelFormat).isCompressed(), c.ruvev);
        // The loader hands back the header and the metadata separately, while the library's
        // questions about bump maps and orientation need both. The blocks, nested by FourCC and
        // then by key, are added one by one to a header object that can be compared with the
        // library's.
        moxtexture::CMOXTextureHeader reported(header);
        for (const auto& byFourcc : metaData)
            for (const auto& byKey : byFourcc.second)
                reported.addMetaData(byKey.second);
        EXPECT_EQ(reported.isBumpMap(), library.isBumpMap());
        EXPECT_EQ(reported.isBumpMap(), std::string(c.name) == "kalmir_normalmap.mox");
        EXPECT_EQ(reported.getOrientation(LA_Y), library.getOrientation(LA_Y));

        // Uncompressed data comes back in its own GL format; RUVEV as the RGBA8 it became.
        uint32_t internalFormat = 0, format = GL_RGBA, type = GL_UNSIGNED_BYTE;
        // For RUVEV the initial GL_RGBA and GL_UNSIGNED_BYTE stay in place. Otherwise the call
        // replaces them, and the readback then asks GL for the stored layout, without conversion.
        if (!c.ruvev)
            MOXTGetOGLTextureFormat(library.getFileHeader(), internalFormat, format, type);
        ASSERT_NE(format, 0u);
        const GLenum target = c.faces == 6 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
        glBindTexture(target, name);
        // The filter has to follow the number of levels: with GL's default level range, a
        // single-level texture under a mipmap filter is incomplete and cannot be sampled properly.
        EXPECT_EQ(Parameter(target, GL_TEXTURE_MIN_FILTER),
                  c.levels == 1 ? GL_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
        EXPECT_EQ(Parameter(target, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        EXPECT_EQ(Parameter(target, GL_TEXTURE_WRAP_S), GL_REPEAT);
        EXPECT_EQ(Parameter(target, GL_TEXTURE_WRAP_T), GL_REPEAT);

        for (uint32_t face = 0; face < c.faces; ++face)
        {
            // The six cube face constants are consecutive, starting at positive X, so the face
            // index can be added.
            const GLenum image = c.faces == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
            for (uint32_t level = 0; level < c.levels; ++level)
            {
                SCOPED_TRACE(testing::Message() << "face " << face << " level " << level);
                const uint32_t w = library.getWidth(level), h = library.getHeight(level);
                ASSERT_EQ(LevelParameter(image, level, GL_TEXTURE_WIDTH), GLint(w));
                ASSERT_EQ(LevelParameter(image, level, GL_TEXTURE_HEIGHT), GLint(h));
                const uint8_t* stored = library.getDataPtr(level, 0, face);
                ASSERT_NE(stored, nullptr);
                Bytes expected;
                if (c.ruvev)
                {
                    // Four bytes per decoded pixel: a 512x512 level takes 1048576 bytes.
                    expected.resize(size_t(w) * h * 4);
                    // This relies on the order of the format ids: those up to the 2bpp RGBA one
                    // decode as 2bpp, those above it as 4bpp. It only makes sense for a RUVEV
                    // type, hence the branch on the flag.
                    const auto mode = library.getPixelType().getLowBits() <= LPF_RUVEV1_2bpp_RGBA
                                          ? LPF_RUVEV1_2bpp_RGBA
                                          : LPF_RUVEV1_4bpp_RGBA;
                    ASSERT_EQ(moxtexture::RUVEVDecompress(stored, expected.data(), w, h, mode),
                              expected.size());
                }
                else
                {
                    expected.assign(stored, stored + library.getDataSize(int(level), false, false));
                }
                // The buffer takes its size from the expected data, so the size checks above and
                // the pack alignment must hold for GL to stay inside it. The filler makes texels
                // that were never written unlikely to match.
                Bytes got(expected.size(), 0xCD);
                glGetTexImage(image, int(level), format, type, got.data());
                ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
                // On success the mismatch position equals the size. On failure it names the first
                // wrong byte instead of printing two whole images.
                const auto diff = std::mismatch(got.begin(), got.end(), expected.begin());
                EXPECT_EQ(diff.first - got.begin(), std::ptrdiff_t(got.size())) << "first differing byte";
            }
            // Nothing beyond the stored chain.
            EXPECT_EQ(LevelParameter(image, int(c.levels), GL_TEXTURE_WIDTH), 0);
        }
        glDeleteTextures(1, &name);
    }
}
