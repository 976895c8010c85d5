// The program's own start (KalmirPrepareApplication, KalmirRun) that prints the
// time of its first painted frame: the first paint of the main window has
// finished and been flushed when the event queued from it runs. Then it quits.

#include "FirstFrameClock.h"

#include "app/KalmirEntry.h"
#include "app/MOXKalmirWindow.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

namespace
{
class CFirstPaint : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && qobject_cast<MOXKalmirWindow*>(watched))
        {
            m_seen = true;
            QTimer::singleShot(0,
                               []
                               {
                                   PrintFirstFrame();
                                   for (QWidget* w : QApplication::topLevelWidgets())
                                       w->close();
                                   QApplication::quit();
                               });
        }
        return false;
    }

private:
    bool m_seen = false;
};
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    CFirstPaint firstPaint;
    app.installEventFilter(&firstPaint);
    KalmirPrepareApplication(app);
    return KalmirRun(app);
}
