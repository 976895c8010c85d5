/*
 * Puts a scene on screen in a real window and plays mouse, wheel and key input to it, so that
 * tests can check the selections reported and the pixels drawn. The platform variable is set
 * during static initialisation, before main can create the application that reads it. Show and
 * ShowTriangles both create the scene and end in ShowView, which loads it, gives it to the host
 * and builds the panel. The frame and input methods dereference that panel, so they need a
 * successful show first.
 */
#include "support/ViewFixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <cstdlib>

namespace
{
// The GL view needs the X display that xvfb-run provides, not the offscreen platform.
const bool c_onDisplay = std::getenv("DISPLAY") && ::setenv("QT_QPA_PLATFORM", "xcb", 1) == 0;
} // namespace

CViewHost::CViewHost()
{
    nav = std::make_shared<CNavigationSettings>();
    // The guides would be the only thing drawn on a hidden scene: keep frames to the scene.
    nav->showGrid = false;
    nav->showAxisHelper = false;
    nav->drawLightsAndCameras = false;
    settings = nav;
}

void CViewHost::SelectNode(int node)
{
    selections.push_back(node);
    nav->selectedNode = node;
}

void ViewFixture::TearDown()
{
    stopModalWatchers();
    // The view was built over the scene's raw pointer, so it has to go before the scene does.
    m_view.reset();
    m_scene.reset();
    GuiFixture::TearDown();
}

bool ViewFixture::Show(const std::string& builtIn)
{
    m_scene = std::make_unique<CScene>(builtIn);
    return ShowView();
}

bool ViewFixture::ShowTriangles(uint32_t meshNodes, const std::function<void(SKIVScene&)>& edit,
                                const char* options)
{
    scenefixture::SceneRecord record(meshNodes, 1, 0, 0, 0);
    if (edit)
        edit(record.scene);
    EXPECT_TRUE(record.Write(m_dir.File("triangles.kiv"), options));
    m_scene = std::make_unique<CScene>(m_dir.File("triangles.kiv"));
    return ShowView();
}

bool ViewFixture::ShowView()
{
    EXPECT_TRUE(c_onDisplay) << "runs under Xvfb";
    m_scene->Load();
    m_host.scene = m_scene.get();
    m_host.nav->kivDirectory = m_dir.Path();
    m_view = std::make_unique<CScenePanel>(m_scene.get(), m_host);
    m_view->resize(c_width, c_height);
    m_view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    EXPECT_TRUE(m_view->IsInitialised());
    EXPECT_FALSE(m_view->HasFatalError());
    // Updates recorded while the window came up are dropped, so a test counts only those it causes
    // itself.
    m_host.updates.clear();
    // The size is checked too, because a window manager may change it and Centre() assumes 400 x
    // 300, giving (200, 150).
    return m_view->IsInitialised() && !m_view->HasFatalError() && m_view->width() == c_width &&
           m_view->height() == c_height;
}

QImage ViewFixture::Frame()
{
    const QString file = m_dir.File("frame.png").c_str();
    if (!m_view->SaveScreenshot(file))
        return QImage();
    return QImage(file);
}

bool ViewFixture::IsBackground(QRgb p) const
{
    const MOXTVec3 bg = m_scene->GetBackgroundColour();
    // Each channel may be off by 2 steps of 255 for rounding in the frame: a background of 0.5
    // becomes 128, so 126 to 130 still match.
    return std::abs(qRed(p) - int(std::lround(bg.x * 255))) <= 2 &&
           std::abs(qGreen(p) - int(std::lround(bg.y * 255))) <= 2 &&
           std::abs(qBlue(p) - int(std::lround(bg.z * 255))) <= 2;
}

int ViewFixture::SceneCoverage(const QImage& image) const
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!IsBackground(image.pixel(x, y)))
                ++count;
    return count;
}

void ViewFixture::Press(Qt::MouseButton button, QPoint at)
{
    QMouseEvent e(QEvent::MouseButtonPress, at, m_view->mapToGlobal(at), button, button, m_held);
    QApplication::sendEvent(m_view.get(), &e);
}

void ViewFixture::Move(QPoint to, Qt::MouseButtons held)
{
    QMouseEvent e(QEvent::MouseMove, to, m_view->mapToGlobal(to), Qt::NoButton, held, m_held);
    QApplication::sendEvent(m_view.get(), &e);
}

void ViewFixture::Release(Qt::MouseButton button, QPoint at)
{
    // The button appears as the one that changed but not among those still down, which is how Qt
    // reports a release.
    QMouseEvent e(QEvent::MouseButtonRelease, at, m_view->mapToGlobal(at), button, Qt::NoButton, m_held);
    QApplication::sendEvent(m_view.get(), &e);
}

void ViewFixture::Wheel(int angleDelta)
{
    Wheel(QPoint(0, angleDelta));
}

void ViewFixture::Wheel(QPoint angleDelta)
{
    const QPointF at(Centre());
    QWheelEvent e(at, m_view->mapToGlobal(Centre()), QPoint(), angleDelta, Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_view.get(), &e);
}

void ViewFixture::Key(QEvent::Type type, int key)
{
    // The mouse events after a press of Shift carry it, as the toolkit's do, until its release.
    if (key == Qt::Key_Shift)
        m_held = type == QEvent::KeyPress ? Qt::ShiftModifier : Qt::NoModifier;
    // The key event itself carries no modifiers, even for Shift; only the mouse events take
    // m_held.
    QKeyEvent e(type, key, Qt::NoModifier);
    QApplication::sendEvent(m_view.get(), &e);
}

void ExpectVec(const MOXTVec3& v, const MOXTVec3& expected, float tolerance, const std::string& what)
{
    EXPECT_NEAR(v.x, expected.x, tolerance) << what;
    EXPECT_NEAR(v.y, expected.y, tolerance) << what;
    EXPECT_NEAR(v.z, expected.z, tolerance) << what;
}
