/*
 * Computes square texture images from formulas, with no input but the size and, for cube maps, the
 * face. The pattern functions visit every texel at its centre or by its cell and store the result
 * through Byte, which rounds and clamps. BasePattern and NormalPattern sample the same tile
 * layout, so colours and bumps line up. ReflectionPattern and CubeFacePattern look up the same
 * Environment by direction and thus show one scene in two mappings.
 */
#include "media_gen/TexturePatterns.h"

#include <cmath>

namespace
{

const double c_pi = 3.14159265358979323846;

// Clamps before the cast, since converting an out-of-range double to uint8_t is undefined: -3
// gives 0 and 260 gives 255.
uint8_t Byte(double v)
{
    const double r = std::round(v);
    return uint8_t(r < 0 ? 0 : r > 255 ? 255 : r);
}

// Writes four channels, so the image must have been made with four; ThicknessPattern stores its
// single channel directly.
void Put(SGenImage& image, unsigned x, unsigned y, double r, double g, double b, double a = 255)
{
    uint8_t* p = image.At(x, y);
    p[0] = Byte(r);
    p[1] = Byte(g);
    p[2] = Byte(b);
    p[3] = Byte(a);
}

// Small repeatable hash of a cell, 0 to 1.
double CellNoise(int x, int y)
{
    // Unsigned arithmetic wraps by definition, so the result is the same on every platform, for
    // negative cells too. Cell (0, 0) yields exactly 0.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double(h ^ (h >> 16)) / 4294967295.0;
}

// Distance (0 at the edge, 1 in the middle) inside the tile grid of BasePattern, and
// the tile's own number.
double TileInterior(double u, double v, int& tileX, int& tileY)
{
    const int rows = 4;
    const double fy = v * rows;
    tileY = int(std::floor(fy));
    // Odd rows are moved by half a tile, as in brickwork. Row -1 counts as odd like row 3, so the
    // layout also repeats for v just outside 0 to 1.
    const double shift = (tileY & 1) ? 0.5 : 0.0;
    const double fx = u * rows + shift;
    tileX = int(std::floor(fx));
    const double dx = fx - tileX;
    const double dy = fy - tileY;
    // Distance to the nearest of the four sides in tile units, which peaks at 0.5 in the middle of
    // a tile.
    const double edge = std::fmin(std::fmin(dx, 1 - dx), std::fmin(dy, 1 - dy));
    // Gives both halves of a tile cut by the image border the same number: in row 1, u = 0.05
    // lands in tile 0 and u = 0.95 in tile 4, which wraps to 0. The second modulo handles negative
    // numbers.
    tileX = ((tileX % rows) + rows) % rows;
    return edge;
}

// Height profile of a tile: 0 in the grout, a linear ramp over the bevel, 1 from edge distance
// 0.11 inwards. A distance of 0.07 gives (0.07 - 0.03) / 0.08 = 0.5.
double TileHeight(double u, double v)
{
    int tx, ty;
    const double edge = TileInterior(u, v, tx, ty);
    const double grout = 0.03;
    const double bevel = 0.08;
    if (edge < grout)
        return 0.0;
    if (edge < grout + bevel)
        return (edge - grout) / bevel;
    return 1.0;
}

// Colour of the environment in direction d (Y up).
void Environment(double dx, double dy, double dz, double& r, double& g, double& b)
{
    // Callers may pass any length except zero; cube-face directions are longer than 1 away from
    // the face centre. The shading below relies on unit length.
    const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
    dx /= len;
    dy /= len;
    dz /= len;
    if (dy >= 0)
    {
        // t is 1 at the horizon and falls quickly to 0 overhead, blending from (240, 245, 250) to
        // (70, 120, 220).
        const double t = std::pow(1.0 - dy, 3.0);
        r = 70 + 170 * t;
        g = 120 + 125 * t;
        b = 220 + 30 * t;
        // A sun high in the -Z sky.
        const double sun = dx * 0.0 + dy * 0.6 + dz * -0.8;
        // The dot product with the unit sun direction is the cosine of the angle between them, so
        // 0.97 makes a disk of about 14 degrees radius.
        if (sun > 0.97)
        {
            r = g = 255;
            b = 230;
        }
    }
    else
    {
        const double t = std::pow(1.0 + dy, 4.0);
        r = 90 + 60 * t;
        g = 75 + 55 * t;
        b = 55 + 45 * t;
        // Field stripes on the ground.
        if (std::fmod(std::fabs(dx / (-dy + 0.05)) * 2.0, 1.0) < 0.1)
        {
            r *= 0.8;
            g *= 0.9;
        }
    }
}

} // namespace

