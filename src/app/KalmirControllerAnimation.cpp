#include "app/KalmirController.h"

#include "app/AnimationStep.h"
#include "app/CKalmirData.h"
#include "engine/CScene.h"
#include "engine/KalmirUtils.h"
#include "panels/CScenePanel.h"

int64_t KalmirController::AnimationClock() const
{
    return KalmirUtils::GetTimeNow();
}

void KalmirController::Play()
{
    m_lastAnimationTick = AnimationClock();
}

void KalmirController::Pause() {}

unsigned KalmirController::GetAnimationInterval() const
{
    return m_data->GetAnimationInterval();
}

void KalmirController::SetAnimationInterval(unsigned interval)
{
    m_data->SetAnimationInterval(interval);
}

void KalmirController::OnTogglePlayPause()
{
    m_data->TogglePlayPause();
}

void KalmirController::OnChangeAnimationOptions(int iOption)
{
    if (iOption != m_animationMode)
        m_pingPongDirection = 0;
    m_animationMode = iOption;
}

void KalmirController::OnSceneFrameChanged(int iFrame)
{
    if (!m_pScene)
        return;
    m_pScene->SetCurrentFrame(static_cast<float>(iFrame));
    EmitCurrentFrame();
}

void KalmirController::EmitCurrentFrame()
{
    // The scene wraps what lies past its frames: what is shown is where it went.
    emit CurrentFrameChanged(AnimationFrameNumber(m_pScene->GetCurrentFrame()));
}

void KalmirController::OnCameraSelectionChanged(int iCamIdx)
{
    if (!m_pScenePanel || iCamIdx < 0)
        return;
    // Entry 0 is "Follow Selected", entry 1 "No Camera" (the view's free camera, which
    // starts where the view is), then one entry per scene camera.
    if (iCamIdx == 0)
        m_pScenePanel->SetCameraNumber(SCamera::c_followSelection);
    else if (iCamIdx == 1)
        m_pScenePanel->SetCameraNumber(SCamera::c_freeCamera);
    else
        m_pScenePanel->SetCameraNumber(iCamIdx - 2);
}

void KalmirController::OnAnimationTimeout()
{
    if (!m_pScene)
        return;
    if (!m_data->GetPlay())
    {
        // Paused scenes still repaint: the effects may run on time of their own.
        RefreshTextureViewers();
        if (m_pScenePanel)
            m_pScenePanel->OnUpdate(CScenePanel::eRepaint);
        return;
    }

    const float rate = static_cast<float>(m_data->OverideKivFPS() ? m_data->GetAnimationInterval()
                                                                  : m_pScene->GetAnimationInterval());
    const int64_t now = AnimationClock();
    // A clock set back while playing gives no step rather than one of many years.
    const uint64_t elapsed =
        now > m_lastAnimationTick ? static_cast<uint64_t>(now - m_lastAnimationTick) : 0u;
    const float step = static_cast<float>(elapsed) / 1000.0f * rate;
    m_lastAnimationTick = AnimationClock();

    const SAnimationStep next = NextAnimationFrame(
        m_animationMode, m_pingPongDirection, m_pScene->GetCurrentFrame(), m_pScene->GetTotalFrames(), step);
    m_pingPongDirection = next.direction;
    m_pScene->SetCurrentFrame(next.frame);
    EmitCurrentFrame();
}
