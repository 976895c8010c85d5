// The update checker against small update tools that exit with chosen codes.
#include "GuiFixture.h"

#include "gui_common/AutoUpdater.h"
#include "gui_common/MOXBundlePath.h"
#include "prefs/MOXPreferences.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <memory>

namespace
{

// Generous: the waits end as soon as the condition holds, and a loaded CI
// machine running sanitizer builds can take seconds to start a script.
constexpr int kWaitMs = 30000;
using P = MOXPreferences;

// What a modal window showed before the test closed it.
struct Shown
{
    bool seen = false;
    QString title;
    QString text;
    QString informative;
    QStringList labels;
};

// The tests stand in for the update tool with a shell script whose exit code is its answer, then
// judge the updater by three traces: its signals, the modal windows it opens and the arguments
// logged in tool.log. An AutoUpdater is a local of the test body, so it is gone before TearDown()
// releases the preferences it points to.
class UpdaterTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        // Set before an updater exists, so that the default tool and update.ini are looked up
        // under home().
        MOXSetApplicationBundlePath(home() + "/MOXKalmir.app");
        m_prefs = std::make_unique<P>("MOXKalmir", P::eUser);
        std::string errors;
        ASSERT_TRUE(m_prefs->load(errors, true)) << errors;
    }
    void TearDown() override
    {
        // The bundle path is global to the process and would leak into the next test; an empty
        // string clears it, as BundleLocations shows.
        MOXSetApplicationBundlePath(QString());
        m_prefs.reset();
        GuiFixture::TearDown();
    }

    // An update tool that logs its arguments and then runs `body`.
    QString tool(const QString& body, const QString& name = "tools/update-tool")
    {
        // The script writes one line per argument, and "$@" keeps an argument with spaces on a
        // single line. Because >> appends, a second run would add to the log rather than replace
        // it.
        const QString path = makeFile(name, QString("#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"%1\"\n%2\n")
                                                .arg(home() + "/tool.log", body)
                                                .toUtf8());
        // The owner's execute bit is what lets the script start;
        // ToolThatCannotStartIsReportedBySignals leaves it out to force the opposite.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    void useTool(const QString& path)
    {
        ASSERT_EQ(m_prefs->setValue("Updater/Path", path.toStdString()), P::eSuccess);
        ASSERT_TRUE(m_prefs->save(false));
    }

    // Returns one entry per logged argument. A missing log gives an empty list, which the tests
    // read as "the tool never ran"; a single normal run gives four entries.
    QStringList toolLog()
    {
        QFile log(home() + "/tool.log");
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // Records the next modal window and closes it: message boxes with Ok, the
    // result dialog with its Ok button after setting its check box to `keepChecking`.
    static void recordNext(Shown& shown, bool keepChecking = true, bool escape = false)
    {
        // Call this before the step that opens the window, since a modal window can hold the test
        // thread until the callback closes it. The callback writes through a reference, so `shown`
        // must outlive the watcher.
        whenModal(
            [&shown, keepChecking, escape](QWidget* w)
            {
                shown.seen = true;
                shown.title = w->windowTitle();
                // Message boxes go first because a QMessageBox is a dialog with labels and buttons
                // of its own, and would otherwise fall through to the code for the result dialog.
                if (auto* box = qobject_cast<QMessageBox*>(w))
                {
                    shown.text = box->text();
                    shown.informative = box->informativeText();
                    box->button(QMessageBox::Ok)->click();
                    return;
                }
                for (QLabel* label : w->findChildren<QLabel*>())
                    shown.labels << label->text();
                // Dialogs without this check box skip the step; where it exists, it must start out
                // checked.
                if (QCheckBox* check = w->findChild<QCheckBox*>("CheckForUpdatesCheckBox"))
                {
                    EXPECT_TRUE(check->isChecked());
                    check->setChecked(keepChecking);
                }
                // Escape comes after the check box was changed, so a test can prove that a changed
                // box is dropped when the dialog is dismissed.
                if (escape)
                {
                    QTest::keyClick(w, Qt::Key_Escape);
                    return;
                }
                QDialogButtonBox* buttons = w->findChild<QDialogButtonBox*>();
                ASSERT_NE(buttons, nullptr);
                buttons->button(QDialogButtonBox::Ok)->click();
            },
            kWaitMs);
    }

    std::unique_ptr<P> m_prefs;
};
} // namespace

