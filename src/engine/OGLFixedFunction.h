#pragma once

#include "toolkit/MOXTVector.h"

class CScene;
struct SKIVMesh;

/// What the two fixed-function effects share: the light of GL_LIGHT1 and the client arrays.
namespace OGLFixedFunction
{

/// The GL_POSITION of GL_LIGHT1 for an object with this world matrix, to be given while the
/// modelview matrix is the world-view matrix: a directional light from world (1, 1, 1) without
/// scene lights, the negated direction of a directional first light, otherwise the first light's
/// position brought into the object's space (its own w kept).
MOXTVec4 LightPosition(const CScene& scene, const MOXTMat4& world);

/// Points the client vertex, normal and (with texCoords) first texture-coordinate arrays at one
/// bone batch of the mesh, always as floats; nothing for a mesh without vertices.
void SetClientArrays(const SKIVMesh& mesh, unsigned batch, bool texCoords);

} // namespace OGLFixedFunction
