/*
 * Sets up the GL for drawing one node with an effect and resets it afterwards. InitNode sets
 * blending, activates the program and, through SetAllUniforms and SetUniforms, points the vertex
 * attributes at the mesh and uploads the uniforms; InitBoneBatch then adds the bone matrices of a
 * batch, and Disable puts the state back after the draw. GetUniformData is the centre: it turns a
 * semantic id into a typed value, which Upload sends to the GL and the uniform listing prints.
 * Uploads go to the program in use, so activation has to come before them.
 */
#include "engine/COGLShaderEffect.h"

#include "engine/COGLTexture.h"
#include "engine/CRenderPass.h"
#include "engine/CScene.h"
#include "engine/IEngineHost.h"
#include "engine/KIVUtils.h"
#include "engine/OGLUtils.h"
#include "engine/SCamera.h"
#include "engine/SGenericUniform.h"
#include "engine/SMouseData.h"
#include "engine/SceneMisc.h"
#include "toolkit/MOXTJEXParser.h"
#include "toolkit/MOXTMatrix.h"
#include "toolkit/MOXTModelKIVRecords.h"
#include "toolkit_gl/MOXTJEXEffect.h"
#include "toolkit_gl/MOXTglExt.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

using Desc = SGenericUniformDesc;

void SetDesc(SGenericUniform& value, uint32_t kind, uint32_t type, uint32_t rows, uint32_t columns)
{
    value.desc = {kind, type, rows, columns};
}

void SetInt(SGenericUniform& value, int32_t v)
{
    SetDesc(value, Desc::eScalar, Desc::eInt, 1, 1);
    value.values[0].i = v;
}

void SetFloat(SGenericUniform& value, float v)
{
    SetDesc(value, Desc::eScalar, Desc::eFloat, 1, 1);
    value.values[0].f = v;
}

// rows is the size that readers go by, and v may hold more: SetVec3W declares three rows but
// stores w as a fourth value. v must not exceed the 16 entries of values.
void SetFloats(SGenericUniform& value, uint32_t kind, uint32_t rows, std::initializer_list<float> v)
{
    SetDesc(value, kind, Desc::eFloat, rows, 1);
    unsigned i = 0;
    for (float f : v)
        value.values[i++].f = f;
}

void SetVec3(SGenericUniform& value, const MOXTVec3& v)
{
    SetFloats(value, Desc::eVector, 3, {v.x, v.y, v.z});
}

// Positions and directions are written with w, although the uniform takes three components.
void SetVec3W(SGenericUniform& value, const MOXTVec4& v)
{
    SetFloats(value, Desc::eVector, 3, {v.x, v.y, v.z, v.w});
}

void SetColour(SGenericUniform& value, const MOXTVec3& v)
{
    SetFloats(value, Desc::eColour, 3, {v.x, v.y, v.z});
}

// Copies the sixteen floats, so a temporary such as an inverse or a product can be passed.
void SetMat4(SGenericUniform& value, const MOXTMat4& m)
{
    SetDesc(value, Desc::eMatrix, Desc::eFloat, 4, 4);
    for (int i = 0; i < 16; ++i)
        value.values[i].f = m.f[i];
}

// Stores only a pointer, so m has to outlive value. That suits the matrices in SMatrixData; a
// computed matrix has to go through SetMat4.
void SetMat4Ref(SGenericUniform& value, MOXTMat4& m)
{
    SetDesc(value, Desc::eMatrix, Desc::eFloat, 4, 4);
    value.valuePtr = m.f;
}

// The upper-left 3x3 of the transpose of inverse.
void SetMat3IT(SGenericUniform& value, const MOXTMat4& inverse)
{
    // The caller has already inverted, so only the transpose is left. The result is the matrix for
    // normals: a scale of 2 in x becomes 0.5 in x, which keeps normals perpendicular to the
    // stretched surface.
    MOXTMat4 transposed;
    MOXTMatrixTransposeF(transposed, inverse);
    const MOXTMat3 m(transposed);
    SetDesc(value, Desc::eMatrix, Desc::eFloat, 3, 3);
    for (int i = 0; i < 9; ++i)
        value.values[i].f = m.f[i];
}