// Exit code 0 means that an update exists. The argument false asks for a silent check, yet this
// answer opens the dialog, and done() is not emitted for it.
TEST_F(UpdaterTest, UpdateAvailableShowsTheDialogEvenInASilentCheck)
{
    useTool(tool("exit 0"));
    AutoUpdater updater("MOXKalmir", {AutoUpdater::eMOXKalmir}, m_prefs.get(), nullptr);
    QSignalSpy done(&updater, &AutoUpdater::done);
    Shown shown;
    recordNext(shown);
    updater.checkForUpdates(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.seen; }, kWaitMs));
    EXPECT_EQ(shown.title, QString("New Update Available"));
    ASSERT_GE(shown.labels.size(), 2);
    EXPECT_EQ(shown.labels[0], QString("A new update is available for MOXKalmir."));
    // Only the start of the sentence is pinned, which leaves the link's target free to change.
    EXPECT_TRUE(shown.labels[1].startsWith("Please visit <a href=")) << shown.labels[1].toStdString();
    EXPECT_EQ(done.count(), 0);
    // The whole command line is compared here; other tests merely count its four entries to tell
    // that the tool ran once.
    EXPECT_EQ(toolLog(), (QStringList{"--mode", "unattended", "--settings_file",
                                      home() + "/MOXKalmir.app/Contents/Resources/update.ini"}));
}

// Exit code 1 means up to date. A silent check ends with done() and no window, a forced one with a
// window.
TEST_F(UpdaterTest, UpToDateIsReportedOnlyWhenAsked)
{
    useTool(tool("exit 1"));
    AutoUpdater updater("MOXKalmir", {AutoUpdater::eMOXKalmir}, m_prefs.get(), nullptr);
    QSignalSpy done(&updater, &AutoUpdater::done);
    Shown silent;
    recordNext(silent);
    updater.checkForUpdates(false);
    ASSERT_TRUE(done.wait(kWaitMs));
    // An unwanted window could still open after done(), so give it time to appear before claiming
    // there was none.
    QTest::qWait(300);
    // The forced check's dialog must reach its own watcher, not this one.
    stopModalWatchers();
    EXPECT_FALSE(silent.seen);

    Shown forced;
    recordNext(forced);
    updater.onForceCheckForUpdates();
    ASSERT_TRUE(QTest::qWaitFor([&] { return forced.seen; }, kWaitMs));
    EXPECT_EQ(forced.title, QString("No Update Available"));
    EXPECT_TRUE(forced.labels.contains("MOXKalmir is up to date.")) << forced.labels.join("|").toStdString();
    // The one signal is from the silent check; the forced check has answered with its dialog and
    // added none.
    EXPECT_EQ(done.count(), 1);
}

// Code 2 stands for the codes that are neither 0 nor 1. The silent check only emits done(), while
// the forced one explains the failure in a message box.
TEST_F(UpdaterTest, OtherExitCodesAreAFailedCheck)
{
    useTool(tool("exit 2"));
    AutoUpdater updater("MOXKalmir", {AutoUpdater::eMOXKalmir}, m_prefs.get(), nullptr);
    QSignalSpy done(&updater, &AutoUpdater::done);
    updater.checkForUpdates(false);
    ASSERT_TRUE(done.wait(kWaitMs));

    Shown shown;
    recordNext(shown);
    updater.checkForUpdates(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.seen; }, kWaitMs));
    EXPECT_EQ(shown.title, QString("Update Failed"));
    EXPECT_EQ(shown.text, QString("The AutoUpdater encountered a fatal error."));
    EXPECT_EQ(shown.informative,
              QString("This may be because of a network failure or the update servers may be busy."));
    EXPECT_EQ(done.count(), 1);
}

TEST_F(UpdaterTest, MissingToolIsNamedOnlyInAForcedCheck)
{
    // Nothing exists at this path, so the check ends before a tool could run.
    useTool(home() + "/elsewhere/custom-updater");
    AutoUpdater updater("MOXKalmir", {AutoUpdater::eMOXKalmir}, m_prefs.get(), nullptr);
    QSignalSpy done(&updater, &AutoUpdater::done);
    QSignalSpy errors(&updater, &AutoUpdater::errorOccured);
    Shown silent;
    recordNext(silent);
    updater.checkForUpdates(false);
    QTest::qWait(300);
    stopModalWatchers();
    EXPECT_FALSE(silent.seen);

    Shown forced;
    recordNext(forced);
    updater.checkForUpdates(true);
    // There is no waiting here: the box must open and close within checkForUpdates() itself.
    EXPECT_TRUE(forced.seen);
    EXPECT_EQ(forced.title, QString("Failed to check for updates"));
    // The text carries the default tool's name, although the preference names custom-updater.
    EXPECT_EQ(forced.text, QString("osx-intel could not be found"));
    // A missing tool emits neither signal, unlike a file that exists but cannot be started.
    EXPECT_EQ(done.count(), 0);
    EXPECT_EQ(errors.count(), 0);
}

