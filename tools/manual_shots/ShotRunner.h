#pragma once

#include <QObject>

#include <functional>
#include <vector>

/**
 * Runs a list of steps on the event loop, one after the other, each after its
 * pause, so that the window has painted what the previous step changed. A step
 * may open a modal dialog: the next one waits until it has returned.
 */
class ShotRunner : public QObject
{
    Q_OBJECT

public:
    /** Adds a step that runs pauseMs after the previous one has returned. */
    void Add(int pauseMs, std::function<void()> step);
    /** Starts the first step; Finished is emitted after the last. */
    void Start();

signals:
    void Finished();

private:
    void RunNext();

    struct SStep
    {
        int pauseMs;
        std::function<void()> run;
    };
    std::vector<SStep> m_steps;
    size_t m_next = 0;
};
