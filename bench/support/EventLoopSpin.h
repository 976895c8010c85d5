// Waiting on the event loop in the benchmarks that time the shown window.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

/** Runs the event loop until done, spinning rather than sleeping between looks, so that neither
 *  a time measured nor the longest wait has a sleep of the wait's own in it; false when done did
 *  not come within boundMs. */
inline bool SpinUntil(const std::function<bool()>& done, qint64 boundMs = 600000)
{
    QElapsedTimer bound;
    bound.start();
    while (!done())
    {
        if (bound.elapsed() > boundMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}
