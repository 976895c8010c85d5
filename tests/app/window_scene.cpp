// Opening, showing, saving and closing scenes through the controller with the real main
// window and the real 3D view under Xvfb: the title and the recent list, the texts of a
// missing or unreadable file, every built-in scene drawn, the view's camera and its
// renderer rebuilt, the save prompt, and the reload of a changed built-in object. Message boxes
// and file dialogs are answered by timers.

#include "ViewPixels.h"
#include "WindowTestSupport.h"

#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "engine/CRenderPassManager.h"
#include "engine/CScene.h"
#include "gui_common/RecentFiles.h"
#include "panels/CScenePanel.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace
{
const char* const c_builtInScenes[] = {"__chamferboxt.kiv", "__plane.kiv", "__quad.kiv",     "__sphere.kiv",
                                       "__teapot.kiv",      "__torus.kiv", "__torusknot.kiv"};

class WindowSceneTest : public MainWindowFixture
{
protected:
    void TearDown() override
    {
        KalmirController* c = Controller();
        if (c->GetScene() && c->GetScene()->GetModified())
            whenModal(Answer(m_discarded, QMessageBox::Discard));
        c->CloseCurrentKiv();
        stopModalWatchers();
        MainWindowFixture::TearDown();
    }

    static KalmirController* Controller() { return KalmirController::GetController(); }

    // A built-in scene written to disk below the test's HOME.
    QString WriteScene(const char* builtIn, const QString& name)
    {
        const QString path = home() + QStringLiteral("/scenes/") + name;
        QDir().mkpath(QFileInfo(path).path());
        CScene(builtIn).SaveKiv(path.toStdString());
        return path;
    }

    // The head of the "Open" list.
    static QString FirstRecent()
    {
        std::deque<std::string> files;
        Controller()->GetRecentFiles()->getFiles(files);
        return files.empty() ? QString() : QString::fromStdString(files.front());
    }

    SBox m_discarded;
};

TEST_F(WindowSceneTest, OpeningAKivFileTitlesTheWindowAndAddsItToTheRecentList)
{
    const QString path = WriteScene("__teapot.kiv", QStringLiteral("teapot.kiv"));
    KalmirController* c = Controller();
    QSignalSpy created(c, &KalmirController::SceneCreated);
    QSignalSpy opened(c, &KalmirController::KIVFileOpened);

    c->OnOpenFile(path);

    ASSERT_NE(c->GetScene(), nullptr);
    ASSERT_NE(c->GetMainScenePanel(), nullptr);
    EXPECT_EQ(m_window->SceneView(), c->GetMainScenePanel());
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("MOXKalmir 2.9 - teapot.kiv - OGLES2"));
    EXPECT_EQ(FirstRecent(), path);
    EXPECT_EQ(created.count(), 1);
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(QDir::currentPath(), QFileInfo(path).path());
    EXPECT_EQ(c->GetKalmirData()->GetKivFilename(), path.toStdString());
    EXPECT_TRUE(c->GetKalmirData()->GetBuiltInFilename().empty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    CScenePanel* view = c->GetMainScenePanel();
    EXPECT_TRUE(view->IsInitialised());
    EXPECT_GT(NonBackgroundPixels(view, home() + QStringLiteral("/frame.png")), 100);

    // Closing takes the view out of the window and gives the window its plain title back.
    QSignalSpy destroyed(c, &KalmirController::SceneDestroyed);
    EXPECT_TRUE(c->CloseCurrentKiv());
    EXPECT_EQ(c->GetScene(), nullptr);
    EXPECT_EQ(c->GetMainScenePanel(), nullptr);
    EXPECT_EQ(m_window->SceneView(), nullptr);
    EXPECT_EQ(destroyed.count(), 1);
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("MOXKalmir 2.9"));
}

