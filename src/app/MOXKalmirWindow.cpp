#include "app/MOXKalmirWindow.h"

#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "app/KalmirResources.h"
#include "app/MainWindowForm.h"
#include "gui_common/RecentFiles.h"
#include "shader_editor/ShaderEditController.h"
#include "shader_editor/ShaderEditor.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QEvent>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QWidget>

const char MANUAL_FILENAME[] = "MOXKalmir User Manual.html";

namespace
{

// The banner comes from the program's resources, which must be registered
// before the about box is built.
QImage AboutBanner()
{
    MOXRegisterKalmirResources();
    return QImage(QStringLiteral(":/MOXKalmir/MOXKalmir.png"));
}
} // namespace

std::string getManualDir()
{
    const QDir current = QDir::current();
    for (const QString& folder : {QStringLiteral("."), QStringLiteral("../../Documentation")})
    {
        const QFileInfo manual(
            current.absoluteFilePath(folder + QLatin1Char('/') + QLatin1String(MANUAL_FILENAME)));
        if (manual.exists())
            return manual.absolutePath().toStdString();
    }
    return std::string();
}

const QString& MOXKalmirWindow::BaseTitle()
{
    static const QString title = QStringLiteral("MOXKalmir 2.9");
    return title;
}

MOXKalmirWindow::MOXKalmirWindow(QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags),
      // The first request to the controller: it is built here, with the settings.
      m_about(BaseTitle(), AboutBanner(), KalmirController::GetController()->GetRegistry(), QString(), this),
      m_manualDir(getManualDir()), m_updater(QStringLiteral("MOXKalmir"), {AutoUpdater::eMOXKalmir},
                                             KalmirController::GetController()->GetRegistry(), this)
{
    KalmirController* controller = KalmirController::GetController();
    CShaderEditController::SetAppName("MOXKalmir");
    // The editor's compiles run the compiler saved in Preferences from the first start, as the
    // scene's checks do; only Preferences' OK changes it after.
    CShaderEditController::GetController()->m_compilerPath = controller->GetKalmirData()->EditorCompilerPath();
    controller->SetMainWindow(this);
    setAcceptDrops(true);
    setWindowTitle(BaseTitle());

    CreateUI();
    ConnectUI();
    EnabledSceneActions(false);

    controller->LoadLayout(*this);
    switch (controller->GetKalmirData()->MainWindowState())
    {
    case 1:
        m_ui->actionFloating_Editor->activate(QAction::Trigger);
        break;
    case 2:
        m_ui->actionFloating_Scene->activate(QAction::Trigger);
        break;
    case 3:
        m_ui->actionTabbed->activate(QAction::Trigger);
        break;
    default:
        break;
    }
    m_updater.checkForUpdates(false);
}

MOXKalmirWindow::~MOXKalmirWindow()
{
    KalmirController* controller = KalmirController::GetController();
    // The controller outlives the window: it must not keep pointers into it.
    if (controller->GetMainWindow() == this)
    {
        controller->SetMainWindow(nullptr);
        controller->SetTaskList(nullptr);
        controller->SetShaderEditor(nullptr);
    }
}

bool MOXKalmirWindow::DoStartupOpenFile()
{
    const bool opened = KalmirController::GetController()->DoStartupOpenFile();
    // The opened scene's floating window comes in front of this window, not of the start-up
    // box shown over it: only a click on this window puts the box away.
    if (m_about.isVisible())
        m_about.raise();
    return opened;
}

void MOXKalmirWindow::ShowAboutDialog(bool force)
{
    m_about.tryShow(force);
}

void MOXKalmirWindow::keyPressEvent(QKeyEvent* event)
{
    // The view's own keys (F11 among them) would act on a scene behind the Editor page.
    if (!SceneShown())
    {
        QMainWindow::keyPressEvent(event);
        return;
    }
    KalmirController::GetController()->keyPressEvent(event);
}

void MOXKalmirWindow::keyReleaseEvent(QKeyEvent* event)
{
    KalmirController::GetController()->keyReleaseEvent(event);
}

void MOXKalmirWindow::closeEvent(QCloseEvent* event)
{
    KalmirController* controller = KalmirController::GetController();
    // Without a scene the editor's tabs are still open: their unsaved changes are asked about
    // too, rather than lost with the window.
    if (!controller->CloseCurrentKiv() || !controller->CloseAllShaderTabs())
    {
        event->ignore();
        return;
    }
    StoreFloatingGeometries();
    controller->GetKalmirData()->SetMainWindowState(m_windowMode);
    controller->SaveLayout(*this);
    event->accept();
}

