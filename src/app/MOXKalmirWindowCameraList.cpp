#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "engine/CScene.h"
#include "engine/SCamera.h"
#include "panels/CScenePanel.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QSignalBlocker>
#include <QStringList>

#include <algorithm>

// The scene toolbar's camera list names the camera the view draws through, by the name the
// scene holds now. The window changes the list only with its signals held: what the list
// says about the view must not switch the view, so only a choice of the user reaches the
// controller.

namespace
{
// Entries before the scene's cameras: "Follow Selected", "No Camera".
constexpr int c_fixedEntries = 2;
// The widest the list grows, in characters: a longer name is cut where the list ends, so the
// frame slider and box after it keep their room in the toolbar.
constexpr int c_widestName = 20;
} // namespace

QComboBox* MOXKalmirWindow::CameraList() const
{
    return m_sceneToolbar->findChild<QComboBox*>(QStringLiteral("CameraComboBox"));
}

void MOXKalmirWindow::ShowSceneCameras()
{
    QComboBox* cameras = CameraList();
    const QSignalBlocker quiet(cameras);
    const CScene* scene = KalmirController::GetController()->GetScene();
    QStringList names = {QStringLiteral("Follow Selected"), QStringLiteral("No Camera")};
    for (int i = 0; scene && i < scene->NumberOfCameras(); ++i)
        names << QString::fromStdString(scene->GetCameraName(i));

    // Renamed in place: the entry shown stays the one shown.
    while (cameras->count() > names.size())
        cameras->removeItem(cameras->count() - 1);
    const QFontMetrics metrics(cameras->font());
    int widest = metrics.horizontalAdvance(names.front());
    for (int i = 0; i < names.size(); ++i)
    {
        if (i < cameras->count())
            cameras->setItemText(i, names[i]);
        else if (i < c_fixedEntries)
            cameras->addItem(names[i]);
        else
            cameras->addItem(names[i], i - c_fixedEntries);
        if (i >= c_fixedEntries)
            widest = std::max(widest, metrics.horizontalAdvance(names[i]));
    }
    cameras->setFixedWidth(std::min(widest, metrics.averageCharWidth() * c_widestName) + 32);
}

void MOXKalmirWindow::ShowViewCamera(int number)
{
    QComboBox* cameras = CameraList();
    const int entry = number + c_fixedEntries;
    if (entry < 0 || entry >= cameras->count())
        return;
    const QSignalBlocker quiet(cameras);
    cameras->setCurrentIndex(entry);
}

void MOXKalmirWindow::OnCameraNullified()
{
    ShowViewCamera(SCamera::c_freeCamera);
}

void MOXKalmirWindow::OnSceneCamerasModified()
{
    ShowSceneCameras();
    if (const CScenePanel* view = KalmirController::GetController()->GetMainScenePanel())
        ShowViewCamera(view->GetCamera().number);
}