// What a person sees: the window grabbed from the X server, the scene drawn in the Scene tab.
TEST_F(WindowSceneTest, TheGrabbedWindowShowsTheSceneInItsSceneTab)
{
    KalmirController* c = Controller();
    c->OnOpenFile(WriteScene("__teapot.kiv", QStringLiteral("teapot.kiv")));
    CScenePanel* view = c->GetMainScenePanel();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    QSignalSpy painted(view, &CScenePanel::FramePainted);
    view->update();
    ASSERT_TRUE(painted.wait(5000));

    const QRect area(view->mapTo(m_window.get(), QPoint(0, 0)), view->size());
    EXPECT_GE(area.width(), 320);
    EXPECT_GE(area.height(), 240);
    const MOXTVec3 bg = c->GetScene()->GetBackgroundColour();
    const QColor background = QColor::fromRgbF(bg.x, bg.y, bg.z);
    const auto scenePixels = [&](const QImage& window)
    {
        int scene = 0;
        for (int y = area.top(); y <= area.bottom(); y += 2)
            for (int x = area.left(); x <= area.right(); x += 2)
            {
                const QColor p = window.pixelColor(x, y);
                if (std::abs(p.red() - background.red()) + std::abs(p.green() - background.green()) +
                        std::abs(p.blue() - background.blue()) >
                    30)
                    ++scene;
            }
        return scene;
    };
    // The teapot fills a good part of the view, far more than the grid and axis lines do.
    const int enough = area.width() * area.height() / 4 / 10;
    const QImage window = grabUntil(
        [&] { return m_window->screen()->grabWindow(m_window->winId()).toImage(); },
        [&](const QImage& shown) { return shown.rect().contains(area) && scenePixels(shown) > enough; });
    if (const char* keep = std::getenv("MOX_KEEP_GRAB"))
        window.save(QString::fromLocal8Bit(keep));
    ASSERT_TRUE(window.rect().contains(area));
    EXPECT_GT(scenePixels(window), enough);
}

TEST_F(WindowSceneTest, MissingOrUnreadableFilesGiveOneBoxNamingTheFileAndKeepTheOpenScene)
{
    KalmirController* c = Controller();
    const QString good = WriteScene("__sphere.kiv", QStringLiteral("sphere.kiv"));
    c->OnOpenFile(good);
    ASSERT_NE(c->GetScene(), nullptr);
    CScenePanel* view = c->GetMainScenePanel();
    ASSERT_NE(view, nullptr);
    const QString title = m_window->windowTitle();
    const QString directory = QDir::currentPath();

    const QString missing = home() + QStringLiteral("/nowhere/x.kiv");
    QByteArray truncated;
    {
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        truncated = f.read(f.size() / 3);
    }
    const QString corrupt = makeFile(QStringLiteral("broken/cut.kiv"), truncated);
    const QString garbage = makeFile(QStringLiteral("broken/noise.kiv"), QByteArray(300, '\x5a'));
    const QString wrongSuffix = makeFile(QStringLiteral("broken/scene.txt"), "x");

    const struct
    {
        QString path;
        QString text; // the one box the open shows
        bool exact;
    } cases[] = {
        {missing, QStringLiteral("Could not the open file: ") + missing, true},
        {corrupt, QStringLiteral("Opening file failed for:\n") + corrupt + QStringLiteral("\n\n"), false},
        {garbage, QStringLiteral("Opening file failed for:\n") + garbage + QStringLiteral("\n\n"), false},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.path.toStdString());
        SBox first, second;
        whenModals({Answer(first, QMessageBox::Ok), Answer(second, QMessageBox::Ok)});
        c->OnOpenFile(k.path);
        stopModalWatchers();
        if (k.exact)
            EXPECT_EQ(first.text, k.text);
        else
            EXPECT_TRUE(first.text.startsWith(k.text) && first.text.size() > k.text.size())
                << first.text.toStdString();
        EXPECT_EQ(first.title, QStringLiteral("Cannot Open File"));
        EXPECT_TRUE(second.text.isEmpty()) << "a second box: " << second.text.toStdString();
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        // The file is read before the open scene goes: the scene, its view, its name and
        // the current directory are all still the good file's.
        EXPECT_NE(c->GetScene(), nullptr);
        EXPECT_EQ(c->GetMainScenePanel(), view);
        EXPECT_EQ(c->GetKalmirData()->GetKivFilename(), good.toStdString());
        EXPECT_EQ(m_window->windowTitle(), title);
        EXPECT_EQ(QDir::currentPath(), directory);
    }
    EXPECT_GT(NonBackgroundPixels(view, home() + QStringLiteral("/frame.png")), 100);

    // Opening something other than a scene through OpenKiv names the suffix it wants.
    SBox suffix;
    whenModal(Answer(suffix, QMessageBox::Ok));
    EXPECT_FALSE(c->OpenKiv(wrongSuffix));
    stopModalWatchers();
    EXPECT_EQ(suffix.text, QStringLiteral("Must be a *.kiv file."));
    // Through OpenFile any other suffix is no scene and no failure.
    EXPECT_TRUE(c->OpenFile(wrongSuffix));

    // The program goes on: another file opens and draws in place of the good one.
    c->OnOpenFile(WriteScene("__torus.kiv", QStringLiteral("torus.kiv")));
    ASSERT_NE(c->GetMainScenePanel(), nullptr);
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("MOXKalmir 2.9 - torus.kiv - OGLES2"));
    EXPECT_GT(NonBackgroundPixels(c->GetMainScenePanel(), home() + QStringLiteral("/frame.png")), 100);
}

