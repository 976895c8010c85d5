// Blocks written by the ETC encoder decode through Mesa to exactly the texels the
// codec's decoder gives: every test photograph and generated image, every format
// (the signed EAC ones too) at efforts 0, 40 and 100, so every mode the encoder
// picks is read the same way by a GL driver.
#include "support/ETCEncodeHelpers.h"
#include "support/EtcGLReference.h"
#include "support/GeneratedImages.h"
#include "support/TestPhotos.h"

#include <gtest/gtest.h>

#include <vector>

using namespace moxtexture;

using EtcEncodeGLReference = codectest::EtcGLTest;

TEST_F(EtcEncodeGLReference, EncodedBlocksDecodeAsMesaDoes)
{
    std::string error;
    std::vector<codectest::TestImage> images = codectest::loadTestPhotos(&error);
    ASSERT_FALSE(images.empty()) << error;
    for (auto& g : codectest::generatedImages())
        images.push_back(g);
    for (const codectest::EtcGLFormat& f : codectest::kEtcGLFormats)
        for (LumakitCompressorQuality quality : {LCQ_Fastest, LCQ_Fast, LCQ_Normal})
        {
            int differences = 0;
            size_t compared = 0;
            for (const codectest::TestImage& image : images)
            {
                const auto blocks = codectest::etcEncode(image, f.format, quality, f.isSigned, 8);
                ASSERT_FALSE(blocks.empty()) << f.name << " " << image.name;
                differences +=
                    CountDifferences(f, blocks, image.width, image.height,
                                     "quality " + std::to_string(quality) + " " + image.name, compared);
            }
            EXPECT_EQ(differences, 0)
                << f.name << ": " << differences << " differences in " << compared << " values";
        }
}
