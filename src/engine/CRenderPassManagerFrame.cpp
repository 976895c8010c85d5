// The frame: passes in list order, per pass its framebuffer, state and matrices, then either the
// post-process quad or the scene's objects (blending ones far to near) and the helpers.
#include "engine/CRenderPassManager.h"

#include "engine/CEffect.h"
#include "engine/COGLRenderer.h"
#include "engine/COutputController.h"
#include "engine/CScene.h"
#include "engine/CSortObjects.h"
#include "engine/CTexture.h"
#include "engine/IEngineHost.h"
#include "engine/KalmirUtils.h"
#include "engine/RenderPassMaths.h"
#include "engine/SMatrixData.h"
#include "engine/SceneMisc.h"
#include "toolkit/MOXTJEXParser.h"

#include <algorithm>

CAPIRenderer* CRenderPassManager::GetRenderer() const
{
    return m_renderer.get();
}

// The caller supplies the buffer, and the renderer's result is passed back unchanged.
bool CRenderPassManager::GetScreenshotData(unsigned char* buffer, int width, int height)
{
    return m_renderer->GetScreenshotData(buffer, width, height);
}

// One viewport-following dimension replaces both, so the fixed one is ignored. With a 1920 by 1080
// viewport, a pass of 512 by VIEWPORT_SIZE gets 1920 by 1080, not 512 by 1080. DoRenderPass
// applies the same rule to the size it is handed, and the two must be kept in step or the drawn
// area no longer matches the target.
void CRenderPassManager::FramebufferSize(const CRenderPass& pass, uint32_t& width, uint32_t& height) const
{
    // A target with either dimension following the viewport is made at the viewport size, so
    // its depth buffer is too.
    if (pass.m_width == CMOXTJEXParser::VIEWPORT_SIZE || pass.m_height == CMOXTJEXParser::VIEWPORT_SIZE)
    {
        width = m_viewportWidth;
        height = m_viewportHeight;
        return;
    }
    width = pass.m_width;
    height = pass.m_height;
}

// Goes through the whole list, so it also hands over the handles of passes for which CreateAllFBOs
// made nothing, such as the last one.
void CRenderPassManager::DestroyAllFBOs()
{
    for (CRenderPass& pass : m_renderPasses)
    {
        m_renderer->DestroyFBO(pass.m_framebuffer);
        m_renderer->DestroyDepthBuffer(pass.m_depthBuffer);
    }
}

// Rebuilds every offscreen target from scratch. The old ones are destroyed before any size is
// checked, so an early return leaves the passes from that point on without a framebuffer until the
// next call.
void CRenderPassManager::CreateAllFBOs()
{
    // What the renderer says of the targets made now replaces what it said of those destroyed.
    const CTaskListGroupScope group(*m_output, TaskListGroup::eFramebuffers);
    DestroyAllFBOs();
    // The last pass draws to the screen.
    for (size_t i = 0; i + 1 < m_renderPasses.size(); ++i)
    {
        CRenderPass& pass = m_renderPasses[i];
        uint32_t width = 0;
        uint32_t height = 0;
        FramebufferSize(pass, width, height);
        // No viewport size yet: the next size report makes the rest.
        if (width == 0 || height == 0)
            return;
        // A pass with no texture to draw into needs neither a depth buffer nor a framebuffer, but
        // the passes after it still get theirs.
        if (!pass.m_targetTexture)
            continue;
        // The depth buffer comes first because CreateFBO takes its handle as an argument.
        m_renderer->CreateDepthBuffer(pass.m_depthBuffer, width, height);
        m_renderer->CreateFBO(pass.m_framebuffer, pass.m_targetTexture, pass.m_depthBuffer);
    }
}

