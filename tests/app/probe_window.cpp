// A whole run of the program through its own start (KalmirPrepareApplication,
// KalmirRun) with a script instead of a user. Once the event loop runs, it
// prints what the window shows as "name=value" lines, and how the C library writes and
// reads a number; with MOX_PROBE_MOVE=1 it
// then rearranges the layout (KIV explorer to the right, task list hidden,
// window 1010 x 700) before closing the window as a user would, so the next run
// finds the saved layout. It prints the window mode and the floating windows too;
// MOX_PROBE_MODE=1|2|3 then switches the mode through its action, and
// MOX_PROBE_FLOAT_SIZE=WxH resizes the floating window the mode made. With MOX_PROBE_PREFERENCES
// it opens Tools > Preferences and prints what the editor's pages show; "set" then chooses a
// font size of 14, a colour for GLSL keywords and a tab size of 6 and presses OK, and
// "set-remove" also removes ~/.moxconfig before the window closes.

#include "app/KalmirEntry.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "dialogs/PreferencesDialog.h"
#include "gui_common/AboutBoxDialog.h"
#include "gui_common/ColourSelectButton.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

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

// Runs `act` on the modal window of type T once it shows (a dialog's exec() blocks its caller).
template <class T> void WhenModal(const std::function<void(T*)>& act)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout,
                     [timer, act]
                     {
                         T* shown = qobject_cast<T*>(QApplication::activeModalWidget());
                         if (!shown || !shown->isVisible())
                             return;
                         timer->stop();
                         timer->deleteLater();
                         act(shown);
                     });
    timer->start();
}

// The Editor Colours page's row of GLSL keywords, selected.
ColourSelectButton* KeywordsForeground(QDialog* dialog)
{
    auto* tree = dialog->findChild<QTreeWidget*>(QStringLiteral("elementsTree"));
    for (QTreeWidgetItem* mode : tree->findItems(QStringLiteral("GLSL"), Qt::MatchExactly))
        for (int i = 0; i < mode->childCount(); ++i)
            if (mode->child(i)->text(0) == QLatin1String("Keywords"))
                tree->setCurrentItem(mode->child(i));
    auto* grid = dialog->findChild<QGridLayout*>(QStringLiteral("gridLayout"));
    return qobject_cast<ColourSelectButton*>(grid->itemAtPosition(0, 1)->widget());
}

// What the editor's pages of the Preferences dialog show; with `set`, new choices made as a user
// makes them, then OK.
void Preferences(MOXKalmirWindow* window, bool set)
{
    WhenModal<CPreferencesDialog>(
        [set](CPreferencesDialog* dialog)
        {
            auto* size = dialog->findChild<QComboBox*>(QStringLiteral("fontSizeComboBox"));
            auto* tabSize = dialog->findChild<QLineEdit*>(QStringLiteral("TabSize"));
            ColourSelectButton* keywords = KeywordsForeground(dialog);
            Print("prefs.fontSize", size->currentText());
            Print("prefs.keywords", keywords->GetColour().name());
            Print("prefs.tabSize", tabSize->text());
            auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            if (!set)
            {
                buttons->button(QDialogButtonBox::Cancel)->click();
                return;
            }
            size->setCurrentText(QStringLiteral("14"));
            tabSize->setText(QStringLiteral("6"));
            WhenModal<QColorDialog>(
                [](QColorDialog* colours)
                {
                    colours->setCurrentColor(QColor(0xc0, 0x30, 0x60));
                    colours->accept();
                });
            // Returns once the colour dialog has closed with its choice.
            keywords->click();
            buttons->button(QDialogButtonBox::Ok)->click();
        });
    window->Form().actionPreferences->trigger();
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

    const QByteArray preferences = qgetenv("MOX_PROBE_PREFERENCES");
    if (!preferences.isEmpty())
        Preferences(window, preferences.startsWith("set"));
    if (preferences == "set-remove")
        QDir(QDir::homePath() + QStringLiteral("/.moxconfig")).removeRecursively();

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
