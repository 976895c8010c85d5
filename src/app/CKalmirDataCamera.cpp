#include "app/CKalmirData.h"

#include "app/KalmirController.h"
#include "panels/CScenePanel.h"

namespace
{
constexpr unsigned c_updateRedraw = 8;

CScenePanel* MainView(KalmirController* controller)
{
    return controller ? controller->GetMainScenePanel() : nullptr;
}
} // namespace

SCamera CKalmirData::GetCurrentCamera() const
{
    const CScenePanel* view = MainView(m_controller);
    return view ? view->GetCamera() : SCamera();
}

void CKalmirData::SetCurrentCameraNumber(int number)
{
    CScenePanel* view = MainView(m_controller);
    if (!view)
        return;
    view->SetCameraNumber(number);
    Update(c_updateRedraw);
}

void CKalmirData::SetCurrentCamera(const SCamera& camera)
{
    CScenePanel* view = MainView(m_controller);
    if (!view)
        return;
    view->SetCamera(camera);
    Update(c_updateRedraw);
}