// The list order matters, since a pass may sample a texture that an earlier one has drawn. The
// camera argument has no effect on the picture: DoRenderPass ignores it and takes the camera
// stored in each pass.
bool CRenderPassManager::DoAllRenders(int width, int height, SCamera* camera, SMouseData mouse,
                                      std::vector<bool> hidden)
{
    for (CRenderPass& pass : m_renderPasses)
        DoRenderPass(pass, static_cast<uint32_t>(width), static_cast<uint32_t>(height), camera, mouse,
                     hidden);
    return true;
}

// Draws one pass in a fixed order: bind and clear the target, set depth and cull state, fill
// SMatrixData, draw, then mark the texture as written. The SMatrixData is local and is handed by
// reference to each draw, so a value set for one object stays there until it is overwritten.
bool CRenderPassManager::DoRenderPass(CRenderPass& pass, uint32_t width, uint32_t height, SCamera* /*camera*/,
                                      SMouseData mouse, std::vector<bool> hidden)
{
    // A framebuffer the GL found incomplete draws nothing; the renderer reported it when it
    // was made, and its texture keeps what it had.
    if (!m_renderer->IsFramebufferUsable(pass.m_framebuffer))
        return true;

    // Time is counted from the start time in the settings, not from the clock's own origin.
    const uint64_t time = static_cast<uint64_t>(KalmirUtils::GetTimeNow()) - m_settings->GetStartTime();
    const bool viewportSized =
        pass.m_width == CMOXTJEXParser::VIEWPORT_SIZE || pass.m_height == CMOXTJEXParser::VIEWPORT_SIZE;
    const uint32_t renderWidth = viewportSized ? width : pass.m_width;
    const uint32_t renderHeight = viewportSized ? height : pass.m_height;

    m_renderer->InitRender(static_cast<int>(renderWidth), static_cast<int>(renderHeight), pass.m_framebuffer);
    const MOXTVec3 background = m_scene->GetBackgroundColour();
    m_renderer->Clear(background.x, background.y, background.z);
    // Depth and cull state is set afresh for each pass, because RenderPostProcess switches both
    // off and does not put them back.
    if (m_settings->GetDepthTest())
        m_renderer->EnableDepthTest();
    else
        m_renderer->DisableDepthTest();
    if (m_settings->GetCullBack())
        m_renderer->EnableCullCounterClockwise();
    else if (m_settings->GetCullFront())
        m_renderer->EnableCullClockwise();
    else
        m_renderer->DisableCull();

    SMatrixData data;
    data.camera = pass.m_camera;
    data.viewportWidth = static_cast<int>(renderWidth);
    data.viewportHeight = static_cast<int>(renderHeight);
    data.previousTime = m_lastRenderTime;
    data.time = time;
    // This points at the by-value parameter, so it is good only until this call returns; nothing
    // may keep the SMatrixData for longer.
    data.mouse = &mouse;
    // A post-process pass, or a pass without a camera, keeps the view and projection that
    // SMatrixData starts with.
    if (pass.m_type != 2 && pass.m_camera)
    {
        const SCamera& camera = *pass.m_camera;
        const int system = m_scene->GetCoordSystem();
        // A zero height falls back to 1 instead of dividing by zero; otherwise 1920 by 1080 gives
        // about 1.78.
        const float aspect =
            renderHeight ? static_cast<float>(renderWidth) / static_cast<float>(renderHeight) : 1.0f;
        data.view = RenderPassMaths::View(camera, system);
        data.projection = RenderPassMaths::Projection(system, camera.effectiveFov, aspect, camera.nearPlane,
                                                      camera.farPlane);
    }
    m_renderer->BeginDraw();

    if (pass.m_type == 2)
    {
        if (pass.m_postProcessEffect)
            RenderPostProcess(data, pass.m_postProcessEffect, pass);
    }
    else
    {
        std::vector<int> deferred;
        for (int i = 0; i < m_scene->NumberOfObjects(); ++i)
        {
            // The list may be shorter than the number of objects. An object past its end counts as
            // visible, so an empty list hides nothing.
            if (static_cast<size_t>(i) < hidden.size() && hidden[static_cast<size_t>(i)])
                continue;
            CEffect* effect = GetEffectForObject(static_cast<unsigned>(i));
            data.randomNumber = m_scene->GetObjectRandomNumber(i);
            // Objects with alpha wait until the opaque ones have filled the depth buffer; drawn
            // earlier, they would blend with a background that is not complete yet.
            if (effect->HasAlpha())
                deferred.push_back(i);
            else
                RenderObject(static_cast<unsigned>(i), data, effect, pass);
        }
        // Blending objects must not write depth, or one of them could hide another that is drawn
        // after it.
        m_renderer->DisableDepthWrite();
        if (!deferred.empty())
        {
            std::sort(deferred.begin(), deferred.end(), CSortObjects(m_scene, data.camera));
            for (int i : deferred)
            {
                // The number has to be set again here, since data still holds the one for the last
                // object the first loop visited.
                data.randomNumber = m_scene->GetObjectRandomNumber(i);
                RenderObject(static_cast<unsigned>(i), data, GetEffectForObject(static_cast<unsigned>(i)),
                             pass);
            }
        }
        // Depth writes come back on before the helpers, and also before the next pass, whose setup
        // does not touch this state.
        m_renderer->EnableDepthWrite();
        DrawLightNodes(data);
        DrawCameraNodes(data);
        // The lines are rebuilt even while the grid is hidden, so they are up to date when it is
        // switched on.
        if (m_gridDirty)
            CalculateGridHelper();
        if (m_settings->ShowGrid())
            DrawGridHelper(data);
        DrawAxisHelper(data);
    }

    // The flag is raised only once the pass has drawn; the early return above leaves it as it was.
    if (pass.m_targetTexture)
        pass.m_targetTexture->SetWrittenFlag();
    m_renderer->SwapBuffers(pass.m_framebuffer);
    m_lastRenderTime = time;
    return true;
}

