#include "app/KalmirController.h"

#include "app/CKalmirData.h"
#include "app/SettingsNotSaved.h"
#include "engine/CEffectManager.h"
#include "engine/CScene.h"
#include "gui_common/KernelPath.h"
#include "gui_common/RecentFiles.h"
#include "panels/CContainerTreePanel.h"
#include "panels/CScenePanel.h"
#include "panels/CSceneTreePanel.h"
#include "panels/ITaskList.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QTabWidget>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace
{
bool HasKivSuffix(const QString& path)
{
    return QFileInfo(path).suffix().toLower() == QLatin1String("kiv");
}

// Whether the scene holds what its file does not: its own edits, or everything once another
// program has deleted the file (or its folder), when the scene in memory is the only copy left.
bool SceneHasChanges(const CScene& scene, const CKalmirData& data)
{
    if (scene.GetModified())
        return true;
    // The file a save writes: a link the scene was opened by removed since leaves it there.
    const std::string file = data.GetKivSaveName();
    return !file.empty() && !QFileInfo::exists(QString::fromStdString(file));
}

// Brings the scene just opened into sight: its page in front of the window's other pages, and
// a floating window that holds it in front of the main window, as a shown editor's is.
void ShowOpenedScene(QWidget* view, const QWidget* mainWindow)
{
    if (!view)
        return;
    for (QWidget* w = view->parentWidget(); w; w = w->parentWidget())
    {
        auto* pages = qobject_cast<QTabWidget*>(w);
        for (int i = 0; pages && i < pages->count(); ++i)
            if (pages->widget(i)->isAncestorOf(view))
                pages->setCurrentIndex(i);
    }
    if (view->window() != mainWindow)
        view->window()->raise();
}
} // namespace

void KalmirController::DeleteScene()
{
    delete m_pScenePanel;
    m_pScenePanel = nullptr;
    delete m_pScene;
    m_pScene = nullptr;
}

void KalmirController::OpenErrorBox(const QString& title, const QString& text)
{
    if (!m_bScreenshot)
        QMessageBox::critical(m_pMainWindow, title, text);
    else
        ReportScreenshotFailure(title + QStringLiteral(": ") + text);
}

void KalmirController::ReportScreenshotFailure(const QString& reason)
{
    WarnOnStandardError(reason.simplified());
}

void KalmirController::OnOpenFile()
{
    const QString path = QFileDialog::getOpenFileName(nullptr, QStringLiteral("Open KIV File"),
                                                      QDir::homePath(), QStringLiteral("KIV Files (*.kiv)"));
    if (!path.isEmpty())
        OnOpenFile(path);
}

void KalmirController::OnOpenFile(QString File)
{
    // Every failure of the open has shown its own box naming the file, and a cancelled save
    // prompt is no failure to report.
    OpenFile(File);
}

bool KalmirController::OpenFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("kiv"))
        return OpenKiv(path);
    if (suffix == QLatin1String("jex"))
        return OpenInEditor(path);
    return true;
}

bool KalmirController::OpenKiv(const QString& file)
{
    if (!HasKivSuffix(file))
    {
        OpenErrorBox(QStringLiteral("File Open Error"), QStringLiteral("Must be a *.kiv file."));
        return false;
    }
    // One file has one spelling in the title, the recent list and the scene's folder: "." and
    // ".." go as the kernel resolves them, never as text.
    QString path = file;
    const QString startup = GetStartupDirectory();
    if (QFileInfo(path).isRelative() && !startup.isEmpty())
        path = startup + QLatin1Char('/') + path;
    path = KernelPath(path);
    if (!QFileInfo(path).isFile())
    {
        OpenErrorBox(QStringLiteral("Cannot Open File"), QStringLiteral("Could not the open file: ") + path);
        return false;
    }

    emit StatusChanged(QStringLiteral("Loading KIV..."), 1000);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    bool result = false;
    try
    {
        if (DoOpenNewKivAndCloseOld(path))
        {
            m_data->SetKivFilename(path.toStdString(), std::string());
            m_data->SetPlay(false);
            QDir::setCurrent(QString::fromStdString(m_data->GetKivDirectory()));
            emit KIVFileOpened(path);
            QGuiApplication::restoreOverrideCursor();
            DoInitNewKiv();
            SelectNode(-1);
            ShowOpenedScene(m_pScenePanel, m_pMainWindow);
            result = true;
        }
    }
    catch (const std::runtime_error& e)
    {
        OpenErrorBox(
            QStringLiteral("Cannot Open File"),
            QStringLiteral("Opening file failed for:\n%1\n\n%2").arg(path, QString::fromUtf8(e.what())));
    }
    catch (...)
    {
        OpenErrorBox(QStringLiteral("Cannot Open File"),
                     QStringLiteral("Opening file failed for:\n%1\n\nUnhandled exception.").arg(path));
    }
    QGuiApplication::restoreOverrideCursor();
    emit StatusCleared();
    return result;
}

