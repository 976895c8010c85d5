#include "media_gen/RUVEVEncoder.h"

#include "codecs/RUVEVBlockOrder.h"
#include "codecs/RUVEVDecoder.h"

#include <cmath>

namespace
{

struct SColour
{
    double r, g, b;
};

double Luma(const uint8_t* p)
{
    return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
}

unsigned Quantise(double value, unsigned bits)
{
    const double top = double((1u << bits) - 1);
    const double q = std::round(value * top / 255.0);
    return unsigned(q < 0 ? 0 : q > top ? top : q);
}

// The dark and bright colours of the 8 x 8 pixels centred on block (bx, by), the
// surface wrapping round as the decoder's interpolation does.
void BlockColours(const SGenImage& image, unsigned bx, unsigned by, SColour& dark, SColour& bright)
{
    const int w = int(image.width);
    const int h = int(image.height);
    double mean = 0.0;
    const uint8_t* window[36];
    int n = 0;
    for (int dy = -1; dy < 5; ++dy)
    {
        for (int dx = -1; dx < 5; ++dx)
        {
            const int x = ((int(bx) * 4 + dx) % w + w) % w;
            const int y = ((int(by) * 4 + dy) % h + h) % h;
            window[n] = image.At(unsigned(x), unsigned(y));
            mean += Luma(window[n]);
            ++n;
        }
    }
    mean /= n;
    SColour sums[2] = {{0, 0, 0}, {0, 0, 0}};
    int counts[2] = {0, 0};
    for (int i = 0; i < n; ++i)
    {
        const int side = Luma(window[i]) > mean ? 1 : 0;
        sums[side].r += window[i][0];
        sums[side].g += window[i][1];
        sums[side].b += window[i][2];
        ++counts[side];
    }
    dark = {sums[0].r / counts[0], sums[0].g / counts[0], sums[0].b / counts[0]};
    bright = counts[1] ? SColour{sums[1].r / counts[1], sums[1].g / counts[1], sums[1].b / counts[1]} : dark;
}

void PutWord(uint8_t* p, uint32_t w)
{
    p[0] = uint8_t(w);
    p[1] = uint8_t(w >> 8);
    p[2] = uint8_t(w >> 16);
    p[3] = uint8_t(w >> 24);
}

} // namespace

SGenImage DecodeRUVEV4(const std::vector<uint8_t>& data, unsigned width, unsigned height)
{
    SGenImage out(width, height, 4);
    if (moxtexture::MOXTDecompressRUVEV(data.data(), 0, int(width), int(height), out.pixels.data()) == 0)
        return SGenImage();
    return out;
}

