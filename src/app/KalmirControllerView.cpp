#include "app/KalmirController.h"

#include "app/CKalmirData.h"
#include "dialogs/MaterialPropertiesDialog.h"
#include "engine/CScene.h"
#include "panels/CScenePanel.h"

#include <QColor>
#include <QColorDialog>
#include <QCursor>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPixmap>
#include <QScopedValueRollback>

namespace
{
const char c_rotateCursor[] = ":/MOXKalmir/Icons/Rotate_16.png";
const char c_panCursor[] = ":/MOXKalmir/Icons/Pan_16.png";
const char c_zoomCursor[] = ":/MOXKalmir/Icons/Zoom_16.png";

constexpr unsigned c_updateEffects = 7;
} // namespace

void KalmirController::SetCursorForScene(const QString& path)
{
    if (m_pScenePanel)
        m_pScenePanel->SetCursor(QCursor(QPixmap(path), -1, -1));
}

void KalmirController::OnSetMouseMode_Select()
{
    if (m_pScenePanel)
        m_pScenePanel->unsetCursor();
    m_data->SetMouseMoveMode(eMouseSelect);
}

void KalmirController::OnSetMouseMode_Pan()
{
    SetCursorForScene(QString::fromLatin1(c_panCursor));
    m_data->SetMouseMoveMode(eMousePan);
}

void KalmirController::OnSetMouseMode_Rotate()
{
    SetCursorForScene(QString::fromLatin1(c_rotateCursor));
    m_data->SetMouseMoveMode(eMouseRotate);
}

void KalmirController::OnSetMouseMode_Zoom()
{
    SetCursorForScene(QString::fromLatin1(c_zoomCursor));
    m_data->SetMouseMoveMode(eMouseZoom);
}

void KalmirController::OnRender_Effects()
{
    m_data->SetRenderingMode(eRenderEffects);
}

void KalmirController::OnRender_NoEffects()
{
    m_data->SetRenderingMode(eRenderNoEffects);
}

void KalmirController::OnRender_Wireframe()
{
    m_data->SetRenderingMode(eRenderWireframe);
}

void KalmirController::OnRender_WireframeNoEffects()
{
    m_data->SetRenderingMode(eRenderWireframeNoEffects);
}

void KalmirController::OnRender_DepthComplexity()
{
    m_data->SetRenderingMode(eRenderDepthComplexity);
}

void KalmirController::OnCull_Front()
{
    m_data->SetCullFront(true);
}

void KalmirController::OnCull_Back()
{
    m_data->SetCullBack(true);
}

void KalmirController::OnCull_Disable()
{
    m_data->SetCullBack(false);
    m_data->SetCullFront(false);
}

void KalmirController::OnAntialias(bool bEnable)
{
    // A new renderer loads every effect from its file: without the tabs saved the renderer
    // stays, and with it the setting and its check mark.
    if (!SaveTabsThen([this, bEnable] { m_data->SetAntialiasing(bEnable); }))
        emit AntialiasingKept(m_data->GetAntialiasing());
}

void KalmirController::OnDepthTest(bool bEnable)
{
    m_data->SetDepthTest(bEnable);
}

// The grid and the axis helper are read by the renderer on every frame, and the
// animation timer repaints within one tick: no update is needed.
void KalmirController::OnShowGrid(bool bEnable)
{
    m_data->SetShowGrid(bEnable);
}

void KalmirController::OnShowAxisHelper(bool bEnable)
{
    m_data->SetShowAxisHelper(bEnable);
}

void KalmirController::OnDefaultLighting(bool bEnable)
{
    m_data->SetDefaultLighting(bEnable);
}

void KalmirController::OnApplyShaders()
{
    // Nothing in the scene changed: without the tabs saved the view keeps what it draws.
    // The user asks for a check: shaders a compiler gave no answer for are put to it again.
    SaveTabsThen(
        [this]
        {
            const QScopedValueRollback<bool> check(m_checkingShaders, true);
            HandleUpdate(c_updateEffects);
        });
}

void KalmirController::OnChangeBackgroundColour()
{
    if (!m_pScene)
        return;
    const MOXTVec3 current = m_pScene->GetBackgroundColour();
    const QColor chosen =
        QColorDialog::getColor(SwatchColour(current), m_pMainWindow, QStringLiteral("Background Colour"));
    // The scene may have closed while the dialog ran; the colour offered and accepted as it
    // was is the stored one cut to 8 bits a channel, no colour the user chose.
    if (!chosen.isValid() || !m_pScene || IsOfferedColour(chosen, current))
        return;
    m_pScene->SetBackgroundColour(MOXTVec3(static_cast<float>(chosen.redF()),
                                           static_cast<float>(chosen.greenF()),
                                           static_cast<float>(chosen.blueF())));
}

// Without a scene view no key has a receiver here: the event goes on to the
// window's parent handling.
void KalmirController::keyPressEvent(QKeyEvent* event)
{
    if (m_pScenePanel)
        m_pScenePanel->keyPressEvent(event);
    else
        event->ignore();
}

void KalmirController::keyReleaseEvent(QKeyEvent* event)
{
    if (m_pScenePanel)
        m_pScenePanel->keyReleaseEvent(event);
    else
        event->ignore();
}
