#pragma once

#include <string>
#include <vector>

/**
 * The large scene of the benchmarks: 100 meshes of 10,000 triangles each (1 million
 * triangles), grids of 101 x 51 vertices with positions, normals and one UV channel,
 * half of them interleaved, half with separate channels, 16-bit indices; one node per
 * mesh, side by side, no materials and no cameras. About 21.5 MB as a KIV file.
 */
namespace benchscene
{
constexpr unsigned c_Meshes = 100;
constexpr unsigned c_TrianglesPerMesh = 10000;

/** The scene's KIV file bytes, generated once per process. */
const std::vector<char>& LargeSceneFile();

/** Writes the scene to path; false when it cannot. */
bool WriteLargeScene(const std::string& path);
} // namespace benchscene
