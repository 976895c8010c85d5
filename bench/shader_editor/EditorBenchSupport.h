// What the shader editor's benchmarks share: a delegate that answers every question quietly, and
// the waits and the clock by which a step is timed until the view has shown it.
#pragma once

#include "PaintSpy.h"
#include "shader_editor/ShaderEditorDelegate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace editorbench
{
// Keeps every tab (no question is answered with a save or a discard) and records the last
// failure it was told of.
class CQuietDelegate : public IShaderEditorDelegate
{
public:
    QString lastError;
    int DoModifiedDocumentRequest(const QString&, bool) override { return 0x800000; }
    int DoPrintDialog(QPrinter*, bool) override { return 0; }
    bool DoFileSaveAs(QString&, const QString&) override { return false; }
    bool DoFileOpen(QStringList&) override { return false; }
    void IOError(const QString&, const QString& details) override { lastError = details; }
};

// Runs the event loop until a zero timer posted now has fired: everything queued before it is done.
inline void UntilTheLoopAnswers()
{
    bool fired = false;
    QTimer::singleShot(0, [&fired] { fired = true; });
    while (!fired)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Asks the widget to paint and runs the event loop until it has.
inline void UntilPainted(QWidget* widget)
{
    CPaintSpy spy;
    widget->installEventFilter(&spy);
    widget->update();
    while (!spy.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

inline double MsSince(const QElapsedTimer& clock)
{
    return clock.nsecsElapsed() / 1e6;
}
} // namespace editorbench