// The matrix is column-major, with the translation in f[12] to f[14]. It is multiplied by w, so a
// point with w 1 is moved and a direction with w 0 is not.
MOXTVec4 Transform(const MOXTMat4& m, const MOXTVec4& v)
{
    const float* f = m.f;
    return MOXTVec4(f[0] * v.x + f[4] * v.y + f[8] * v.z + f[12] * v.w,
                    f[1] * v.x + f[5] * v.y + f[9] * v.z + f[13] * v.w,
                    f[2] * v.x + f[6] * v.y + f[10] * v.z + f[14] * v.w,
                    f[3] * v.x + f[7] * v.y + f[11] * v.z + f[15] * v.w);
}

// Writes one value to the program in use. A kind, type or size that has no branch here, the unset
// kind included, sends nothing, and the uniform keeps the default that SetAllUniforms gave it.
void Upload(const CMOXTglExt& gl, int location, const SGenericUniform& value)
{
    const void* data = value.valuePtr ? value.valuePtr : static_cast<const void*>(value.values);
    // Both pointers look at the same bytes; the component type decides which one is used.
    const auto* f = static_cast<const GLfloat*>(data);
    const auto* i = static_cast<const GLint*>(data);
    const Desc& d = value.desc;
    // Booleans take the integer calls, which the GL accepts for bool uniforms.
    const bool integer = d.componentType == Desc::eBool || d.componentType == Desc::eInt;
    const bool real = d.componentType == Desc::eFloat;
    switch (d.kind)
    {
    case Desc::eScalar:
        if (integer)
            gl.glUniform1ivARB(location, 1, i);
        else if (real)
            gl.glUniform1fvARB(location, 1, f);
        break;
    case Desc::eVector:
        if (integer && d.rows == 2)
            gl.glUniform2ivARB(location, 1, i);
        else if (integer && d.rows == 3)
            gl.glUniform3ivARB(location, 1, i);
        else if (integer && d.rows == 4)
            gl.glUniform4ivARB(location, 1, i);
        else if (real && d.rows == 2)
            gl.glUniform2fvARB(location, 1, f);
        else if (real && d.rows == 3)
            gl.glUniform3fvARB(location, 1, f);
        else if (real && d.rows == 4)
            gl.glUniform4fvARB(location, 1, f);
        break;
    case Desc::eMatrix:
        // GL_FALSE means no transposing: the floats are already in column-major order.
        if (real && d.rows == 2 && d.columns == 2)
            gl.glUniformMatrix2fvARB(location, 1, GL_FALSE, f);
        else if (real && d.rows == 3 && d.columns == 3)
            gl.glUniformMatrix3fvARB(location, 1, GL_FALSE, f);
        else if (real && d.rows == 4 && d.columns == 4)
            gl.glUniformMatrix4fvARB(location, 1, GL_FALSE, f);
        break;
    case Desc::eColour:
        if (real && d.rows == 3)
            gl.glUniform3fvARB(location, 1, f);
        else if (real && d.rows == 4)
            gl.glUniform4fvARB(location, 1, f);
        break;
    default:
        break;
    }
}

// Id 4 has no case because a mesh can have several UV channels; SetUniforms picks that one by the
// semantic's index.
const CKIVData* AttributeChannel(const SKIVMesh& mesh, unsigned id)
{
    switch (id)
    {
    case 0:
        return &mesh.vertex;
    case 1:
        return &mesh.normals;
    case 2:
        return &mesh.tangents;
    case 3:
        return &mesh.binormals;
    case 5:
        return &mesh.vertexColours;
    case 6:
        return &mesh.boneIndices;
    case 7:
        return &mesh.boneWeights;
    default:
        return nullptr;
    }
}

} // namespace

