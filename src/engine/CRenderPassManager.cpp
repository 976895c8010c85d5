/*
 * Builds, reloads, resizes and tears down what the scene view draws with. The constructor makes
 * the renderer, checks its GL version, then starts the API and loads the effects and helper
 * models. Release undoes this in dependency order and serves both the destructor and the
 * constructor's failure paths. LoadEffects and NotifyViewportResized change render targets and
 * therefore both finish with CreateAllFBOs.
 */
#include "engine/CRenderPassManager.h"

#include "engine/C3DCapabilities.h"
#include "engine/CEffectManager.h"
#include "engine/CKalmirText.h"
#include "engine/COGLRenderer.h"
#include "engine/COutputController.h"
#include "engine/CScene.h"
#include "engine/CTextureManager.h"
#include "engine/IEngineHost.h"
#include "toolkit/MOXTCLocale.h"
#include "toolkit/MOXTModelKIV.h"

#include <cstdio>
#include <stdexcept>

CRenderPassManager::CRenderPassManager(CScene* scene, IEngineHost& host,
                                       std::shared_ptr<CShaderAnswers> answers)
    : m_settings(host.GetEngineSettings()), m_scene(scene), m_effectManager(nullptr),
      m_output(host.GetOutputController()), m_host(&host), m_lastRenderTime(0), m_viewportWidth(0),
      m_viewportHeight(0), m_gridDirty(true), m_lightDirectionModel(nullptr), m_lightPositionModel(nullptr),
      m_cameraModel(nullptr), m_defaultTexture(0)
{
    // Checked before anything is built, so this throw has nothing to release.
    if (!m_scene || !m_settings)
        throw std::runtime_error("RenderPassManager: a scene and the settings are needed to render.");
    m_renderer = std::make_shared<COGLRenderer>(m_scene, m_settings, m_output);
    // The callback keeps the raw scene pointer, so the scene must outlive every use of the
    // renderer's mesh source.
    m_renderer->SetMeshSource([scene](unsigned object)
                              { return scene->GetObjectMesh(static_cast<int>(object)); });
    m_capabilities = m_renderer->Get3DCapabilities();

    // The version limit applies to the OGLES3 API type alone; other types go on with an older GL.
    const bool tooOld = m_settings->GetAPIType() == OGLES3 && m_capabilities->GetRendererVersion() < 3.3f;
    {
        // Said once for the GL in use, however many times the renderer is built on it, and
        // gone once a build finds the GL new enough.
        const CTaskListGroupScope group(*m_output, TaskListGroup::eRendererVersion);
        if (tooOld)
            m_output->TaskListAddItem(CKalmirText::Text(CKalmirText::eFatalRendererError),
                                      TaskListType::eError);
    }
    if (tooOld)
    {
        char message[256];
        // Keeps a decimal point in the formatted version under any user locale. Text beyond the
        // 256-byte buffer is cut by snprintf.
        const CMOXTCLocaleScope cLocale;
        std::snprintf(message, sizeof message, CKalmirText::Text(CKalmirText::eGLVersionTooLowForES3).c_str(),
                      static_cast<double>(m_capabilities->GetRendererVersion()));
        // A constructor that throws never reaches the destructor, so it must clean up itself. The
        // message is formatted first because Release drops m_capabilities.
        Release();
        throw std::runtime_error(message);
    }

    try
    {
        // The effect manager is given the address of m_renderPasses, so both work on the same
        // list.
        m_effectManager = new CEffectManager(m_scene, m_settings, &m_renderPasses, m_output, nullptr);
        m_scene->InitRandomNumbers();
        // Has to precede Init, which receives the context holding this extension pointer.
        m_context.pglesExt = m_renderer->APIInit(m_settings->GetAntialiasing(), nullptr);
        m_effectManager->Init(&m_context, m_capabilities, std::move(answers));
        m_output->StatusSet("Initialise MOXKalmir ... Render Pass Manager.");
        m_lightDirectionModel = LoadKiv("__light_direction.kiv");
        m_lightPositionModel = LoadKiv("__light_position.kiv");
        m_cameraModel = LoadKiv("__camera.kiv");
    }
    catch (...)
    {
        // Frees whatever part was built, then passes the original exception on; members not
        // reached yet are still null and are skipped.
        Release();
        throw;
    }
    LoadDefaultTexture("__defaulttexture.mox", m_defaultTexture);
}

