// mox_manual_shots <image folder> <scene.kiv>: a whole run of the program through its own
// start, with a script instead of a user, that writes the pictures of the user manual. The
// scene is changed (a material is added beside it, and the scene saved): give it a copy.

#include "ShotImages.h"
#include "ShotRunner.h"

#include "app/KalmirController.h"
#include "app/KalmirEntry.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "engine/CScene.h"
#include "shader_editor/ShaderEditController.h"
#include "shader_editor/ShaderEditLogOutput.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace
{
QString g_folder;
QString g_scenePath;
QString g_sceneFolder;
int g_failures = 0;
bool g_compileDone = false;

MOXKalmirWindow* MainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<MOXKalmirWindow*>(w))
            return window;
    return nullptr;
}

void Fail(const char* what)
{
    std::fprintf(stderr, "manual shots: %s\n", what);
    ++g_failures;
}

void Save(const QImage& image, const char* name, int maxWidth = 1200)
{
    if (!SaveShot(image, g_folder, QString::fromLatin1(name), maxWidth))
        ++g_failures;
}

// Lets the event loop run for ms milliseconds (painting, timers, compiles).
void Settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Runs open (which shows a modal dialog and returns when it closes); once the dialog is up,
// work gets it, and then the dialog is cancelled unless work closed it. The timer goes with
// this call, so a dialog that never opened leaves nothing to fire later.
void WithModal(const std::function<void()>& open, const std::function<void(QDialog*)>& work)
{
    bool seen = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout,
                     [&seen, &work]
                     {
                         auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                         if (!dialog)
                             return;
                         seen = true;
                         dialog->raise();
                         Settle(300);
                         work(dialog);
                         if (dialog->isVisible())
                             dialog->reject();
                     });
    timer.start(700);
    open();
    if (!seen)
        Fail("a dialog did not open");
}

QDockWidget* Dock(const char* name)
{
    return MainWindow()->findChild<QDockWidget*>(QString::fromLatin1(name));
}

void ArrangeWindow()
{
    MOXKalmirWindow* window = MainWindow();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != window && w->isVisible())
            w->close();
    window->move(0, 0);
    window->resize(1180, 740);
    QDockWidget* scene = Dock("Scene ExplorerDockWidget");
    QDockWidget* kiv = Dock("KIV ExplorerDockWidget");
    QDockWidget* tasks = Dock("Task ListDockWidget");
    QDockWidget* log = Dock("ShaderEditLogOutput");
    if (!scene || !kiv || !tasks || !log)
    {
        Fail("a dock is missing");
        return;
    }
    window->resizeDocks({scene, kiv}, {300, 300}, Qt::Horizontal);
    window->resizeDocks({scene, kiv}, {170, 330}, Qt::Vertical);
    window->resizeDocks({tasks, log}, {150, 150}, Qt::Vertical);
    window->resizeDocks({tasks, log}, {560, 620}, Qt::Horizontal);
}

// The Add Material dialog, filled as a user would: a library effect copied beside the scene,
// with its textures, on the teapot.
void FillAddMaterial(QDialog* dialog)
{
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("txtName"));
    auto* mesh = dialog->findChild<QComboBox*>(QStringLiteral("cmbMesh"));
    auto* library = dialog->findChild<QRadioButton*>(QStringLiteral("rdoFromLibrary"));
    auto* tree = dialog->findChild<QTreeWidget*>(QStringLiteral("treeLibrary"));
    auto* working = dialog->findChild<QLineEdit*>(QStringLiteral("txtFileWorking"));
    auto* textures = dialog->findChild<QCheckBox*>(QStringLiteral("chkCreateTextures"));
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (!name || !mesh || !library || !tree || !working || !textures || !buttons)
    {
        Fail("the Add Material dialog lacks a field");
        return;
    }
    name->setText(QStringLiteral("Iridescent"));
    mesh->setCurrentIndex(mesh->count() > 1 ? 1 : 0);
    library->setChecked(true);
    const QList<QTreeWidgetItem*> found =
        tree->findItems(QStringLiteral("Iridescence"), Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty())
    {
        Fail("the effect library has no Iridescence");
        return;
    }
    tree->expandAll();
    tree->setCurrentItem(found.first());
    tree->scrollToItem(found.first());
    working->setText(g_sceneFolder + QStringLiteral("/iridescence.jex"));
    textures->setChecked(true);
    Settle(300);
    Save(GrabWidget(dialog), "add-material.png");
    buttons->button(QDialogButtonBox::Ok)->click();
}

