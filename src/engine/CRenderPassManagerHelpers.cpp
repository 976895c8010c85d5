// The helpers drawn over the scene: light and camera gizmos, the ground grid, the axis helper,
// and the built-in scenes and texture they are made of.
#include "engine/CRenderPassManager.h"

#include "engine/COGLRenderer.h"
#include "engine/CScene.h"
#include "engine/IEngineHost.h"
#include "engine/KIVUtils.h"
#include "engine/RenderPassMaths.h"
#include "engine/SMatrixData.h"
#include "toolkit/MOXTModelKIV.h"
#include "toolkit_gl/MOXTTexture.h"

#include <GL/gl.h>

#include <stdexcept>

// Reads a model from a file and hands it to the caller, who owns it. A failed read never gives
// back null: the half-made model is destroyed and deleted before the throw, so nothing leaks.
CMOXTModelKIV* LoadKiv(const char* fileName)
{
    auto* model = new CMOXTModelKIV();
    if (model->ReadFromFile(fileName) != 0)
    {
        model->Destroy();
        delete model;
        throw std::runtime_error("RenderPassManager: 36: Reading the file failed.");
    }
    return model;
}

// Only the matrix counts, which is why some callers pass a null model.
float CRenderPassManager::ScaleFactor(const CMOXTModelKIV* /*model*/, const MOXTMat4& modelView)
{
    return RenderPassMaths::ScaleFactor(modelView);
}

// Types 0 and 2 are drawn at the light's own world matrix. Type 1 has its place worked out from
// the scene's centre and radius instead. Other types draw nothing.
void CRenderPassManager::DrawLightNodes(const SMatrixData& data)
{
    if (!m_settings->GetDrawLightsAndCameras())
        return;
    for (int i = 0; i < m_scene->NumberOfLights(); ++i)
    {
        switch (m_scene->GetLight(i).type)
        {
        case 1:
        {
            // GetSceneBoundingBox goes over every object on each call, so this work is repeated
            // for each light of this type in each frame. The zero w marks the vector as a
            // direction, not a point.
            const MOXTVec3 d = m_scene->GetLightDirection(i, -1);
            const MOXTVec3 p = RenderPassMaths::DirectionalGizmoPosition(
                m_scene->GetSceneCentre(), KIVUtils::BoundingBoxRadius(m_scene->GetSceneBoundingBox()),
                MOXTVec4(d.x, d.y, d.z, 0.0f));
            // The rotation is applied before the translation, so the gizmo turns on the spot
            // instead of swinging round the origin.
            const MOXTMat4 world =
                RenderPassMaths::Translation(p.x, p.y, p.z) * m_scene->GetLightWorldRotationMatrix(i);
            const float s = ScaleFactor(m_lightDirectionModel, data.view * world);
            m_renderer->DrawInfoObject(m_lightDirectionModel, world, data.view, data.projection, s,
                                       RenderPassMaths::InfoObjectColourLight, false);
            break;
        }
        case 0:
        case 2:
        {
            const MOXTMat4 world = m_scene->GetLightWorldMatrix(i);
            const float s = ScaleFactor(nullptr, data.view * world);
            const bool point = m_scene->GetLight(i).type == 0;
            // Type 2 shares its model with type 1; only type 0 uses the position model and sets
            // the last flag.
            m_renderer->DrawInfoObject(point ? m_lightPositionModel : m_lightDirectionModel, world, data.view,
                                       data.projection, s, RenderPassMaths::InfoObjectColourLight, point);
            break;
        }
        default:
            break;
        }
    }
}

