#pragma once

// The end of a main-window test that opened scenes and tabs, before the window goes.

#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "engine/CScene.h"
#include "shader_editor/ShaderEditor.h"

#include <QThreadPool>

namespace moxtest
{

/**
 * Closes the editor's tabs of window (when there is one) without saving, waits for the compiles
 * still running, so they end here and not in the next test, and closes the scene with its
 * changes dropped.
 */
inline void EndWindowWork(MOXKalmirWindow* window)
{
    if (window)
        window->ShaderEditor()->OnCloseAllTabs(false);
    QThreadPool::globalInstance()->waitForDone();
    KalmirController* c = KalmirController::GetController();
    if (c->GetScene() && c->GetScene()->GetModified())
        c->GetScene()->RestoreModified(false);
    c->CloseCurrentKiv();
}

} // namespace moxtest