bool KalmirController::DoOpenNewKivAndCloseOld(const QString& path)
{
    // The open scene goes only once the new one has been read: a file that cannot be read
    // leaves the user with the scene they had, after its save question as before.
    if (!AskToSaveScene())
        return false;
    std::unique_ptr<CScene> scene = std::make_unique<CScene>(path.toStdString());
    if (!CloseSceneAfterAsking())
        return false;
    m_pScene = scene.release();
    connect(m_pScene, &CScene::SceneHasEffects, this, &KalmirController::SceneHasEffects);
    return true;
}

bool KalmirController::CloseCurrentKiv()
{
    return AskToSaveScene() && CloseSceneAfterAsking();
}

bool KalmirController::AskToSaveScene()
{
    if (!m_pScene)
        return true;
    if (SceneHasChanges(*m_pScene, *m_data) && !m_bScreenshot)
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Save Changes"),
                        QStringLiteral("File has been modified."),
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, m_pMainWindow);
        box.setInformativeText(QStringLiteral("Changes have not yet been saved to:\n") +
                               QString::fromStdString(m_data->GetKivSaveName()) +
                               QStringLiteral("\n\nSave now?"));
        box.setDefaultButton(QMessageBox::Save);
        const int answer = box.exec();
        if (answer == QMessageBox::Cancel)
            return false;
        if (answer == QMessageBox::Save && !SaveKiv(m_data->GetKivSaveName()))
            return false;
    }
    return true;
}

bool KalmirController::CloseSceneAfterAsking()
{
    if (!m_pScene)
        return true;
    // The editor's tabs go one by one behind their own save questions; a cancelled one keeps
    // the scene and the remaining tabs open.
    if (!CloseAllShaderTabs())
        return false;

    if (m_pScenePanel)
    {
        if (CEffectManager* effects = m_pScenePanel->GetEffectManager())
            effects->SetActivePostProcess(nullptr);
    }
    // The viewers draw the view's textures: they go before the view does.
    DeleteTextureViewers();
    DeleteScene();
    emit SceneDestroyed();
    emit ScenePanelDeleted();
    if (m_pTaskList)
        m_pTaskList->ClearAllItems();
    if (m_pSceneTreePanel)
        m_pSceneTreePanel->ClearAll();
    if (m_pContainerTreePanel)
        m_pContainerTreePanel->ClearAll();
    return true;
}

void KalmirController::DoInitNewKiv()
{
    m_pScene->Load();
    CScenePanel* view = new CScenePanel(m_pScene, *this);
    m_pScenePanel = view;
    connect(view, &CScenePanel::Initialized, this, &KalmirController::OnScenePanelInitialized);
    connect(view, &CScenePanel::FailedToInitialize, this, &KalmirController::OnCloseKIV);
    if (m_bScreenshot && !m_screenshotFileName.isEmpty())
    {
        // The run shows nothing but the file: the scene is drawn once, for it.
        view->HoldFrames(true);
        connect(view, &CScenePanel::FramePainted, this, &KalmirController::OnScreenshotFramePainted,
                Qt::QueuedConnection);
    }
    // The view is initialised before the window shows it: showing it lets the toolkit
    // initialise it too, from inside the window's placing, where a failure would close the
    // scene under the window's feet. The view runs its initialisation once.
    view->makeCurrent();
    view->initializeGL();
    // A failed initialisation closed the scene and deleted the view again.
    if (m_pScenePanel == view)
        emit ScenePanelCreated(view);
}