TEST_F(WindowSceneTest, AMissingFileLeavesTheOpenSceneOpen)
{
    KalmirController* c = Controller();
    c->OnOpenFile(WriteScene("__quad.kiv", QStringLiteral("quad.kiv")));
    CScene* before = c->GetScene();
    ASSERT_NE(before, nullptr);
    SBox first, second;
    whenModals({Answer(first, QMessageBox::Ok), Answer(second, QMessageBox::Ok)});
    c->OnOpenFile(home() + QStringLiteral("/gone.kiv"));
    stopModalWatchers();
    EXPECT_EQ(c->GetScene(), before);
    EXPECT_EQ(first.text, QStringLiteral("Could not the open file: ") + home() + QStringLiteral("/gone.kiv"));
    EXPECT_TRUE(second.text.isEmpty());
}

TEST_F(WindowSceneTest, CancellingTheSaveQuestionOfAnOpenIsNoError)
{
    KalmirController* c = Controller();
    const QString first = WriteScene("__quad.kiv", QStringLiteral("first.kiv"));
    const QString next = WriteScene("__sphere.kiv", QStringLiteral("next.kiv"));
    c->OnOpenFile(first);
    CScene* before = c->GetScene();
    ASSERT_NE(before, nullptr);
    before->SetModified();

    SBox question, after;
    whenModals({Answer(question, QMessageBox::Cancel), Answer(after, QMessageBox::Ok)});
    c->OnOpenFile(next);
    stopModalWatchers();
    EXPECT_EQ(question.text, QStringLiteral("File has been modified."));
    EXPECT_TRUE(after.text.isEmpty())
        << "a box after Cancel: " << after.text.toStdString() << " / " << after.informative.toStdString();
    EXPECT_EQ(c->GetScene(), before);
    EXPECT_TRUE(before->GetModified());
    EXPECT_EQ(c->GetKalmirData()->GetKivFilename(), first.toStdString());

    // Discard, then a file that cannot be read: the modified scene stays, still modified,
    // and is asked about again at the next open.
    const QString broken = makeFile(QStringLiteral("broken.kiv"), QByteArray(300, '\x5a'));
    SBox discard, error;
    whenModals({Answer(discard, QMessageBox::Discard), Answer(error, QMessageBox::Ok)});
    c->OnOpenFile(broken);
    stopModalWatchers();
    EXPECT_EQ(discard.text, QStringLiteral("File has been modified."));
    EXPECT_TRUE(error.text.startsWith(QStringLiteral("Opening file failed for:\n") + broken));
    EXPECT_EQ(c->GetScene(), before);
    EXPECT_TRUE(before->GetModified());

    SBox again;
    whenModal(Answer(again, QMessageBox::Discard));
    c->OnOpenFile(next);
    stopModalWatchers();
    EXPECT_EQ(again.text, QStringLiteral("File has been modified."));
    EXPECT_EQ(c->GetKalmirData()->GetKivFilename(), next.toStdString());
}

TEST_F(WindowSceneTest, EveryBuiltInSceneOpensAndDraws)
{
    KalmirController* c = Controller();
    for (const char* name : c_builtInScenes)
    {
        c->OpenBuiltInKiv(QString::fromLatin1(name));
        ASSERT_NE(c->GetScene(), nullptr) << name;
        CScenePanel* view = c->GetMainScenePanel();
        ASSERT_NE(view, nullptr) << name;
        EXPECT_FALSE(view->HasFatalError()) << name;
        EXPECT_EQ(c->GetKalmirData()->GetBuiltInFilename(), name);
        // A built-in scene has no file name of its own.
        EXPECT_TRUE(c->GetKalmirData()->GetKivFilename().empty()) << name;
        EXPECT_GT(NonBackgroundPixels(view, home() + QStringLiteral("/frame.png")), 100) << name;
    }
}

