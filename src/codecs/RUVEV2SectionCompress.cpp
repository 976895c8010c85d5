/*
 * Codes every 4 x 4 block of the source independently, in one pass, straight into 8 output bytes.
 * A scan of the block notes whether a pixel has alpha 0 and counts its distinct colours up to
 * three. One or two colours are indexed directly; from three on, fitBlock projects the pixels on
 * an axis, takes the outermost points as end colours and derives each index from the pixel's place
 * between them.
 */
#include "codecs/RUVEV2SectionCompress.h"

#include "codecs/MOXTCIIBlockData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace moxtexture
{

namespace
{

using Colour = Pixel<unsigned char, 4>;

// Alpha 0 and 255 count as the same when RGB matches, because a clear pixel is marked by index 2
// and needs no end colour of its own. (9, 9, 9, 0) and (9, 9, 9, 255) are one colour; alpha 0 and
// 254 make two.
bool sameColour(const Colour& a, const Colour& b)
{
    if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2])
        return false;
    auto extreme = [](unsigned char v) { return v == 0 || v == 255; };
    return a[3] == b[3] || (extreme(a[3]) && extreme(b[3]));
}

bool equal(const Colour& a, const Colour& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The weights sum to 100, so the result stays within 0 to 255: (200, 100, 50) gives 12450 / 100 =
// 124.
int luminance(const Colour& c)
{
    return (30 * c[0] + 59 * c[1] + 11 * c[2]) / 100;
}

uint32_t packed(const Colour& c)
{
    return uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24;
}

float dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
}

// The principal axis of the centred pixels d by power iteration from
// (1, 1, 1, 1); false when the covariance maps that start to zero.
bool principalAxis(const float (*d)[4], float* v)
{
    // The sums are not divided by 16: each round scales the vector to length 1, so a common factor
    // cannot change the axis.
    float cov[4][4] = {};
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                cov[j][k] += d[i][j] * d[i][k];
    for (int c = 0; c < 4; ++c)
        v[c] = 1.0f;
    for (int n = 0; n < 100; ++n)
    {
        float next[4];
        for (int j = 0; j < 4; ++j)
            next[j] = cov[j][0] * v[0] + cov[j][1] * v[1] + cov[j][2] * v[2] + cov[j][3] * v[3];
        const float len = std::sqrt(dot(next, next));
        // The negated test also catches NaN. Pixels in which red rises exactly as much as green
        // falls give covariance rows that sum to zero, and leave here.
        if (!(len > 0.0f))
            return false;
        float change = 0;
        for (int c = 0; c < 4; ++c)
        {
            next[c] /= len;
            change += (next[c] - v[c]) * (next[c] - v[c]);
        }
        std::memcpy(v, next, sizeof next);
        if (std::sqrt(change) < 1e-5f)
            break;
    }
    return true;
}

