// The upload's GL call sequence on the recording fake: paths the software GL of the
// test machine cannot show (native RUVEV, injected GL errors) and the exact data each
// image call is given.
#include "support/FakeGL.h"
#include "support/MoxFileBuilder.h"
#include "toolkit_gl/MOXTTexture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using fakegl::Call;
using fakegl::CallsStartingWith;
using moxtest::kRGBA8;
using moxtest::MoxFileBuilder;

namespace
{
// The RUVEV name comes second, so the loader has to find it inside a longer list.
const char c_ruvevExtension[] = "GL_ARB_texture_compression GL_KVN_texture_compression_ruvev";

struct Load
{
    int result = -1;
    // A value the tests never expect back: success gives 1 and failure 0, so a name left unwritten
    // shows up.
    uint32_t name = 12345;
    std::string messages;
};

// Runs one load and collects its result, texture name and stderr text. The fake is not reset here,
// so a test that loads more than once resets it between loads if it wants separate call lists.
Load Upload(const std::vector<uint8_t>& file, bool allowDecompress = true, uint32_t firstLevel = 0,
            void* headerOut = nullptr)
{
    Load l;
    // The capture has to be ended before the next one starts, so nothing may return between here
    // and GetCapturedStderr.
    testing::internal::CaptureStderr();
    l.result = MOXTTextureLoadFromPointer(file.data(), file.size(), &l.name, headerOut, allowDecompress,
                                          firstLevel, nullptr, 0, nullptr);
    l.messages = testing::internal::GetCapturedStderr();
    return l;
}

class TextureUploadCalls : public testing::Test
{
protected:
    // The fake's state is global; without the reset, calls, texture names and injected failures
    // from one test would reach the next.
    void SetUp() override { fakegl::reset(); }
};

// Distinct first bytes: image i of the data starts with 10 * (i + 1), counting from first.
MoxFileBuilder& Images(MoxFileBuilder& b, int count, size_t bytesEach, int first = 0)
{
    // The start value must fit a byte to stay distinct: i = 24 gives 250, while i = 25 would wrap
    // to 4.
    for (int i = first; i < first + count; ++i)
        b.pattern(bytesEach, uint8_t(10 * (i + 1)));
    return b;
}
} // namespace

// Compares the complete call list, so an added, missing or reordered call fails here. The tests
// below filter by call name and look only at the part they are about.
TEST_F(TextureUploadCalls, PlainTwoDimensionalSequence)
{
    MoxFileBuilder b;
    b.v3Header(kRGBA8, 4, 4, 1, 1, 1, 1, 0);
    Images(b, 1, 64);
    const Load l = Upload(b.data());
    ASSERT_EQ(l.result, 0) << l.messages;
    EXPECT_EQ(l.messages, "");
    EXPECT_EQ(l.name, 1u);
    // The trailing "10" of the image call is the first byte of the data it was given. The pixel
    // store call has to precede the image, because GL applies that setting while reading the data.
    const std::vector<std::string> expected = {
        Call("PixelStorei", 0x0CF5, 1),
        Call("GenTextures", 1),
        Call("BindTexture", 0x0DE1, 1),
        Call("TexImage2D", 0x0DE1, 0, 0x8058, 4, 4, 0, 0x1908, 0x1401, "10"),
        Call("TexParameteri", 0x0DE1, 0x2801, 0x2601),
        Call("TexParameteri", 0x0DE1, 0x2800, 0x2601),
        Call("TexParameteri", 0x0DE1, 0x813D, 0),
        Call("TexParameteri", 0x0DE1, 0x2802, 0x2901),
        Call("TexParameteri", 0x0DE1, 0x2803, 0x2901),
    };
    EXPECT_EQ(fakegl::state().calls, expected);
}

