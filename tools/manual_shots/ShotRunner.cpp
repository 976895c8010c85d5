/*
 * Chains the steps through single-shot timers: a callback runs its step, then arms the timer for
 * the next.
 */
#include "ShotRunner.h"

#include <QTimer>

void ShotRunner::Add(int pauseMs, std::function<void()> step)
{
    m_steps.push_back({pauseMs, std::move(step)});
}

void ShotRunner::Start()
{
    m_next = 0;
    RunNext();
}

void ShotRunner::RunNext()
{
    if (m_next >= m_steps.size())
    {
        emit Finished();
        return;
    }
    const SStep& step = m_steps[m_next++];
    // The captured copy of run stays valid even if the step calls Add and m_steps reallocates.
    QTimer::singleShot(step.pauseMs, this,
                       [this, run = step.run]
                       {
                           run();
                           RunNext();
                       });
}