QImage ViewTile()
{
    QWidget* view = MainWindow()->SceneView();
    if (!view)
        return QImage();
    const QImage whole = GrabWidget(view);
    // The middle of the view, where the teapot is.
    const int w = std::min(whole.width(), 600);
    const int h = std::min(whole.height(), 340);
    return whole.copy((whole.width() - w) / 2, (whole.height() - h) / 2, w, h);
}

void RenderModes()
{
    const Ui_MainWindow& ui = MainWindow()->Form();
    std::vector<QImage> tiles;
    for (QAction* mode : {ui.actionEffects, ui.actionWireframe, ui.actionNo_Effects, ui.actionDepth_Complexity})
    {
        mode->trigger();
        Settle(800);
        tiles.push_back(ViewTile().scaledToWidth(240, Qt::SmoothTransformation));
    }
    ui.actionEffects->trigger();
    Save(Arrange(tiles, Qt::Horizontal, 4, qRgb(255, 255, 255)), "render-modes.png");
}

// Makes the compiler find a fault: a word that no shader declares, in the fragment shader's
// output line. The line, or -1.
int BreakFragmentShader(CShaderEditPanel* panel)
{
    QTextDocument* document = panel->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
    {
        const QString text = block.text();
        const int end = text.lastIndexOf(QLatin1Char(';'));
        if (!text.contains(QStringLiteral("gl_FragColor")) || end < 0)
            continue;
        QTextCursor cursor(block);
        cursor.setPosition(block.position() + end);
        panel->setTextCursor(cursor);
        panel->insertPlainText(QStringLiteral(" * glow"));
        panel->centerCursor();
        return block.blockNumber();
    }
    Fail("no fragment shader output in the effect");
    return -1;
}

// Waits for the latest compile request to end.
void AwaitCompile()
{
    QElapsedTimer clock;
    clock.start();
    while (!g_compileDone && clock.elapsed() < 20000)
        Settle(100);
    if (!g_compileDone)
        Fail("the compile did not finish");
    g_compileDone = false;
    Settle(500);
}

void EditorShots()
{
    MOXKalmirWindow* window = MainWindow();
    window->Tabs()->setCurrentIndex(1);
    CShaderEditPanel* panel = window->ShaderEditor()->CurrentEditPanel();
    if (!panel)
    {
        Fail("no effect is open in the editor");
        return;
    }
    panel->setFocus();
    // Room in the Output dock for the compiler's three lines of errors.
    window->resizeDocks({Dock("Task ListDockWidget"), Dock("ShaderEditLogOutput")}, {175, 175}, Qt::Vertical);
    g_compileDone = false;
    const int line = BreakFragmentShader(panel);
    AwaitCompile();
    if (line >= 0)
    {
        // The faulty line with its marker in the margin, over the compiler's words.
        const QRect lineBox =
            panel->cursorRect(QTextCursor(panel->document()->findBlockByNumber(line)))
                .translated(panel->viewport()->pos());
        const QImage editor = GrabWidget(panel);
        const QImage log = GrabWidget(window->LogDock());
        const int top = std::max(0, lineBox.top() - 3 * lineBox.height());
        const QImage code = editor.copy(0, top, std::min(editor.width(), log.width()), 6 * lineBox.height());
        Save(Arrange({code, log}, Qt::Vertical, 6, qRgb(255, 255, 255)), "editor-error.png");
    }
    // Undone, the effect compiles again, and the margin shows the cycles of each line.
    panel->undo();
    AwaitCompile();
    Save(GrabWidget(window), "editor.png");
}