CRenderPassManager::~CRenderPassManager()
{
    Release();
}

void CRenderPassManager::Release()
{
    // Framebuffers go first, while the passes and the renderer still exist. The step is skipped
    // when construction stopped before there was an effect manager.
    if (m_effectManager)
        DestroyAllFBOs();
    // The loop runs over the addresses of the members, so each member itself is set to null after
    // its model is deleted.
    for (CMOXTModelKIV** model : {&m_lightDirectionModel, &m_lightPositionModel, &m_cameraModel})
    {
        if (*model)
        {
            (*model)->Destroy();
            delete *model;
            *model = nullptr;
        }
    }
    m_gridLinesA.clear();
    m_gridLinesB.clear();
    // The effects and their textures go before the renderer that made their context.
    delete m_effectManager;
    m_effectManager = nullptr;
    // Kept beside the effects' textures, so it would outlive every reload otherwise.
    DestroyDefaultTexture(m_defaultTexture);
    // APIExit is called only if APIInit supplied an extension pointer, and it must come before the
    // renderer is reset below.
    if (m_renderer && m_context.pglesExt)
        m_renderer->APIExit();
    m_context.pglesExt = nullptr;
    m_capabilities.reset();
    // Emptied only after the effect manager, which was given this list's address, is gone.
    m_renderPasses.clear();
    m_renderer.reset();
    m_settings.reset();
}

void CRenderPassManager::LoadEffects(CEffectManager::ELoad load)
{
    // The cursor comes back even when the built-in default effect itself fails to load.
    struct SWaitCursor
    {
        IEngineHost& host;
        explicit SWaitCursor(IEngineHost& h) : host(h) { host.BeginWaitCursor(); }
        ~SWaitCursor() { host.EndWaitCursor(); }
    } wait(*m_host);
    // Framebuffers are built from the passes as they stand after the load. If the load throws,
    // that step is skipped, and the cursor guard still ends the wait.
    m_effectManager->LoadEffects(load);
    CreateAllFBOs();
}

void CRenderPassManager::NotifyViewportResized()
{
    const int width = m_settings->GetViewportWidth();
    const int height = m_settings->GetViewportHeight();
    // Negative sizes become 0; a bare cast would turn -1 into 4294967295.
    m_viewportWidth = width > 0 ? static_cast<uint32_t>(width) : 0;
    m_viewportHeight = height > 0 ? static_cast<uint32_t>(height) : 0;
    // Every target that follows the viewport, the material effects' own included, not only
    // those of the post-process chain: a stale one would be drawn at its old size.
    const std::shared_ptr<CTextureManager> textures = m_effectManager->GetTextureManager();
    // With a zero width or height the textures keep their last size, though the framebuffers are
    // still rebuilt below.
    if (textures && m_viewportWidth && m_viewportHeight)
    {
        for (const auto& texture : textures->GetTextures())
        {
            // Textures already at the new size are left alone: at 800 by 600, one of 800 by 600 is
            // skipped and one of 800 by 500 is resized.
            if (texture->IsRenderTexture() && texture->UsingViewportSize() &&
                (texture->GetWidth() != m_viewportWidth || texture->GetHeight() != m_viewportHeight))
                textures->ResizeTexture(texture.get(), m_viewportWidth, m_viewportHeight);
        }
    }
    // Comes after the resizing, so the framebuffers are made for the textures' new sizes.
    CreateAllFBOs();
}

CEffect* CRenderPassManager::GetEffectForObject(unsigned object)
{
    return m_effectManager->GetEffectForObject(object);
}

bool CRenderPassManager::GetShaderEffectDetails(unsigned material, std::vector<std::string>* vertexFiles,
                                                std::vector<std::string>* fragmentFiles,
                                                std::vector<CEffectManager::STextureDesc>* textures,
                                                CMOXTArray<SUniformDesc>* uniforms)
{
    return m_effectManager->GetShaderEffectDetails(material, vertexFiles, fragmentFiles, textures, uniforms);
}