TEST_F(UpdaterTest, DefaultToolLivesInTheBundle)
{
    // useTool() is not called, so "Updater/Path" stays unset and the updater has to find the tool
    // in the bundle's MacOS folder.
    tool("exit 1", "MOXKalmir.app/Contents/MacOS/osx-intel");
    AutoUpdater updater("MOXKalmir", {AutoUpdater::eMOXKalmir}, m_prefs.get(), nullptr);
    QSignalSpy done(&updater, &AutoUpdater::done);
    updater.checkForUpdates(false);
    ASSERT_TRUE(done.wait(kWaitMs));
    EXPECT_EQ(toolLog().size(), 4);
}

TEST_F(UpdaterTest, SilentCheckCanBeTurnedOff)
{
    useTool(tool("exit 1"));
    // Set in memory without a save, which is enough because the updater is handed this same
    // object.
    ASSERT_EQ(m_prefs->setValue("Updater/CheckForUpdates", false), P::eSuccess);
    AutoUpdater updater("MOXKalmir", {AutoUpdater::eMOXKalmir}, m_prefs.get(), nullptr);
    QSignalSpy done(&updater, &AutoUpdater::done);
    updater.checkForUpdates(false);
    // A check that is turned off gives no signal to wait for, so only a fixed pause can show that
    // nothing happened.
    QTest::qWait(300);
    EXPECT_EQ(done.count(), 0);
    // The empty log shows that the tool was not even started, rather than started and its answer
    // hushed.
    EXPECT_TRUE(toolLog().isEmpty());

    Shown forced;
    recordNext(forced);
    // A forced check ignores the preference and runs the tool.
    updater.checkForUpdates(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return forced.seen; }, kWaitMs));
    EXPECT_EQ(forced.title, QString("No Update Available"));
}

TEST_F(UpdaterTest, SecondCheckWhileRunningDoesNothing)
{
    // The sleep keeps the first check running while the next two calls arrive.
    useTool(tool("sleep 0.5; exit 1"));
    AutoUpdater updater("MOXKalmir", {AutoUpdater::eMOXKalmir}, m_prefs.get(), nullptr);
    QSignalSpy done(&updater, &AutoUpdater::done);
    updater.checkForUpdates(false);
    updater.checkForUpdates(false);
    // A forced call is dropped as well, and it does not make the running check a forced one: that
    // check still ends with done().
    updater.checkForUpdates(true);
    ASSERT_TRUE(done.wait(kWaitMs));
    QTest::qWait(200);
    EXPECT_EQ(done.count(), 1);
    // One run logs four lines; three runs would have logged twelve.
    EXPECT_EQ(toolLog().size(), 4);
}

TEST_F(UpdaterTest, ToolThatCannotStartIsReportedBySignals)
{
    const QString path = makeFile("tools/not-executable", "#!/bin/sh\nexit 0\n");
    // The file exists, so it gets past the missing-tool test, but without an execute bit the
    // process fails to start.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    useTool(path);
    AutoUpdater updater("MOXKalmir", {AutoUpdater::eMOXKalmir}, m_prefs.get(), nullptr);
    QSignalSpy done(&updater, &AutoUpdater::done);
    QSignalSpy errors(&updater, &AutoUpdater::errorOccured);
    updater.checkForUpdates(true);
    // wait() only notices signals emitted after it is called, so this also requires the failure to
    // arrive through the event loop and not inside checkForUpdates().
    ASSERT_TRUE(done.wait(kWaitMs));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors[0][0].toString(), QString("Failed to start the AutoUpdater executable."));
    // The check is over: a new one runs again.
    updater.checkForUpdates(false);
    ASSERT_TRUE(done.wait(kWaitMs));
    EXPECT_EQ(errors.count(), 2);
    EXPECT_EQ(done.count(), 2);
    // A process that never started is not kept either.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(updater.findChildren<QProcess*>().isEmpty());
}

TEST_F(UpdaterTest, CrashedToolIsAFailureNeverAnAnswer)
{
    // Killed by signal 1, whose number must not read as "up to date".
    useTool(tool("kill -HUP $$"));
    AutoUpdater updater("MOXKalmir", {AutoUpdater::eMOXKalmir}, m_prefs.get(), nullptr);
    QSignalSpy done(&updater, &AutoUpdater::done);
    QSignalSpy errors(&updater, &AutoUpdater::errorOccured);
    updater.checkForUpdates(false);
    ASSERT_TRUE(done.wait(kWaitMs));
    // A crash is announced twice by the process layer; the check ends once.
    QTest::qWait(200);
    EXPECT_EQ(done.count(), 1);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors[0][0].toString(), QString("The AutoUpdater encountered a fatal error."));
    // The pause above has already delivered deferred deletions, so no extra flush is needed here.
    EXPECT_TRUE(updater.findChildren<QProcess*>().isEmpty());

    Shown shown;
    recordNext(shown);
    updater.checkForUpdates(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.seen; }, kWaitMs));
    EXPECT_EQ(shown.title, QString("Update Failed"));
    EXPECT_EQ(errors.count(), 2);
    // The error signal is checked as soon as the box is closed, but done() may follow later. The
    // pause after it would expose a third one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() == 2; }, kWaitMs));
    QTest::qWait(200);
    EXPECT_EQ(done.count(), 2);
}