void Script(QApplication& app, ShotRunner& runner)
{
    KalmirController* controller = KalmirController::GetController();
    MOXKalmirWindow* window = MainWindow();
    const Ui_MainWindow& ui = window->Form();
    QObject::connect(CShaderEditController::GetController(), &CShaderEditController::sig_compileRequestDone,
                     [window](qint64 id)
                     {
                         if (id == window->LatestCompileRequest())
                             g_compileDone = true;
                     });

    runner.Add(0, ArrangeWindow);
    runner.Add(1500, [&ui]
               { WithModal([&ui] { ui.actionAdd_Material->trigger(); }, FillAddMaterial); });
    // The window as a user sees it after opening the scene from its file: a material that got
    // its effect in this run keeps colour rows in the KIV Explorer that one read with its effect
    // does not show.
    runner.Add(1500,
               [controller]
               {
                   controller->OnSaveKIV();
                   if (controller->GetScene() && controller->GetScene()->GetModified())
                       Fail("the scene was not saved");
                   if (!controller->OpenKiv(g_scenePath))
                       Fail("the saved scene did not open");
               });
    runner.Add(1500,
               [window]
               {
                   window->Tabs()->setCurrentIndex(0);
                   ArrangeWindow();
               });
    runner.Add(1000, RenderModes);
    runner.Add(300,
               [controller]
               {
                   controller->SelectNode(0);
                   if (auto* kiv = MainWindow()->findChild<QTreeWidget*>(QStringLiteral("KIVExplorer")))
                       kiv->expandToDepth(1);
               });
    runner.Add(1500, [window] { Save(GrabWidget(window), "window.png"); });
    runner.Add(300,
               [controller]
               {
                   WithModal([controller] { controller->OpenMaterialPropertiesDialog(0); },
                             [](QDialog* dialog) { Save(GrabWidget(dialog), "material-properties.png"); });
               });
    runner.Add(300,
               [&ui]
               {
                   WithModal([&ui] { ui.actionCurrent_View_Properies->trigger(); },
                             [](QDialog* dialog) { Save(GrabWidget(dialog), "camera-properties.png"); });
               });
    runner.Add(300,
               [&ui]
               {
                   WithModal([&ui] { ui.actionKIV_Info->trigger(); },
                             [](QDialog* dialog) { Save(GrabWidget(dialog), "kiv-info.png"); });
               });
    runner.Add(300,
               [&ui]
               {
                   WithModal([&ui] { ui.actionPreferences->trigger(); },
                             [](QDialog* dialog)
                             {
                                 Save(GrabWidget(dialog), "preferences.png");
                                 if (auto* tabs = dialog->findChild<QTabWidget*>())
                                 {
                                     tabs->setCurrentIndex(1);
                                     Settle(300);
                                     Save(GrabWidget(dialog), "preferences-viewport.png");
                                 }
                             });
               });
    // The effect again in the editor, as a double click on its file in the KIV Explorer opens it.
    runner.Add(300,
               [controller]
               {
                   if (!controller->OpenInEditor(g_sceneFolder + QStringLiteral("/iridescence.jex")))
                       Fail("the effect did not open in the editor");
               });
    runner.Add(1500, EditorShots);

    QObject::connect(&runner, &ShotRunner::Finished, &app,
                     [window]
                     {
                         // Nothing is kept: every question on the way out is answered Discard.
                         auto* discard = new QTimer(window);
                         QObject::connect(discard, &QTimer::timeout,
                                          []
                                          {
                                              auto* box = qobject_cast<QMessageBox*>(
                                                  QApplication::activeModalWidget());
                                              if (box && box->button(QMessageBox::Discard))
                                                  box->button(QMessageBox::Discard)->click();
                                          });
                         discard->start(100);
                         window->close();
                         QApplication::exit(g_failures == 0 ? 0 : 1);
                     });
    runner.Start();
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s <image folder> <scene.kiv>\n", argv[0]);
        return 2;
    }
    g_folder = QString::fromLocal8Bit(argv[1]);
    g_scenePath = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    g_sceneFolder = QFileInfo(g_scenePath).absolutePath();
    KalmirPrepareApplication(app);
    ShotRunner runner;
    QTimer::singleShot(0, &app, [&app, &runner] { Script(app, runner); });
    return KalmirRun(app);
}