// Draws one quad with default matrices in place of a scene object. Depth test and culling are off
// so that neither the depth contents nor the quad's winding can drop it.
void CRenderPassManager::RenderPostProcess(SMatrixData& data, CEffect* effect, const CRenderPass& pass)
{
    data.objectIndex = 0;
    data.world = MOXTMat4();
    data.worldView = MOXTMat4();
    m_renderer->DisableDepthTest();
    m_renderer->DisableCull();
    effect->InitNode(&data, eRenderEffects, pass, m_defaultTexture);
    effect->InitPass(&data);
    effect->InitBoneBatch(&data, 0);
    // Object -1 selects the built-in quad in DrawMesh. The null cursors are allowed because they
    // are needed only for strips.
    DrawMesh(-1, 0, 1, nullptr, nullptr, effect->RequiesDefaultVertexLayout());
    effect->Disable();
}

// Draws one object with every pass of its effect, and within each pass every bone batch. The order
// InitNode, InitPass, InitBoneBatch, DrawMesh has to hold, with Disable once at the end.
void CRenderPassManager::RenderObject(unsigned object, SMatrixData& data, CEffect* effect,
                                      const CRenderPass& pass)
{
    const int i = static_cast<int>(object);
    data.objectIndex = object;
    data.world = m_scene->GetObjectWorldMatrix(i);
    // The view is multiplied on the left, so a vertex goes through the world matrix first.
    // DoRenderPass must have set data.view already.
    data.worldView = data.view * data.world;
    if (i == m_settings->GetSelectedNode())
    {
        const MOXTBOUNDINGBOX_TAG box = m_scene->GetObjectBoundingBox(i);
        MOXTVec3 corners[8];
        for (int k = 0; k < 8; ++k)
            corners[k] = box.Point[k];
        m_renderer->DrawBoundingBox(corners, data);
    }
    const SKIVMesh* mesh = m_scene->GetObjectMesh(i);
    // A mesh without bone indices is drawn in a single batch whatever its batchCount says. A
    // skinned mesh with a batchCount of 0 runs its effect passes but draws nothing.
    const unsigned batches = (!mesh || mesh->boneIndices.numComponents == 0) ? 1u : mesh->batchCount;
    effect->InitNode(&data, m_settings->GetRenderingMode(), pass, m_defaultTexture);
    if (batches < 1)
    {
        do
            effect->InitPass(&data);
        while (effect->HasMorePasses());
    }
    else
    {
        do
        {
            effect->InitPass(&data);
            // The cursors start again for each effect pass, as each pass draws all the strips.
            // Within a pass they carry over, so the batches have to be drawn in ascending order
            // with none left out.
            int strip = 0;
            int index = 0;
            for (unsigned b = 0; b < batches; ++b)
            {
                effect->InitBoneBatch(&data, b);
                DrawMesh(i, b, batches, &strip, &index, effect->RequiesDefaultVertexLayout());
            }
        } while (effect->HasMorePasses());
    }
    effect->Disable();
}