TEST_F(WindowSceneTest, ASceneWithoutCamerasIsFramedByTheFreeCamera)
{
    KalmirController* c = Controller();
    c->OpenBuiltInKiv(QStringLiteral("__teapot.kiv"));
    CScenePanel* view = c->GetMainScenePanel();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(c->GetScene()->NumberOfCameras(), 0);
    const SCamera& camera = view->GetCamera();
    EXPECT_EQ(camera.number, -1);
    EXPECT_FLOAT_EQ(camera.fov, 0.7855f);
    EXPECT_LE(camera.nearPlane, 4.0f);
    EXPECT_GE(camera.farPlane, 5000.0f);
    const float side = c->GetScene()->GetCoordSystem() == 2 ? 1.0f : -1.0f;
    EXPECT_GT(side * (camera.position.z - camera.target.z), 0.0f);

    // Framing a tiny box brings the near plane in to its radius, in front of the box; a huge
    // one pushes the far plane out.
    MOXTBOUNDINGBOX_TAG tiny{};
    tiny.Point[0] = MOXTVECTOR3f{-0.02f, -0.02f, -0.02f};
    for (int i = 1; i < 8; ++i)
        tiny.Point[i] =
            MOXTVECTOR3f{(i & 1) ? 0.02f : -0.02f, (i & 2) ? 0.02f : -0.02f, (i & 4) ? 0.02f : -0.02f};
    view->ZoomBoundingBox(tiny);
    EXPECT_NEAR(view->GetCamera().nearPlane, 0.02f * std::sqrt(3.0f), 1e-6f);
    MOXTBOUNDINGBOX_TAG huge{};
    for (int i = 0; i < 8; ++i)
        huge.Point[i] =
            MOXTVECTOR3f{(i & 1) ? 800.0f : -800.0f, (i & 2) ? 800.0f : -800.0f, (i & 4) ? 800.0f : -800.0f};
    view->ZoomBoundingBox(huge);
    EXPECT_NEAR(view->GetCamera().farPlane, 8.0f * std::sqrt(3.0f) * 800.0f, 1.0f);
}

// The open road calls the view's initialisation itself, and the toolkit calls it again when
// it first shows the widget: the renderer is built once. A new renderer replaces the old one
// and draws as before.
TEST_F(WindowSceneTest, TheViewInitialisesOnceAndRebuildsItsRenderer)
{
    KalmirController* c = Controller();
    c->OpenBuiltInKiv(QStringLiteral("__torus.kiv"));
    CScenePanel* view = c->GetMainScenePanel();
    ASSERT_NE(view, nullptr);
    QSignalSpy initialised(view, &CScenePanel::Initialized);
    QSignalSpy created(c, &KalmirController::SceneCreated);
    const CRenderPassManager* first = view->GetRenderPassManager();
    view->initializeGL();
    QTest::qWait(50);
    EXPECT_EQ(initialised.count(), 0);
    EXPECT_EQ(created.count(), 0);
    EXPECT_EQ(view->GetRenderPassManager(), first);

    c->HandleUpdate(5);
    ASSERT_NE(view->GetRenderPassManager(), nullptr);
    EXPECT_FALSE(view->HasFatalError());
    EXPECT_GT(NonBackgroundPixels(view, home() + QStringLiteral("/frame.png")), 100);
}

// A pass of a type the view does not know is reported once, not on every frame.
TEST_F(WindowSceneTest, AnUnknownRenderPassIsReportedOnce)
{
    KalmirController* c = Controller();
    c->OpenBuiltInKiv(QStringLiteral("__quad.kiv"));
    CScenePanel* view = c->GetMainScenePanel();
    ASSERT_NE(view, nullptr);
    CRenderPass odd;
    odd.m_type = 3;
    odd.m_isScenePass = false;
    view->GetRenderPassManager()->GetRenderPasses().push_back(odd);

    int boxes = 0;
    QString text;
    auto count = [&](QWidget* w)
    {
        ++boxes;
        if (auto* box = qobject_cast<QMessageBox*>(w))
        {
            text = box->text();
            box->button(QMessageBox::Ok)->click();
        }
    };
    whenModals({count, count, count});
    for (int frame = 0; frame < 3; ++frame)
        view->OnUpdate(CScenePanel::eRepaint);
    QTest::qWait(1700);
    stopModalWatchers();
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(text, QStringLiteral("Unknown render pass type."));
}

TEST_F(WindowSceneTest, SaveAsWritesTheSceneAndMakesItAFileScene)
{
    KalmirController* c = Controller();
    c->OpenBuiltInKiv(QStringLiteral("__plane.kiv"));
    ASSERT_NE(c->GetScene(), nullptr);
    const QString target = home() + QStringLiteral("/saved/plane.kiv");
    QDir().mkpath(QFileInfo(target).path());
    QSignalSpy renamed(c, &KalmirController::OpenFileNameChanged);
    ASSERT_TRUE(c->SaveKiv(target.toStdString()));
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_EQ(renamed.count(), 1);
    EXPECT_EQ(c->GetKalmirData()->GetKivFilename(), target.toStdString());
    EXPECT_TRUE(c->GetKalmirData()->GetBuiltInFilename().empty());
    EXPECT_EQ(FirstRecent(), target);
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("MOXKalmir 2.9 - plane.kiv - OGLES2"));
#if defined(__linux__)
    // The written history names the system the program ran on.
    const std::string history = CScene(target.toStdString()).GetKivExporterHistory();
    EXPECT_NE(history.find("| OpenGLES2 | Linux | 2.9"), std::string::npos) << history;
    EXPECT_EQ(history.find("OSX"), std::string::npos) << history;
