#include "panels/CScenePanel.h"

#include "engine/CScene.h"
#include "engine/IEngineHost.h"
#include "engine/KIVUtils.h"
#include "engine/KalmirUtils.h"
#include "panels/SceneCameraMotion.h"

#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>

namespace
{
// Radians per pixel of an orbit, and of the fly mode's look.
constexpr float c_orbitPerPixel = -0.01f;
constexpr float c_lookPerPixel = -0.002f;

// Event positions are whole pixels, halves rounded up.
int Pixel(qreal v)
{
    return static_cast<int>(std::floor(v + 0.5));
}
} // namespace

void CScenePanel::Repaint()
{
    if (m_rendererReady && m_initialised)
        updateGL();
}

uint64_t CScenePanel::MouseTime() const
{
    const uint64_t start = m_settings ? m_settings->GetStartTime() : 0;
    return static_cast<uint64_t>(KalmirUtils::GetTimeNow()) - start;
}

EMouseMoveMode CScenePanel::MouseMoveMode() const
{
    return m_settings ? m_settings->GetMouseMoveMode() : eMouseSelect;
}

float CScenePanel::Sensitivity() const
{
    return static_cast<float>(m_settings ? m_settings->GetMouseSensitivity() : 1.0);
}

float CScenePanel::SceneRadius() const
{
    return m_scene ? KIVUtils::BoundingBoxRadius(m_scene->GetSceneBoundingBox()) : 0.0f;
}

int CScenePanel::SelectedObject() const
{
    const int node = m_settings ? m_settings->GetSelectedNode() : -1;
    // A selection left over from another scene names no object of this one.
    return m_scene && node >= 0 && node < m_scene->NumberOfObjects() ? node : -1;
}

MOXTBOUNDINGBOX_TAG CScenePanel::WorldBox(int object) const
{
    MOXTBOUNDINGBOX_TAG box;
    KIVUtils::BoundingBoxTransform(box, m_scene->GetObjectBoundingBox(object),
                                   m_scene->GetObjectWorldMatrix(object));
    return box;
}

void CScenePanel::SetCamera(const SCamera& camera)
{
    m_camera.fov = camera.fov;
    m_camera.nearPlane = camera.nearPlane;
    m_camera.farPlane = camera.farPlane;
    m_camera.effectiveFov = camera.effectiveFov;
    m_camera.position = camera.position;
    m_camera.target = camera.target;
    m_camera.up = camera.up;
    NullifyCamera();
}

void CScenePanel::SetCameraNumber(int number)
{
    // The paint handler reads the scene camera of this number on every frame.
    const int cameras = m_scene ? m_scene->NumberOfCameras() : 0;
    if (number < SCamera::c_followSelection || number >= cameras)
        return;
    UseCamera(number);
}

void CScenePanel::ForgetShiftLetGo(const QMouseEvent* event)
{
    // Shift let go where the view does not hear it (another window, another program) is
    // still let go: the mouse tells what is held now.
    if (!(event->modifiers() & Qt::ShiftModifier))
        m_shiftDown = false;
}

void CScenePanel::mousePressEvent(QMouseEvent* event)
{
    ForgetShiftLetGo(event);
    const int x = Pixel(event->localPos().x());
    const int y = Pixel(event->localPos().y());
    switch (event->button())
    {
    case Qt::MiddleButton:
        m_lastMouseX = x;
        m_lastMouseY = y;
        m_mouse.middleDown = true;
        m_mouse.middleDownTime = MouseTime();
        break;
    case Qt::RightButton:
        m_mouse.rightDown = true;
        m_mouse.rightDownTime = MouseTime();
        break;
    case Qt::LeftButton:
        m_mouse.leftDown = true;
        m_dragged = false;
        m_lastMouseX = x;
        m_lastMouseY = y;
        if (MouseMoveMode() == eMouseSelect)
            m_host.SelectNode(GetNodeSelected(event));
        m_mouse.leftDownTime = MouseTime();
        break;
    default:
        event->ignore();
        return;
    }
    Repaint();
    event->accept();
}

void CScenePanel::mouseReleaseEvent(QMouseEvent* event)
{
    switch (event->button())
    {
    case Qt::MiddleButton:
        m_mouse.middleDown = false;
        m_mouse.middleDownTime = 0;
        break;
    case Qt::RightButton:
        m_mouse.rightDown = false;
        m_mouse.rightDownTime = 0;
        break;
    case Qt::LeftButton:
        m_mouse.leftDown = false;
        m_mouse.leftDownTime = 0;
        // A click without motion selects in every mouse mode.
        if (!m_dragged)
            m_host.SelectNode(GetNodeSelected(event));
        break;
    default:
        event->ignore();
        return;
    }
    Repaint();
    event->accept();
}

void CScenePanel::mouseMoveEvent(QMouseEvent* event)
{
    ForgetShiftLetGo(event);
    const int x = Pixel(event->localPos().x());
    const int y = Pixel(event->localPos().y());
    m_mouse.x = x;
    m_mouse.y = y;
    const int dx = m_lastMouseX - x;
    const int dy = m_lastMouseY - y;
    m_lastMouseX = x;
    m_lastMouseY = y;

    if (m_mouse.middleDown)
    {
        NullifyCamera();
        if (dx == 0 && dy == 0)
            return;
        if (m_shiftDown)
            PanScene(dx, dy);
        else
            RotateScene(dx, dy);
    }
    else if (m_mouse.leftDown)
    {
        NullifyCamera();
        if (dx == 0 && dy == 0)
            return;
        m_dragged = true;
        switch (MouseMoveMode())
        {
        case eMouseRotate:
            RotateScene(dx, dy);
            break;
        case eMousePan:
            PanScene(dx, dy);
            break;
        case eMouseZoom:
            DollyCamera(dy);
            break;
        case eMouseSelect:
        default:
            break;
        }
    }
    // Without a button the effects may still show where the cursor is.
    Repaint();
}

