// A whole run of the program through its own start (KalmirPrepareApplication,
// KalmirRun) with a script instead of a user. Once the event loop runs, it
// prints what the window shows as "name=value" lines, and how the C library writes and
// reads a number; with MOX_PROBE_MOVE=1 it
// then rearranges the layout (KIV explorer to the right, task list hidden,
// window 1010 x 700) before closing the window as a user would, so the next run
// finds the saved layout. It prints the window mode and the floating windows too;
// MOX_PROBE_MODE=1|2|3 then switches the mode through its action, and
// MOX_PROBE_FLOAT_SIZE=WxH resizes the floating window the mode made.

#include "app/KalmirEntry.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "gui_common/AboutBoxDialog.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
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

QString Floating(const QDialog* window)
{
    return window ? QStringLiteral("%1x%2,%3")
                        .arg(window->width())
                        .arg(window->height())
                        .arg(window->isVisible())
                  : QStringLiteral("none");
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

    // The C library's numbers as the program's start leaves them, under the user's locale.
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "%.1f|%g", 3.5, std::atof("2.5"));
    Print("numbers", QString::fromLatin1(numbers));

    Print("mode", QString::number(window->WindowMode()));
    Print("floating.scene", Floating(window->FloatingScene()));
    Print("floating.editor", Floating(window->FloatingEditor()));
    if (const QDialog* floating =
            window->FloatingScene() ? window->FloatingScene() : window->FloatingEditor())
    {
        // Centred over the main window, whatever position was stored.
        const QPoint corner = window->frameGeometry().topLeft();
        const QPoint centred(corner.x() + (window->width() - 1) / 2 - (floating->width() - 1) / 2,
                             corner.y() + (window->height() - 1) / 2 - (floating->height() - 1) / 2);
        Print("floating.centred", QString::number(floating->pos() == centred));
    }

    const QByteArray mode = qgetenv("MOX_PROBE_MODE");
    const Ui_MainWindow& ui = window->Form();
    if (mode == "1")
        ui.actionFloating_Editor->trigger();
    else if (mode == "2")
        ui.actionFloating_Scene->trigger();
    else if (mode == "3")
        ui.actionTabbed->trigger();
    const QList<QByteArray> size = qgetenv("MOX_PROBE_FLOAT_SIZE").split('x');
    QDialog* floating = window->FloatingScene() ? window->FloatingScene() : window->FloatingEditor();
    if (floating && size.size() == 2)
        floating->resize(size[0].toInt(), size[1].toInt());

    if (qgetenv("MOX_PROBE_MOVE") == "1")
    {
        window->addDockWidget(Qt::RightDockWidgetArea,
                              window->findChild<QDockWidget*>(QStringLiteral("KIV ExplorerDockWidget")));
        window->findChild<QDockWidget*>(QStringLiteral("Task ListDockWidget"))->hide();
        window->resize(1010, 700);
    }
    // As the user would: the about box first, then the window; closing the window
    // saves the layout. A floating window stays open: the window stores its size.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != window && w->isVisible() && w != window->FloatingScene() && w != window->FloatingEditor())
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
