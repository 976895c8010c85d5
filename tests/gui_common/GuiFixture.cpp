#include "GuiFixture.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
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

void GuiFixture::whenModal(std::function<void(QWidget*)> action, int timeoutMs)
{
    auto* timer = new QTimer(g_timers);
    auto waited = std::make_shared<int>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout,
                     [timer, waited, action, timeoutMs]()
                     {
                         *waited += 10;
                         QWidget* modal = QApplication::activeModalWidget();
                         if (!modal && *waited < timeoutMs)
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
        int waited = 0;
    };
    auto state = std::make_shared<State>();
    state->actions = std::move(actions);
    auto* timer = new QTimer(g_timers);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout,
                     [timer, state, timeoutMs]()
                     {
                         state->waited += 10;
                         QWidget* modal = QApplication::activeModalWidget();
                         const bool lastGone = !state->last || !state->last->isVisible() || modal != state->last;
                         if (lastGone)
                             state->last = nullptr;
                         const bool fresh = modal && lastGone && modal->isVisible();
                         if (fresh && state->next < state->actions.size())
                         {
                             state->last = modal;
                             state->waited = 0;
                             state->actions[state->next++](modal);
                         }
                         if (state->next >= state->actions.size() || state->waited >= timeoutMs)
                         {
                             timer->stop();
                             timer->deleteLater();
                         }
                     });
    timer->start();
}
