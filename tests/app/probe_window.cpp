// A whole run of the program through its own start (KalmirPrepareApplication,
// KalmirRun) with a script instead of a user. Once the event loop runs, it
// prints what the window shows as "name=value" lines; with MOX_PROBE_MOVE=1 it
// then rearranges the layout (KIV explorer to the right, task list hidden,
// window 1010 x 700) before closing the window as a user would, so the next run
// finds the saved layout.

#include "app/KalmirEntry.h"
#include "app/MOXKalmirWindow.h"
#include "gui_common/AboutBoxDialog.h"

#include <QApplication>
#include <QDockWidget>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace
{
void Print(const char* name, const QString& value)
{
    std::printf("%s=%s\n", name, value.toUtf8().constData());
}

void Script(QApplication& app)
{
    MOXKalmirWindow* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* candidate = qobject_cast<MOXKalmirWindow*>(w))
            window = candidate;
    if (!window)
    {
        std::printf("window=none\n");
        app.exit(2);
        return;
    }
    Print("title", window->windowTitle());
    Print("visible", QString::number(window->isVisible()));
    for (QDockWidget* dock : window->findChildren<QDockWidget*>())
        Print(("dock." + dock->objectName().toStdString()).c_str(),
              QStringLiteral("%1,%2").arg(int(window->dockWidgetArea(dock))).arg(int(dock->isVisible())));
    Print("size", QStringLiteral("%1x%2").arg(window->width()).arg(window->height()));
    const AboutBoxDialog* about = window->findChild<AboutBoxDialog*>();
    Print("splash", QString::number(about && about->isVisible()));

    if (qgetenv("MOX_PROBE_MOVE") == "1")
    {
        window->addDockWidget(Qt::RightDockWidgetArea,
                              window->findChild<QDockWidget*>(QStringLiteral("KIV ExplorerDockWidget")));
        window->findChild<QDockWidget*>(QStringLiteral("Task ListDockWidget"))->hide();
        window->resize(1010, 700);
    }
    // As the user would: the about box first, then the window; closing the window
    // saves the layout.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != window && w->isVisible())
            w->close();
    window->close();
    app.quit();
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    KalmirPrepareApplication(app);
    // Runs once the event loop has started, after the window and the splash are shown.
    QTimer::singleShot(0, &app, [&app] { Script(app); });
    return KalmirRun(app);
}