SGenImage DefaultPattern(unsigned size)
{
    SGenImage image(size, size, 4);
    // Eight cells each way, 32 texels wide at size 256. A size from 1 to 7 would make the cell 0
    // and the divisions below invalid.
    const unsigned cell = size / 8;
    for (unsigned y = 0; y < size; ++y)
    {
        for (unsigned x = 0; x < size; ++x)
        {
            const unsigned cx = x / cell;
            const unsigned cy = y / cell;
            double v = ((cx + cy) & 1) ? 235 : 190;
            const unsigned lx = x % cell;
            const unsigned ly = y % cell;
            if (lx < 2 || ly < 2)
                v = 120;
            double r = v, g = v, b = v;
            // Cells on the diagonal have an even index sum, so v is 190 here and the tint comes
            // out as (143, 162, 190). The grid lines stay grey.
            if (cx == cy && lx >= 2 && ly >= 2)
            {
                r = v * 0.75;
                g = v * 0.85;
                b = v;
            }
            Put(image, x, y, r, g, b);
        }
    }
    return image;
}

SGenImage BasePattern(unsigned size)
{
    SGenImage image(size, size, 4);
    for (unsigned y = 0; y < size; ++y)
    {
        for (unsigned x = 0; x < size; ++x)
        {
            const double u = (x + 0.5) / size;
            const double v = (y + 0.5) / size;
            int tx, ty;
            TileInterior(u, v, tx, ty);
            const double h = TileHeight(u, v);
            const double tint = CellNoise(tx, ty);
            // Whole numbers of waves, 24 across and 20 down, let the grain continue without a seam
            // when the texture repeats.
            const double grain = 8.0 * std::sin(u * 2 * c_pi * 24) * std::sin(v * 2 * c_pi * 20);
            // Grout is darkened to 0.55 of the colour, the tile's top keeps all of it.
            const double shade = 0.55 + 0.45 * h;
            Put(image, x, y, (200 + 40 * tint + grain) * shade, (160 + 30 * tint + grain) * shade,
                (110 + 20 * (1 - tint) + grain) * shade);
        }
    }
    return image;
}

SGenImage NormalPattern(unsigned size)
{
    SGenImage image(size, size, 4);
    const double step = 1.0 / size;
    const double depth = 6.0; // height units per texel across the bevel
    for (unsigned y = 0; y < size; ++y)
    {
        for (unsigned x = 0; x < size; ++x)
        {
            const double u = (x + 0.5) * step;
            const double v = (y + 0.5) * step;
            // Central differences over two texels, hence the division by 2 below. At size 256 a
            // bevel gives 0.39 and a slope of 1.17; doubling the size halves both.
            const double hx = TileHeight(u + step, v) - TileHeight(u - step, v);
            const double hy = TileHeight(u, v + step) - TileHeight(u, v - step);
            double nx = -hx * depth / 2;
            double ny = -hy * depth / 2;
            double nz = 1.0;
            const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
            nx /= len;
            ny /= len;
            nz /= len;
            // Maps -1 to 1 onto 0 to 255, so a flat spot becomes (128, 128, 255). The height
            // itself goes into alpha.
            Put(image, x, y, 127.5 + 127.5 * nx, 127.5 + 127.5 * ny, 127.5 + 127.5 * nz,
                255 * TileHeight(u, v));
        }
    }
    return image;
}

