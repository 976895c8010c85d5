/*
 * Builds the teapot mesh by mirroring the ten patch kinds into 32 patches, sampling each on a 5 x
 * 5 grid and welding the samples into shared vertices. One lookup table spans all patches, and its
 * key decides which samples become one vertex, summing their normals. The work is done in the Z-up
 * space of the control points. Only at the end are the vertices turned to Y up, centred and
 * scaled, and the triangles wound to agree with their normals.
 */
#include "media_gen/Teapot.h"

#include "media_gen/TeapotPatches.h"

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace
{

const int c_steps = 4;
const double c_pi = 3.14159265358979323846;

// Cubic Bernstein weights b and their derivatives d at t. The weights sum to 1 and the derivatives
// to 0; at t = 0.5 they are 0.125, 0.375, 0.375, 0.125 and -0.75, -0.75, 0.75, 0.75.
void Bernstein(double t, double b[4], double d[4])
{
    const double s = 1.0 - t;
    b[0] = s * s * s;
    b[1] = 3 * t * s * s;
    b[2] = 3 * t * t * s;
    b[3] = t * t * t;
    d[0] = -3 * s * s;
    d[1] = 3 * s * s - 6 * t * s;
    d[2] = 6 * t * s - 3 * t * t;
    d[3] = 3 * t * t;
}

struct SPatch
{
    // The kind selects the texture mapping; copy is the patch's running number, 0 to 31, and so
    // tells mirrored copies apart.
    int kind;
    int copy;
    SGenVec3 points[16];
    double parity; ///< -1 when mirrored once, which turns the surface inside out
};

// Position and the (unnormalised) cross product of the two tangents at (s, t); s runs
// along a row of control points, t across the rows.
void Evaluate(const SPatch& patch, double s, double t, SGenVec3& position, SGenVec3& tangentCross)
{
    double bs[4], ds[4], bt[4], dt[4];
    Bernstein(s, bs, ds);
    Bernstein(t, bt, dt);
    SGenVec3 ps, pt;
    position = {};
    for (int row = 0; row < 4; ++row)
    {
        for (int col = 0; col < 4; ++col)
        {
            const SGenVec3& p = patch.points[row * 4 + col];
            position = position + p * (bt[row] * bs[col]);
            ps = ps + p * (bt[row] * ds[col]);
            pt = pt + p * (dt[row] * bs[col]);
        }
    }
    tangentCross = Cross(ps, pt);
}

// Rounds to steps of 0.0001, so that samples computed from different patches compare equal despite
// rounding errors: 0.25 becomes 2500, and anything below 0.00005 in size becomes 0.
int64_t Quantise(double v)
{
    return std::llround(v * 1e4);
}

// Angle around the Z axis as a fraction of a turn, 0 to 1.
double AngleFraction(const SGenVec3& p)
{
    // atan2 gives -pi to pi, so the negative half is moved up by a full turn: the direction (0,
    // -1) yields 0.75 instead of -0.25.
    double a = std::atan2(p.y, p.x);
    if (a < 0)
        a += 2 * c_pi;
    return a / (2 * c_pi);
}

// Quantised position, mapping space, id within that space, then quantised u and v. Samples are
// welded only if all seven agree, so a texture seam keeps separate vertices at one position.
typedef std::tuple<int64_t, int64_t, int64_t, int, int, int64_t, int64_t> TKey;

} // namespace

