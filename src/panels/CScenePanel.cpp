#include "panels/CScenePanel.h"

#include "engine/COutputController.h"
#include "engine/CRenderPassManager.h"
#include "engine/CScene.h"
#include "engine/IEngineHost.h"
#include "engine/KIVUtils.h"
#include "panels/SceneCameraMotion.h"

#include <QMessageBox>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace
{
constexpr int c_passCamera = 1;
constexpr int c_passPostProcess = 2;
constexpr int c_passSphereMap = 4;

void ErrorBox(const QString& text)
{
    QMessageBox::critical(nullptr, QStringLiteral("Error"), text);
}
} // namespace

CScenePanel::CScenePanel(CScene* scene, IEngineHost& host, QWidget* parent)
    : QGLWidget(parent), m_scene(scene), m_host(host), m_settings(host.GetEngineSettings()),
      m_hidden(static_cast<size_t>(scene ? std::max(scene->NumberOfObjects(), 0) : 0), false)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A press of any mouse button in the view takes the keyboard from the widget that had it:
    // keys pressed while the user works in the view must not select, copy or delete in a list
    // or a tree the user is not looking at. Tab passes the view by: none of its own keys works
    // it without the mouse.
    setFocusPolicy(Qt::ClickFocus);
}

CScenePanel::~CScenePanel()
{
    DestroyRenderer();
}

void CScenePanel::DestroyRenderer()
{
    if (!m_renderPassManager)
        return;
    // The manager's textures, programs and framebuffers belong to this view's context.
    makeCurrent();
    m_renderPassManager.reset();
    m_rendererReady = false;
}

bool CScenePanel::CreateRenderer()
{
    makeCurrent();
    // A new renderer of the same scene gives the compiler nothing new: its answers, and the
    // shaders it gave none for, stand until the user asks for a check.
    std::shared_ptr<CShaderAnswers> answers;
    if (m_renderPassManager && m_renderPassManager->GetEffectManager())
        answers = m_renderPassManager->GetEffectManager()->KeptAnswers();
    DestroyRenderer();
    try
    {
        m_renderPassManager = std::make_unique<CRenderPassManager>(m_scene, m_host, std::move(answers));
        m_rendererReady = true;
        m_fatalError = false;
        m_unknownPassReported = false;
        return true;
    }
    catch (const std::runtime_error& e)
    {
        ReportRendererError(QString::fromUtf8(e.what()));
    }
    catch (...)
    {
        ReportRendererError(QStringLiteral("Uncaught exception in 3D setup."));
    }
    return false;
}

void CScenePanel::ReportRendererError(const QString& text)
{
    m_rendererReady = false;
    m_fatalError = true;
    m_renderPassManager.reset();
    ErrorBox(text);
    m_host.GetOutputController()->StatusReady();
}

void CScenePanel::UseCamera(int number)
{
    if (m_camera.number == number)
        return;
    m_camera.number = number;
    emit CameraNumberChanged(number);
}

void CScenePanel::NullifyCamera()
{
    UseCamera(SCamera::c_freeCamera);
    emit CameraNullified();
}

void CScenePanel::ZoomAll()
{
    if (!m_scene)
        return;
    ZoomBoundingBox(m_scene->GetSceneBoundingBox());
    if (m_rendererReady)
    {
        makeCurrent();
        paintGL();
    }
}

void CScenePanel::ZoomBoundingBox(const MOXTBOUNDINGBOX_TAG& box)
{
    const MOXTVec3 centre = KIVUtils::BoundingBoxCentre(box);
    const float radius = KIVUtils::BoundingBoxRadius(box);
    const float distance = radius / std::sin(m_camera.effectiveFov / 1.8f);

    MOXTVec3 direction(m_camera.position.x - m_camera.target.x, m_camera.position.y - m_camera.target.y,
                       m_camera.position.z - m_camera.target.z);
    const float length =
        std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    if (length > 0.0f)
        direction = MOXTVec3(direction.x / length, direction.y / length, direction.z / length);
    m_camera.position = MOXTVec3(centre.x + distance * direction.x, centre.y + distance * direction.y,
                                 centre.z + distance * direction.z);
    m_camera.target = centre;

    if (m_camera.number >= 0)
        NullifyCamera();

    scenecamera::KeepInPlanes(m_camera, radius);
}

bool CScenePanel::GetShaderEffectDetails(unsigned material, std::vector<std::string>* vertexFiles,
                                         std::vector<std::string>* fragmentFiles,
                                         std::vector<CEffectManager::STextureDesc>* textures,
                                         CMOXTArray<SUniformDesc>* uniforms)
{
    if (!m_renderPassManager)
        return false;
    return m_renderPassManager->GetShaderEffectDetails(material, vertexFiles, fragmentFiles, textures,
                                                       uniforms);
}

CEffectManager* CScenePanel::GetEffectManager() const
{
    return m_renderPassManager ? m_renderPassManager->GetEffectManager() : nullptr;
}

