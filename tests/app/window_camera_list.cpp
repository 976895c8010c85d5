// The scene toolbar's camera list in the real main window under Xvfb, on the built-in plane with
// its one camera "Camera01": whatever switches the view's camera (a double-click in either
// explorer tree, in each window mode), renames it (the camera dialog, kept or cancelled) or
// closes the scene, the list shows and paints the camera the view looks through, by the name
// the scene holds now; and choosing an entry of the list then does what its label says.

#include "WindowTestSupport.h"

#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "dialogs/CameraPropertiesDialog.h"
#include "engine/CScene.h"
#include "engine/SCamera.h"
#include "panels/CContainerTreePanel.h"
#include "panels/CScenePanel.h"
#include "panels/CSceneTreePanel.h"

#include "../dialogs/support/CancelWays.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <string>
#include <vector>

namespace
{
const QString c_sceneCamera = QStringLiteral("Camera01");
const QString c_noCamera = QStringLiteral("No Camera");

// Whether the list paints what a list of that size, font and state showing text alone
// paints: the text a person reads on the toolbar.
bool PaintsText(QComboBox* list, const QString& text)
{
    QComboBox twin(list->parentWidget());
    twin.hide();
    twin.setFont(list->font());
    twin.setFixedSize(list->size());
    twin.setEnabled(list->isEnabled());
    if (!text.isEmpty())
        twin.addItem(text);
    return twin.grab().toImage() == list->grab().toImage();
}

// The entries' texts, each after ", ".
std::string Entries(const QComboBox* list)
{
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->itemText(i);
    return entries.join(QStringLiteral(", ")).toStdString();
}

class WindowCameraListTest : public KivExplorerWindowFixture
{
protected:
    WindowCameraListTest() : KivExplorerWindowFixture(QSize(1200, 900)) {}

    void SetUp() override
    {
        KivExplorerWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_list = m_window->findChild<QComboBox*>(QStringLiteral("CameraComboBox"));
        m_sceneTree = m_window->findChild<CSceneTreePanel*>(QStringLiteral("SceneExplorer"));
        ASSERT_NE(m_list, nullptr);
        ASSERT_NE(m_sceneTree, nullptr);
    }
    void TearDown() override
    {
        stopModalWatchers();
        if (m_window)
            m_window->Form().actionTabbed->trigger();
        CloseSceneUnsaved();
        KivExplorerWindowFixture::TearDown();
    }

    // Opens the built-in plane from its menu entry and waits until its view is on screen.
    void OpenPlane()
    {
        KalmirController* c = KalmirController::GetController();
        QAction* plane = nullptr;
        for (QAction* a : m_window->findChildren<QAction*>())
            if (a->data().toString() == QStringLiteral("__plane.kiv"))
                plane = a;
        ASSERT_NE(plane, nullptr);
        plane->trigger();
        m_view = c->GetMainScenePanel();
        ASSERT_NE(m_view, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view));
        ASSERT_EQ(c->GetScene()->NumberOfCameras(), 1);
    }

    // The list shows text, as its current entry and in its painted face.
    void ExpectShown(const QString& text, const char* when)
    {
        EXPECT_EQ(m_list->currentText().toStdString(), text.toStdString()) << when;
        EXPECT_TRUE(PaintsText(m_list, text))
            << when << ": the list paints another text than " << text.toStdString();
    }

    // Double-clicks the row with the mouse, as a person does.
    static void DoubleClick(QTreeWidget* tree, QTreeWidgetItem* row)
    {
        ASSERT_NE(row, nullptr);
        tree->scrollToItem(row);
        const QPoint at = tree->visualItemRect(row).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    }

    QTreeWidgetItem* SceneTreeCamera() const
    {
        return m_sceneTree->topLevelItem(0) ? FindRow(m_sceneTree->topLevelItem(0), TreePanel::eCamera)
                                            : nullptr;
    }
    QTreeWidgetItem* KivCamera() const
    {
        return m_kiv->CamerasItem() && m_kiv->CamerasItem()->childCount() > 0 ? m_kiv->CamerasItem()->child(0)
                                                                              : nullptr;
    }

