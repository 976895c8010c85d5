// PSNR of the test photographs through the UASTC encoder and decoder at
// search depths 0, 2 (the default) and 4, beside libsquish's BC1 cluster fit.
// UASTC spends 8 bits a texel against BC1's 4, so at the default depth it must
// stay at least 2 dB above BC1 on every photograph, in RGB and, for the logo,
// in alpha (BC1 keeps one bit of it).
#include "codecs/BASISUCodec.h"
#include "support/ImageMetrics.h"
#include "support/SquishPeer.h"
#include "support/TestPhotos.h"

#include <gtest/gtest.h>
#include <squish.h>

#include <cstdio>
#include <vector>

using namespace moxtexture;

namespace
{

struct Result
{
    double rgb = 0, alpha = 0;
};

Result measure(const codectest::TestImage& photo, const uint8_t* decoded)
{
    return {codectest::psnrRGB(photo.rgba.data(), decoded, photo.pixels()),
            codectest::psnr({photo.rgba.data(), 4, 3}, {decoded, 4, 3}, photo.pixels())};
}

Result uastc(const codectest::TestImage& photo, LumakitCompressorQuality quality)
{
    const PixelType rgba('r', 'g', 'b', 'a', 8, 8, 8, 8);
    const CMOXTexture source(CMOXTextureHeader(rgba, photo.height, photo.width), photo.rgba.data());
    CMOXTexture blocks(CMOXTextureHeader(PixelType(LPF_BASISU_UASTC), photo.height, photo.width));
    EXPECT_NE(BASISUCompress(source, blocks, LPF_BASISU_UASTC, quality, 0), 0u);
    std::vector<uint8_t> decoded(photo.rgba.size());
    EXPECT_EQ(BASISUDecompress(blocks, decoded.data(), LPF_BASISU_UASTC, 0, 0, 0), decoded.size());
    return measure(photo, decoded.data());
}

Result bc1(const codectest::TestImage& photo)
{
    const int flags = squish::kDxt1 | squish::kColourClusterFit;
    const std::vector<uint8_t> blocks = codectest::squishCompress(photo.rgba.data(), photo.width, photo.height, flags);
    const std::vector<uint8_t> decoded = codectest::squishDecompress(blocks.data(), photo.width, photo.height, flags);
    return measure(photo, decoded.data());
}

} // namespace

TEST(BasisQuality, UASTCStaysTwoDecibelsAboveBC1)
{
    std::string error;
    const std::vector<codectest::TestImage> photos = codectest::loadTestPhotos(&error);
    ASSERT_FALSE(photos.empty()) << error;
    const LumakitCompressorQuality depths[] = {LCQ_Fastest, LCQ_Normal, LCQ_VeryHigh};

    std::printf("%-20s %10s %10s %10s %10s\n", "photo (dB)", "BC1", "UASTC 0", "UASTC 2", "UASTC 4");
    for (const codectest::TestImage& photo : photos)
    {
        const Result peer = bc1(photo);
        Result ours[3];
        for (unsigned i = 0; i < 3; ++i)
            ours[i] = uastc(photo, depths[i]);
        std::printf("%-20s %10.2f %10.2f %10.2f %10.2f\n", photo.name.c_str(), peer.rgb, ours[0].rgb, ours[1].rgb,
                    ours[2].rgb);
        EXPECT_GE(ours[1].rgb, peer.rgb + 2.0) << photo.name;
        EXPECT_GE(ours[2].rgb, ours[0].rgb - 0.01) << photo.name;
        if (photo.name == "logo")
        {
            std::printf("%-20s %10.2f %10.2f %10.2f %10.2f\n", "logo alpha", peer.alpha, ours[0].alpha,
                        ours[1].alpha, ours[2].alpha);
            EXPECT_GE(ours[1].alpha, peer.alpha + 2.0) << photo.name;
        }
    }
}