void KalmirController::OnScenePanelInitialized()
{
    // The view is initialised before the window places it and before the trees list the
    // scene: the question about missing files waits for the view's first frame, so it is
    // asked over the scene it is about.
    if (!m_bScreenshot && m_pScenePanel)
    {
        // The waiter goes with the first frame (or with the view), and its connection with it;
        // frames queued before then find the question asked already.
        auto* waiter = new QObject(m_pScenePanel);
        connect(m_pScenePanel, &CScenePanel::FramePainted, waiter,
                [this, waiter]()
                {
                    if (waiter->property("asked").toBool())
                        return;
                    waiter->setProperty("asked", true);
                    waiter->deleteLater();
                    CheckForRequiredFiles();
                },
                Qt::QueuedConnection);
    }
    if (!m_pAnimationTimer)
    {
        m_pAnimationTimer = new QTimer(this);
        connect(m_pAnimationTimer, &QTimer::timeout, this, &KalmirController::OnAnimationTimeout);
        m_pAnimationTimer->start(33);
    }
    emit SceneCreated();
}

void KalmirController::CheckForRequiredFiles()
{
    if (!m_pScene)
        return;
    for (int i = 0; m_pScene && i < m_pScene->NumberOfMaterials(); ++i)
    {
        const unsigned material = static_cast<unsigned>(i);
        if (!CheckForFile(m_pScene->GetMaterialEffectFileName(material), material))
            return;
        if (!m_pScene || !CheckForFile(m_pScene->GetMaterialTextureFile(material), material))
            return;
    }
}

bool KalmirController::CheckForFile(const std::string& name, uint32_t material)
{
    if (name.empty() || QFileInfo::exists(QString::fromStdString(name)))
        return true;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Missing Resource"),
                    QStringLiteral("File not found!"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::NoToAll, m_pMainWindow);
    box.setInformativeText(
        QStringLiteral("Cannot find '") + QString::fromStdString(name) +
        QStringLiteral("'.\nDo you want to edit the properties of the material containing it?"));
    box.setDefaultButton(QMessageBox::Yes);
    const int answer = box.exec();
    if (answer == QMessageBox::Yes)
        OpenMaterialPropertiesDialog(static_cast<int>(material), false);
    return answer != QMessageBox::NoToAll;
}

void KalmirController::OpenBuiltInKiv(const QString& name)
{
    m_output->StatusSet(CMOXTString("Loading KIV ... "));
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try
    {
        if (DoOpenNewKivAndCloseOld(name))
        {
            m_data->SetKivFilename(QDir::currentPath().toStdString(), name.toStdString());
            DoInitNewKiv();
            ShowOpenedScene(m_pScenePanel, m_pMainWindow);
        }
        m_output->StatusReady();
        QGuiApplication::restoreOverrideCursor();
    }
    catch (const std::runtime_error& e)
    {
        QGuiApplication::restoreOverrideCursor();
        m_output->StatusReady();
        QMessageBox::critical(m_pMainWindow, QStringLiteral("Error"),
                              QStringLiteral("Error opening built-in file.\n") + QString::fromUtf8(e.what()));
    }
    catch (...)
    {
        QGuiApplication::restoreOverrideCursor();
        m_output->StatusReady();
    }
}

void KalmirController::ReloadKivFile()
{
    if (!m_pScene)
        return;
    const std::string builtIn = m_data->GetBuiltInFilename();
    if (builtIn.empty())
    {
        // The file the scene was read from, where the name it was opened by leads elsewhere now.
        OpenKiv(QString::fromStdString(m_data->GetKivSaveName()));
        return;
    }
    if (m_pScene->GetModified() && SaveKiv(m_data->GetKivSaveName()))
    {
        OpenKiv(QString::fromStdString(m_data->GetKivFilename()));
        return;
    }
    OpenBuiltInKiv(QString::fromStdString(builtIn));
}