namespace
{

// Bilinear weights with which the decoder blends the colours of the four blocks
// around pixel (x, y): block centres sit at 4b + 2, the surface wraps round.
struct SPixelBlend
{
    unsigned block[4];
    double weight[4];
};

SPixelBlend Blend(unsigned x, unsigned y, unsigned blocksX, unsigned blocksY)
{
    const int fx = int(x) - 2;
    const int fy = int(y) - 2;
    const int px = fx < 0 ? -1 : fx / 4;
    const int py = fy < 0 ? -1 : fy / 4;
    const double dx = (fx - 4 * px) / 4.0;
    const double dy = (fy - 4 * py) / 4.0;
    const unsigned x0 = unsigned((px + int(blocksX)) % int(blocksX));
    const unsigned x1 = unsigned((px + 1) % int(blocksX));
    const unsigned y0 = unsigned((py + int(blocksY)) % int(blocksY));
    const unsigned y1 = unsigned((py + 1) % int(blocksY));
    return {{y0 * blocksX + x0, y0 * blocksX + x1, y1 * blocksX + x0, y1 * blocksX + x1},
            {(1 - dx) * (1 - dy), dx * (1 - dy), (1 - dx) * dy, dx * dy}};
}

uint32_t ColourWord(const SColour& dark, const SColour& bright)
{
    // Both colours opaque: A as 5:5:4 in the low half, B as 5:5:5 in the high half;
    // bit 0 clear selects the plain modulation mode.
    const uint32_t a =
        0x8000u | Quantise(dark.r, 5) << 10 | Quantise(dark.g, 5) << 5 | Quantise(dark.b, 4) << 1;
    const uint32_t b =
        0x8000u | Quantise(bright.r, 5) << 10 | Quantise(bright.g, 5) << 5 | Quantise(bright.b, 5);
    return a | b << 16;
}

const int c_weights[4] = {0, 3, 5, 8};

// Squared error of a float model of the decoder for the chosen weights. With the
// out-vectors given, also each block colour's descent direction (the residuals
// weighted by its share of every pixel) and the sum of its squared shares, which
// scales a Newton-like step.
double ModelError(const SGenImage& image, const std::vector<SColour>& dark,
                  const std::vector<SColour>& bright, const std::vector<int>& chosen, unsigned blocksX,
                  unsigned blocksY, std::vector<SColour>* gradA, std::vector<SColour>* gradB,
                  std::vector<double>* curvA = nullptr, std::vector<double>* curvB = nullptr)
{
    const size_t blocks = dark.size();
    if (gradA)
    {
        gradA->assign(blocks, {0, 0, 0});
        gradB->assign(blocks, {0, 0, 0});
        curvA->assign(blocks, 0.0);
        curvB->assign(blocks, 0.0);
    }
    double total = 0.0;
    for (unsigned y = 0; y < image.height; ++y)
    {
        for (unsigned x = 0; x < image.width; ++x)
        {
            const SPixelBlend blend = Blend(x, y, blocksX, blocksY);
            const double m = c_weights[chosen[size_t(y) * image.width + x]] / 8.0;
            SColour got{0, 0, 0};
            for (int i = 0; i < 4; ++i)
            {
                const SColour& a = dark[blend.block[i]];
                const SColour& b = bright[blend.block[i]];
                const double wa = blend.weight[i] * (1 - m);
                const double wb = blend.weight[i] * m;
                got.r += wa * a.r + wb * b.r;
                got.g += wa * a.g + wb * b.g;
                got.b += wa * a.b + wb * b.b;
            }
            const uint8_t* want = image.At(x, y);
            const SColour r{want[0] - got.r, want[1] - got.g, want[2] - got.b};
            total += r.r * r.r + r.g * r.g + r.b * r.b;
            if (!gradA)
                continue;
            for (int i = 0; i < 4; ++i)
            {
                const unsigned k = blend.block[i];
                const double wa = blend.weight[i] * (1 - m);
                const double wb = blend.weight[i] * m;
                SColour& ga = (*gradA)[k];
                SColour& gb = (*gradB)[k];
                ga = {ga.r + wa * r.r, ga.g + wa * r.g, ga.b + wa * r.b};
                gb = {gb.r + wb * r.r, gb.g + wb * r.g, gb.b + wb * r.b};
                // Every pixel is shared by four blocks with two colours each.
                (*curvA)[k] += 4 * wa * (wa + wb);
                (*curvB)[k] += 4 * wb * (wa + wb);
            }
        }
    }
    return total;
}

} // namespace