#endif

    // Reloading a file scene reads it again from disk: the old scene goes and a new
    // one is opened (counted by signals; the allocator may hand the new scene the
    // old one's address, so comparing pointers would prove nothing).
    QSignalSpy destroyed(c, &KalmirController::SceneDestroyed);
    QSignalSpy opened(c, &KalmirController::KIVFileOpened);
    c->ReloadKivFile();
    ASSERT_NE(c->GetScene(), nullptr);
    EXPECT_EQ(destroyed.count(), 1);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toString(), target);
    EXPECT_EQ(c->GetKalmirData()->GetKivFilename(), target.toStdString());
}

TEST_F(WindowSceneTest, ClosingAModifiedSceneAsksFirst)
{
    KalmirController* c = Controller();
    const QString path = WriteScene("__sphere.kiv", QStringLiteral("ask.kiv"));
    c->OnOpenFile(path);
    ASSERT_NE(c->GetScene(), nullptr);
    c->GetScene()->SetModified();

    SBox cancel;
    whenModal(Answer(cancel, QMessageBox::Cancel));
    EXPECT_FALSE(c->CloseCurrentKiv());
    stopModalWatchers();
    EXPECT_EQ(cancel.text, QStringLiteral("File has been modified."));
    EXPECT_EQ(cancel.informative, QStringLiteral("Changes have not yet been saved to:\n") + path +
                                      QStringLiteral("\n\nSave now?"));
    ASSERT_NE(c->GetScene(), nullptr);

    // Save writes the file before closing.
    QFile::remove(path);
    SBox save;
    whenModal(Answer(save, QMessageBox::Save));
    EXPECT_TRUE(c->CloseCurrentKiv());
    stopModalWatchers();
    EXPECT_EQ(c->GetScene(), nullptr);
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST_F(WindowSceneTest, ReloadingAChangedBuiltInObjectOffersToSaveItAsAFileFirst)
{
    KalmirController* c = Controller();
    c->OpenBuiltInKiv(QStringLiteral("__plane.kiv"));
    ASSERT_NE(c->GetScene(), nullptr);
    c->GetScene()->SetModified();

    // The file dialog cancelled, the scene's question follows; Discard opens the object afresh.
    bool offered = false;
    SBox question;
    whenModals({[&offered](QWidget* w)
                {
                    auto* dialog = qobject_cast<QFileDialog*>(w);
                    ASSERT_NE(dialog, nullptr);
                    offered = dialog->acceptMode() == QFileDialog::AcceptSave;
                    dialog->reject();
                },
                Answer(question, QMessageBox::Discard)});
    QSignalSpy destroyed(c, &KalmirController::SceneDestroyed);
    c->OnReloadKIV();
    stopModalWatchers();
    EXPECT_TRUE(offered);
    EXPECT_EQ(question.text, QStringLiteral("File has been modified."));
    EXPECT_EQ(destroyed.count(), 1);
    ASSERT_NE(c->GetScene(), nullptr);
    EXPECT_FALSE(c->GetScene()->GetModified());
    EXPECT_EQ(c->GetKalmirData()->GetBuiltInFilename(), "__plane.kiv");

    // Saved as a file, that file is opened, without a question.
    c->GetScene()->SetModified();
    const QString target = home() + QStringLiteral("/saved/plane.kiv");
    QDir().mkpath(QFileInfo(target).path());
    whenModal([&](QWidget* w) { chooseFile(qobject_cast<QFileDialog*>(w), target); });
    QSignalSpy opened(c, &KalmirController::KIVFileOpened);
    c->OnReloadKIV();
    stopModalWatchers();
    EXPECT_TRUE(QFileInfo::exists(target));
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toString(), target);
    EXPECT_EQ(c->GetKalmirData()->GetKivFilename(), target.toStdString());
    EXPECT_TRUE(c->GetKalmirData()->GetBuiltInFilename().empty());
    ASSERT_NE(c->GetScene(), nullptr);
    EXPECT_FALSE(c->GetScene()->GetModified());
}
} // namespace