// Prepares the GL for one node: blending, then program with uniforms and attributes, then the
// settings of the special modes. Disable is the counterpart and has to follow the draw, since
// blending, polygon mode and depth test stay changed until then.
void COGLShaderEffect::InitNode(SMatrixData* data, ERenderMode mode, const CRenderPass& pass,
                                unsigned substitute)
{
    // Stored before CurrentForm is called, which takes no mode of its own. InitBoneBatch and
    // Disable ask for the form again later in the same way.
    m_eRenderMode = mode;
    CJEXEffect* form = CurrentForm();
    if (!form)
        return;
    // Only the two modes that draw the effect itself use the material's blend settings.
    if ((mode == eRenderEffects || mode == eRenderWireframe) && HasAlpha())
    {
        const int material = GetMaterialNumber();
        glEnable(GL_BLEND);
        OGLUtils::glBlendFuncSeparate(
            OGLUtils::ConvertBendFuncToGL(m_pScene->GetMaterialBlendSourceRGB(material)),
            OGLUtils::ConvertBendFuncToGL(m_pScene->GetMaterialBlendDestRGB(material)),
            OGLUtils::ConvertBendFuncToGL(m_pScene->GetMaterialBlendSourceAlpha(material)),
            OGLUtils::ConvertBendFuncToGL(m_pScene->GetMaterialBlendDestAlpha(material)));
        OGLUtils::glBlendEquationSeparate(
            OGLUtils::ConvertBendOpToGL(m_pScene->GetMaterialBlendRGBOp(material)),
            OGLUtils::ConvertBendOpToGL(m_pScene->GetMaterialBlendAlphaOp(material)));
        // The constant colour matters only to blend factors that refer to it, but it is set
        // regardless, so that none remains from another material.
        const MOXTVec4 colour = m_pScene->GetMaterialBlendColour(material);
        OGLUtils::glBlendColor(colour.x, colour.y, colour.z, colour.w);
    }
    if (form->effect)
    {
        // The texture this pass renders into, or 0 if it has none. Sampling a texture that is also
        // the render target is undefined in the GL, and Activate gets its handle together with the
        // substitute.
        const int replaced =
            pass.m_targetTexture
                ? static_cast<int>(static_cast<const COGLTexture*>(pass.m_targetTexture)->GetHandle())
                : 0;
        // Has to come before SetAllUniforms, since the uniform calls write to whichever program is
        // in use.
        form->effect->Activate(replaced, substitute);
        SetAllUniforms(form, data, pass);
    }
    if (mode == eRenderWireframe || mode == eRenderWireframeNoEffects)
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    // Each fragment is added to what is there, and without the depth test hidden surfaces count
    // too: where three layers overlap and each writes 0.1, the pixel ends at 0.3.
    if (mode == eRenderDepthComplexity)
    {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        glDisable(GL_DEPTH_TEST);
    }
}

void COGLShaderEffect::SetAllUniforms(CJEXEffect* form, SMatrixData* data, const CRenderPass& pass)
{
    if (!form->IsLoaded())
        return;
    const SMOXTJEXParserEffect& effect = form->parser->GetEffect(form->effect->GetEffectIndex());
    // The defaults from the effect file go in first. Uniforms whose semantic supplies no value
    // keep them, the others are overwritten by SetUniforms; in reverse order the defaults would
    // wipe out the computed values.
    for (unsigned i = 0; i < effect.uniforms.GetSize(); ++i)
        form->effect->SetDefaultUniformValue(effect.uniforms[i].variableName,
                                             &effect.uniforms[i].defaultValue);
    SetUniforms(data, form->effect->GetUniformArray(), pass);
    // Kept in m_Effect even when form is one of its variants, because GetUniformArray reads the
    // draw data from there.
    m_Effect.KeepDrawData(*data);
}

// Describes one mesh channel to the GL and enables it. A null channel, or one without components,
// is left alone, so a mesh that lacks a channel the effect asks for does not cause a read through
// a bad pointer.
void COGLShaderEffect::SetVertexAttributePointer(unsigned location, const CKIVData* channel,
                                                 const unsigned char* base)
{
    const CMOXTglExt* gl = Table();
    if (!gl || !channel || channel->numComponents == 0)
        return;
    // An interleaved mesh keeps each channel's offset into its buffer in the data pointer.
    const unsigned char* pointer = base ? base + reinterpret_cast<uintptr_t>(channel->data)
                                        : static_cast<const unsigned char*>(channel->data);
    // The size is numComponents times what GetSizeFromKIVDataType gives, so one component of a
    // type counted as 4 is passed as 4; the GL takes sizes from 1 to 4. The data is read when
    // drawing, not here, so the mesh memory has to stay in place until then.
    gl->glVertexAttribPointerARB(
        location,
        static_cast<GLint>(channel->numComponents * OGLUtils::GetSizeFromKIVDataType(channel->dataType)),
        OGLUtils::GetGLenumTypeFromKIVDataType(channel->dataType),
        static_cast<GLboolean>(OGLUtils::GetGLenumNormFromKIVDataType(channel->dataType)),
        static_cast<GLsizei>(channel->stride), pointer);
    gl->glEnableVertexAttribArrayARB(location);
}