void CRenderPassManager::DrawCameraNodes(const SMatrixData& data)
{
    if (!m_settings->GetDrawLightsAndCameras())
        return;
    for (int i = 0; i < m_scene->NumberOfCameras(); ++i)
    {
        const MOXTMat4 camera = m_scene->GetCameraWorldMatrix(i);
        const float s = ScaleFactor(m_cameraModel, data.view * camera);
        // The offset stands to the right of the camera matrix, so it runs along the camera's own y
        // axis. Multiplying it by s keeps it in proportion to the gizmo: at s = 0.1 the shift is 5
        // units.
        m_renderer->DrawInfoObject(m_cameraModel,
                                   camera * RenderPassMaths::Translation(0.0f, 50.0f * s, 0.0f), data.view,
                                   data.projection, s, RenderPassMaths::InfoObjectColourCamera, false);
    }
}

// The grid is sized from the scene's radius, and the two colours are taken in here. A change to
// either shows only after m_gridDirty is set again, because DoRenderPass calls this just when that
// flag is up.
void CRenderPassManager::CalculateGridHelper()
{
    const float r = KIVUtils::BoundingBoxRadius(m_scene->GetSceneBoundingBox());
    RenderPassMaths::BuildGrid(r, m_settings->GetGridColourA(), m_settings->GetGridColourB(), m_gridLinesB,
                               m_gridLinesA);
    m_gridDirty = false;
}

// The lines are drawn with a default world matrix and scale 1, as BuildGrid has already sized
// them. Set A follows set B at twice its line width.
void CRenderPassManager::DrawGridHelper(const SMatrixData& data)
{
    const MOXTMat4 identity;
    m_renderer->DrawLineBatch(m_gridLinesB.data(), static_cast<unsigned>(m_gridLinesB.size()), identity,
                              data.view, data.projection, 1.0f, 1.0f, true, false);
    m_renderer->DrawLineBatch(m_gridLinesA.data(), static_cast<unsigned>(m_gridLinesA.size()), identity,
                              data.view, data.projection, 1.0f, 2.0f, true, false);
}

// Draws the three axes and then a letter beyond the end of each, all at one common scale.
void CRenderPassManager::DrawAxisHelper(const SMatrixData& data)
{
    if (!m_settings->ShowAxisHelper())
        return;
    // Without a camera the field of view counts as 0, so s is 0 as well and the whole helper
    // shrinks to nothing.
    const float fov = data.camera ? data.camera->fov : 0.0f;
    const float s = ScaleFactor(nullptr, data.view) * fov;
    const auto draw =
        [&](const std::vector<SLineVertex>& lines, const MOXTMat4& world, float width, bool billboard)
    {
        m_renderer->DrawLineBatch(lines.data(), static_cast<unsigned>(lines.size()), world, data.view,
                                  data.projection, s, width, false, billboard);
    };
    draw(RenderPassMaths::AxisLines(), MOXTMat4(), 1.0f, false);
    // The letter's distance uses the same s as the axis lines, so it keeps its place relative to
    // them: s = 0.01 puts it 3.2 units out. The last argument turns on billboarding, which the
    // axis lines do without.
    draw(RenderPassMaths::AxisLetterX(), RenderPassMaths::Translation(320.0f * s, 0.0f, 0.0f), 2.0f, true);
    draw(RenderPassMaths::AxisLetterY(), RenderPassMaths::Translation(0.0f, 320.0f * s, 0.0f), 2.0f, true);
    draw(RenderPassMaths::AxisLetterZ(), RenderPassMaths::Translation(0.0f, 0.0f, 320.0f * s), 2.0f, true);
}

// The loader returns 0 on success, hence the comparison. The texture made here is released with
// DestroyDefaultTexture, and both calls need a current GL context.
bool CRenderPassManager::LoadDefaultTexture(const char* fileName, uint32_t& textureName)
{
    return MOXTTextureLoadFromMOX(fileName, &textureName, nullptr, true, 0, nullptr) == 0;
}

// Zeroing the name makes a second call do nothing.
void CRenderPassManager::DestroyDefaultTexture(uint32_t& textureName)
{
    if (textureName != 0)
    {
        const GLuint name = textureName;
        glDeleteTextures(1, &name);
    }
    textureName = 0;
}
