#include "app/KalmirController.h"

#include "app/CKalmirData.h"
#include "app/COutputControllerImpl.h"
#include "app/KalmirCommandLine.h"
#include "app/SettingsNotSaved.h"
#include "gui_common/KernelPath.h"
#include "gui_common/RecentFiles.h"
#include "prefs/MOXPreferences.h"
#include "toolkit/MOXTSaveTemp.h"

#include <QCoreApplication>
#include <QFile>

namespace
{
// Both recent-file lists list only files that still exist.
constexpr unsigned c_recentFlags = RecentFiles::eExistingFilesOnly;
constexpr unsigned c_recentMaximum = 10;
} // namespace

KalmirController* KalmirController::GetController()
{
    static KalmirController controller;
    // Once, and only by the program's own controller: a test's controllers come and go.
    static const bool takesNotes = (controller.TakeSaveNotes(), true);
    (void)takesNotes;
    return &controller;
}

void KalmirController::TakeSaveNotes()
{
    m_takesSaveNotes = true;
    MOXTSaveTemp::SetNoteSink(
        [this](const std::string& text)
        {
            const QString note = QString::fromStdString(text);
            // Standard error at once: it outlives the window, and a run that shows none
            // (a screenshot, a failed start) still says it.
            WarnOnStandardError(note);
            if (m_saveNotes.Add(note))
                QMetaObject::invokeMethod(this, &KalmirController::ShowSaveNotes, Qt::QueuedConnection);
        });
}

void KalmirController::ShowSaveNotes()
{
    // Without a window the notes wait: registering its task list asks for them again.
    if (!m_pTaskList)
        return;
    for (const QString& note : m_saveNotes.Take())
        ShowWarning(*this, note);
}

void KalmirController::SetTaskList(ITaskList* list)
{
    m_pTaskList = list;
    if (list)
        QMetaObject::invokeMethod(this, &KalmirController::ShowSaveNotes, Qt::QueuedConnection);
}

KalmirController::KalmirController() : QObject(nullptr)
{
    // Everything built here is handed this controller directly: reaching the singleton
    // from inside its own construction would deadlock.
    m_data = std::make_shared<CKalmirData>(this);
    // A settings file that is there but cannot be read leaves the defaults in use: said at once
    // on standard error, and in the task list once the window has one.
    for (MOXPreferences* store : {m_data->GetRegistry(), m_data->GetRecentlyExportedRegistry()})
    {
        const std::string problem = store->unreadProblem();
        if (problem.empty())
            continue;
        const QString note = QStringLiteral("The settings could not be read from %1 Default settings are used.")
                                 .arg(QString::fromStdString(problem));
        WarnOnStandardError(note);
        m_saveNotes.Add(note);
    }
    m_pRecentFiles = new RecentFiles(*m_data->GetRegistry(), c_recentFlags, "Open", c_recentMaximum);
    m_pRecentlyExportedFiles =
        new RecentFiles(*m_data->GetRecentlyExportedRegistry(), c_recentFlags, "Exported", c_recentMaximum);
    m_output = std::make_unique<COutputControllerImpl>(this);
    for (RecentFiles* list : {m_pRecentFiles, m_pRecentlyExportedFiles})
        connect(list, &RecentFiles::saveFailed, this,
                [this](const QString& message) { ReportSettingsNotSaved(*this, message); });

    QString startupFile;
    ParseCommandLineArgs(startupFile);
    m_data->SetKivFilename(startupFile.toStdString(), std::string());

    IEngineHost::Set(this);
}

KalmirController::~KalmirController()
{
    // The notes of the last saves (the settings' own, below) go to standard error alone.
    if (m_takesSaveNotes)
        MOXTSaveTemp::SetNoteSink([](const std::string& note) { WarnOnStandardError(QString::fromStdString(note)); });
    if (&IEngineHost::Get() == this)
        IEngineHost::Set(nullptr);
    delete m_pRecentFiles;
    m_pRecentFiles = nullptr;
    delete m_pRecentlyExportedFiles;
    m_pRecentlyExportedFiles = nullptr;
    m_output.reset();
    DeleteScene();
    // The viewer dialogs belong to the open scene and went with it.
    m_textureViewers.clear();
    // Normally the last owner: the settings are written back here, after the window has gone,
    // so only the log can tell of a failure.
    const unsigned long failuresBefore = MOXPreferences::lastSaveFailure().serial;
    m_data.reset();
    if (MOXPreferences::lastSaveFailure().serial != failuresBefore)
        WarnOnStandardError(SettingsNotSavedText(QStringLiteral("The settings")));
    m_screenshotFileName.clear();
}

void KalmirController::ParseCommandLineArgs(QString& startupFile)
{
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2)
        return;
    const SKalmirCommandLine line = ParseKalmirCommandLine(arguments);
    if (line.screenshot)
    {
        m_bScreenshot = true;
        // Taken against the directory the program starts in: opening a scene makes its own
        // folder current.
        m_screenshotFileName = KernelPath(line.screenshotFileName);
    }
    // The scene's name is taken once, in the folder the program starts in.
    if (!line.startupFile.isEmpty())
        startupFile = KernelPath(line.startupFile);
    // A screenshot run shows no window to the user: what it left out is said where its
    // caller looks.
    if (m_bScreenshot)
        for (const QString& argument : line.ignored)
            ReportScreenshotFailure((QFile::exists(argument) ? QStringLiteral("Not a KIV scene, left out: ")
                                                             : QStringLiteral("No such file, left out: ")) +
                                    argument);
}

MOXPreferences* KalmirController::GetRegistry() const
{
    return m_data->GetRegistry();
}

std::shared_ptr<IEngineSettings> KalmirController::GetEngineSettings()
{
    return m_data;
}

QString KalmirController::GetStartupDirectory() const
{
    return QString::fromStdString(m_data->GetStartupDirectory());
}

void KalmirController::SetStatus(const QString& text)
{
    if (text.isEmpty())
        emit StatusCleared();
    else
        emit StatusChanged(text, 1000);
}