void CScenePanel::initializeGL()
{
    // The open road calls this directly, and the toolkit calls it again when it first
    // shows the widget: the renderer and the camera are set up once.
    if (m_glInitialiseStarted)
        return;
    m_glInitialiseStarted = true;
    makeCurrent();

    if (!CreateRenderer())
    {
        emit FailedToInitialize();
        return;
    }

    if (m_scene->NumberOfCameras() == 0)
    {
        NullifyCamera();
        m_camera.fov = 0.7855f;
        m_camera.nearPlane = 4.0f;
        m_camera.farPlane = 5000.0f;
        m_camera.position = MOXTVec3(0.0f, 0.0f, m_scene->GetCoordSystem() == 2 ? 100.0f : -100.0f);
        m_camera.target = MOXTVec3(0.0f, 0.0f, 0.0f);
        m_camera.up = MOXTVec3(0.0f, 1.0f, 0.0f);
        m_camera.effectiveFov = m_camera.fov;
        ZoomBoundingBox(m_scene->GetSceneBoundingBox());
        // Drawn once the view is on screen at the size its window gives it, not now, at the
        // size it was made with: a large scene takes long to draw.
        update();
    }
    else
    {
        m_camera = m_scene->GetCamera(0);
    }

    emit Initialized();
    m_initialised = true;
}

void CScenePanel::resizeGL(int width, int height)
{
    if (!m_rendererReady)
        return;
    if (static_cast<unsigned>(width) != m_width || static_cast<unsigned>(height) != m_height)
    {
        if (m_settings)
            m_settings->SetViewportSize(width, height);
        m_renderPassManager->NotifyViewportResized();
    }
    m_width = static_cast<unsigned>(width);
    m_height = static_cast<unsigned>(height);
    glViewport(0, 0, width, height);
}

void CScenePanel::UpdatePassCameras()
{
    for (CRenderPass& pass : m_renderPassManager->GetRenderPasses())
    {
        switch (pass.m_type)
        {
        case c_passCamera:
            if (!pass.m_camera || pass.m_camera->number == SCamera::c_freeCamera)
                pass.SetCameraPtr(&m_camera);
            else if (pass.m_ownsCamera && pass.m_camera->number < m_scene->NumberOfCameras() &&
                     (pass.m_camera->positionAnimated || pass.m_camera->fovAnimated))
                pass.CreateCamera(m_scene->GetCamera(pass.m_camera->number));
            break;
        case c_passPostProcess:
            if (pass.m_framebuffer == -1 && !pass.m_targetTexture)
            {
                pass.m_width = static_cast<uint32_t>(width());
                pass.m_height = static_cast<uint32_t>(height());
            }
            pass.SetCameraPtr(nullptr);
            break;
        case c_passSphereMap:
            pass.SetSphMapCam(m_camera.position, 180.0f);
            break;
        default:
            // Reported once per renderer, not on every frame.
            if (!pass.m_isScenePass && !m_unknownPassReported)
            {
                m_unknownPassReported = true;
                ErrorBox(QStringLiteral("Unknown render pass type."));
            }
            pass.m_width = static_cast<uint32_t>(width());
            pass.m_height = static_cast<uint32_t>(height());
            pass.SetCameraPtr(&m_camera);
            break;
        }
    }
}

void CScenePanel::paintGL()
{
    if (!m_rendererReady || (m_framesHeld && !m_drawingScreenshot))
        return;

    if (m_camera.number == SCamera::c_followSelection)
    {
        const int node = SelectedObject();
        if (node >= 0)
            ZoomBoundingBox(WorldBox(node));
    }
    else if (m_camera.number >= 0)
    {
        m_camera = m_scene->GetCamera(m_camera.number);
    }

    if (width() > 0)
    {
        const double narrowed = static_cast<double>(height()) * (static_cast<double>(m_camera.fov) * 1.33) /
                                static_cast<double>(width());
        m_camera.effectiveFov = static_cast<float>(std::min(static_cast<double>(m_camera.fov), narrowed));
    }

    UpdatePassCameras();
    m_renderPassManager->DoAllRenders(static_cast<int>(m_width), static_cast<int>(m_height), &m_camera,
                                      m_mouse, m_hidden);
}

void CScenePanel::paintEvent(QPaintEvent* event)
{
    QGLWidget::paintEvent(event);
    if (m_rendererReady)
        emit FramePainted();
}

void CScenePanel::OnUpdate(int eAction)
{
    switch (eAction)
    {
    case eRepaint:
        if (m_rendererReady && m_initialised)
            updateGL();
        break;
    case eReloadEffects:
    case eCheckEffects:
        if (!m_rendererReady)
            break;
        makeCurrent();
        m_renderPassManager->LoadEffects(eAction == eCheckEffects ? CEffectManager::ELoad::Check
                                                                  : CEffectManager::ELoad::Reload);
        m_host.HandleUpdate(4);
        m_host.HandleUpdate(1);
        updateGL();
        break;
    case eRecreateRenderer:
        CreateRenderer();
        if (m_rendererReady)
        {
            // The new manager starts at the size the view already has.
            m_width = 0;
            m_height = 0;
            resizeGL(width(), height());
            // It loaded every effect anew, from files an editor may just have saved: the
            // chain and the meshes are listed from them as after a reload.
            m_host.HandleUpdate(4);
            m_host.HandleUpdate(1);
        }
        updateGL();
        break;
    default:
        updateGL();
        break;
    }
}
