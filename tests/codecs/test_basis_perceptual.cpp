// Both BASIS encoders measure the colours of sRGB sources as the eye sees them
// (green counting most, blue least) and those of linear sources channel by
// channel alike: on the test photographs, each choice wins by its own measure.
#include "codecs/BASISUCodec.h"
#include "support/TestPhotos.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace moxtexture;

namespace
{

// The middle 64 x 64 of a photograph.
std::vector<uint8_t> centre(const codectest::TestImage& photo, unsigned size)
{
    std::vector<uint8_t> out(size_t(size) * size * 4);
    // The photograph must be at least size texels in both directions: the subtraction is unsigned
    // and would wrap, so the test skips smaller ones before calling. A width of 101 gives x0 = 37
    // / 2 = 18, leaving the odd column on the right.
    const unsigned x0 = (photo.width - size) / 2, y0 = (photo.height - size) / 2;
    for (unsigned y = 0; y < size; ++y)
        std::memcpy(out.data() + size_t(y) * size * 4, photo.rgba.data() + (size_t(y0 + y) * photo.width + x0) * 4,
                    size_t(size) * 4);
    return out;
}

// Squared colour error with the channels weighted as given.
double weightedError(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const double weight[3])
{
    double sum = 0;
    for (size_t i = 0; i < a.size(); i += 4)
        for (unsigned c = 0; c < 3; ++c)
        {
            const double d = double(a[i + c]) - double(b[i + c]);
            sum += weight[c] * d * d;
        }
    return sum;
}

// The colour space goes into both headers, so the two calls made for one photograph and format
// differ in nothing but that field. Failed expectations are recorded without stopping, and the
// decoded texels are returned either way.
std::vector<uint8_t> roundTrip(const std::vector<uint8_t>& texels, unsigned size, LumakitPixelFormat format,
                               LumakitColourSpace space)
{
    const PixelType rgba('r', 'g', 'b', 'a', 8, 8, 8, 8);
    const CMOXTexture source(CMOXTextureHeader(rgba, size, size, 1, 1, 1, 1, space), texels.data());
    CMOXTexture blocks(CMOXTextureHeader(PixelType(format), size, size, 1, 1, 1, 1, space));
    EXPECT_NE(BASISUCompress(source, blocks, format, LCQ_Normal, 1), 0u);
    std::vector<uint8_t> decoded(texels.size());
    EXPECT_EQ(BASISUDecompress(blocks, decoded.data(), format, 0, 0, 0), decoded.size());
    return decoded;
}

} // namespace

TEST(BasisPerceptual, SRGBSourcesAreMeasuredAsTheEyeSeesThem)
{
    std::string error;
    const std::vector<codectest::TestImage> photos = codectest::loadTestPhotos(&error);
    ASSERT_FALSE(photos.empty()) << error;
    // An error of 10 in green costs 600 by the eye's weights and one in blue costs 100, while flat
    // charges 100 for either. Totals are therefore compared within one measure, not across the
    // two.
    const double eye[3] = {3, 6, 1}, flat[3] = {1, 1, 1};
    const unsigned size = 64;
    for (LumakitPixelFormat format : {LPF_BASISU_ETC1S, LPF_BASISU_UASTC})
    {
        SCOPED_TRACE(format == LPF_BASISU_ETC1S ? "ETC1S" : "UASTC");
        // Squared errors add up over the photographs, so a single one may go against the trend
        // without failing the test.
        double byEye[2] = {}, byChannel[2] = {}; // [linear, sRGB]
        bool differ = false;
        for (const codectest::TestImage& photo : photos)
        {
            // If this skipped every photograph, differ would stay false and the sums zero, so the
            // expectations below would fail rather than pass on no data.
            if (photo.width < size || photo.height < size)
                continue;
            const std::vector<uint8_t> texels = centre(photo, size);
            const std::vector<uint8_t> linear = roundTrip(texels, size, format, LCS_lRGB);
            const std::vector<uint8_t> srgb = roundTrip(texels, size, format, LCS_sRGB);
            differ = differ || linear != srgb;
            byEye[0] += weightedError(texels, linear, eye);
            byEye[1] += weightedError(texels, srgb, eye);
            byChannel[0] += weightedError(texels, linear, flat);
            byChannel[1] += weightedError(texels, srgb, flat);
        }
        EXPECT_TRUE(differ) << "the colour space changed nothing";
        EXPECT_LT(byEye[1], byEye[0]);
        EXPECT_LT(byChannel[0], byChannel[1]);
    }
}
