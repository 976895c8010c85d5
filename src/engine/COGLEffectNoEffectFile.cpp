/*
 * Draws a material's own colours and optional texture through the fixed-function pipeline.
 * LoadEffect fetches the texture from the texture manager and checks the meshes that use the
 * material; after that InitNode sets matrix, light, blending, material and texture for a node,
 * InitBoneBatch supplies the mesh arrays, and Disable returns the GL to its plain state. The held
 * texture pointer links loading and drawing: null means untextured. Material number and blending
 * flag come from virtual methods that a derived class answers.
 */
#include "engine/COGLEffectNoEffectFile.h"

#include "engine/COGLTexture.h"
#include "engine/COutputController.h"
#include "engine/CScene.h"
#include "engine/CTextureManager.h"
#include "engine/EffectRowText.h"
#include "engine/OGLFixedFunction.h"
#include "engine/OGLUtils.h"
#include "engine/SLight.h"
#include "engine/SMatrixData.h"
#include "toolkit/MOXTModelKIVRecords.h"

#include <GL/gl.h>

#include <stdexcept>

namespace
{

void Colour4(GLfloat out[4], const MOXTVec3& c)
{
    out[0] = c.x;
    out[1] = c.y;
    out[2] = c.z;
    out[3] = 1.0f;
}

} // namespace

void COGLEffectNoEffectFile::InitNode(SMatrixData* data, ERenderMode mode, const CRenderPass&, unsigned)
{
    m_eRenderMode = mode;
    glMatrixMode(GL_MODELVIEW);
    // Replaces the modelview matrix outright with no push, so Disable has nothing to pop.
    glLoadMatrixf(data->worldView.f);

    const int material = GetMaterialNumber();
    // Guards the scene getters below and in the blending block. With three materials, 0 to 2 pass,
    // while -1 and 3 fall back to the fixed greys and white.
    const bool ownMaterial = material >= 0 && material < m_pScene->NumberOfMaterials();
    const MOXTVec3 ambient =
        ownMaterial ? m_pScene->GetMaterialAmbient(material) : MOXTVec3(0.4f, 0.4f, 0.4f);
    const MOXTVec3 diffuse =
        ownMaterial ? m_pScene->GetMaterialDiffuse(material) : MOXTVec3(1.0f, 1.0f, 1.0f);
    const MOXTVec3 specular =
        ownMaterial ? m_pScene->GetMaterialSpecular(material) : MOXTVec3(0.5f, 0.5f, 0.5f);

    // White is used when the scene has no lights; otherwise the first light's colour replaces it.
    MOXTVec3 lightColour(1.0f, 1.0f, 1.0f);
    if (m_pScene->NumberOfLights() > 0)
    {
        const SLight light = m_pScene->GetLight(0);
        lightColour = MOXTVec3(light.colour[0], light.colour[1], light.colour[2]);
    }
    const MOXTVec4 light = OGLFixedFunction::LightPosition(*m_pScene, data->world);
    const GLfloat position[4] = {light.x, light.y, light.z, light.w};
    // Must follow the matrix load, since the GL transforms the position by the modelview matrix in
    // force at the call.
    glLightfv(GL_LIGHT1, GL_POSITION, position);

    switch (mode)
    {
    case eRenderDepthComplexity:
        // Additive blending without a depth test makes overdraw visible: two layers give 0.3, four
        // give 0.6. The return skips material and texture, which would change those sums.
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        glDisable(GL_DEPTH_TEST);
        glColor4f(0.15f, 0.15f, 0.15f, 0.9f);
        return;
    case eRenderWireframeNoEffects:
        glColor3f(1.0f, 1.0f, 1.0f);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        // Leaves before lighting is enabled, so the lines keep the plain white set above.
        return;
    case eRenderEffects:
    case eRenderWireframe:
        break;
    default:
        // Other modes get only the matrix and the light position.
        return;
    }

    // The material index must be in range as well, because the blend settings are read from the
    // scene by that index.
    if (HasAlpha() && ownMaterial)
    {
        glEnable(GL_BLEND);
        OGLUtils::glBlendFuncSeparate(
            OGLUtils::ConvertBendFuncToGL(m_pScene->GetMaterialBlendSourceRGB(material)),
            OGLUtils::ConvertBendFuncToGL(m_pScene->GetMaterialBlendDestRGB(material)),
            OGLUtils::ConvertBendFuncToGL(m_pScene->GetMaterialBlendSourceAlpha(material)),
            OGLUtils::ConvertBendFuncToGL(m_pScene->GetMaterialBlendDestAlpha(material)));
        OGLUtils::glBlendEquationSeparate(
            OGLUtils::ConvertBendOpToGL(m_pScene->GetMaterialBlendRGBOp(material)),
            OGLUtils::ConvertBendOpToGL(m_pScene->GetMaterialBlendAlphaOp(material)));
        const MOXTVec4 colour = m_pScene->GetMaterialBlendColour(material);
        // The constant colour matters only to blend factors that refer to it, but it is GL state
        // and would otherwise keep the previous material's value.
        OGLUtils::glBlendColor(colour.x, colour.y, colour.z, colour.w);
    }
    if (mode == eRenderWireframe)
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);

    GLfloat colour[4];
    // One buffer serves for all the colours: glLightfv and glMaterialfv copy the values during the
    // call, so it can be refilled at once. Alpha is 1 each time.
    Colour4(colour, lightColour);
    glLightfv(GL_LIGHT1, GL_AMBIENT, colour);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, colour);
    glLightfv(GL_LIGHT1, GL_SPECULAR, colour);
    glEnable(GL_LIGHT1);
    glEnable(GL_LIGHTING);
    Colour4(colour, ambient);
    glMaterialfv(GL_FRONT, GL_AMBIENT, colour);
    Colour4(colour, diffuse);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, colour);
    Colour4(colour, specular);
    glMaterialfv(GL_FRONT, GL_SPECULAR, colour);

    // An untextured material leaves texturing as Disable left it, off.
    if (m_pTexture)
    {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(m_pTexture->GetFlags() & 0x1000 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D,
                      m_pTexture->GetHandle());
    }
}

