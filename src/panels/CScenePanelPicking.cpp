/*
 * Finds the object under a mouse event and keeps the hidden flags that paintGL hands to the
 * render-pass manager. The hide and unhide slots take their object from SelectedObject and change
 * the flags through the setters, which end in Repaint.
 */
#include "panels/CScenePanel.h"

#include "engine/CScene.h"
#include "panels/ScenePicking.h"

#include <QMouseEvent>

#include <cmath>

int CScenePanel::GetNodeSelected(const QMouseEvent* event)
{
    if (!m_scene)
        return -1;
    // Rounds as Pixel does in the navigation code, halves upward: 10.5 gives 11 and -0.5 gives 0.
    const int x = static_cast<int>(std::floor(event->localPos().x() + 0.5));
    const int y = static_cast<int>(std::floor(event->localPos().y() + 0.5));
    return PickSceneObject(*m_scene, m_camera, x, y, width(), height());
}

bool CScenePanel::IsMeshNodeHidden(int object) const
{
    return object >= 0 && static_cast<size_t>(object) < m_hidden.size() &&
           m_hidden[static_cast<size_t>(object)];
}

void CScenePanel::SetMeshNodeHidden(int object)
{
    if (object >= 0 && static_cast<size_t>(object) < m_hidden.size())
        m_hidden[static_cast<size_t>(object)] = true;
    Repaint();
}

void CScenePanel::RemoveMeshNodeHidden(int object)
{
    if (object >= 0 && static_cast<size_t>(object) < m_hidden.size())
        m_hidden[static_cast<size_t>(object)] = false;
    Repaint();
}

void CScenePanel::SetOneMeshNodeVisible(int object)
{
    for (size_t i = 0; i < m_hidden.size(); ++i)
        m_hidden[i] = static_cast<int>(i) != object;
    Repaint();
}

void CScenePanel::SetAllHidden(bool hidden)
{
    // Assigning the current size keeps one flag per scene object, which the bounds checks above
    // rely on.
    m_hidden.assign(m_hidden.size(), hidden);
    Repaint();
}

void CScenePanel::OnHideAll()
{
    SetAllHidden(true);
}

void CScenePanel::OnUnhideAll()
{
    SetAllHidden(false);
}

void CScenePanel::OnHideSelected()
{
    const int selected = SelectedObject();
    if (selected >= 0)
        SetMeshNodeHidden(selected);
}

void CScenePanel::OnUnhideSelected()
{
    const int selected = SelectedObject();
    if (selected >= 0)
        RemoveMeshNodeHidden(selected);
}

void CScenePanel::OnHideUnSelected()
{
    // Without a selection this passes -1, which equals no index, so every object is hidden.
    SetOneMeshNodeVisible(SelectedObject());
}