// Fitted block: end colours a and b and every pixel's index.
void fitBlock(const Colour* p, bool transparent, Colour& a, Colour& b, unsigned char* index)
{
    float mean[4] = {};
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 4; ++c)
            mean[c] += p[i][c];
    for (int c = 0; c < 4; ++c)
        mean[c] *= 0.0625f;
    float d[16][4];
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 4; ++c)
            d[i][c] = float(p[i][c]) - mean[c];

    float v[4];
    if (!principalAxis(d, v))
    {
        // No axis from the covariance: the diagonal of the RGBA bounding box.
        float len = 0;
        for (int c = 0; c < 4; ++c)
        {
            unsigned char lo = 255, hi = 0;
            for (int i = 0; i < 16; ++i)
            {
                lo = std::min(lo, p[i][c]);
                hi = std::max(hi, p[i][c]);
            }
            // Only blocks with at least three distinct colours reach this function, so some
            // channel has hi above lo and the divisor len is not zero.
            v[c] = float(hi - lo);
            len += v[c] * v[c];
        }
        len = std::sqrt(len);
        for (int c = 0; c < 4; ++c)
            v[c] /= len;
    }

    float smax = 0, smin = 0;
    for (int i = 0; i < 16; ++i)
    {
        const float s = dot(d[i], v);
        if (s > smax)
            smax = s;
        if (s < smin)
            smin = s;
    }
    float vmax[4], vmin[4];
    Colour cmax, cmin;
    for (int c = 0; c < 4; ++c)
    {
        vmax[c] = smax * v[c];
        vmin[c] = smin * v[c];
        // Only the stored colours are clamped and cut to bytes; the index search below keeps
        // working with the unclamped offsets.
        cmax[c] = static_cast<unsigned char>(std::min(std::max(mean[c] + vmax[c], 0.0f), 255.0f));
        cmin[c] = static_cast<unsigned char>(std::min(std::max(mean[c] + vmin[c], 0.0f), 255.0f));
    }
    // The darker end becomes a, with the packed bytes settling equal luminance. The offsets swap
    // along with the colours, or t would run from b to a and mirror the indices.
    const int lmin = luminance(cmin), lmax = luminance(cmax);
    const bool minFirst = lmin < lmax || (lmin == lmax && packed(cmin) < packed(cmax));
    a = minFirst ? cmin : cmax;
    b = minFirst ? cmax : cmin;
    const float* va = minFirst ? vmin : vmax;
    const float* vb = minFirst ? vmax : vmin;

    float u[4];
    for (int c = 0; c < 4; ++c)
        u[c] = vb[c] - va[c];
    const float len2 = dot(u, u);
    if (!(len2 > 0.0f))
    {
        // The ends coincide: one colour.
        b = a;
        for (int i = 0; i < 16; ++i)
            index[i] = transparent && p[i][3] == 0 ? 2 : 0;
        return;
    }
    // Dividing by the squared length makes t 0 at a and 1 at b. With ends at -10 and 30 on one
    // channel, u is 40 / 1600 = 0.025 and a pixel at the mean gets t = 10 * 0.025 = 0.25.
    for (int c = 0; c < 4; ++c)
        u[c] /= len2;
    for (int i = 0; i < 16; ++i)
    {
        float rel[4];
        for (int c = 0; c < 4; ++c)
            rel[c] = d[i][c] - va[c];
        const float t = dot(rel, u);
        // The cuts 0.25 and 0.75 lie midway between the shares 0, 1/2 and 1, index 2 being
        // reserved for clear pixels.
        if (transparent)
            index[i] = p[i][3] == 0 ? 2 : t < 0.25f ? 0 : t < 0.75f ? 1 : 3;
        else
            index[i] = t < 0.1875f ? 0 : t < 0.5f ? 1 : double(t) < 0.8175 ? 2 : 3;
    }
}

} // namespace

bool RUVEV2SectionCompress(const void* src, void* dst, const unsigned int& width, const unsigned int& height)
{
    const Colour* pixels = static_cast<const Colour*>(src);
    unsigned char* out = static_cast<unsigned char*>(dst);
    for (unsigned int by = 0; by < height / 4; ++by)
        for (unsigned int bx = 0; bx < width / 4; ++bx, out += 8)
        {
            Colour p[16];
            bool transparent = false;
            for (unsigned y = 0; y < 4; ++y)
                for (unsigned x = 0; x < 4; ++x)
                {
                    p[y * 4 + x] = pixels[size_t(by * 4 + y) * width + bx * 4 + x];
                    transparent = transparent || p[y * 4 + x][3] == 0;
                }
            // Holds two colours at most; a third only raises count to 3, which ends the scan and
            // selects the fit.
            Colour list[2] = {p[0], p[0]};
            int count = 1;
            for (int i = 1; i < 16 && count < 3; ++i)
            {
                bool listed = false;
                for (int k = 0; k < count && k < 2; ++k)
                    listed = listed || sameColour(p[i], list[k]);
                if (!listed)
                {
                    if (count < 2)
                        list[count] = p[i];
                    ++count;
                }
            }

            Colour a, b;
            unsigned char index[16];
            if (count == 1)
            {
                a = b = p[0];
                for (int i = 0; i < 16; ++i)
                    index[i] = !transparent ? 0 : p[i][3] == 0 ? 2 : 1;
            }
            else if (count == 2)
            {
                a = list[0];
                b = list[1];
                for (int i = 0; i < 16; ++i)
                    index[i] = transparent && p[i][3] == 0 ? 2 : equal(p[i], b) ? 3 : 0;
            }
            else
                fitBlock(p, transparent, a, b, index);

            MOXTCIIBlockData block;
            block.colourData = transparent ? 1u : 0x8000u;
            block.setColours(a, b);
            // Pixel i takes bits 2i and 2i + 1, so pixel 5 lands in bits 10 and 11. The OR relies
            // on modulationData starting at zero.
            for (int i = 0; i < 16; ++i)
                block.modulationData |= uint32_t(index[i]) << (2 * i);
            // Storing byte by byte, lowest first, gives little-endian words on any host.
            for (int k = 0; k < 4; ++k)
            {
                out[k] = static_cast<unsigned char>(block.modulationData >> (8 * k));
                out[4 + k] = static_cast<unsigned char>(block.colourData >> (8 * k));
            }
        }
    return true;
}

} // namespace moxtexture
