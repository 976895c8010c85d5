/*
 * Runs the bundled update tool as a child process and turns its exit code into a dialog, a message
 * or a quiet done(). checkForUpdates picks the tool and sets m_running; startProcess routes the
 * end of the process to onChecked or onCheckError, which clear it again. m_forced, stored at the
 * start of a check, decides later how much onChecked tells the user. onClickedUpdate runs the same
 * tool in download mode, and onDownloaded then unpacks and launches the installer with arguments
 * built from the component list and the SDK preferences read in the constructor.
 */
#include "gui_common/AutoUpdater.h"

#include "gui_common/CCommonGUIStrings.h"
#include "gui_common/MOXBundlePath.h"
#include "gui_common/MOXDetachedProcess.h"
#include "prefs/MOXPreferences.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>

namespace
{
using S = CCommonGUIStrings;

const std::string c_MOXSDKPrefName = "MOXSDK";
const std::string c_DefaultININame = "update.ini";
const std::string c_DefaultUpdaterName = "osx-intel";
// The order matches the indices of m_extraFlags, which the constructor fills and
// buildInstallerArguments reads: 0 is installglasswing, 1 is registerplugins.
const char* const c_ExtraFlagNames[] = {"installglasswing", "registerplugins"};
// Indexed by AutoUpdater::Component values 0 to 6, so a name may only move together with its
// enumerator.
const char* const c_ComponentNames[] = {"meshwright", "tracelens",  "quillwork", "moxkalmir",
                                        "lumaforge",  "pulsegauge", "glasswing"};
// These go into the disabled list on every run, whatever components the caller asked for.
const char* const c_OtherComponentNames[] = {"sdk", "webglsource", "sdksource"};

const char c_checkKey[] = "Updater/CheckForUpdates";
const char c_pathKey[] = "Updater/Path";
const char c_checkBoxName[] = "CheckForUpdatesCheckBox";
} // namespace

void RunnablePath(QString& out)
{
    out = MOXApplicationBundlePath();
}

void ExecutablePath(QString& out)
{
    RunnablePath(out);
    out += "/Contents/MacOS/";
}

void INIPath(QString& out)
{
    RunnablePath(out);
    out += "/Contents/Resources/" + QString::fromStdString(c_DefaultININame);
}

void DownloadedInstallerBasePath(QString& out)
{
    // Gives /tmp/TalvoraSDKSetup-21.2.app; the archive path adds .tgz to it and the installer path
    // a script inside it, so the three change together.
    out = QString("/tmp") + QDir::separator() + "TalvoraSDKSetup-21.2" + ".app";
}

void DownloadedInstallerArchivePath(QString& out)
{
    DownloadedInstallerBasePath(out);
    out += ".tgz";
}

void DownloadedInstallerPath(QString& out)
{
    DownloadedInstallerBasePath(out);
    out += "/Contents/MacOS/installbuilder.sh";
}

// The object gets no Qt parent: the widget passed in only serves as parent of the dialogs, so
// destroying it does not delete the updater.
AutoUpdater::AutoUpdater(const QString& appName, const QList<AutoUpdater::Component>& components,
                         MOXPreferences* prefs, QWidget* parent)
    : QObject(nullptr), m_prefs(prefs), m_appName(appName), m_components(components), m_dialog(nullptr),
      m_forced(false), m_running(false), m_parent(parent), m_extraFlags(2, false)
{
    // A flag is taken over only when its read succeeds; otherwise it stays false, as both do when
    // the preferences fail to load.
    MOXPreferences sdk(c_MOXSDKPrefName, MOXPreferences::eSystem);
    std::string errors;
    if (sdk.load(errors, false))
    {
        sdk.getValue("InstallDir", &m_installDir);
        bool flag = false;
        if (sdk.getValue("InstallGlasswing", &flag) == MOXPreferences::eSuccess)
            m_extraFlags[0] = flag;
        if (sdk.getValue("RegisterPlugins", &flag) == MOXPreferences::eSuccess)
            m_extraFlags[1] = flag;
    }
}