TEST_F(UpdaterTest, OkStoresTheCheckBoxAndEscapeStoresNothing)
{
    useTool(tool("exit 0"));
    AutoUpdater updater("MOXKalmir", {AutoUpdater::eMOXKalmir}, m_prefs.get(), nullptr);
    Shown escaped;
    // The box is cleared and then the dialog is dismissed with Escape.
    recordNext(escaped, false, true);
    updater.checkForUpdates(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return escaped.seen; }, kWaitMs));
    // `seen` is set before the key is pressed, so leave a moment for the closing to be handled.
    QTest::qWait(50);
    // The key must be absent altogether, not merely hold its old value.
    EXPECT_FALSE(m_prefs->keyExists("Updater/CheckForUpdates"));

    Shown cleared;
    recordNext(cleared, false);
    updater.checkForUpdates(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cleared.seen; }, kWaitMs));
    QTest::qWait(50);
    // A second object loaded from disk proves that Ok saved the value and did not just change it
    // in m_prefs.
    P fresh("MOXKalmir", P::eUser);
    std::string errors;
    ASSERT_TRUE(fresh.load(errors, true));
    // Starts as true, so a read that leaves it untouched fails the test.
    bool check = true;
    EXPECT_EQ(fresh.getValue("Updater/CheckForUpdates", &check), P::eSuccess);
    EXPECT_FALSE(check);
}

TEST_F(UpdaterTest, InstallerArguments)
{
    AutoUpdater updater("MOXKalmir", {AutoUpdater::eMOXKalmir}, m_prefs.get(), nullptr);
    QStringList args;
    updater.buildInstallerArguments(args);
    // Each of the ten optional components appears in exactly one of the two lists, and utils is
    // enabled without being asked for. There is no "--installplugins" here, because plugins were
    // not requested.
    EXPECT_EQ(args,
              (QStringList{"--mode", "unattended", "--unattendedmodeui", "minimal", "--autoupdate", "1",
                           "--enable-components", "utils,moxkalmir", "--disable-components",
                           "meshwright,tracelens,quillwork,lumaforge,pulsegauge,glasswing,sdk,webglsource,"
                           "sdksource",
                           "--installglasswing", "0", "--registerplugins", "0"}));

    AutoUpdater more("MOXKalmir", {AutoUpdater::eMeshwright, AutoUpdater::eGlasswing, AutoUpdater::ePlugins},
                     m_prefs.get(), nullptr);
    args.clear();
    more.buildInstallerArguments(args);
    // mid(6) skips the six leading entries, "--mode" to "1", which were compared above. Plugins
    // are no component: they add "--installplugins 1" and appear in neither list.
    // "--installglasswing" stays 0 even with glasswing enabled.
    EXPECT_EQ(args.mid(6),
              (QStringList{"--enable-components", "utils,meshwright,glasswing", "--disable-components",
                           "tracelens,quillwork,moxkalmir,lumaforge,pulsegauge,sdk,webglsource,sdksource",
                           "--installplugins", "1", "--installglasswing", "0", "--registerplugins", "0"}));
}

TEST_F(UpdaterTest, BundleLocations)
{
    QString path;
    RunnablePath(path);
    EXPECT_EQ(path, home() + "/MOXKalmir.app");
    ExecutablePath(path);
    // The trailing slash is part of the result, so a file name can be appended directly.
    EXPECT_EQ(path, home() + "/MOXKalmir.app/Contents/MacOS/");
    INIPath(path);
    EXPECT_EQ(path, home() + "/MOXKalmir.app/Contents/Resources/update.ini");
    DownloadedInstallerArchivePath(path);
    EXPECT_EQ(path, QString("/tmp/TalvoraSDKSetup-21.2.app.tgz"));
    DownloadedInstallerPath(path);
    // This is the archive's path without ".tgz", then the script inside the unpacked bundle.
    EXPECT_EQ(path, QString("/tmp/TalvoraSDKSetup-21.2.app/Contents/MacOS/installbuilder.sh"));

    // With no bundle path set, the location falls back to the folder of the running program.
    MOXSetApplicationBundlePath(QString());
    RunnablePath(path);
    EXPECT_EQ(path, QDir::cleanPath(QCoreApplication::applicationDirPath()));
}