TEST_F(TextureUploadCalls, FirstLevelSkipsTheDataOfTheLevelsBeforeIt)
{
    // 4 x 4 with three levels: 64, 16 and 4 bytes.
    MoxFileBuilder b;
    b.v3Header(kRGBA8, 4, 4, 1, 1, 1, 3, 0).pattern(64, 10).pattern(16, 20).pattern(4, 30);
    // Starting at level 1 must skip the 64 bytes of level 0, so the first image begins with 20.
    const Load l = Upload(b.data(), true, 1);
    ASSERT_EQ(l.result, 0) << l.messages;
    // GL levels are renumbered from 0: source levels 1 and 2 arrive as 0 and 1, with the sizes 2 x
    // 2 and 1 x 1.
    const std::vector<std::string> expected = {
        Call("TexImage2D", 0x0DE1, 0, 0x8058, 2, 2, 0, 0x1908, 0x1401, "20"),
        Call("TexImage2D", 0x0DE1, 1, 0x8058, 1, 1, 0, 0x1908, 0x1401, "30"),
    };
    EXPECT_EQ(CallsStartingWith("TexImage"), expected);
    // Two levels reach the GL: a mipmapped minification filter.
    EXPECT_GE(fakegl::Find(Call("TexParameteri", 0x0DE1, 0x2801, 0x2701)), 0);
    // The last level the GL received is the last it may sample.
    EXPECT_GE(fakegl::Find(Call("TexParameteri", 0x0DE1, 0x813D, 1)), 0);

    fakegl::reset();
    // Starting at level 2 leaves a single 1 x 1 level, so the filter must be the same unmipmapped
    // one as in the plain sequence.
    EXPECT_EQ(Upload(b.data(), true, 2).result, 0);
    EXPECT_GE(fakegl::Find(Call("TexParameteri", 0x0DE1, 0x2801, 0x2601)), 0);

    fakegl::reset();
    // The three levels are numbered 0 to 2, which makes 3 the first invalid value. It is refused
    // before a texture name is generated.
    const Load beyond = Upload(b.data(), true, 3);
    EXPECT_EQ(beyond.result, 1);
    EXPECT_EQ(beyond.messages,
              "MOXTTextureLoadFromPointer failed: first level is beyond the texture's MIP levels.\n");
    EXPECT_EQ(fakegl::Find("GenTextures"), -1);
}

TEST_F(TextureUploadCalls, CubeFacesInDataOrderOfEachVersion)
{
    // v3: levels outer, faces inner. 2 x 2 with two levels: 16 and 4 bytes per face.
    MoxFileBuilder v3;
    v3.v3Header(kRGBA8, 2, 2, 1, 1, 6, 2, 0);
    Images(v3, 6, 16);
    // Numbering goes on from image 6, so the second level's faces start with 70, 80 and so on up
    // to 120.
    Images(v3, 6, 4, 6);
    ASSERT_EQ(Upload(v3.data()).result, 0);
    std::vector<std::string> calls = CallsStartingWith("TexImage2D");
    ASSERT_EQ(calls.size(), 12u);
    // Calls 0 to 5 are the faces of level 0 and calls 6 to 11 those of level 1. Face 2 therefore
    // has first bytes 30 and 90. The six face targets are consecutive from 0x8515.
    for (int face = 0; face < 6; ++face)
    {
        EXPECT_EQ(calls[face], Call("TexImage2D", 0x8515 + face, 0, 0x8058, 2, 2, 0, 0x1908, 0x1401,
                                    std::to_string(10 * (face + 1))));
        EXPECT_EQ(calls[6 + face], Call("TexImage2D", 0x8515 + face, 1, 0x8058, 1, 1, 0, 0x1908, 0x1401,
                                        std::to_string(10 * (face + 7))));
    }
    // The texture is bound once to a target of its own, not to one of the face targets that
    // receive the images.
    EXPECT_GE(fakegl::Find(Call("BindTexture", 0x8513, 1)), 0);

    // Legacy: each face carries its whole chain.
    fakegl::reset();
    MoxFileBuilder legacy;
    // The legacy header counts the levels after the first, so the third argument, 1, means two
    // levels.
    legacy.v2Header(2, 2, 1, 18 | 0x1000, 6);
    // One face's chain takes 16 + 4 = 20 bytes. Face 2 starts at byte 40 with 30, and its second
    // level at byte 56 with 102.
    for (int face = 0; face < 6; ++face)
        legacy.pattern(16, uint8_t(10 * (face + 1))).pattern(4, uint8_t(100 + face));
    ASSERT_EQ(Upload(legacy.data()).result, 0);
    calls = CallsStartingWith("TexImage2D");
    ASSERT_EQ(calls.size(), 12u);
    // The GL calls come in the same order as for version 3, although the data is ordered
    // differently. A loader that read straight through would hand face 0's second level to face 1.
    for (int face = 0; face < 6; ++face)
    {
        EXPECT_EQ(calls[face], Call("TexImage2D", 0x8515 + face, 0, 0x8058, 2, 2, 0, 0x1908, 0x1401,
                                    std::to_string(10 * (face + 1))));
        EXPECT_EQ(calls[6 + face], Call("TexImage2D", 0x8515 + face, 1, 0x8058, 1, 1, 0, 0x1908, 0x1401,
                                        std::to_string(100 + face)));
    }
}

