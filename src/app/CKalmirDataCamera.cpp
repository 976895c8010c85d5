/*
 * Switches the main scene view to another camera number and requests a redraw; without a
 * controller or view nothing happens.
 */
#include "app/CKalmirData.h"

#include "app/KalmirController.h"
#include "panels/CScenePanel.h"

namespace
{
constexpr unsigned c_updateRedraw = 8;
} // namespace

void CKalmirData::SetCurrentCameraNumber(int number)
{
    CScenePanel* view = m_controller ? m_controller->GetMainScenePanel() : nullptr;
    if (!view)
        return;
    view->SetCameraNumber(number);
    Update(c_updateRedraw);
}
