#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVector>
#include <functional>
#include <string>

class MOXPreferences;
class QDialog;
class QWidget;

/** Folder of the application bundle. */
void RunnablePath(QString& out);
/** The bundle's "Contents/MacOS/" folder, where the update tool lives. */
void ExecutablePath(QString& out);
/** The update tool's settings file in the bundle's resources. */
void INIPath(QString& out);
void DownloadedInstallerBasePath(QString& out);
void DownloadedInstallerArchivePath(QString& out);
void DownloadedInstallerPath(QString& out);

/**
 * Checks for a newer release by running the external update tool and reports
 * the result in a small dialog. Exit code 0 means an update is available,
 * 1 up to date, anything else a failed check. A silent check (at start-up)
 * runs only when "Updater/CheckForUpdates" is on and stays quiet unless an
 * update is available; a forced check always reports.
 */
class AutoUpdater : public QObject
{
    Q_OBJECT

public:
    /** Installer components; the values index the component names (8 is the plug-in option). */
    enum Component
    {
        eMeshwright = 0,
        eTracelens = 1,
        eQuillwork = 2,
        eMOXKalmir = 3,
        eLumaforge = 4,
        ePulsegauge = 5,
        eGlasswing = 6,
        ePlugins = 8
    };

    AutoUpdater(const QString& appName, const QList<AutoUpdater::Component>& components,
                MOXPreferences* prefs, QWidget* parent);
    ~AutoUpdater() override;

    void checkForUpdates(bool force);

    /** Arguments for the downloaded installer (mode, prefix, components, extra flags). */
    void buildInstallerArguments(QStringList& args) const;

signals:
    void errorOccured(QString desc);
    void done();

public slots:
    void onForceCheckForUpdates();

private slots:
    void onLaunchLink(QString link);
    void onChecked(int exitCode, QProcess::ExitStatus status = QProcess::NormalExit);
    void onCheckError(QProcess::ProcessError error);
    void onClickedUpdate();
    void OnClickedCancel();
    void onDownloaded(int exitCode);

private:
    QString getUpdaterPath() const;
    QString getINIPath() const;
    void makeDialog(bool updateAvailable);
    void saveState();
    void showMessage(bool critical, const QString& title, const QString& text, const QString& informative);
    // Starts `process` with `ended` as the one handler of its end, whichever
    // way it ends (exit, crash, or no start at all); the process object is
    // deleted after it.
    void startProcess(QProcess* process, const QStringList& args,
                      std::function<void(int exitCode, QProcess::ExitStatus status)> ended);
    static QString errorText(QProcess::ProcessError error);

    MOXPreferences* m_prefs;
    QString m_appName;
    QList<AutoUpdater::Component> m_components;
    QDialog* m_dialog;
    bool m_forced;
    bool m_running;
    std::string m_installDir;
    QWidget* m_parent;
    QVector<bool> m_extraFlags;
};