// Walks the table once. Vertex attributes are pointed at the mesh, other entries are computed by
// GetUniformData and uploaded; three switches are then set by name.
void COGLShaderEffect::SetUniforms(SMatrixData* data, const CMOXTArray<SMOXTJEXUniform>& table,
                                   const CRenderPass& pass)
{
    const CMOXTglExt* gl = Table();
    if (!gl)
        return;
    const bool postProcess = pass.m_type == 2;
    const SKIVMesh* mesh = nullptr;
    // A post-process pass draws a ready-made quad rather than the node's mesh, so its attributes
    // have to come from the quad. If there is no mesh, attributes are skipped and uniforms are
    // still set.
    if (postProcess)
    {
        const SMeshExt* quad = GetMiscKIVMesh(eKivMiscPostProcessQuad, 0);
        mesh = quad ? &quad->preparedMesh : nullptr;
    }
    else
    {
        mesh = GetMesh(data->objectIndex);
    }
    for (unsigned e = 0; e < table.GetSize(); ++e)
    {
        const SMOXTJEXUniform& entry = table[e];
        if (IsAttribute(entry.semantic))
        {
            if (!mesh || entry.location < 0)
                continue;
            const CKIVData* channel = AttributeChannel(*mesh, entry.semantic);
            if (entry.semantic == 4)
            {
                // On the quad, channel 0 serves whatever UV index the effect names. On a mesh, an
                // index past its channels gives null, which SetVertexAttributePointer ignores.
                const unsigned uv = postProcess ? 0 : entry.semanticIndex;
                channel = uv < mesh->numUVWChannels && mesh->uvws ? &mesh->uvws[uv] : nullptr;
            }
            SetVertexAttributePointer(static_cast<unsigned>(entry.location), channel, mesh->interleaved);
        }
        else
        {
            // Needs no initial value, since GetUniformData first resets the description, the
            // pointer and the inline values.
            SGenericUniform value;
            GetUniformData(value, entry.semantic, entry.semanticIndex, data);
            if (entry.location >= 0)
                Upload(*gl, entry.location, value);
        }
        // Asked after each entry, so an error is printed close to the one that raised it.
        OGLUtils::PrintGLErrors("COGLShaderEffect::SetUniforms glUniform");
    }

    // These switches are found by name and have no part in the semantic table. In each row the
    // first call decides whether the uniform is written at all, the second gives its value.
    const GLhandleARB program = GetShaderProgram();
    const struct
    {
        bool set;
        int value;
        const char* name;
    } flags[] = {
        {SetUniformUseDirLight(), ValueUniformUseDirLight(), "UseDirLight"},
        {SetUniformUseTexture(), ValueUniformUseTexture(), "UseTexture"},
        {SetUniformUseLighting(), ValueUniformUseLighting(), "UseLighting"},
    };
    // The effect that owns the program keeps its locations until it is linked again.
    CJEXEffect* form = CurrentForm();
    CMOXTJEXEffect* owner = nullptr;
    // Only the effect that has this very program may answer for locations. A location from another
    // program could name a different uniform.
    if (form && form->effect && form->effect->GetProgramHandle() == program)
        owner = form->effect;
    for (const auto& flag : flags)
    {
        if (!flag.set)
            continue;
        const GLint location =
            owner ? owner->GetUniformLocation(flag.name) : gl->glGetUniformLocationARB(program, flag.name);
        // A program without this uniform gives location -1, which the GL ignores silently, so no
        // test is needed.
        gl->glUniform1iARB(location, flag.value);
    }
}