AutoUpdater::~AutoUpdater() = default;

QString AutoUpdater::getUpdaterPath() const
{
    std::string configured;
    if (m_prefs)
        m_prefs->getValue(c_pathKey, &configured, std::string());
    // A path set in the preferences wins; an empty one falls back to osx-intel in the bundle's
    // executable folder.
    if (!configured.empty())
        return QString::fromStdString(configured);
    QString path;
    ExecutablePath(path);
    return path + QString::fromStdString(c_DefaultUpdaterName);
}

QString AutoUpdater::getINIPath() const
{
    QString path;
    INIPath(path);
    return path;
}

void AutoUpdater::onForceCheckForUpdates()
{
    checkForUpdates(true);
}

void AutoUpdater::checkForUpdates(bool force)
{
    // One check at a time. This comes before m_forced is stored, so a forced call made during a
    // silent check cannot change how that check reports.
    if (m_running)
        return;
    if (!force)
    {
        bool enabled = true;
        if (m_prefs)
            m_prefs->getValue(c_checkKey, &enabled, true);
        if (!enabled)
            return;
    }
    m_forced = force;

    const QString tool = getUpdaterPath();
    if (!QFileInfo::exists(tool))
    {
        if (m_forced)
            showMessage(true, "Failed to check for updates",
                        QString("%1 could not be found").arg(QString::fromStdString(c_DefaultUpdaterName)),
                        QString());
        return;
    }

    // Set before the start, because a start that fails at once may call onCheckError from inside
    // startProcess, and its reset must come last.
    m_running = true;
    startProcess(new QProcess(this), {"--mode", "unattended", "--settings_file", getINIPath()},
                 [this](int exitCode, QProcess::ExitStatus status) { onChecked(exitCode, status); });
}

void AutoUpdater::startProcess(QProcess* process, const QStringList& args,
                               std::function<void(int, QProcess::ExitStatus)> ended)
{
    // A crash is also announced as a process error, and is followed by the
    // finished signal: only finished, and a failed start (which has no
    // finished), end the run, so a run ends exactly once.
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [process, ended](int exitCode, QProcess::ExitStatus status)
            {
                // Deletion waits for the event loop, since the process is still in the middle of
                // emitting this signal.
                process->deleteLater();
                ended(exitCode, status);
            });
    connect(process, &QProcess::errorOccurred, this,
            [this, process](QProcess::ProcessError error)
            {
                if (error == QProcess::FailedToStart)
                {
                    process->deleteLater();
                    onCheckError(error);
                }
                else if (error != QProcess::Crashed)
                {
                    // Timeouts and read or write errors are only announced; the process may still
                    // be running, and its finished signal ends the run.
                    emit errorOccured(errorText(error));
                }
            });
    // Both connections exist before the start, so even an immediate failure is seen.
    process->start(getUpdaterPath(), args, QIODevice::ReadWrite);
}

void AutoUpdater::onChecked(int exitCode, QProcess::ExitStatus status)
{
    m_running = false;
    // A crashed tool has no exit code of its own: whatever number the process
    // layer reports is not an answer, so it counts as a failed check.
    if (status == QProcess::CrashExit)
    {
        emit errorOccured(errorText(QProcess::Crashed));
        if (m_forced)
            showMessage(true, S::QtText(S::eUpdateFailed), S::QtText(S::eUpdaterFatalError),
                        S::QtText(S::eNetworkFailureHint));
        emit done();
        return;
    }
    // Code 0 opens the dialog in both modes, code 1 only when forced. A silent run with code 1 or
    // a failure code falls through to done() without a message.
    if (exitCode == 0 || (exitCode == 1 && m_forced))
    {
        makeDialog(exitCode == 0);
        return;
    }
    if (m_forced && exitCode != 1)
    {
        showMessage(true, S::QtText(S::eUpdateFailed), S::QtText(S::eUpdaterFatalError),
                    S::QtText(S::eNetworkFailureHint));
        return;
    }
    emit done();
}