std::vector<uint8_t> EncodeRUVEV4(const SGenImage& image)
{
    const unsigned w = image.width;
    const unsigned h = image.height;
    if (image.channels != 4 || w < 8 || h < 8 || !moxtexture::ruvevIsPowerOfTwo(w) ||
        !moxtexture::ruvevIsPowerOfTwo(h))
        return {};
    const unsigned blocksX = w / 4;
    const unsigned blocksY = h / 4;
    const size_t blocks = size_t(blocksX) * blocksY;
    std::vector<uint8_t> data(blocks * 8, 0);
    std::vector<SColour> dark(blocks), bright(blocks);
    for (unsigned by = 0; by < blocksY; ++by)
        for (unsigned bx = 0; bx < blocksX; ++bx)
            BlockColours(image, bx, by, dark[by * blocksX + bx], bright[by * blocksX + bx]);

    auto write = [&](const std::vector<uint32_t>& modulation)
    {
        for (unsigned by = 0; by < blocksY; ++by)
        {
            for (unsigned bx = 0; bx < blocksX; ++bx)
            {
                const size_t k = size_t(by) * blocksX + bx;
                uint8_t* block = &data[size_t(moxtexture::ruvevMortonIndex(bx, by, blocksX, blocksY)) * 8];
                PutWord(block, modulation[k]);
                PutWord(block + 4, ColourWord(dark[k], bright[k]));
            }
        }
    };

    // The weight of every pixel: the one whose blend of the decoded, interpolated
    // colour fields comes closest. Decoding with every weight at 0 and then at 8 gives
    // those two fields exactly.
    std::vector<int> chosen(size_t(w) * h, 0);
    auto choose = [&]() -> bool
    {
        write(std::vector<uint32_t>(blocks, 0x00000000u));
        const SGenImage fieldA = DecodeRUVEV4(data, w, h);
        write(std::vector<uint32_t>(blocks, 0xFFFFFFFFu));
        const SGenImage fieldB = DecodeRUVEV4(data, w, h);
        if (fieldA.pixels.empty() || fieldB.pixels.empty())
            return false;
        std::vector<uint32_t> modulation(blocks, 0);
        for (unsigned y = 0; y < h; ++y)
        {
            for (unsigned x = 0; x < w; ++x)
            {
                const uint8_t* want = image.At(x, y);
                const uint8_t* a = fieldA.At(x, y);
                const uint8_t* b = fieldB.At(x, y);
                unsigned best = 0;
                long bestError = -1;
                for (unsigned m = 0; m < 4; ++m)
                {
                    long error = 0;
                    for (int c = 0; c < 3; ++c)
                    {
                        const long got = (long(a[c]) * (8 - c_weights[m]) + long(b[c]) * c_weights[m]) >> 3;
                        error += (got - want[c]) * (got - want[c]);
                    }
                    if (bestError < 0 || error < bestError)
                    {
                        bestError = error;
                        best = m;
                    }
                }
                chosen[size_t(y) * w + x] = int(best);
                modulation[(y / 4) * blocksX + x / 4] |= best << (2 * ((y % 4) * 4 + x % 4));
            }
        }
        write(modulation);
        return true;
    };

    // A few rounds of moving the block colours towards the least-squares fit for the
    // weights chosen, then choosing the weights again.
    for (int round = 0; round < 3; ++round)
    {
        if (!choose())
            return {};
        // Gradient steps on the squared error of a float model of the decoder, each
        // kept only when it lowers that error.
        double stepSize = 1.0;
        double error = ModelError(image, dark, bright, chosen, blocksX, blocksY, nullptr, nullptr);
        for (int step = 0; step < 6 && stepSize > 0.05; ++step)
        {
            std::vector<SColour> gradA, gradB;
            std::vector<double> curvA, curvB;
            ModelError(image, dark, bright, chosen, blocksX, blocksY, &gradA, &gradB, &curvA, &curvB);
            std::vector<SColour> tryDark = dark, tryBright = bright;
            auto move = [&](SColour& c, const SColour& g, double curvature)
            {
                if (curvature <= 1e-9)
                    return;
                auto clamp = [](double v) { return v < 0 ? 0.0 : v > 255 ? 255.0 : v; };
                const double k = stepSize / curvature;
                c = {clamp(c.r + k * g.r), clamp(c.g + k * g.g), clamp(c.b + k * g.b)};
            };
            for (size_t k = 0; k < blocks; ++k)
            {
                move(tryDark[k], gradA[k], curvA[k]);
                move(tryBright[k], gradB[k], curvB[k]);
            }
            const double tried =
                ModelError(image, tryDark, tryBright, chosen, blocksX, blocksY, nullptr, nullptr);
            if (tried < error)
            {
                error = tried;
                dark.swap(tryDark);
                bright.swap(tryBright);
            }
            else
            {
                stepSize /= 2;
            }
        }
    }
    if (!choose())
        return {};
    return data;
}