SGenImage ReflectionPattern(unsigned size)
{
    SGenImage image(size, size, 4);
    for (unsigned y = 0; y < size; ++y)
    {
        for (unsigned x = 0; x < size; ++x)
        {
            // Mirror ball: the point of the unit disk gives the ball's normal; the view
            // looks along -Z, so the reflected direction follows from that normal.
            const double px = 2 * (x + 0.5) / size - 1;
            // Flipped because rows run downwards while Y points up.
            const double py = 1 - 2 * (y + 0.5) / size;
            const double rr = px * px + py * py;
            double r, g, b;
            if (rr >= 1.0)
            {
                // Outside the ball's disk the texels take direction (0, 0, 1), the same as the
                // ball's centre reflects.
                Environment(0, 0, 1, r, g, b);
            }
            else
            {
                const double nz = std::sqrt(1 - rr);
                const double dot = nz; // view (0, 0, 1) towards the viewer
                // The reflection 2 (n . v) n - v with v = (0, 0, 1). Half-way up at py = 0.707, nz
                // is 0.707 too and the direction is (0, 1, 0), straight up.
                Environment(2 * dot * px, 2 * dot * py, 2 * dot * nz - 1, r, g, b);
            }
            Put(image, x, y, r, g, b);
        }
    }
    return image;
}

SGenImage RefractionPattern(unsigned size)
{
    SGenImage image(size, size, 4);
    for (unsigned y = 0; y < size; ++y)
    {
        for (unsigned x = 0; x < size; ++x)
        {
            const double u = 2 * c_pi * (x + 0.5) / size;
            const double v = 2 * c_pi * (y + 0.5) / size;
            // u and v enter only in whole multiples of a full turn, so the pattern repeats without
            // a seam.
            const double w = std::sin(3 * u + 2 * std::sin(2 * v)) + std::sin(4 * v + 1.5 * std::sin(3 * u)) +
                             0.5 * std::sin(5 * (u + v));
            // Zero crossings of the sine give 1 and the sixth power narrows them to thin bright
            // lines on a darker ground.
            const double caustic = std::pow(1.0 - std::fabs(std::sin(w * 1.4)), 6.0);
            Put(image, x, y, 30 + 180 * caustic, 110 + 140 * caustic, 150 + 100 * caustic);
        }
    }
    return image;
}

SGenImage CubeFacePattern(unsigned size, int face)
{
    SGenImage image(size, size, 4);
    for (unsigned y = 0; y < size; ++y)
    {
        for (unsigned x = 0; x < size; ++x)
        {
            // Face coordinates as the usual cube-map convention lays them out.
            const double s = 2 * (x + 0.5) / size - 1;
            const double t = 2 * (y + 0.5) / size - 1;
            double dx = 0, dy = 0, dz = 0;
            // Neighbouring faces agree along their edges: face 0 at s = -1 and face 4 at s = 1
            // both give (1, -t, 1). Any number outside 0 to 4 is treated as the -Z face.
            switch (face)
            {
            case 0:
                dx = 1;
                dy = -t;
                dz = -s;
                break;
            case 1:
                dx = -1;
                dy = -t;
                dz = s;
                break;
            case 2:
                dx = s;
                dy = 1;
                dz = t;
                break;
            case 3:
                dx = s;
                dy = -1;
                dz = -t;
                break;
            case 4:
                dx = s;
                dy = -t;
                dz = 1;
                break;
            default:
                dx = -s;
                dy = -t;
                dz = -1;
                break;
            }
            double r, g, b;
            Environment(dx, dy, dz, r, g, b);
            Put(image, x, y, r, g, b);
        }
    }
    return image;
}

SGenImage ThicknessPattern(unsigned size)
{
    SGenImage image(size, size, 1);
    for (unsigned y = 0; y < size; ++y)
    {
        for (unsigned x = 0; x < size; ++x)
        {
            const double u = 2 * c_pi * (x + 0.5) / size;
            const double v = 2 * c_pi * (y + 0.5) / size;
            // The amplitudes sum to 2.5, so the stored value stays within 3 to 253 and is never
            // clamped. Whole multiples of u and v make it tile.
            const double swirl = std::sin(u + 1.3 * std::sin(v)) + std::sin(2 * v + std::sin(2 * u)) +
                                 0.5 * std::sin(3 * u - 2 * v);
            image.At(x, y)[0] = Byte(128 + 50 * swirl);
        }
    }
    return image;
}