// Turns a semantic id into a described value. The plain world, view, projection and world-view
// matrices and the scene's client data are passed through valuePtr, so data and the scene's record
// have to stay alive while value is used; the rest is copied into values. index is the light
// number for the light semantics. The result is true even for an id without a value, which shows
// only in the unset kind.
bool COGLShaderEffect::GetUniformData(SGenericUniform& value, unsigned semantic, unsigned index,
                                      SMatrixData* data)
{
    // Clears what an earlier use of value may have left; an old valuePtr in particular would hide
    // the new inline values.
    SetDesc(value, Desc::eKindUnset, Desc::eComponentUnset, 0, 0);
    value.valuePtr = nullptr;
    std::memset(value.values, 0, sizeof value.values);

    const int object = static_cast<int>(data->objectIndex);
    const int material = GetMaterialNumber();
    // The casts put both bounds into one test: a material of -1 turns into 4294967295, which is
    // not below the count.
    const bool hasMaterial =
        static_cast<unsigned>(material) < static_cast<unsigned>(m_pScene->NumberOfMaterials());
    const bool hasLight = index < static_cast<unsigned>(std::max(0, m_pScene->NumberOfLights()));
    const int light = static_cast<int>(index);
    // Time is scaled by a thousandth: 2500 becomes 2.5 seconds.
    const float seconds = static_cast<float>(data->time) * 0.001f;
    // Seconds within one full turn of 2 pi: 10 seconds give about 3.717. Sine, cosine and tangent
    // stay the same apart from rounding, while the number handed to the shader stays small.
    const float wrapped = std::fmod(seconds, 6.2831855f);
    const SCamera* camera = data->camera;

    switch (semantic)
    {
    case 8:
        SetMat4Ref(value, data->world);
        break;
    case 9:
        SetMat4(value, data->world.inverse());
        break;
    case 10:
        SetMat3IT(value, data->world.inverse());
        break;
    case 11:
        SetMat4Ref(value, data->view);
        break;
    case 12:
        SetMat4(value, data->view.inverse());
        break;
    case 13:
        SetMat3IT(value, data->view.inverse());
        break;
    case 14:
        SetMat4Ref(value, data->projection);
        break;
    case 15:
        SetMat4(value, data->projection.inverseEx());
        break;
    // A projection is not affine: every inverse of a matrix that contains one is the general one.
    case 16:
        SetMat3IT(value, data->projection.inverseEx());
        break;
    case 17:
        SetMat4Ref(value, data->worldView);
        break;
    case 18:
        SetMat4(value, data->worldView.inverse());
        break;
    case 19:
        SetMat3IT(value, data->worldView.inverse());
        break;
    case 20:
        // For column vectors the product works from right to left: world and view are applied
        // first, the projection last.
        SetMat4(value, data->projection * data->worldView);
        break;
    case 21:
        SetMat4(value, (data->projection * data->worldView).inverseEx());
        break;
    case 22:
        SetMat3IT(value, (data->projection * data->worldView).inverseEx());
        break;
    case 23:
        SetMat4(value, data->projection * data->view);
        break;
    case 24:
        SetMat4(value, (data->projection * data->view).inverseEx());
        break;
    case 25:
        SetMat3IT(value, (data->projection * data->view).inverseEx());
        break;
    case 26:
        SetMat4(value, m_pScene->GetObjectObjectMatrix(object));
        break;
    case 27:
        SetMat4(value, m_pScene->GetObjectObjectMatrix(object).inverseEx());
        break;
    case 28:
        SetMat3IT(value, m_pScene->GetObjectObjectMatrix(object).inverseEx());
        break;
    case 29:
        SetMat4(value, m_pScene->GetObjectUnpackMatrix(object));
        break;
    case 30:
        SetInt(value, BoneCount(object));
        break;
    case 33:
        // Without a material the object counts as opaque. The next cases ask m_pData for default
        // values and fall back on zero shininess or a default-built colour when that is missing
        // too.
        SetFloat(value, hasMaterial ? m_pScene->GetMaterialOpacity(material) : 1.0f);
        break;
    case 34:
        SetFloat(value, hasMaterial ? m_pScene->GetMaterialShininess(material)
                                    : (m_pData ? m_pData->GetDefaultShininess() : 0.0f));
        break;
    case 35:
        SetColour(value, hasMaterial ? m_pScene->GetMaterialAmbient(material)
                                     : (m_pData ? m_pData->GetDefaultAmbient() : MOXTVec3()));
        break;
    case 36:
        SetColour(value, hasMaterial ? m_pScene->GetMaterialDiffuse(material)
                                     : (m_pData ? m_pData->GetDefaultDiffuse() : MOXTVec3()));
        break;
    case 37:
        SetColour(value, hasMaterial ? m_pScene->GetMaterialSpecular(material)
                                     : (m_pData ? m_pData->GetDefaultSpecular() : MOXTVec3()));
        break;
    case 38:
        // White stands in for a light that does not exist, so a shader that multiplies by the
        // light's colour leaves its result unchanged.
        SetVec3(value, hasLight ? m_pScene->GetLightColour(light) : MOXTVec3(1.0f, 1.0f, 1.0f));
        break;
    case 39:
        SetVec3W(value, GetLightPos(light, object, data->world, false));
        break;
    case 40:
        SetVec3W(value, GetLightPosWorldSpace(light, object));
        break;
    case 41:
        SetVec3W(value, GetLightPos(light, object, data->view, true));
        break;
    case 42:
        SetVec3W(value, GetLightDir(light, object, data->world, false));
        break;
    case 43:
        SetVec3W(value, GetLightDirWorldSpace(light, object));
        break;
    case 44:
        SetVec3W(value, GetLightDir(light, object, data->view, true));
        break;
    case 45:
    {
        // SLight() only gives the variable something to hold. For a light that does not exist the
        // zeros below are sent, whatever its constructor sets.
        const SLight l = hasLight ? m_pScene->GetLight(light) : SLight();
        SetFloats(value, Desc::eVector, 3,
                  {hasLight ? l.constantAttenuation : 0.0f, hasLight ? l.linearAttenuation : 0.0f,
                   hasLight ? l.quadraticAttenuation : 0.0f});
        break;
    }
    case 46:
    {
        const SLight l = hasLight ? m_pScene->GetLight(light) : SLight();
        SetFloats(value, Desc::eVector, 2,
                  {hasLight ? l.falloffAngle : 0.0f, hasLight ? l.falloffExponent : 0.0f});
        break;
    }
    case 47:
    {
        // Brings the camera into the object's own space. w is 1 so that the translation counts:
        // with the world matrix moving by (5, 0, 0) and the camera at (5, 0, 10), the eye is at
        // (0, 0, 10).
        const MOXTVec4 eye =
            camera ? Transform(data->world.inverse(),
                               MOXTVec4(camera->position.x, camera->position.y, camera->position.z, 1.0f))
                   : MOXTVec4();
        SetFloats(value, Desc::eVector, 3, {eye.x, eye.y, eye.z});
        break;
    }
    case 48:
        SetVec3(value, camera ? camera->position : MOXTVec3());
        break;
    case 49:
        SetInt(value, static_cast<int32_t>(index));
        break;
    case 50:
    {
        const float total = m_pScene->GetTotalFrames();
        // Progress through the animation: frame 15 of 60 gives 0.25. A scene without frames gives
        // 0 rather than a division by zero.
        SetFloat(value, total > 0.0f ? m_pScene->GetCurrentFrame() / total : 0.0f);
        break;
    }
    case 51:
        SetFloats(value, Desc::eVector, 2,
                  {static_cast<float>(data->viewportWidth), static_cast<float>(data->viewportHeight)});
        break;
    case 52:
        // The width is a divisor below, so it has to be above zero. The fourth value is the field
        // of view scaled by height over width: 1.2 in a view of 800 by 600 gives 0.9.
        if (camera && data->viewportWidth > 0)
            SetFloats(value, Desc::eVector, 4,
                      {camera->nearPlane, camera->farPlane, camera->fov,
                       camera->fov * static_cast<float>(data->viewportHeight) /
                           static_cast<float>(data->viewportWidth)});
        else
            SetFloats(value, Desc::eVector, 4, {0.0f, 0.0f, 0.0f, 0.0f});
        break;
    case 53:
        SetFloat(value, seconds);
        break;
    case 54:
        SetFloat(value, std::cos(seconds));
        break;
    case 55:
        SetFloat(value, std::sin(seconds));
        break;
    case 56:
        SetFloat(value, std::tan(seconds));
        break;
    case 57:
        SetFloat(value, wrapped);
        break;
    case 58:
        SetFloat(value, std::cos(wrapped));
        break;
    case 59:
        SetFloat(value, std::sin(wrapped));
        break;
    case 60:
        SetFloat(value, std::tan(wrapped));
        break;
    case 61:
        SetFloat(value, data->randomNumber);
        break;
    case 62:
        SetInt(value, object);
        break;
    case 63:
        // This case and the next pass the time unscaled, unlike the seconds of cases 53 to 60: a
        // time of 1016 after 1000 gives a difference of 16.
        SetFloat(value, static_cast<float>(data->previousTime));
        break;
    case 64:
        SetFloat(value, static_cast<float>(data->time) - static_cast<float>(data->previousTime));
        break;
    case 65:
    case 68:
    case 69:
    {
        // One box serves three ids: the object's box is carried through the world matrix, then 65
        // takes its centre, 68 its corner 0 and 69 its corner 7.
        MOXTBOUNDINGBOX_TAG box;
        KIVUtils::BoundingBoxTransform(box, m_pScene->GetObjectBoundingBox(object), data->world);
        MOXTVec3 v =
            semantic == 65 ? KIVUtils::BoundingBoxCentre(box) : MOXTVec3(box.Point[semantic == 68 ? 0 : 7]);
        SetVec3(value, v);
        break;
    }
    case 66:
        SetFloat(value, m_pScene->GetBoundingBoxSphereRadiusWorld(object));
        break;
    case 67:
        SetVec3(value, m_pScene->GetBoundingBoxSizeWorld(object));
        break;
    case 70:
        // Without mouse data the kind stays unset, so Upload sends nothing. The two mouse button
        // cases below do the same.
        if (data->mouse)
            SetFloats(value, Desc::eVector, 3,
                      {static_cast<float>(data->mouse->x), static_cast<float>(data->mouse->y),
                       static_cast<float>(data->time)});
        break;
    case 71:
    case 72:
        if (data->mouse)
        {
            const bool held = semantic == 71 ? data->mouse->leftDown : data->mouse->rightDown;
            const uint64_t pressed = semantic == 71 ? data->mouse->leftDownTime : data->mouse->rightDownTime;
            // A press stamped later than the current time counts as zero, so the duration cannot
            // go below it. Pressed at 4200 and still held at 5000 gives 800; a released button
            // gives 0.
            const float heldFor =
                held && data->time > pressed ? static_cast<float>(data->time - pressed) : 0.0f;
            SetFloats(value, Desc::eVector, 4,
                      {static_cast<float>(data->mouse->x), static_cast<float>(data->mouse->y),
                       held ? 1.0f : 0.0f, heldFor});
        }
        break;
    default:
        // The bone matrix ids 31 and 32 also reach the default case and keep the unset kind;
        // SetBoneMatrixArrays uploads them for each batch.
        if (semantic >= 73 && m_Effect.effect)
        {
            const CMOXTArray<SMOXTJEXUniformSemantic>& registered = m_Effect.effect->GetSemanticArray();
            // Starts at slot 73 to pass over the program's own entries. That holds only while
            // those fill slots 0 to 72 of the registry, with the user's behind them.
            for (unsigned s = 73; s < registered.GetSize(); ++s)
            {
                if (registered[s].id != semantic)
                    continue;
                if (const SGenericUniform* stored =
                        m_pScene->GetClientData(static_cast<unsigned>(material), semantic))
                {
                    value.desc = stored->desc;
                    // Points at the scene's own record without copying. The const is cast away
                    // only to fit the field; nothing may be written through it.
                    value.valuePtr = const_cast<void*>(static_cast<const void*>(stored->values));
                }
            }
        }
        break;
    }
    return true;
}

