#include "GuiFixture.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <cstdlib>
#include <memory>

namespace
{
class QtEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (!std::getenv("QT_QPA_PLATFORM"))
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Whatever desktop the caller runs, dialogs are Qt's own widgets, so the
        // tests can answer them and a platform theme cannot change their outcome.
        ::setenv("QT_QPA_PLATFORMTHEME", "generic", 1);
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        static int argc = 1;
        static char name[] = "gui_common_test";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};

const bool c_registered = (::testing::AddGlobalTestEnvironment(new QtEnvironment), true);

// Parent of the current test's polling timers: a timer still waiting when its
// test ends must not fire into the next test, whose actions' captures are gone.
QObject* g_timers = nullptr;
} // namespace

void GuiFixture::SetUp()
{
    (void)c_registered;
    g_timers = new QObject;
    m_home = std::make_unique<TestHome>();
    ASSERT_TRUE(m_home->isValid());
}

void GuiFixture::TearDown()
{
    delete g_timers;
    g_timers = nullptr;
    m_home.reset();
}

QString GuiFixture::makeFile(const QString& relative, const QByteArray& content)
{
    QString path = home() + "/" + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
    return path;
}

QByteArray GuiFixture::installRecordingOpener(const QString& record)
{
    const QString opener =
        makeFile(QStringLiteral("bin/xdg-open"),
                 "#!/bin/sh\nprintf '%s' \"$1\" > \"$MOX_OPENED\".part && mv \"$MOX_OPENED\".part "
                 "\"$MOX_OPENED\"\n");
    QFile::setPermissions(opener, QFile::permissions(opener) | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    ::setenv("PATH", (QFileInfo(opener).path().toLocal8Bit() + ':' + path).constData(), 1);
    ::setenv("MOX_OPENED", record.toLocal8Bit().constData(), 1);
    return path;
}

void GuiFixture::whenModal(std::function<void(QWidget*)> action, int timeoutMs)
{
    // The time-out is wall time: a loaded machine delivers fewer ticks than the
    // interval promises, and a watcher that outlives its test's wait would take
    // a dialog meant for the next watcher.
    auto* timer = new QTimer(g_timers);
    const QDeadlineTimer deadline(timeoutMs);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout,
                     [timer, deadline, action]()
                     {
                         QWidget* modal = QApplication::activeModalWidget();
                         if (!modal && !deadline.hasExpired())
                             return;
                         timer->stop();
                         timer->deleteLater();
                         if (modal)
                             action(modal);
                     });
    timer->start();
}

void GuiFixture::whenModals(std::vector<std::function<void(QWidget*)>> actions, int timeoutMs)
{
    struct State
    {
        std::vector<std::function<void(QWidget*)>> actions;
        size_t next = 0;
        // Guarded, so a new dialog built where a destroyed one stood still counts as new.
        QPointer<QWidget> last;
        QDeadlineTimer deadline;
    };
    auto state = std::make_shared<State>();
    state->actions = std::move(actions);
    state->deadline.setRemainingTime(timeoutMs);
    auto* timer = new QTimer(g_timers);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout,
                     [timer, state, timeoutMs]()
                     {
                         QWidget* modal = QApplication::activeModalWidget();
                         const bool lastGone = !state->last || !state->last->isVisible() || modal != state->last;
                         if (lastGone)
                             state->last = nullptr;
                         const bool fresh = modal && lastGone && modal->isVisible();
                         if (fresh && state->next < state->actions.size())
                         {
                             state->last = modal;
                             state->deadline.setRemainingTime(timeoutMs);
                             state->actions[state->next++](modal);
                         }
                         if (state->next >= state->actions.size() || state->deadline.hasExpired())
                         {
                             timer->stop();
                             timer->deleteLater();
                         }
                     });
    timer->start();
}

QImage GuiFixture::grabUntil(const std::function<QImage()>& grab,
                             const std::function<bool(const QImage&)>& shows, int boundMs)
{
    const QDeadlineTimer deadline(boundMs);
    QImage image = grab();
    while (!shows(image) && !deadline.hasExpired())
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
        image = grab();
    }
    return image;
}

void GuiFixture::stopModalWatchers()
{
    if (!g_timers)
        return;
    for (QTimer* timer : g_timers->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
        delete timer;
}

void GuiFixture::chooseFile(QFileDialog* dialog, const QString& path)
{
    ASSERT_NE(dialog, nullptr);
    // selectFile leaves the name field alone while it has the focus, which it
    // gets once the window is activated: whether that happened before this call
    // is up to the platform and the machine's speed.
    if (QWidget* focus = dialog->focusWidget())
        focus->clearFocus();
    dialog->selectFile(path);
    EXPECT_EQ(dialog->selectedFiles(), QStringList{path});
    QMetaObject::invokeMethod(dialog, "accept");
    if (dialog->isVisible())
    {
        ADD_FAILURE() << "the file dialog did not take " << path.toStdString();
        dialog->reject();
    }
}