    // Double-clicks "Camera 0" in the KIV explorer and, in the camera dialog it opens, runs
    // inDialog.
    void DoubleClickKivCamera(const std::function<void(CameraPropertiesDialog&)>& inDialog)
    {
        InDialogOfRow(KivCamera(), inDialog);
    }

    // Chooses the entry of that text with the arrow keys, as a person does in the list: a
    // pop-up could be closed under the test by a window that activates late.
    void Choose(const QString& text)
    {
        const int entry = m_list->findText(text);
        ASSERT_GE(entry, 0) << text.toStdString();
        for (int steps = 0; m_list->currentIndex() != entry && steps < m_list->count(); ++steps)
            QTest::keyClick(m_list, m_list->currentIndex() > entry ? Qt::Key_Up : Qt::Key_Down);
        ASSERT_EQ(m_list->currentIndex(), entry);
    }

    QComboBox* m_list = nullptr;
    CSceneTreePanel* m_sceneTree = nullptr;
};

// A window mode and the action that sets it.
struct SMode
{
    const char* name;
    QAction* Ui_MainWindow::*action;
};

const SMode c_modes[] = {{"tabbed", &Ui_MainWindow::actionTabbed},
                         {"floating scene", &Ui_MainWindow::actionFloating_Scene},
                         {"floating editor", &Ui_MainWindow::actionFloating_Editor}};

TEST_F(WindowCameraListTest, ADoubleClickedCameraIsShownAndNoCameraThenFreesTheView)
{
    for (const SMode& mode : c_modes)
        for (const bool kivExplorer : {false, true})
        {
            SCOPED_TRACE(std::string(mode.name) + (kivExplorer ? ", KIV explorer" : ", scene explorer"));
            (m_window->Form().*mode.action)->trigger();
            Settle();
            ASSERT_NO_FATAL_FAILURE(OpenPlane());
            ExpectShown(c_sceneCamera, "opened");

            // Leave the camera, as a drag does.
            m_window->Form().actionFit_All->trigger();
            ASSERT_EQ(m_view->GetCamera().number, SCamera::c_freeCamera);
            ExpectShown(c_noCamera, "after Fit All");

            if (kivExplorer)
                ASSERT_NO_FATAL_FAILURE(
                    DoubleClickKivCamera([&](CameraPropertiesDialog&)
                                         { ExpectShown(c_sceneCamera, "while its dialog is open"); }));
            else
                ASSERT_NO_FATAL_FAILURE(DoubleClick(m_sceneTree, SceneTreeCamera()));
            EXPECT_EQ(m_view->GetCamera().number, 0) << "the view looks through the camera";
            ExpectShown(c_sceneCamera, "after the double-click");
            EXPECT_FALSE(KalmirController::GetController()->GetScene()->GetModified())
                << "following the view changes nothing in the scene";

            ASSERT_NO_FATAL_FAILURE(Choose(c_noCamera));
            EXPECT_EQ(m_view->GetCamera().number, SCamera::c_freeCamera) << "\"No Camera\" frees the view";
            ExpectShown(c_noCamera, "after choosing it");
            ASSERT_NO_FATAL_FAILURE(Choose(QStringLiteral("Follow Selected")));
            EXPECT_EQ(m_view->GetCamera().number, SCamera::c_followSelection);
            CloseSceneUnsaved();
        }
}