// Belongs after InitNode, once for each batch: the bone matrices change from batch to batch while
// the other uniforms hold for the whole node, so only these are sent again.
void COGLShaderEffect::InitBoneBatch(SMatrixData* data, unsigned batch)
{
    const CJEXEffect* form = CurrentForm();
    if (form && form->effect)
        SetBoneMatrixArrays(data, batch, form->effect->GetUniformArray());
}

void COGLShaderEffect::SetBoneMatrixArrays(SMatrixData* data, unsigned batch,
                                           const CMOXTArray<SMOXTJEXUniform>& table)
{
    for (unsigned e = 0; e < table.GetSize(); ++e)
    {
        if (table[e].location == -1)
            continue;
        // Id 31 takes full 4x4 matrices, id 32 the 3x3 inverse transposes meant for normals.
        if (table[e].semantic == 31)
            SetBoneMatrixArray(static_cast<int>(data->objectIndex), batch, table[e].location);
        else if (table[e].semantic == 32)
            SetBoneMatrixArrayIT(static_cast<int>(data->objectIndex), batch, table[e].location);
    }
}

void COGLShaderEffect::SetBoneMatrixArray(int object, unsigned batch, int location)
{
    const CMOXTglExt* gl = Table();
    if (!gl)
        return;
    // Both start out empty, so if GetBoneWorldArray sets nothing, the upload is asked for zero
    // matrices and the delete below gets a null pointer, which is allowed.
    MOXTMat4* bones = nullptr;
    int count = 0;
    GetBoneWorldArray(&bones, &count, object, batch);
    // MOXTMat4 is its 16 floats; an array of them is the column-major array the GL takes.
    static_assert(sizeof(MOXTMat4) == 16 * sizeof(float), "matrices are uploaded as float arrays");
    gl->glUniformMatrix4fvARB(location, count, GL_FALSE, bones ? bones[0].f : nullptr);
    // The array belongs to this method once it is filled. The GL has copied the matrices by the
    // time the upload returns, so it can be freed here; it has to come from new[].
    delete[] bones;
}

