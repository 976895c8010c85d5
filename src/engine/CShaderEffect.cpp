/*
 * Computes the values that shader effects feed to their uniforms: light directions and positions
 * moved into a chosen space, and arrays of bone matrices for one batch of a mesh. Light data is
 * read from the scene by index and passes through a single matrix transform. Bone data is gathered
 * by GetBoneWorldArray, from which both GetBoneWorldITArray overloads derive their results. The
 * remaining functions read effect text from disk and make variants of it with the fragment shader
 * code the derived class supplies.
 */
#include "engine/CShaderEffect.h"

#include "engine/CScene.h"
#include "toolkit/MOXTMatrix.h"
#include "toolkit/MOXTModelKIVRecords.h"
#include "toolkit/MOXTGeometry.h"
#include "toolkit/MOXTJEXParser.h"
#include "toolkit/MOXTRegularFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{

MOXTVec4 Transform(const MOXTMat4& m, const MOXTVec4& v)
{
    MOXTVec4 out;
    MOXTTransform(&out, &v, &m);
    return out;
}

} // namespace

// A singular 3x3 (a bone scaled to nothing) has no normal matrix; the identity keeps the
// lighting defined instead of feeding infinities or NaN to the shader.
MOXTMat3 CShaderEffect::BoneNormalMatrix(const MOXTMat4& bone)
{
    const MOXTMat3 m(bone);
    const float* a = m.f;
    // Cofactors in the matrix's own element order, not transposed as for a plain inverse, so
    // dividing them by the determinant gives the transposed inverse directly. For a diagonal of 2,
    // 1, 1 the cofactors are 1, 2, 2 and the determinant 2, giving 0.5, 1, 1.
    const float c[9] = {
        a[4] * a[8] - a[5] * a[7],    -(a[3] * a[8] - a[5] * a[6]), a[3] * a[7] - a[4] * a[6],
        -(a[1] * a[8] - a[2] * a[7]), a[0] * a[8] - a[2] * a[6],    -(a[0] * a[7] - a[1] * a[6]),
        a[1] * a[5] - a[2] * a[4],    -(a[0] * a[5] - a[2] * a[3]), a[0] * a[4] - a[1] * a[3],
    };
    const float det = a[0] * c[0] + a[1] * c[1] + a[2] * c[2];
    MOXTMat3 result;
    if (det == 0.0f || !std::isfinite(det))
        return result;
    for (int i = 0; i < 9; ++i)
        result.f[i] = c[i] / det;
    // A tiny determinant passes the test above and can still overflow the division: 1 / 1e-40 is
    // beyond float range. One bad element discards the whole matrix.
    for (float v : result.f)
        if (!std::isfinite(v))
            return MOXTMat3();
    return result;
}

int CShaderEffect::BoneCount(int object) const
{
    const SKIVMesh* mesh = m_pScene->GetObjectMesh(object);
    return mesh ? static_cast<int>(mesh->boneIndices.numComponents) : 0;
}

MOXTVec4 CShaderEffect::GetLightDirWorldSpace(int light, int object) const
{
    // With w 0 an affine matrix's translation has no effect: moving by 5 along x shifts a light's
    // position but not its direction.
    const MOXTVec3 d = m_pScene->GetLightDirection(light, object);
    return MOXTVec4(d.x, d.y, d.z, 0.0f);
}

MOXTVec4 CShaderEffect::GetLightPosWorldSpace(int light, int object) const
{
    const MOXTVec4 p = m_pScene->GetLightPosition(light, object);
    return MOXTVec4(p.x, p.y, p.z, 1.0f);
}

MOXTVec4 CShaderEffect::GetLightDir(int light, int object, const MOXTMat4& m, bool asIs) const
{
    return Transform(asIs ? m : m.inverse(), GetLightDirWorldSpace(light, object));
}

MOXTVec4 CShaderEffect::GetLightPos(int light, int object, const MOXTMat4& m, bool asIs) const
{
    return Transform(asIs ? m : m.inverse(), GetLightPosWorldSpace(light, object));
}

std::string CShaderEffect::GetWhiteEffectFromMemory(const std::string& text)
{
    return ReplaceFragmentShader(text, GetWhiteFragShader());
}

std::string CShaderEffect::GetDepthComplexityEffectFromMemory(const std::string& text)
{
    return ReplaceFragmentShader(text, GetDepthComplexityFragShader());
}

std::string CShaderEffect::ReadFile(const char* path)
{
    // Only a regular file: a pipe under the name would hold the window until something wrote into it.
    // No larger a file than the parse of the effect takes.
    std::string bytes;
    if (!MOXTReadRegularFile(path, bytes, nullptr, CMOXTJEXParser::EffectFileSizeLimit()))
        return std::string();
    // The text ends at a NUL byte, as the parsers that read it would stop there too.
    const size_t end = bytes.find('\0');
    if (end != std::string::npos)
        bytes.resize(end);
    return bytes;
}

void CShaderEffect::GetBoneWorldArray(MOXTMat4** out, int* count, int object, unsigned batch) const
{
    // The sign is tested before the cast, since -1 would turn into a huge unsigned index.
    const SKIVMesh* mesh = object >= 0 ? GetMesh(static_cast<unsigned>(object)) : nullptr;
    if (!mesh || !mesh->batchBoneCounts || batch >= mesh->batchCount)
    {
        *count = 0;
        return;
    }
    const int bones = mesh->batchBoneCounts[batch];
    *count = bones > 0 ? bones : 0;
    if (*count == 0)
        return;
    MOXTMat4* matrices = new MOXTMat4[static_cast<size_t>(*count)];
    // Each batch owns batchBoneMax consecutive slots, however many it uses: with batchBoneMax 8,
    // bone 3 of batch 2 is slot 19.
    for (int i = 0; i < *count; ++i)
        matrices[i] =
            m_pScene->GetObjectBoneWorldMatrix(object, static_cast<int>(mesh->batchBoneMax * batch) + i);
    *out = matrices;
}

void CShaderEffect::GetBoneWorldITArray(MOXTMat4** out, int* count, int object, unsigned batch) const
{
    MOXTMat4* bones = nullptr;
    GetBoneWorldArray(&bones, count, object, batch);
    // A count of 0 means no array was allocated, so nothing has to be freed here.
    if (*count < 1)
        return;
    MOXTMat4* result = new MOXTMat4[static_cast<size_t>(*count)];
    for (int i = 0; i < *count; ++i)
        MOXTMatrixTransposeF(result[i], bones[i].inverse());
    delete[] bones;
    *out = result;
}

void CShaderEffect::GetBoneWorldITArray(MOXTMat3** out, int* count, int object, unsigned batch) const
{
    MOXTMat4* bones = nullptr;
    GetBoneWorldArray(&bones, count, object, batch);
    if (*count < 1)
        return;
    MOXTMat3* result = new MOXTMat3[static_cast<size_t>(*count)];
    // Unlike the 4x4 overload, which inverts the whole matrix, this one gives the identity for a
    // bone that cannot be inverted.
    for (int i = 0; i < *count; ++i)
        result[i] = BoneNormalMatrix(bones[i]);
    delete[] bones;
    *out = result;
}
