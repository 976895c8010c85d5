#pragma once

#include "media_gen/GenMesh.h"

#include <string>

// Primitive meshes of the built-in scenes. Y is up; the gizmos of lights and
// cameras point along -Y, the direction a light or camera node looks. Counts of
// vertices and triangles follow from the segment numbers given.

/** Box with a face of its own per side: 24 vertices, 12 triangles. */
SGenMesh MakeBox(const std::string& name, const SGenVec3& min, const SGenVec3& max, bool withUV);
/**
 * Square pyramid with its apex at the origin and its base depth below it along -Y; the
 * base is fanned around its centre: 17 vertices, 8 triangles.
 */
SGenMesh MakePyramid(const std::string& name, double depth, double halfSize);
/**
 * Cylinder around the Y axis from y0 to y1, without texture coordinates: the sides
 * share their vertices around (segments x (bands + 1)), each cap is fanned around a
 * centre vertex of its own.
 */
SGenMesh MakeCylinder(const std::string& name, double radius, double y0, double y1, int segments, int bands);
/**
 * Cone around the Y axis with its base at yBase and its apex at yApex, without texture
 * coordinates. The apex has one vertex per segment so that each side keeps its normal.
 */
SGenMesh MakeCone(const std::string& name, double radius, double yBase, double yApex, int segments,
                  int bands);
/**
 * Sphere around the origin with poles on the Y axis: `rings` circles of latitude between
 * the poles. Without texture coordinates each pole is one vertex; with them every circle
 * repeats its first vertex at u = 1 and each pole has one vertex per slice.
 */
SGenMesh MakeSphere(const std::string& name, double radius, int slices, int rings, bool withUV);
/** Square in the XZ plane facing +Y, divided into divisions x divisions cells. */
SGenMesh MakePlane(const std::string& name, double halfSize, int divisions);
/** Square in the XY plane facing +Z: 4 vertices, 2 triangles, texture coordinates. */
SGenMesh MakeQuad(const std::string& name, double halfSize);
/** Torus around the Y axis; the seams of both directions repeat their vertices. */
SGenMesh MakeTorus(const std::string& name, double majorRadius, double minorRadius, int majorSegments,
                   int minorSegments);
/** (p, q) torus knot swept by a tube; the seams of both directions repeat their vertices. */
SGenMesh MakeTorusKnot(const std::string& name, int p, int q, double radius, double tubeRadius, int segments,
                       int tubeSegments);