void COGLShaderEffect::SetBoneMatrixArrayIT(int object, unsigned batch, int location)
{
    const CMOXTglExt* gl = Table();
    if (!gl)
        return;
    MOXTMat3* bones = nullptr;
    int count = 0;
    GetBoneWorldITArray(&bones, &count, object, batch);
    // The upload treats the array as one run of floats, nine to a matrix. Padding inside the type
    // would shift each matrix after the first.
    static_assert(sizeof(MOXTMat3) == 9 * sizeof(float), "matrices are uploaded as float arrays");
    gl->glUniformMatrix3fvARB(location, count, GL_FALSE, bones ? bones[0].f : nullptr);
    delete[] bones;
}

// Returns 0, the GL's number for no program, when there is no form or it has no effect.
unsigned COGLShaderEffect::GetShaderProgram() const
{
    const CJEXEffect* form = CurrentForm();
    return form && form->effect ? form->effect->GetProgramHandle() : 0;
}

// Puts back the state that InitNode changed and turns off lighting and texturing. The general GL
// state is reset even without an effect; only the attribute arrays need the form's table.
void COGLShaderEffect::Disable()
{
    const CMOXTglExt* gl = Table();
    if (gl && gl->glUseProgramObjectARB)
        gl->glUseProgramObjectARB(0);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT1);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // Binding works on the active unit, so unit 0 is selected first; other units keep their
    // textures.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    glDisable(GL_TEXTURE_2D);
    // This has to be the same form that InitNode used, or the wrong arrays are switched off. Call
    // Disable before the next InitNode.
    const CJEXEffect* form = CurrentForm();
    if (!gl || !form || !form->effect)
        return;
    const CMOXTArray<SMOXTJEXUniform>& table = form->effect->GetUniformArray();
    // Switches off the locations that SetUniforms may have enabled. An array left on would make
    // the next draw read through this mesh's pointers, even after the mesh is gone.
    for (unsigned e = 0; e < table.GetSize(); ++e)
        if (IsAttribute(table[e].semantic) && table[e].location >= 0)
            gl->glDisableVertexAttribArrayARB(static_cast<GLuint>(table[e].location));
}