void COGLEffectNoEffectFile::InitBoneBatch(SMatrixData* data, unsigned batch)
{
    // The mesh the draw takes its indices from: the one in this effect's vertex layout.
    const SKIVMesh* mesh = GetMesh(data->objectIndex);
    if (mesh)
        OGLFixedFunction::SetClientArrays(*mesh, batch, true);
}

void COGLEffectNoEffectFile::InitPass(SMatrixData*) {}

void COGLEffectNoEffectFile::Disable()
{
    // Runs without knowing the mode, so it resets everything the modes may have set, including the
    // texture binding, which would otherwise carry over to the next draw.
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT1);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

std::string COGLEffectNoEffectFile::GetNoEffectFileShaderFileName()
{
    return std::string();
}

std::string COGLEffectNoEffectFile::AddTextureNameToShader(std::string, std::string)
{
    return std::string();
}

bool COGLEffectNoEffectFile::LoadTextures()
{
    return true;
}

// Exceptions from the texture manager or the scene end here as an error row and a false result, so
// the caller has one kind of failure to handle.
bool COGLEffectNoEffectFile::LoadEffect()
{
    try
    {
        const int material = GetMaterialNumber();
        // The file itself: a name shown from the scene's folder would be opened from the
        // current one, which an effect's load may have moved.
        const std::string name = material >= 0
                                     ? m_pScene->GetMaterialTextureFile(static_cast<unsigned>(material))
                                     : std::string();
        if (!name.empty())
        {
            // Needed only for a material that names a texture; an untextured one loads without a
            // manager.
            if (!m_pTextureManager)
                throw std::runtime_error("No texture manager.");
            // The downcast is unchecked, so the manager must be one that creates COGLTexture
            // objects.
            m_pTexture = static_cast<COGLTexture*>(
                m_pTextureManager->LoadTexture(CMOXTString(name.c_str()), 0, 0, 0, false, 0, 0, 0, false));
        }
        // The meshes are checked with or without a texture, so missing texture coordinates fail an
        // untextured material too. The texture pointer is already set at this point, and a caller
        // that gets false has to call Destroy.
        return CheckKivDataExists();
    }
    catch (const std::exception& e)
    {
        m_pOutputController->TaskListAddItem(CMOXTString(e.what()), TaskListType::eError);
        return false;
    }
}

bool COGLEffectNoEffectFile::LoadEffectDepthComplexity()
{
    return true;
}

bool COGLEffectNoEffectFile::LoadEffectWhite()
{
    return true;
}

bool COGLEffectNoEffectFile::IsLoaded()
{
    return m_pTexture == nullptr;
}

void COGLEffectNoEffectFile::Destroy()
{
    m_pTexture = nullptr;
}

bool COGLEffectNoEffectFile::CheckKivDataExists()
{
    bool result = true;
    const int material = GetMaterialNumber();
    for (int object = 0; object < m_pScene->NumberOfObjects(); ++object)
    {
        // Skips objects of other materials. With a negative number each object is skipped and the
        // check succeeds.
        if (m_pScene->GetObjectMaterial(object) != material || material < 0)
            continue;
        const SKIVMesh* mesh = m_pScene->GetObjectMesh(object);
        const std::string name = m_pScene->GetObjectName(object);
        const std::string materialName = m_pScene->GetMaterialName(material);
        // Writes a row and marks the check as failed but does not stop it, so one load lists each
        // missing channel of each mesh.
        const auto report = [&](const char* what)
        {
            const std::string row = "Mesh '" + name + "' does not contain " + what +
                                    EffectRowText::MaterialRequires(materialName);
            m_pOutputController->TaskListAddItem(CMOXTString(row.c_str()), TaskListType::eError);
            result = false;
        };
        // A missing mesh fails this test and the two below, giving three rows for the object.
        if (!mesh || mesh->vertex.numComponents == 0)
            report("Vertices");
        if (!mesh || mesh->normals.numComponents == 0)
            report("Normals");
        // The order matters: the channel count and the array pointer are tested before the first
        // channel is read.
        if (!mesh || mesh->numUVWChannels == 0 || !mesh->uvws || mesh->uvws[0].numComponents == 0)
            report("UVs");
    }
    return result;
}