SGenMesh MakeTeapot(const std::string& name, double scale)
{
    std::vector<SPatch> patches;
    for (int kind = 0; kind < 10; ++kind)
    {
        const double mirrors[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
        const int count = kind < c_teapotRotationalKinds ? 4 : 2;
        for (int m = 0; m < count; ++m)
        {
            const double sx = count == 4 ? mirrors[m][0] : 1.0;
            const double sy = count == 4 ? mirrors[m][1] : (m == 0 ? 1.0 : -1.0);
            SPatch patch;
            patch.kind = kind;
            patch.copy = int(patches.size());
            // Mirroring in both x and y is a half turn and keeps the orientation, hence the
            // product: -1 times -1 gives 1.
            patch.parity = sx * sy;
            for (int i = 0; i < 16; ++i)
            {
                const double* p = c_teapotPoints[c_teapotPatches[kind][i]];
                patch.points[i] = {p[0] * sx, p[1] * sy, p[2]};
            }
            patches.push_back(patch);
        }
    }

    // Outwards is where the upper body's normal leaves the axis.
    SGenVec3 probe, probeNormal;
    // The first four patches are the copies of kind 0, so index 4 is the unmirrored copy of kind
    // 1. Its parity is 1 and need not enter the sign.
    Evaluate(patches[4], 0.5, 0.5, probe, probeNormal);
    const double outwards = Dot(probeNormal, SGenVec3{probe.x, probe.y, 0}) > 0 ? 1.0 : -1.0;

    struct SWelded
    {
        SGenVec3 position;
        SGenVec3 normalSum;
        double u, v;
    };
    std::vector<SWelded> vertices;
    std::map<TKey, uint32_t> lookup;
    std::vector<uint32_t> triangles;

    for (const SPatch& patch : patches)
    {
        SGenVec3 centre, unused;
        Evaluate(patch, 0.5, 0.5, centre, unused);
        const double centreAngle = AngleFraction(centre);

        SGenVec3 grid[c_steps + 1][c_steps + 1];
        SGenVec3 normals[c_steps + 1][c_steps + 1];
        for (int j = 0; j <= c_steps; ++j)
        {
            for (int i = 0; i <= c_steps; ++i)
            {
                const double s = double(i) / c_steps;
                const double t = double(j) / c_steps;
                SGenVec3 n;
                Evaluate(patch, s, t, grid[i][j], n);
                if (Length(n) < 1e-9)
                {
                    // A row collapsed into one point: take the normal just beside it.
                    SGenVec3 p;
                    // Steps towards the inside of the patch, from t = 0 to 0.001 or from t = 1 to
                    // 0.999, so the tangents no longer vanish.
                    Evaluate(patch, s, t < 0.5 ? t + 1e-3 : t - 1e-3, p, n);
                }
                normals[i][j] = Normalize(n) * (patch.parity * outwards);
            }
        }

        auto same = [&](int i0, int j0, int i1, int j1)
        {
            const SGenVec3 d = grid[i0][j0] - grid[i1][j1];
            return Quantise(d.x) == 0 && Quantise(d.y) == 0 && Quantise(d.z) == 0;
        };
        // Returns the index of the welded vertex for a grid point, creating it on first use. Each
        // call adds the point's normal again, so a normal counts once per triangle corner that
        // uses it.
        auto vertex = [&](int i, int j)
        {
            const SGenVec3& p = grid[i][j];
            const double s = double(i) / c_steps;
            const double t = double(j) / c_steps;
            int space = 0;
            int id = 0;
            double u = s;
            double v = t;
            int64_t keyU = Quantise(s);
            int64_t keyV = Quantise(t);
            if (patch.kind <= 2)
            {
                // The copy number keeps these patches apart: their vertices are shared only within
                // one patch.
                id = patch.copy;
            }
            else if (patch.kind <= 4)
            {
                space = 1;
                id = patch.kind;
            }
            else if (patch.kind == 5)
            {
                space = 2;
                id = patch.kind;
                if (Quantise(p.x) == 0 && Quantise(p.y) == 0)
                {
                    // The angle is undefined on the axis. A fixed u and the key -1, which no real
                    // u can produce, let the bottom patches share one centre vertex.
                    u = 0.5;
                    keyU = -1;
                }
                else
                {
                    // The seam lies at angle 0. A patch centred past half a turn needs u = 1
                    // there, as 0 would run the whole texture backwards across its last quads.
                    u = AngleFraction(p);
                    if (u < 0.01 && centreAngle > 0.5)
                        u = 1.0;
                    keyU = Quantise(u);
                }
            }
            else if (patch.kind <= 7)
            {
                space = 3;
                // The two handle kinds take one half of v each. Kind 6 at t = 1 and kind 7 at t =
                // 0 both give v = 0.5 and key 10000, so they weld where they meet.
                v = (patch.kind - 6 + t) / 2;
                keyV = Quantise(patch.kind - 6 + t);
            }
            else
            {
                space = 4;
                id = patch.kind;
            }
            const TKey key{Quantise(p.x), Quantise(p.y), Quantise(p.z), space, id, keyU, keyV};
            auto found = lookup.find(key);
            if (found == lookup.end())
            {
                found = lookup.emplace(key, uint32_t(vertices.size())).first;
                vertices.push_back({p, SGenVec3{}, u, v});
            }
            vertices[found->second].normalSum = vertices[found->second].normalSum + normals[i][j];
            return found->second;
        };

        for (int j = 0; j < c_steps; ++j)
        {
            for (int i = 0; i < c_steps; ++i)
            {
                const int q[4][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
                const int halves[2][3] = {{0, 1, 2}, {0, 2, 3}};
                for (const auto& h : halves)
                {
                    const int* a = q[h[0]];
                    const int* b = q[h[1]];
                    const int* c = q[h[2]];
                    // Skipped before vertex is called, so an empty triangle adds neither vertices
                    // nor normals.
                    if (same(a[0], a[1], b[0], b[1]) || same(b[0], b[1], c[0], c[1]) ||
                        same(a[0], a[1], c[0], c[1]))
                        continue;
                    triangles.push_back(vertex(a[0], a[1]));
                    triangles.push_back(vertex(b[0], b[1]));
                    triangles.push_back(vertex(c[0], c[1]));
                }
            }
        }
    }

    // Z up to Y up, scaled, standing centred on the origin.
    const double height = 3.15;
    SGenMesh mesh;
    mesh.name = name;
    mesh.hasUV = true;
    for (const SWelded& w : vertices)
    {
        // A quarter turn about X, which keeps the handedness. Heights 0 to 3.15 become -1.575 to
        // 1.575 before scaling; normals take the turn alone.
        const SGenVec3 p{w.position.x, w.position.z - height / 2, -w.position.y};
        const SGenVec3 n{w.normalSum.x, w.normalSum.z, -w.normalSum.y};
        mesh.AddVertex(p * scale, n, w.u, w.v);
    }
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
    {
        const uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        // Mirrored patches come out wound the other way, so each triangle is tested against its
        // vertex normals and two corners are swapped if it faces inwards.
        const SGenVec3 face = Cross(mesh.Position(b) - mesh.Position(a), mesh.Position(c) - mesh.Position(a));
        if (Dot(face, mesh.Normal(a) + mesh.Normal(b) + mesh.Normal(c)) < 0.0)
            mesh.AddTriangle(a, c, b);
        else
            mesh.AddTriangle(a, b, c);
    }
    return mesh;
}