bool KalmirController::SaveKiv(std::string path)
{
    if (!m_pScene)
        return false;
    if (path.empty())
    {
        QString name = QFileDialog::getSaveFileName(nullptr, QStringLiteral("Save KIV File"),
                                                    QString::fromStdString(m_data->GetKivDirectory()),
                                                    QStringLiteral("KIV File (*.kiv)"));
        if (name.isEmpty())
            return false;
        if (!HasKivSuffix(name))
            name += QStringLiteral(".kiv");
        path = name.toStdString();
    }
    path = KernelPath(QString::fromStdString(path)).toStdString();
    try
    {
        m_pScene->SaveKiv(path);
    }
    catch (const std::runtime_error& e)
    {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QString::fromStdString(path),
                        QMessageBox::Ok, m_pMainWindow);
        box.setInformativeText(QString::fromUtf8(e.what()));
        box.exec();
        return false;
    }
    // The saved scene's folder is current, as after opening it: a folder a file dialog starts
    // in, or a built-in scene opened next, is the open scene's. No name is looked up from it.
    QDir::setCurrent(QString::fromStdString(m_data->GetKivDirectory()));
    emit OpenFileNameChanged();
    m_pRecentFiles->addFile(QString::fromStdString(m_data->GetKivFilename()), QByteArray());
    return true;
}

void KalmirController::OnSaveKIV()
{
    if (!m_pScene)
        return;
    if (m_data->GetKivFilename().empty())
        OnSaveKIVAs();
    else if (SceneHasChanges(*m_pScene, *m_data))
        SaveKiv(m_data->GetKivSaveName());
}

void KalmirController::OnSaveKIVAs()
{
    QString name = QFileDialog::getSaveFileName(m_pMainWindow, QStringLiteral("Save KIV File"),
                                                QString::fromStdString(m_data->GetKivDirectory()),
                                                QStringLiteral("KIV Files (*.kiv)"));
    if (name.isEmpty())
        return;
    if (!name.endsWith(QLatin1String(".kiv"), Qt::CaseInsensitive))
        name += QStringLiteral(".kiv");
    SaveKiv(name.toStdString());
}

void KalmirController::OnCloseKIV()
{
    CloseCurrentKiv();
}

void KalmirController::OnReloadKIV()
{
    ReloadKivFile();
}

void KalmirController::OnCheckScene()
{
    if (!m_pScene)
        return;
    bool hasEffects = false;
    for (int i = 0; i < m_pScene->NumberOfMaterials(); ++i)
        hasEffects = hasEffects || m_pScene->IsMaterialEffectFileEffect(static_cast<unsigned>(i));
    emit SceneHasEffects(hasEffects);
}

bool KalmirController::DoStartupOpenFile()
{
    return OpenFile(QString::fromStdString(m_data->GetKivFilename()));
}

void KalmirController::OnScreenshotFramePainted()
{
    // The first frame on screen decides; later frames of the closing window do not.
    if (m_screenshotTaken)
        return;
    m_screenshotTaken = true;
    GetScreenshotAndExit();
}

void KalmirController::GetScreenshotAndExit()
{
    if (!m_bScreenshot || !m_pScenePanel)
        return;
    // A relative name was made absolute against the directory the program started in when
    // the command line was read: opening a scene changes the current directory since.
    if (QFileInfo(m_screenshotFileName).isRelative())
        m_screenshotFileName = QDir(GetStartupDirectory()).absoluteFilePath(m_screenshotFileName);
    m_pScenePanel->OnUpdate(CScenePanel::eRepaint);
    m_screenshotWritten = m_pScenePanel->SaveScreenshot(m_screenshotFileName);
    if (!m_screenshotWritten)
        ReportScreenshotFailure(QStringLiteral("Could not write the screenshot to ") + m_screenshotFileName);
    if (m_pMainWindow)
        m_pMainWindow->close();
}
