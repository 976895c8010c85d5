/*
 * Computes what a frame needs before anything is drawn: projection and view matrices, the
 * on-screen scale, colours and positions of gizmos, and the vertices of the grid and axis lines.
 * The matrix functions share one layout, with the translation in elements 12 to 14, and Projection
 * and View must be given the same coordinate system to agree on handedness. LineVertex produces
 * the vertices of every line table here. Nothing is kept between calls except the constant axis
 * tables, each built on its first use.
 */
#include "engine/RenderPassMaths.h"

#include <cmath>

namespace RenderPassMaths
{

MOXTMat4 Projection(int coordSystem, float fov, float aspect, float n, float f)
{
    // Tangent of half the vertical angle, so a fov of pi/2 gives t = 1 and p.f[5] = 1. The fov and
    // aspect must not be zero and n must differ from f, since all of them end up in divisors.
    const float t = std::tan(fov * 0.5f);
    MOXTMat4 p;
    // Just five elements are set below; the rest, p.f[15] among them, have to be zero.
    for (float& e : p.f)
        e = 0.0f;
    p.f[0] = 1.0f / (aspect * t);
    p.f[5] = 1.0f / t;
    switch (coordSystem)
    {
    case 0:
        // With n = 1 and f = 3 both p.f[10] and p.f[14] are -1.5: z = -1 gives 0 and z = -3 gives
        // 3, which divided by w = 3 is depth 1.
        p.f[10] = f / (n - f);
        p.f[11] = -1.0f;
        p.f[14] = n * f / (n - f);
        break;
    case 1:
        p.f[10] = f / (f - n);
        // Here w is +z, as the view looks along positive z; the other cases use -z.
        p.f[11] = 1.0f;
        p.f[14] = n * f / (n - f);
        break;
    default:
        // The scene model hands out 0, 1 or 2 only; anything else is drawn like the default.
        p.f[10] = (n + f) / (n - f);
        p.f[11] = -1.0f;
        p.f[14] = 2.0f * n * f / (n - f);
        break;
    }
    return p;
}

MOXTMat4 View(const SCamera& camera, int coordSystem)
{
    // The same split as in Projection: every value but 1 pairs with a w of -z.
    return MOXTMat4::LookAt(camera.position, camera.target, camera.up, coordSystem != 1);
}

MOXTMat4 Translation(float x, float y, float z)
{
    MOXTMat4 m;
    MOXTMatrixTranslationF(m, x, y, z);
    return m;
}

float ScaleFactor(const MOXTMat4& m)
{
    // The mean of the unit cube's eight corners, each transformed and weighted 0.125.
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (int corner = 0; corner < 8; ++corner)
    {
        // The three low bits of corner choose x, y and z, so 0 to 7 visits each corner once.
        const float x = (corner & 1) ? 1.0f : 0.0f;
        const float y = (corner & 2) ? 1.0f : 0.0f;
        const float z = (corner & 4) ? 1.0f : 0.0f;
        for (int k = 0; k < 3; ++k)
            sum[k] += 0.125f * (m.f[k] * x + m.f[4 + k] * y + m.f[8 + k] * z + m.f[12 + k]);
    }
    // For an affine matrix this mean equals the transformed point (0.5, 0.5, 0.5); the fourth row
    // is ignored, so a projection must not be multiplied in.
    const MOXTVec3 centre(sum[0], sum[1], sum[2]);
    return static_cast<float>(0.0002 * static_cast<double>(MOXTMatrixVec3LengthF(centre)));
}

namespace
{
float PartShade(int part)
{
    // Part 0 gives 0.2 and part 1 gives 0.8; there is no clamp, so part 2 would already exceed 1.
    return 0.6f * static_cast<float>(part) + 0.2f;
}
} // namespace

MOXTVec4 InfoObjectColourLight(int part)
{
    return MOXTVec4(1.0f, 1.0f, PartShade(part), 1.0f);
}

MOXTVec4 InfoObjectColourCamera(int part)
{
    const float c = PartShade(part);
    return MOXTVec4(c, 1.0f, c, 1.0f);
}

SLineVertex LineVertex(float x, float y, float z, uint32_t argb)
{
    SLineVertex v;
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    // The casts keep the low byte: 0xFFFF0000 shifted by 16 is 0xFFFF, stored as red 255.
    v.colour[0] = static_cast<uint8_t>(argb >> 16);
    v.colour[1] = static_cast<uint8_t>(argb >> 8);
    v.colour[2] = static_cast<uint8_t>(argb);
    v.colour[3] = static_cast<uint8_t>(argb >> 24);
    return v;
}

void BuildGrid(float r, uint32_t colourA, uint32_t colourB, std::vector<SLineVertex>& fine,
               std::vector<SLineVertex>& centre)
{
    // 45 lines enclose 44 gaps, so r = 22 gives a step of 1.
    const float step = (r + r) / 44.0f;
    fine.clear();
    fine.reserve(180);
    float x = -r;
    for (int i = 0; i < 45; ++i, x += step)
    {
        fine.push_back(LineVertex(x, 0.0f, r, colourB));
        fine.push_back(LineVertex(x, 0.0f, -r, colourB));
    }
    float z = r;
    for (int i = 0; i < 45; ++i, z -= step)
    {
        fine.push_back(LineVertex(r, 0.0f, z, colourB));
        fine.push_back(LineVertex(-r, 0.0f, z, colourB));
    }
    centre = {LineVertex(-r, 0.0f, 0.0f, colourA), LineVertex(r, 0.0f, 0.0f, colourA),
              LineVertex(0.0f, 0.0f, -r, colourA), LineVertex(0.0f, 0.0f, r, colourA)};
}

namespace
{
const uint32_t c_red = 0xFFFF0000u;
const uint32_t c_green = 0xFF00FF00u;
const uint32_t c_blue = 0xFF0000FFu;
} // namespace

const std::vector<SLineVertex>& AxisLines()
{
    // Each pair of vertices is one line; the returned reference stays valid until the program
    // exits.
    static const std::vector<SLineVertex> lines = {
        LineVertex(0, 0, 0, c_red),     LineVertex(300, 0, 0, c_red), LineVertex(0, 0, 0, c_green),
        LineVertex(0, 300, 0, c_green), LineVertex(0, 0, 0, c_blue),  LineVertex(0, 0, 300, c_blue)};
    return lines;
}

const std::vector<SLineVertex>& AxisLetterX()
{
    static const std::vector<SLineVertex> lines = {
        LineVertex(10, 15, 0, c_red), LineVertex(-10, -15, 0, c_red), LineVertex(10, -15, 0, c_red),
        LineVertex(-10, 15, 0, c_red)};
    return lines;
}

const std::vector<SLineVertex>& AxisLetterY()
{
    static const std::vector<SLineVertex> lines = {
        LineVertex(10, 15, 0, c_green), LineVertex(0, 0, 0, c_green), LineVertex(-10, 15, 0, c_green),
        LineVertex(0, 0, 0, c_green),   LineVertex(0, 0, 0, c_green), LineVertex(0, -15, 0, c_green)};
    return lines;
}

const std::vector<SLineVertex>& AxisLetterZ()
{
    static const std::vector<SLineVertex> lines = {
        LineVertex(10, 15, 0, c_blue),   LineVertex(-10, 15, 0, c_blue), LineVertex(10, 15, 0, c_blue),
        LineVertex(-10, -15, 0, c_blue), LineVertex(10, -15, 0, c_blue), LineVertex(-10, -15, 0, c_blue)};
    return lines;
}

MOXTVec3 DirectionalGizmoPosition(const MOXTVec3& c, float r, const MOXTVec4& d)
{
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w);
    // A light without direction would divide by zero; it stands at the scene centre instead.
    if (!(length > 0.0f))
        return c;
    // Dividing by length here normalises d: r = 10 and d = (0, -2, 0, 0) give k = 10 and a point
    // 20 above c.
    const float k = 2.0f * r / length;
    return MOXTVec3(c.x - k * d.x, c.y - k * d.y, c.z - k * d.z);
}

} // namespace RenderPassMaths