TEST_F(TextureUploadCalls, ThreeDimensionalTargets)
{
    MoxFileBuilder volume;
    // Depth halves along with width and height: 2 x 2 x 4 pixels are 64 bytes, and the next
    // level's 1 x 1 x 2 are 8.
    volume.v3Header(kRGBA8, 2, 2, 4, 1, 1, 2, 0).pattern(64, 10).pattern(8, 90);
    ASSERT_EQ(Upload(volume.data()).result, 0);
    std::vector<std::string> expected = {
        Call("TexImage3D", 0x806F, 0, 0x8058, 2, 2, 4, 0, 0x1908, 0x1401, "10"),
        Call("TexImage3D", 0x806F, 1, 0x8058, 1, 1, 2, 0, 0x1908, 0x1401, "90"),
    };
    EXPECT_EQ(CallsStartingWith("TexImage"), expected);

    fakegl::reset();
    MoxFileBuilder array;
    array.v3Header(kRGBA8, 2, 2, 1, 3, 1, 1, 0);
    // All three members go to the GL in one call with the member count in the depth argument, so
    // only the first member's start value, 10, is recorded.
    Images(array, 3, 16);
    ASSERT_EQ(Upload(array.data()).result, 0);
    expected = {Call("TexImage3D", 0x8C1A, 0, 0x8058, 2, 2, 3, 0, 0x1908, 0x1401, "10")};
    EXPECT_EQ(CallsStartingWith("TexImage"), expected);
}

TEST_F(TextureUploadCalls, NativeRuvevUploadsCompressed)
{
    // Has to be set after the fixture's reset and before the load, which looks for the extension.
    fakegl::state().extensions = c_ruvevExtension;
    // 4 bpp RGB, 8 x 8 with a second level padded to the format's 8 x 8 minimum.
    MoxFileBuilder b;
    b.v3Header(2, 8, 8, 1, 1, 1, 2, 0).pattern(32, 10).pattern(32, 50);
    // Decompression is forbidden here, so success can only come from the compressed path.
    const Load l = Upload(b.data(), false);
    ASSERT_EQ(l.result, 0) << l.messages;
    EXPECT_EQ(l.messages, "");
    // Level 1 is announced with its real size, 4 x 4, but with the 32 bytes of its padded data.
    // Computing the byte count from 4 x 4 alone would give 8.
    const std::vector<std::string> expected = {
        Call("CompressedTexImage2D", 0x0DE1, 0, 0x8C00, 8, 8, 0, 32, "10"),
        Call("CompressedTexImage2D", 0x0DE1, 1, 0x8C00, 4, 4, 0, 32, "50"),
    };
    EXPECT_EQ(CallsStartingWith("CompressedTexImage"), expected);
    // The filter matches the start of the name, so "TexImage" does not pick up the
    // CompressedTexImage2D calls.
    EXPECT_TRUE(CallsStartingWith("TexImage").empty());
}

TEST_F(TextureUploadCalls, SecondGenerationRuvevGoesCompressedWhateverTheExtension)
{
    // No extension is set and decoding is not allowed, yet the load must succeed.
    MoxFileBuilder b;
    b.v3Header(5, 4, 4, 1, 1, 1, 1, 0).pattern(8, 10); // one 4 x 4 block
    const Load l = Upload(b.data(), false);
    ASSERT_EQ(l.result, 0) << l.messages;
    const std::vector<std::string> expected = {
        Call("CompressedTexImage2D", 0x0DE1, 0, 0x9138, 4, 4, 0, 8, "10")};
    EXPECT_EQ(CallsStartingWith("CompressedTexImage"), expected);
}

TEST_F(TextureUploadCalls, RuvevWithoutTheExtensionIsDecodedOnlyWhenAllowed)
{
    MoxFileBuilder b;
    b.v3Header(3, 8, 8, 1, 1, 1, 1, 0).pattern(32, 1);
    // Without permission to decode, the load must stop before it generates a texture name.
    const Load refused = Upload(b.data(), false);
    EXPECT_EQ(refused.result, 1);
    EXPECT_EQ(refused.messages, "MOXTTextureLoadFromPointer error: RUVEV not supported.\n");
    EXPECT_EQ(fakegl::Find("GenTextures"), -1);

    fakegl::reset();
    const Load decoded = Upload(b.data(), true);
    ASSERT_EQ(decoded.result, 0);
    EXPECT_EQ(decoded.messages,
              "MOXTTextureLoadFromPointer warning: RUVEV not supported. Converting to RGBA8888 instead.\n");
    const std::vector<std::string> images = CallsStartingWith("TexImage2D");
    ASSERT_EQ(images.size(), 1u);
    const std::string rgba = Call("TexImage2D", 0x0DE1, 0, 0x1908, 8, 8, 0, 0x1908, 0x1401);
    // The first decoded byte depends on the decoder and is left open. The closing character of the
    // expected call is replaced by a comma, and rfind from position 0 then tests that the recorded
    // call starts with that text.
    EXPECT_EQ(images[0].rfind(rgba.substr(0, rgba.size() - 1) + ",", 0), 0u) << images[0];
    EXPECT_TRUE(CallsStartingWith("CompressedTexImage").empty());
}