void CScenePanel::wheelEvent(QWheelEvent* event)
{
    // Only forward and back dolly: a sideways scroll (a touchpad swipe, a tilted wheel)
    // and an event without motion leave the view, and the camera it follows, alone.
    const int vertical = event->angleDelta().y();
    if (vertical == 0)
    {
        event->ignore();
        return;
    }
    NullifyCamera();
    int amount = static_cast<int>(std::trunc(Sensitivity()));
    if (vertical < 0)
        amount = -amount;
    scenecamera::Dolly(m_camera, scenecamera::WheelStep(amount, Sensitivity(), SceneRadius()));
    Repaint();
    event->accept();
}

void CScenePanel::keyPressEvent(QKeyEvent* event)
{
    switch (event->key())
    {
    case Qt::Key_Shift:
        m_shiftDown = true;
        event->accept();
        break;
    case Qt::Key_F11:
        SaveScreenshot();
        event->accept();
        break;
    default:
        event->ignore();
        break;
    }
}

void CScenePanel::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Shift)
    {
        m_shiftDown = false;
        event->accept();
    }
    else
    {
        event->ignore();
    }
}

void CScenePanel::focusOutEvent(QFocusEvent* event)
{
    // The view hears Shift from its own window and from the main window (at the top of its
    // parents), which hands it the keys nothing there took. A Shift pressed while another window
    // has the keys is not the view's, so one held from before is dropped with the focus: a
    // release there would never reach the view either.
    QWidget* main = this;
    while (main->parentWidget())
        main = main->parentWidget();
    QWidget* active = QApplication::activeWindow();
    if (!active || (active != window() && active != main))
        m_shiftDown = false;
    QGLWidget::focusOutEvent(event);
}

void CScenePanel::DollyCamera(int amount)
{
    scenecamera::Dolly(m_camera, scenecamera::DollyStep(amount, Sensitivity(), SceneRadius()));
}

void CScenePanel::InOutScene(int amount)
{
    DollyCamera(amount);
    Repaint();
}

void CScenePanel::PanScene(int dx, int dy)
{
    if (!m_scene)
        return;
    m_scene->TransformMouseMovementForPan(dx, dy);
    scenecamera::Pan(m_camera, dx, dy, scenecamera::PanFactor(SceneRadius(), Sensitivity()));
}

void CScenePanel::RotateScene(int dx, int dy)
{
    if (!m_scene)
        return;
    m_scene->TransformMouseMovementForRotation(dx, dy);
    const int selected = SelectedObject();
    const bool aboutSelection = m_settings && m_settings->GetRotateAroundSelected() && selected >= 0;
    const MOXTVec3 pivot =
        aboutSelection ? KIVUtils::BoundingBoxCentre(WorldBox(selected)) : m_scene->GetSceneCentre();
    scenecamera::Orbit(m_camera, static_cast<float>(dy) * c_orbitPerPixel,
                       static_cast<float>(dx) * c_orbitPerPixel, pivot);
}

void CScenePanel::RotateAboutCamera(int dx, int dy)
{
    if (!m_scene)
        return;
    m_scene->TransformMouseMovementForRotation(dx, dy);
    const bool invert = m_settings && m_settings->GetInvertMouse();
    const float tilt = static_cast<float>(dy) * (invert ? -c_lookPerPixel : c_lookPerPixel);
    scenecamera::Orbit(m_camera, tilt, static_cast<float>(dx) * c_lookPerPixel, m_camera.position);
}

void CScenePanel::SetQuakeMode()
{
    m_lastMouseX = static_cast<int>(static_cast<unsigned>(width()) / 2u);
    m_lastMouseY = static_cast<int>(static_cast<unsigned>(height()) / 2u);
    setMouseTracking(true);
    QCursor::setPos(mapToGlobal(QPoint(m_lastMouseX, m_lastMouseY)));
    setFocus();
    grabMouse();
}

void CScenePanel::ExitQuakeMode()
{
    setMouseTracking(false);
    releaseMouse();
    QCursor::setPos(mapToGlobal(QPoint(static_cast<int>(static_cast<unsigned>(width()) / 2u),
                                       static_cast<int>(static_cast<unsigned>(height()) / 2u))));
}

void CScenePanel::OnZoomSelected()
{
    const int selected = SelectedObject();
    if (selected < 0)
    {
        ZoomAll();
        return;
    }
    ZoomBoundingBox(WorldBox(selected));
    Repaint();
}

void CScenePanel::OnCentreSelected()
{
    const int selected = SelectedObject();
    if (selected < 0)
        return;
    scenecamera::CentreOn(m_camera, KIVUtils::BoundingBoxCentre(WorldBox(selected)));
    NullifyCamera();
    Repaint();
}

void CScenePanel::OnRotateSelected(bool bVal)
{
    if (m_settings)
        m_settings->SetRotateAroundSelected(bVal);
}