// Draws one batch of an object, or the post-process quad when object is negative. Triangle lists
// find their start from the batch offsets, while strips go on from the caller's cursors.
void CRenderPassManager::DrawMesh(int object, unsigned batch, unsigned batchCount, int* stripCursor,
                                  int* indexCursor, bool defaultLayout)
{
    const SKIVMesh* mesh = nullptr;
    if (object < 0)
    {
        const SMeshExt* quad = GetMiscKIVMesh(eKivMiscPostProcessQuad, 0);
        mesh = quad ? &quad->preparedMesh : nullptr;
        if (mesh)
            m_renderer->SetVertexBufferForMesh(*mesh, defaultLayout);
    }
    else
    {
        mesh = m_scene->GetObjectMesh(object);
        m_renderer->SetVertexBuffers(static_cast<unsigned>(object), defaultLayout);
    }
    if (!mesh)
        return;

    unsigned count = mesh->numFaces;
    const bool batched = mesh->batchCount > 1 && mesh->batchOffsets;
    if (batched)
    {
        // Offsets count triangles, and the last batch runs to the end of the mesh. With 100 faces
        // and offsets 0 and 40, batch 0 has 40 triangles and batch 1 has 60. A batchCount of 1
        // makes batch 0 the last one, so it takes everything from its offset on.
        const unsigned end = batch + 1 >= batchCount ? mesh->numFaces : mesh->batchOffsets[batch + 1];
        count = end - mesh->batchOffsets[batch];
    }
    const bool indexed = mesh->faces.data != nullptr;

    if (mesh->numStrips != 0)
    {
        // The quad is a triangle list; a strip mesh always comes with cursors.
        if (count == 0 || !stripCursor || !indexCursor || !mesh->stripLengths)
            return;
        unsigned sum = 0;
        // Takes whole strips until they add up to the batch's triangles. The second test stops the
        // walk at the last strip if the lengths fall short of count.
        while (sum < count && static_cast<unsigned>(*stripCursor) < mesh->numStrips)
        {
            // stripLengths holds triangles, and a strip of n triangles uses n + 2 vertices. For a
            // batch of 10 triangles in strips of 4 and 6, the draws take 6 and 8 elements and the
            // index cursor goes from 0 to 6 to 14.
            const unsigned length = mesh->stripLengths[*stripCursor];
            if (indexed)
                m_renderer->DrawIndexedTriangleStrips(length + 2, static_cast<unsigned>(*indexCursor),
                                                      mesh->faces.dataType);
            else
                m_renderer->DrawTriangleStrips(length + 2, static_cast<unsigned>(*indexCursor));
            *indexCursor += static_cast<int>(length + 2);
            sum += length;
            ++*stripCursor;
        }
        return;
    }
    // Three elements per triangle: a batch offset of 40 starts at element 120.
    const unsigned first = batched ? mesh->batchOffsets[batch] * 3 : 0;
    if (indexed)
        m_renderer->DrawIndexedTriangleLists(count * 3, first, mesh->faces.dataType);
    else
        m_renderer->DrawTriangleLists(count * 3, first);
}