TEST_F(WindowCameraListTest, TheCameraDialogsRenameIsListedAndEveryCancelPutsTheNameBack)
{
    struct SEnd
    {
        const char* what;
        std::function<void(QDialog&)> end;
        QString name;
    };
    std::vector<SEnd> ends = {
        {"OK",
         [](QDialog& d)
         { d.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click(); },
         QStringLiteral("TopView")}};
    for (const dialogtest::SCancelWay& way : dialogtest::CancelWays())
        ends.push_back({way.what, way.cancel, c_sceneCamera});

    for (const SEnd& end : ends)
    {
        SCOPED_TRACE(end.what);
        ASSERT_NO_FATAL_FAILURE(OpenPlane());
        ASSERT_NO_FATAL_FAILURE(DoubleClickKivCamera(
            [&](CameraPropertiesDialog& dialog)
            {
                auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("txtCamName"));
                ASSERT_NE(name, nullptr);
                name->selectAll();
                QTest::keyClicks(name, QStringLiteral("TopView"));
                QTest::keyClick(name, Qt::Key_Return);
                EXPECT_EQ(Entries(m_list), "Follow Selected, No Camera, TopView")
                    << "the rename is listed while the dialog is open";
                ExpectShown(QStringLiteral("TopView"), "while the dialog is open");
                end.end(dialog);
            }));
        const CScene* scene = KalmirController::GetController()->GetScene();
        EXPECT_EQ(scene->GetCameraName(0), end.name.toStdString());
        EXPECT_EQ(Entries(m_list), "Follow Selected, No Camera, " + end.name.toStdString());
        ExpectShown(end.name, "after the dialog");
        EXPECT_EQ(scene->GetModified(), end.name != c_sceneCamera) << "only a kept rename is a change";
        EXPECT_EQ(m_view->GetCamera().number, 0);
        CloseSceneUnsaved();
    }
}

TEST_F(WindowCameraListTest, ClosingTheSceneLeavesNoCameraOfItInTheList)
{
    ASSERT_NO_FATAL_FAILURE(OpenPlane());
    ASSERT_NO_FATAL_FAILURE(DoubleClick(m_sceneTree, SceneTreeCamera()));
    ExpectShown(c_sceneCamera, "opened");

    m_window->Form().actionClose_KIV->trigger();
    ASSERT_EQ(KalmirController::GetController()->GetScene(), nullptr);
    EXPECT_FALSE(m_list->isEnabled());
    EXPECT_EQ(Entries(m_list), "");
    ExpectShown(QString(), "after Close KIV");

    // The next scene, one without cameras, lists its own.
    KalmirController::GetController()->OpenBuiltInKiv(QStringLiteral("__teapot.kiv"));
    EXPECT_EQ(Entries(m_list), "Follow Selected, No Camera");
    ExpectShown(c_noCamera, "on a scene without cameras");
}
} // namespace

namespace
{
// A camera renamed to a name longer than the screen is wide: the list names it, and the
// toolbar's controls after it stay in the window, where the user reaches them.
TEST_F(WindowCameraListTest, AVeryLongNameLeavesTheToolbarInTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(OpenPlane());
    const QString name(3000, QLatin1Char('W'));
    ASSERT_NO_FATAL_FAILURE(DoubleClickKivCamera(
        [&](CameraPropertiesDialog& dialog)
        {
            auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("txtCamName"));
            ASSERT_NE(field, nullptr);
            field->setText(name);
            field->setFocus();
            QTest::keyClick(field, Qt::Key_Return);
            dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        }));
    Settle();
    EXPECT_EQ(m_list->currentText(), name);
    // Each in the window's coordinates: the list, its arrow included, and the frame slider and
    // box after it, none over another.
    const auto placed = [this](QWidget* w) { return QRect(w->mapTo(m_window.get(), QPoint()), w->size()); };
    auto* slider = m_window->findChild<QSlider*>(QStringLiteral("FrameScrubber"));
    auto* box = m_window->findChild<QSpinBox*>(QStringLiteral("FrameScrubberBox"));
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(m_window->rect().contains(placed(m_list))) << "the list reaches x " << placed(m_list).right();
    EXPECT_LT(placed(m_list).right(), placed(slider).left()) << "the list lies under the frame slider";
    EXPECT_LT(placed(slider).right(), placed(box).left());
    EXPECT_TRUE(m_window->rect().contains(placed(box)));
    CloseSceneUnsaved();
}
} // namespace