QString AutoUpdater::errorText(QProcess::ProcessError error)
{
    switch (error)
    {
    case QProcess::FailedToStart:
        return S::QtText(S::eUpdaterFailedToStart);
    case QProcess::Crashed:
        return S::QtText(S::eUpdaterFatalError);
    case QProcess::Timedout:
        return S::QtText(S::eUpdaterTimedOut);
    case QProcess::ReadError:
    case QProcess::WriteError:
    case QProcess::UnknownError:
        break;
    }
    return S::QtText(S::eUpdaterUnknownError);
}

// Ends a run that gave no usable exit code: a failed start, or a crash in download mode. A crash
// during a check is handled in onChecked.
void AutoUpdater::onCheckError(QProcess::ProcessError error)
{
    m_running = false;
    emit errorOccured(errorText(error));
    emit done();
}

void AutoUpdater::makeDialog(bool updateAvailable)
{
    QDialog* dialog = new QDialog(m_parent, Qt::Sheet);
    // saveState and the button handlers reach the open dialog through this member, which is valid
    // until exec() returns and the dialog is deleted.
    m_dialog = dialog;
    dialog->setWindowTitle(S::QtText(updateAvailable ? S::eNewUpdateAvailable : S::eNoUpdateAvailable));
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);

    QVBoxLayout* layout = new QVBoxLayout(dialog);
    layout->setSpacing(2);
    // The window follows the layout's size hint and cannot be resized by the user; the 400-pixel
    // spacer below keeps it from becoming too narrow.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    QDialogButtonBox* buttons = new QDialogButtonBox(Qt::Horizontal, dialog);
    buttons->setCenterButtons(true);
    buttons->addButton(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::clicked, this, &AutoUpdater::OnClickedCancel);

    QLabel* message = new QLabel(dialog);
    QFont bold = message->font();
    bold.setWeight(75);
    message->setFont(bold);
    layout->addWidget(message);
    if (updateAvailable)
    {
        message->setText(S::QtText(S::eNewUpdateAvailableFor) + " " + m_appName + ".");
        QLabel* link = new QLabel(dialog);
        link->setTextFormat(Qt::RichText);
        link->setText(S::QtText(S::eVisitInstallersPageLink));
        link->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse |
                                      Qt::LinksAccessibleByKeyboard);
        link->setOpenExternalLinks(true);
        connect(link, &QLabel::linkActivated, this, &AutoUpdater::onLaunchLink);
        layout->addWidget(link);
    }
    else
    {
        message->setText(m_appName + " " + S::QtText(S::eIsUpToDate));
    }
    layout->addItem(new QSpacerItem(400, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    QHBoxLayout* row = new QHBoxLayout;
    row->setAlignment(Qt::AlignLeft);
    row->setContentsMargins(0, 0, 0, 0);
    QCheckBox* check = new QCheckBox(S::QtText(S::eCheckForUpdates), dialog);
    check->setObjectName(c_checkBoxName);
    check->setChecked(true);
    row->addWidget(check);
    layout->addLayout(row);
    layout->addWidget(buttons);

    // Blocks until the dialog closes; the button handlers run inside this call. The pointer is
    // cleared after the delete so that a later saveState does nothing.
    dialog->exec();
    delete dialog;
    m_dialog = nullptr;
}

// Writes the check box to the preferences and saves them at once; does nothing when no dialog is
// open or there are no preferences.
void AutoUpdater::saveState()
{
    if (!m_dialog || !m_prefs)
        return;
    if (QCheckBox* check = m_dialog->findChild<QCheckBox*>(c_checkBoxName))
    {
        m_prefs->setValue(c_checkKey, check->isChecked());
        m_prefs->save(false);
    }
}

void AutoUpdater::OnClickedCancel()
{
    saveState();
    if (m_dialog)
        m_dialog->reject();
}

void AutoUpdater::onLaunchLink(QString link)
{
    QDesktopServices::openUrl(QUrl(link));
}

void AutoUpdater::showMessage(bool critical, const QString& title, const QString& text,
                              const QString& informative)
{
    QMessageBox box(critical ? QMessageBox::Critical : QMessageBox::Information, title, text, QMessageBox::Ok,
                    m_parent);
    if (!informative.isEmpty())
        box.setInformativeText(informative);
    box.exec();
}

void AutoUpdater::onClickedUpdate()
{
    saveState();
    if (m_dialog)
        m_dialog->accept();
    // Same tool and settings file as the check, but told to download. A crash goes to
    // onCheckError, since its exit code would mean nothing to onDownloaded.
    startProcess(new QProcess(this),
                 {"--mode", "unattended", "--settings_file", getINIPath(), "--unattendedmodebehavior",
                  "download", "--unattendedmodeui", "minimalWithDialogs"},
                 [this](int exitCode, QProcess::ExitStatus status)
                 {
                     if (status == QProcess::CrashExit)
                         onCheckError(QProcess::Crashed);
                     else
                         onDownloaded(exitCode);
                 });
}

void AutoUpdater::onDownloaded(int exitCode)
{
    if (exitCode == 3)
    {
        showMessage(false, S::QtText(S::eUpdateFailed),
                    m_appName + " " + S::QtText(S::eCannotBeUpdatedThisWay),
                    S::QtText(S::eVisitInstallersPage));
        emit done();
        return;
    }
    // Codes 0 and 4 go on to the installer; any other code except 3, handled above, ends here
    // quietly.
    if (exitCode != 0 && exitCode != 4)
    {
        emit done();
        return;
    }
    QString base, archive, installer;
    DownloadedInstallerBasePath(base);
    DownloadedInstallerArchivePath(archive);
    DownloadedInstallerPath(installer);
    // execute() waits for tar to finish, so the installer check below sees the unpacked files. The
    // target is the folder that holds the .app, here /tmp.
    if (QFileInfo::exists(archive))
        QProcess::execute("tar", {"xf", archive, "-C", QFileInfo(base).absolutePath()});
    if (QFileInfo::exists(installer))
    {
        QStringList args;
        buildInstallerArguments(args);
        std::vector<std::string> arguments;
        for (const QString& a : args)
            arguments.push_back(a.toStdString());
        MOXStartDetached(installer.toStdString(), arguments);
        QApplication::closeAllWindows();
        return;
    }
    showMessage(false, S::QtText(S::eUpdateRequired), m_appName + " " + S::QtText(S::eMajorRevisionReleased),
                S::QtText(S::eVisitInstallersPage));
}

void AutoUpdater::buildInstallerArguments(QStringList& args) const
{
    args << "--mode"
         << "unattended"
         << "--unattendedmodeui"
         << "minimal"
         << "--autoupdate"
         << "1";
    if (!m_installDir.empty())
        args << "--prefix" << QString::fromStdString(m_installDir);
    // Example: with eMeshwright and eGlasswing, enabled becomes utils,meshwright,glasswing; the
    // other five go to disabled, followed by sdk,webglsource,sdksource. utils is there even when
    // no component was asked for.
    QString enabled = "utils,";
    QString disabled;
    for (int value = 0; value <= 6; ++value)
    {
        QString entry = QString(c_ComponentNames[value]) + ",";
        if (m_components.contains(static_cast<Component>(value)))
            enabled += entry;
        else
            disabled += entry;
    }
    for (const char* other : c_OtherComponentNames)
        disabled += QString(other) + ",";
    if (enabled.endsWith(','))
        enabled.chop(1);
    if (disabled.endsWith(','))
        disabled.chop(1);
    args << "--enable-components" << enabled << "--disable-components" << disabled;
    // ePlugins is 8, outside the loop's 0 to 6: it has no component name and becomes an option of
    // its own.
    if (m_components.contains(ePlugins))
        args << "--installplugins"
             << "1";
    for (int i = 0; i < 2; ++i)
        args << QString("--") + c_ExtraFlagNames[i] << (m_extraFlags[i] ? "1" : "0");
}