// Each case makes a different stage fail after the name was generated. The load must then report
// that stage, delete the one texture and hand back name 0.
TEST_F(TextureUploadCalls, GLErrorsDeleteTheTexture)
{
    struct Case
    {
        const char* failingCall;
        const char* message;
    };
    const Case cases[] = {
        {"BindTexture", "MOXTTextureLoadFromPointer failed: glBindTexture() failed.\n"},
        {"TexImage2D", "MOXTTextureLoadFromPointer failed: glTexImage2D() failed.\n"},
        {"TexParameteri", "MOXTTextureLoadFromPointer failed: glTexParameter() failed.\n"},
    };
    MoxFileBuilder b;
    b.v3Header(kRGBA8, 2, 2, 1, 1, 1, 1, 0).pattern(16, 0);
    for (const Case& c : cases)
    {
        fakegl::reset();
        // Set after the reset so that the failure belongs to this case alone.
        fakegl::state().failingCall = c.failingCall;
        const Load l = Upload(b.data());
        EXPECT_EQ(l.result, 1) << c.failingCall;
        EXPECT_EQ(l.messages, c.message);
        EXPECT_EQ(l.name, 0u) << c.failingCall;
        EXPECT_EQ(CallsStartingWith("DeleteTextures"), std::vector<std::string>{Call("DeleteTextures", 1)})
            << c.failingCall;
    }
}

TEST_F(TextureUploadCalls, FailuresBeforeTheGLCreateNothing)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> file;
        const char* message;
    };
    // Apart from the one thing named, each file is complete. The cube array has 2 x 6 faces of 4
    // bytes, 48 in all, so only its layout can be refused; the truncated file has 15 of its 16
    // bytes.
    const Case cases[] = {
        {"pixel type", MoxFileBuilder().v3Header(kRGBA8, 1, 1, 1, 1, 1, 1, 0, 0, 0, 5).pattern(4, 0).data(),
         "MOXTTextureLoadFromPointer failed: pixel type not supported.\n"},
        {"cube array", MoxFileBuilder().v3Header(kRGBA8, 1, 1, 1, 2, 6, 1, 0).pattern(48, 0).data(),
         "MOXTTextureLoadFromPointer failed: Arrays of cubemaps are not supported by OpenGL ES 3.0\n"},
        {"truncated", MoxFileBuilder().v3Header(kRGBA8, 2, 2, 1, 1, 1, 1, 0).pattern(15, 0).data(),
         "MOXTTextureLoadFromPointer failed: texture data truncated.\n"},
    };
    for (const Case& c : cases)
    {
        fakegl::reset();
        const Load l = Upload(c.file);
        EXPECT_EQ(l.result, 1) << c.name;
        EXPECT_EQ(l.messages, c.message) << c.name;
        EXPECT_EQ(l.name, 0u) << c.name;
        // With no name generated there is nothing to delete, and the caller's name is still set to
        // 0.
        EXPECT_EQ(fakegl::Find("GenTextures"), -1) << c.name;
    }
    testing::internal::CaptureStderr();
    // Called directly because Upload always passes a name pointer. The data pointer is null as
    // well, so the message also shows that the missing name is reported first.
    EXPECT_EQ(MOXTTextureLoadFromPointer(nullptr, 0, nullptr, nullptr, true, 0, nullptr, 0, nullptr), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "MOXTTextureLoadFromPointer failed: no texture name.\n");
}

TEST_F(TextureUploadCalls, HeaderOutReceivesTheConvertedHeader)
{
    MoxFileBuilder legacy;
    // The level count of 0 means no levels beyond the first, which the converted header reports as
    // 1. The 24 data bytes are 3 x 2 pixels of 4 bytes.
    legacy.v1Header(3, 2, 0, 18).pattern(24, 0);
    moxtexture::MOXTextureHeaderV3 header;
    // Cleared first so that the 3 read below must have been written by the load.
    header.u32Width = 0;
    ASSERT_EQ(Upload(legacy.data(), true, 0, &header).result, 0);
    EXPECT_EQ(header.u32Version, 0x03584F4Du);
    EXPECT_EQ(header.u64PixelFormat, kRGBA8);
    EXPECT_EQ(header.u32Width, 3u);
    EXPECT_EQ(header.u32Height, 2u);
    EXPECT_EQ(header.u32MIPMapCount, 1u);
    // Non-power-of-two width: clamped.
    EXPECT_GE(fakegl::Find(Call("TexParameteri", 0x0DE1, 0x2803, 0x812F)), 0);
}