void MOXKalmirWindow::OnOpenFileNameChanged()
{
    const std::shared_ptr<CKalmirData> data = KalmirController::GetController()->GetKalmirData();
    setWindowTitle(BaseTitle() + QStringLiteral(" - ") + SceneFileTitle() + QStringLiteral(" - ") +
                   QString::fromStdString(data->GetApiName()));
}

void MOXKalmirWindow::OnKIVFileOpened(QString FileName)
{
    KalmirController::GetController()->GetRecentFiles()->addFile(QDir::toNativeSeparators(FileName),
                                                                 QByteArray());
}

void MOXKalmirWindow::OnSceneMaterialsModified()
{
    if (KalmirController::GetController()->GetScene())
        m_ui->menuBuild->setEnabled(SceneHasEffectFiles());
}

void MOXKalmirWindow::OnEditorStateChanged(int uiState)
{
    bool enable = false;
    if (uiState == 1 || uiState == 2)
    {
        // Without a tab there is no line or column to tell of, and the last one closed must not
        // be told of as if it were still there.
        for (QLabel* label : {m_lineCaption, m_lineNumber, m_columnCaption, m_columnNumber})
            label->setVisible(uiState == 2);
    }
    if (uiState == 2)
        enable = true;
    else if (uiState == 1)
    {
        m_lineNumber->setNum(0);
        m_columnNumber->setNum(0);
        QWidget* find = findChild<QWidget*>(QStringLiteral("FindReplaceDialog"));
        if (find && find->isVisible() && m_ui->actionFind->isChecked())
        {
            find->hide();
            m_ui->actionFind->setChecked(false);
        }
    }
    else if ((uiState & 3) == 0)
        return;

    const Ui_MainWindow& ui = *m_ui;
    QList<QAction*> commands = EditorTextCommands();
    commands << ui.actionCopy << ui.actionFind << ui.actionReplace << ui.actionSave_All_Shaders
             << ui.actionClose_All_Shaders << ui.actionClose_Shader;
    // Those gated by the editor's showing stay off behind the Scene page (EnableShownCommands).
    for (QAction* action : commands)
        action->setEnabled(enable);
    if (!enable)
        ui.actionSave_Shader->setEnabled(false);
    emit EnableCommands(enable);
}

void MOXKalmirWindow::EnableShownCommands()
{
    // A command acting on what the user cannot see would change it unseen: a tab's text behind
    // the Scene page that a later save writes, a scene that plays, changes its mouse mode or
    // has its screenshot taken behind the Editor page.
    if (m_editorGate)
        m_editorGate->setEnabled(m_shaderEditor->isVisible());
    const bool scene = SceneShown();
    for (QActionGroup* gate : {m_mouseModes, m_sceneGate})
        if (gate)
            gate->setEnabled(scene);
}

bool MOXKalmirWindow::SceneShown() const
{
    // The toolbar goes wherever the view goes, and is there without a scene too.
    return m_sceneToolbar && m_sceneToolbar->isVisible();
}

QActionGroup* MOXKalmirWindow::CommandGate(const QList<QAction*>& actions)
{
    auto* gate = new QActionGroup(this);
    gate->setExclusive(false);
    for (QAction* action : actions)
        gate->addAction(action);
    return gate;
}

QList<QAction*> MOXKalmirWindow::EditorTextCommands() const
{
    const Ui_MainWindow& ui = *m_ui;
    return {ui.actionUndo,
            ui.actionRedo,
            ui.actionCut,
            ui.actionPaste,
            ui.actionDelete,
            ui.actionSelect_All,
            ui.actionComment_Selection,
            ui.actionUncomment_Selection,
            ui.actionIncreaseIndent,
            ui.actionDecreaseIndent};
}

bool MOXKalmirWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The editor and the scene show and hide with their pages, their floating windows and the
    // window modes.
    const bool shownOrHidden = event->type() == QEvent::Show || event->type() == QEvent::Hide;
    if (shownOrHidden && (watched == m_shaderEditor || watched == m_sceneToolbar))
        EnableShownCommands();
    // The dialog would go on searching and replacing in a tab nobody sees.
    if (watched == m_shaderEditor && event->type() == QEvent::Hide && m_findDialog)
        m_findDialog->reject();
    return QMainWindow::eventFilter(watched, event);
}

void MOXKalmirWindow::showKIVExplorerDock()
{
    m_kivExplorerDock->show();
    m_kivExplorerDock->raise();
}

void MOXKalmirWindow::showSceneExplorerDock()
{
    m_sceneExplorerDock->show();
    m_sceneExplorerDock->raise();
}
