// The two explorer trees in the real main window, on a scene drawn by the real 3D view under
// Xvfb: the material's effect described with its uniforms and their values, the scene's
// nodes, cross-highlighting both ways, an effect chosen from the real context menu, and the
// window as a person sees it.

#include "WindowTestSupport.h"

#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "dialogs/MaterialPropertiesDialog.h"
#include "engine/CScene.h"
#include "panels/CContainerTreePanel.h"
#include "panels/CScenePanel.h"
#include "panels/CSceneTreePanel.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"
#include "toolkit/MOXTResourceFile.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QDockWidget>
#include <QLineEdit>
#include <QMessageBox>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace
{
// The library's basic lighting effect with a copy of its effect, named "Second", beside it.
QByteArray TwoEffects()
{
    CMOXTResourceFile file("libfx.OGL.Basic Effect.Basic Lighting.jex");
    EXPECT_TRUE(file.IsOpen());
    const QByteArray text(file.DataPtr(), static_cast<int>(file.Size()));
    const int from = text.indexOf("[EFFECT]");
    const int to = text.indexOf("[/EFFECT]", from) + int(sizeof("[/EFFECT]") - 1);
    QByteArray second = text.mid(from, to - from);
    second.replace("DefaultEffect", "Second");
    return text + "\n" + second + "\n";
}

std::vector<std::string> Texts(const QTreeWidgetItem* item)
{
    std::vector<std::string> texts;
    for (int i = 0; item && i < item->childCount(); ++i)
        texts.push_back(item->child(i)->text(0).toStdString());
    return texts;
}

// The whole screen (a modal box or menu is a window of its own), kept as a file when the
// variable names a folder.
QImage GrabScreen(const char* name)
{
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    if (const char* folder = std::getenv("MOX_KEEP_GRAB_DIR"))
        screen.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QLatin1String(name));
    return screen;
}

// Pixels of every second row and column of the widget's area of the image that differ from
// its bottom right corner: a drawn scene differs in many.
int DifferingPixels(const QImage& image, const QWidget* widget)
{
    const QRect area(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    const QRgb background = image.pixel(area.right() - 2, area.bottom() - 2);
    int differing = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2)
            differing += image.valid(x, y) && image.pixel(x, y) != background ? 1 : 0;
    return differing;
}

// A built-in teapot with the materials "MatA" (on the teapot) and "MatB" (textureOfB, when given).
void WriteTwoMaterialTeapot(const QString& path, const std::string& textureOfB);

class WindowExplorersTest : public MainWindowFixture
{
protected:
    WindowExplorersTest() : MainWindowFixture(QSize(1200, 900)) {}

    void SetUp() override
    {
        MainWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_kiv = m_window->findChild<CContainerTreePanel*>(QStringLiteral("KIVExplorer"));
        m_sceneTree = m_window->findChild<CSceneTreePanel*>(QStringLiteral("SceneExplorer"));
        ASSERT_NE(m_kiv, nullptr);
        ASSERT_NE(m_sceneTree, nullptr);
    }
    void TearDown() override
    {
        KalmirController* c = KalmirController::GetController();
        // Editor tabs a test left changed go without a question, as does a changed scene.
        m_window->ShaderEditor()->OnCloseAllTabs(false);
        if (c->GetScene() && c->GetScene()->GetModified())
            c->GetScene()->SaveKiv(m_kivPath.toStdString());
        c->CloseCurrentKiv();
        stopModalWatchers();
        MainWindowFixture::TearDown();
    }

    // The built-in teapot with one material using the two-effect file, opened and drawn.
    void OpenTeapot()
    {
        const QString jex = makeFile(QStringLiteral("scenes/two.jex"), TwoEffects());
        ASSERT_NO_FATAL_FAILURE(OpenTeapotWith("Glaze", jex, "DefaultEffect"));
        // The uniform values are those of the last draw; entering the tree shows them.
        m_kiv->OnUpdate(TreePanel::eMaterial);
    }
    // The built-in teapot with one material that uses effect of the file jex, saved as
    // scenes/teapot.kiv, opened and drawn.
    void OpenTeapotWith(const char* material, const QString& jex, const char* effect)
    {
        m_kivPath = home() + QStringLiteral("/scenes/teapot.kiv");
        SaveTeapotWithEffect(m_kivPath, material, jex, effect);
        ASSERT_NO_FATAL_FAILURE(OpenAndDraw(m_kivPath, m_view));
    }
    void DrawFrame() { DrawOneFrame(m_view); }
    // Opens the two-material teapot and waits until its view is on screen.
    void OpenTwoMaterialTeapot()
    {
        m_kivPath = home() + QStringLiteral("/scenes/two.kiv");
        QDir().mkpath(home() + QStringLiteral("/scenes"));
        WriteTwoMaterialTeapot(m_kivPath, std::string());
        KalmirController::GetController()->OnOpenFile(m_kivPath);
        m_view = KalmirController::GetController()->GetMainScenePanel();
        ASSERT_NE(m_view, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view));
    }
    QTreeWidgetItem* Glaze() const { return m_kiv->MaterialsItem()->child(0); }

    CContainerTreePanel* m_kiv = nullptr;
    CSceneTreePanel* m_sceneTree = nullptr;
    CScenePanel* m_view = nullptr;
    QString m_kivPath;
};

TEST_F(WindowExplorersTest, TheMaterialShowsItsEffectWithUniformValues)
{
    OpenTeapot();
    EXPECT_EQ(m_kiv->topLevelItemCount(), 5);
    EXPECT_EQ(Texts(m_kiv->MaterialsItem()), std::vector<std::string>{"Glaze"});
    EXPECT_EQ(Glaze()->foreground(0).color(), QColor(0, 0, 0)) << "the renderer describes the effect";
    EXPECT_EQ(Texts(Glaze()), (std::vector<std::string>{"two.jex (DefaultEffect)", "Blending: Disabled"}));

    QTreeWidgetItem* effect = Glaze()->child(0);
    const std::vector<std::string> uniforms = Texts(effect);
    ASSERT_FALSE(uniforms.empty());
    QTreeWidgetItem* shininess = nullptr;
    for (int i = 0; i < effect->childCount(); ++i)
    {
        EXPECT_EQ(effect->child(i)->type(), TreePanel::eUniformData) << uniforms[size_t(i)];
        if (effect->child(i)->text(0) == QLatin1String("MaterialShininess"))
            shininess = effect->child(i);
    }
    ASSERT_NE(shininess, nullptr);
    const QString tip = shininess->toolTip(0);
    EXPECT_TRUE(tip.startsWith(QStringLiteral("Kalmir Semantic: "))) << tip.toStdString();
    const QStringList lines = tip.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << tip.toStdString();
    EXPECT_TRUE(lines[0].endsWith(QLatin1Char(']'))) << tip.toStdString();
    bool isNumber = false;
    const double value = lines[1].toDouble(&isNumber);
    EXPECT_TRUE(isNumber) << tip.toStdString();
    EXPECT_NEAR(value, KalmirController::GetController()->GetScene()->GetMaterialShininess(0), 1e-3);

    // The scene explorer shows the node with its mesh row and its material.
    QTreeWidgetItem* sceneItem = m_sceneTree->topLevelItem(0);
    ASSERT_NE(sceneItem, nullptr);
    ASSERT_GE(sceneItem->childCount(), 1);
    EXPECT_EQ(Texts(sceneItem->child(0)), (std::vector<std::string>{"Mesh 0", "Glaze"}));
    EXPECT_EQ(m_sceneTree->topLevelItem(1)->text(0), QStringLiteral("Post Processing (None)"));

    // Closing the scene empties both trees.
    ASSERT_TRUE(KalmirController::GetController()->CloseCurrentKiv());
    EXPECT_EQ(m_kiv->topLevelItemCount(), 0);
    EXPECT_EQ(m_sceneTree->topLevelItemCount(), 0);
}

TEST_F(WindowExplorersTest, ReferencesAreHighlightedInTheOtherTree)
{
    OpenTeapot();
    // From the scene explorer's node row to the KIV explorer: its mesh and its material.
    m_sceneTree->setCurrentItem(m_sceneTree->topLevelItem(0)->child(0));
    m_sceneTree->showSelectedItemReferences();
    EXPECT_TRUE(m_kiv->MeshesItem()->child(0)->isSelected());
    EXPECT_TRUE(Glaze()->isSelected());
    EXPECT_TRUE(Glaze()->isExpanded());
    EXPECT_FALSE(m_kiv->MaterialsItem()->child(0)->child(0)->isSelected());

    // From the KIV explorer's material to the scene explorer's material row.
    m_kiv->setCurrentItem(Glaze());
    m_kiv->showSelectedItemReferences();
    QTreeWidgetItem* material = m_sceneTree->topLevelItem(0)->child(0)->child(1);
    EXPECT_TRUE(material->isSelected());
    EXPECT_FALSE(m_sceneTree->topLevelItem(0)->child(0)->child(0)->isSelected());
}

TEST_F(WindowExplorersTest, AnEffectChosenFromTheMenuIsDrawnAndListed)
{
    OpenTeapot();
    KalmirController* c = KalmirController::GetController();
    ASSERT_FALSE(c->GetScene()->GetModified());
    QString offered;
    // The menu runs modally at the cursor: the popup is answered once it shows.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&]()
    {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* a : menu->actions())
        {
            if (!a->menu())
                continue;
            for (QAction* effect : a->menu()->actions())
            {
                offered += effect->text() + (effect->isChecked() ? QStringLiteral("*") : QString()) + QLatin1Char(' ');
                if (effect->text() == QLatin1String("Second"))
                {
                    poll.stop();
                    menu->close();
                    effect->trigger();
                    return;
                }
            }
        }
    });
    poll.start();
    c->jexContextMenu(Glaze()->child(0));
    EXPECT_EQ(offered, QStringLiteral("DefaultEffect* Second "));
    EXPECT_EQ(c->GetScene()->GetMaterialEffectName(0), "Second");
    EXPECT_TRUE(c->GetScene()->GetModified());
    DrawFrame();
    EXPECT_EQ(Glaze()->child(0)->text(0), QStringLiteral("two.jex (Second)"));
    EXPECT_EQ(Glaze()->foreground(0).color(), QColor(0, 0, 0));
}

TEST_F(WindowExplorersTest, TheSceneExplorerSwitchesCamerasAndFadesHiddenNodes)
{
    KalmirController* c = KalmirController::GetController();
    c->OpenBuiltInKiv(QStringLiteral("__plane.kiv"));
    m_view = c->GetMainScenePanel();
    ASSERT_NE(m_view, nullptr);
    ASSERT_EQ(c->GetScene()->NumberOfCameras(), 1);
    QTreeWidgetItem* sceneItem = m_sceneTree->topLevelItem(0);
    ASSERT_NE(sceneItem, nullptr);
    QTreeWidgetItem* camera = nullptr;
    QTreeWidgetItem* plane = nullptr;
    for (int i = 0; i < sceneItem->childCount(); ++i)
    {
        if (sceneItem->child(i)->type() == TreePanel::eCamera)
            camera = sceneItem->child(i);
        else if (sceneItem->child(i)->type() == TreePanel::eMesh && !plane)
            plane = sceneItem->child(i);
    }
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(plane, nullptr);

    emit m_sceneTree->itemDoubleClicked(camera, 0);
    EXPECT_EQ(m_view->GetCamera().number, 0) << "the view looks through the scene's camera";

    auto alpha = [](const QTreeWidgetItem* row)
    { return qAlpha(row->icon(0).pixmap(16, 16).toImage().pixel(8, 8)); };
    const int shown = alpha(plane);
    c->SelectNode(CTreePanel::ItemNumber(plane));
    m_view->OnHideSelected();
    m_sceneTree->OnUpdate();
    EXPECT_LT(alpha(plane), shown) << "a hidden node's row is faded";
    m_view->OnUnhideAll();
    m_sceneTree->OnUpdate();
    EXPECT_EQ(alpha(plane), shown);
}

// What a person sees: the window with both trees filled beside the drawn scene.
TEST_F(WindowExplorersTest, TheGrabbedWindowShowsBothTreesFilled)
{
    OpenTeapot();
    for (QTreeWidgetItem* item : {Glaze(), Glaze()->child(0)})
        item->setExpanded(true);
    DrawFrame();
    const QList<QTreeWidget*> trees{m_kiv, m_sceneTree};
    const auto areaOf = [&](const QTreeWidget* tree)
    { return QRect(tree->viewport()->mapTo(m_window.get(), QPoint(0, 0)), tree->viewport()->size()); };
    // Rows of text differ from the tree's background in many pixels.
    const auto rowPixels = [&](const QImage& window, const QTreeWidget* tree)
    {
        const QRect area = areaOf(tree);
        if (!window.rect().contains(area))
            return 0;
        const QRgb background = window.pixel(area.right() - 2, area.bottom() - 2);
        int differing = 0;
        for (int y = area.top(); y < area.top() + 60 && y <= area.bottom(); ++y)
            for (int x = area.left(); x < area.left() + 120 && x <= area.right(); ++x)
                differing += window.pixel(x, y) != background ? 1 : 0;
        return differing;
    };
    const QImage window =
        grabUntil([&] { return m_window->screen()->grabWindow(m_window->winId()).toImage(); },
                  [&](const QImage& shown)
                  {
                      for (const QTreeWidget* tree : trees)
                          if (rowPixels(shown, tree) <= 200)
                              return false;
                      return true;
                  });
    if (const char* keep = std::getenv("MOX_KEEP_GRAB"))
        window.save(QString::fromLocal8Bit(keep));
    for (const QTreeWidget* tree : trees)
    {
        ASSERT_TRUE(tree->isVisible());
        ASSERT_TRUE(window.rect().contains(areaOf(tree)));
        EXPECT_GT(rowPixels(window, tree), 200) << tree->objectName().toStdString();
    }
}

// Every row below item, one line each: indented by depth, its text, and its text colour and
// weight, which mark a material whose effect the view cannot describe.
void DescribeRows(const QTreeWidgetItem* item, int depth, std::vector<std::string>& rows)
{
    for (int i = 0; item && i < item->childCount(); ++i)
    {
        const QTreeWidgetItem* row = item->child(i);
        rows.push_back(std::string(size_t(depth) * 2, ' ') + row->text(0).toStdString() + " [" +
                       row->foreground(0).color().name().toStdString() +
                       (row->font(0).bold() ? " bold]" : "]"));
        DescribeRows(row, depth + 1, rows);
    }
}

std::vector<std::string> DescribeTree(const QTreeWidget* tree)
{
    std::vector<std::string> rows;
    DescribeRows(tree->invisibleRootItem(), 0, rows);
    return rows;
}

// Pixels of the widget's area of a grab of its window that pass the test.
template <typename Test>
int CountPixels(const QImage& window, const QWidget* widget, const QWidget* windowWidget, Test test)
{
    const QRect area(widget->mapTo(windowWidget, QPoint(0, 0)), widget->size());
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += window.valid(x, y) && test(window.pixel(x, y)) ? 1 : 0;
    return n;
}

// Red text, as a material whose effect cannot be described is written.
int RedPixels(const QImage& window, const QWidget* widget, const QWidget* windowWidget)
{
    return CountPixels(window, widget, windowWidget,
                       [](QRgb p) { return qRed(p) > 180 && qGreen(p) < 90 && qBlue(p) < 90; });
}

// Strongly coloured pixels: the film's interference colours, which the default shading,
// grey, never draws.
int ColourfulPixels(const QImage& window, const QWidget* widget, const QWidget* windowWidget)
{
    return CountPixels(
        window, widget, windowWidget,
        [](QRgb p) {
            return std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)}) > 120;
        });
}

// The library's iridescence effect, fixed in the editor after a broken version was loaded:
// switching Anti-Alias saves the tab and builds the view's renderer anew, which loads the
// fixed effect, and the KIV explorer lists it as the reload (F5) does.
TEST_F(WindowExplorersTest, AfterAntiAliasTheExplorerListsTheEffectsTheNewRendererLoaded)
{
    CMOXTResourceFile library("libfx.OGL.Texture Effect.Iridescence.jex");
    CMOXTResourceFile thickness("kalmir_thicknessmap.mox");
    ASSERT_TRUE(library.IsOpen());
    ASSERT_TRUE(thickness.IsOpen());
    const QByteArray effectText(library.DataPtr(), int(library.Size()));
    const QString jex = makeFile(QStringLiteral("scenes/film.jex"), effectText);
    makeFile(QStringLiteral("scenes/kalmir_thicknessmap.mox"),
             QByteArray(thickness.DataPtr(), int(thickness.Size())));
    ASSERT_NO_FATAL_FAILURE(OpenTeapotWith("Film", jex, "Iridescence"));
    KalmirController* c = KalmirController::GetController();
    const Ui_MainWindow& ui = m_window->Form();
    QTreeWidgetItem* film = m_kiv->MaterialsItem()->child(0);
    ASSERT_NE(film, nullptr);
    film->setExpanded(true);

    const std::vector<std::string> opened = DescribeTree(m_kiv);
    const std::vector<std::string> drawn = {
        "film.jex (Iridescence) [#000000]", "  kalmir_thicknessmap.mox [#000000]",
        "  WorldViewProjection [#000000]",  "  LightPosition [#000000]",
        "  EyePosition [#000000]",          "  ThicknessMap [#000000]",
        "Blending: Disabled [#000000]"};
    std::vector<std::string> rows;
    DescribeRows(film, 0, rows);
    ASSERT_EQ(rows, drawn);
    EXPECT_EQ(film->foreground(0).color(), QColor(0, 0, 0));

    // The effect renamed in the editor and applied: the material has no effect of its name.
    ASSERT_TRUE(c->OpenInEditor(jex));
    CShaderEditPanel* panel = m_window->ShaderEditor()->CurrentEditPanel();
    ASSERT_NE(panel, nullptr);
    QString broken = panel->toPlainText();
    ASSERT_TRUE(broken.contains(QStringLiteral("NAME Iridescence")));
    broken.replace(QStringLiteral("NAME Iridescence"), QStringLiteral("NAME Renamed"));
    // An edit as typing makes it (setPlainText would leave the tab without changes, so
    // nothing to save).
    panel->ReplaceContent(broken.toUtf8().constData());
    ui.actionApply_Shaders->trigger();
    rows.clear();
    DescribeRows(film, 0, rows);
    ASSERT_EQ(rows,
              (std::vector<std::string>{"film.jex (Iridescence) [#000000]", "Blending: Disabled [#000000]"}));
    ASSERT_EQ(film->foreground(0).color(), QColor(255, 0, 0)) << "the view cannot describe the effect";

    // Put right in the editor, then Anti-Alias, which saves the tab before the new renderer
    // loads the effects.
    panel->ReplaceContent(effectText.constData());
    m_window->Tabs()->setCurrentIndex(0);
    const bool antialiased = ui.actionAnti_Alias->isChecked();
    ui.actionAnti_Alias->trigger();
    ASSERT_NE(ui.actionAnti_Alias->isChecked(), antialiased);
    ASSERT_EQ(c->GetKalmirData()->GetAntialiasing(), !antialiased);
    DrawFrame();
    EXPECT_FALSE(m_window->ShaderEditor()->CurrentEditPanel()->document()->isModified())
        << "the tab was saved";

    const std::vector<std::string> toggled = DescribeTree(m_kiv);
    rows.clear();
    DescribeRows(film, 0, rows);
    EXPECT_EQ(rows, drawn);
    EXPECT_EQ(film->foreground(0).color(), QColor(0, 0, 0)) << "the view draws the effect";
    EXPECT_EQ(toggled, opened) << "the explorer shows what it showed when the scene opened";
    EXPECT_FALSE(c->GetScene()->GetModified()) << "a new renderer changes nothing of the scene";

    // What a person sees: the explorer without red beside the teapot drawn with the effect.
    film->child(0)->setExpanded(true);
    m_kiv->viewport()->repaint();
    const QImage window = m_window->screen()->grabWindow(m_window->winId()).toImage();
    if (const char* folder = std::getenv("MOX_KEEP_GRAB_DIR"))
        window.save(QString::fromLocal8Bit(folder) + QStringLiteral("/anti_alias_explorer.png"));
    EXPECT_EQ(RedPixels(window, m_kiv->viewport(), m_window.get()), 0) << "no material row in red";
    EXPECT_GT(ColourfulPixels(window, m_view, m_window.get()), 2000) << "the teapot shows the film's colours";

    // The reload changes nothing the explorer shows.
    ui.actionApply_Shaders->trigger();
    EXPECT_EQ(DescribeTree(m_kiv), toggled) << "as after F5";

    // And back: the renderer built once more lists the same.
    ui.actionAnti_Alias->trigger();
    ASSERT_EQ(c->GetKalmirData()->GetAntialiasing(), antialiased);
    EXPECT_EQ(DescribeTree(m_kiv), toggled);
}

// Material A on the teapot, material B on nothing: B is listed only in the KIV explorer.
void WriteTwoMaterialTeapot(const QString& path, const std::string& textureOfB)
{
    CScene builtIn("__teapot.kiv");
    builtIn.Load();
    builtIn.AddMaterial("MatA");
    builtIn.AddMaterial("MatB");
    builtIn.SetObjectMaterial(0, 0);
    if (!textureOfB.empty())
        builtIn.SetMaterialToUseNoEffectFileEffect(1, textureOfB);
    builtIn.SaveKiv(path.toStdString());
}

// A texture beside the scene is there whatever folder is current when the scene's files are
// checked: the question names only the one that is missing.
TEST_F(WindowExplorersTest, TheMissingTextureCheckLooksInTheScenesFolderNotTheCurrentOne)
{
    m_kivPath = home() + QStringLiteral("/scenes/beside.kiv");
    QDir().mkpath(home() + QStringLiteral("/scenes"));
    QImage rust(4, 4, QImage::Format_RGB32);
    rust.fill(QColor(160, 80, 40));
    ASSERT_TRUE(rust.save(home() + QStringLiteral("/scenes/rust.png")));
    {
        CScene builtIn("__teapot.kiv");
        builtIn.Load();
        builtIn.AddMaterial("MatA");
        builtIn.AddMaterial("MatB");
        builtIn.AddMaterial("MatC");
        builtIn.SetObjectMaterial(0, 0);
        builtIn.SetMaterialToUseNoEffectFileEffect(1, "rust.png");
        builtIn.SetMaterialToUseNoEffectFileEffect(2, "gone.png");
        builtIn.SaveKiv(m_kivPath.toStdString());
    }
    const QString started = QDir::currentPath();
    KalmirController* c = KalmirController::GetController();
    // Another folder is made current once the view has drawn, before the check it queues.
    QObject::connect(c, &KalmirController::ScenePanelCreated, m_window.get(),
                     [this](CScenePanel* view)
                     {
                         QObject::connect(view, &CScenePanel::FramePainted, view,
                                          [this]() { QDir::setCurrent(home()); });
                     });
    QStringList asked;
    whenModal([&](QWidget* w)
              {
                  auto* box = qobject_cast<QMessageBox*>(w);
                  ASSERT_NE(box, nullptr) << w->metaObject()->className();
                  asked << box->informativeText();
                  box->button(QMessageBox::NoToAll)->click();
              },
              15000);
    c->OnOpenFile(m_kivPath);
    // The bound only stops a test whose question never comes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !asked.isEmpty(); }, 60000)) << "no question came";
    QDir::setCurrent(started);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("gone.png"))) << asked[0].toStdString();
    EXPECT_FALSE(asked[0].contains(QStringLiteral("rust.png"))) << asked[0].toStdString();
}

TEST_F(WindowExplorersTest, TheSceneExplorersMaterialMenuActsOnTheRowItWasOpenedOn)
{
    OpenTwoMaterialTeapot();
    KalmirController* c = KalmirController::GetController();
    DrawFrame();

    // Right-clicks MatA's row of the scene explorer while MatB is the KIV explorer's current
    // row, and chooses the entry from the menu that pops up.
    const auto rightClickMatA = [&](const QString& entry, const char* grab)
    {
        m_kiv->setCurrentItem(m_kiv->MaterialsItem()->child(1));
        ASSERT_EQ(m_kiv->currentItem()->text(0), QStringLiteral("MatB"));
        QTreeWidgetItem* row = m_sceneTree->topLevelItem(0)->child(0)->child(1);
        ASSERT_EQ(row->text(0), QStringLiteral("MatA"));
        m_sceneTree->scrollToItem(row);
        QStringList offered;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&]()
        {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            poll.stop();
            QTest::qWait(50);
            GrabScreen(grab);
            for (QAction* a : menu->actions())
                offered << a->text();
            for (QAction* a : menu->actions())
            {
                if (a->text() == entry)
                {
                    menu->close();
                    a->trigger();
                    return;
                }
            }
            menu->close();
        });
        poll.start();
        const QPoint at = m_sceneTree->visualItemRect(row).center();
        QTest::mousePress(m_sceneTree->viewport(), Qt::RightButton, {}, at);
        QTest::mouseRelease(m_sceneTree->viewport(), Qt::RightButton, {}, at);
        EXPECT_EQ(offered, (QStringList{"Show references", "Delete"}));
    };

    rightClickMatA(QStringLiteral("Show references"), "material_menu.png");
    EXPECT_TRUE(m_kiv->MaterialsItem()->child(0)->isSelected()) << "MatA's references are shown";
    EXPECT_FALSE(m_kiv->MaterialsItem()->child(1)->isSelected());

    rightClickMatA(QStringLiteral("Delete"), "material_menu_delete.png");
    CScene* scene = c->GetScene();
    ASSERT_EQ(scene->NumberOfMaterials(), 1);
    EXPECT_EQ(scene->GetMaterialName(0), "MatB");
    EXPECT_EQ(scene->GetObjectMaterial(0), -1);
    EXPECT_EQ(Texts(m_kiv->MaterialsItem()), std::vector<std::string>{"MatB"});
}

// "Show references" on a row of the KIV Explorer marks the rows of the Scene Explorer that use
// it, and brings the Scene Explorer up when it was closed: for a material as for a mesh.
TEST_F(WindowExplorersTest, ShowReferencesInTheKivExplorerBringsTheClosedSceneExplorerUp)
{
    OpenTwoMaterialTeapot();
    DrawFrame();
    QDockWidget* dock = nullptr;
    for (QWidget* w = m_sceneTree; w && !dock; w = w->parentWidget())
        dock = qobject_cast<QDockWidget*>(w);
    ASSERT_NE(dock, nullptr);

    // Right-clicks the explorer's row and chooses the entry from the menu that pops up.
    const auto rightClick = [&](QTreeWidgetItem* row, const QString& entry)
    {
        m_kiv->scrollToItem(row);
        bool chosen = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout,
                         [&]()
                         {
                             auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                             if (!menu || !menu->isVisible())
                                 return;
                             poll.stop();
                             for (QAction* a : menu->actions())
                                 if (a->text() == entry && !chosen)
                                 {
                                     chosen = true;
                                     menu->close();
                                     a->trigger();
                                     return;
                                 }
                             menu->close();
                         });
        poll.start();
        const QPoint at = m_kiv->visualItemRect(row).center();
        QTest::mousePress(m_kiv->viewport(), Qt::RightButton, {}, at);
        QTest::mouseRelease(m_kiv->viewport(), Qt::RightButton, {}, at);
        EXPECT_TRUE(chosen) << "the menu offers " << entry.toStdString();
    };
    const auto selectedSceneRows = [&]()
    {
        QStringList rows;
        for (const QModelIndex& row : m_sceneTree->selectionModel()->selectedIndexes())
            rows << row.data().toString();
        rows.sort();
        return rows.join(QLatin1Char('|')).toStdString();
    };
    const struct
    {
        const char* what;
        std::function<QTreeWidgetItem*()> row;
        const char* marked; ///< a row of the Scene Explorer among those marked
    } cases[] = {
        {"a material", [&] { return m_kiv->MaterialsItem()->child(0); }, "MatA"},
        {"a mesh", [&] { return m_kiv->MeshesItem()->child(0); }, nullptr},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        m_sceneTree->clearSelection();
        dock->close();
        QCoreApplication::processEvents();
        ASSERT_FALSE(m_sceneTree->isVisible());
        QTreeWidgetItem* row = k.row();
        ASSERT_NE(row, nullptr);
        rightClick(row, QStringLiteral("Show references"));
        QCoreApplication::processEvents();
        EXPECT_TRUE(dock->isVisible()) << "the Scene Explorer comes up";
        EXPECT_TRUE(m_sceneTree->isVisible());
        const std::string marked = selectedSceneRows();
        EXPECT_FALSE(marked.empty()) << "the references are marked";
        if (k.marked)
        {
            EXPECT_NE(marked.find(k.marked), std::string::npos) << marked;
        }
    }
}

// The window's Delete belongs to the editor only while the editor has the focus: with a tab
// open, Delete in the KIV explorer deletes the explorer's material, and Delete elsewhere
// leaves the editor's text alone.
TEST_F(WindowExplorersTest, DeleteActsWhereTheFocusIsWithAnEditorTabOpen)
{
    OpenTwoMaterialTeapot();
    KalmirController* c = KalmirController::GetController();

    // An effect in the editor with all of its text selected.
    const QString effect = makeFile(QStringLiteral("effects/kept.jex"), "abcdef");
    ASSERT_TRUE(c->OpenInEditor(effect));
    CShaderEditor* editor = m_window->ShaderEditor();
    CShaderEditPanel* panel = editor->CurrentEditPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(m_window->Form().actionDelete->isEnabled());
    panel->selectAll();
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));

    // In the KIV explorer, on the material row.
    ASSERT_TRUE(m_kiv->isVisible());
    m_kiv->setCurrentItem(m_kiv->MaterialsItem()->child(1));
    ASSERT_EQ(m_kiv->currentItem()->text(0), QStringLiteral("MatB"));
    m_kiv->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), m_kiv);
    QTest::keyClick(m_kiv, Qt::Key_Delete);
    CScene* scene = c->GetScene();
    ASSERT_EQ(scene->NumberOfMaterials(), 1);
    EXPECT_EQ(scene->GetMaterialName(0), "MatA");
    EXPECT_EQ(Texts(m_kiv->MaterialsItem()), std::vector<std::string>{"MatA"});
    EXPECT_EQ(panel->toPlainText().toStdString(), "abcdef") << "the editor's selection stays";

    // In the scene explorer, which deletes nothing by key, and in the 3D view.
    m_window->Tabs()->setCurrentIndex(0);
    for (QWidget* elsewhere : {static_cast<QWidget*>(m_sceneTree), static_cast<QWidget*>(m_view)})
    {
        elsewhere->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), elsewhere);
        QTest::keyClick(elsewhere, Qt::Key_Delete);
        EXPECT_EQ(panel->toPlainText().toStdString(), "abcdef") << elsewhere->metaObject()->className();
        EXPECT_EQ(scene->NumberOfMaterials(), 1) << elsewhere->metaObject()->className();
    }

    // In the editor: its text loses the character after the cursor, then a selection; with
    // the focus on its tab bar, the command deletes the current tab's selection.
    m_window->Tabs()->setCurrentIndex(1);
    panel->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), panel);
    QTextCursor cursor = panel->textCursor();
    cursor.setPosition(1);
    panel->setTextCursor(cursor);
    QTest::keyClick(panel, Qt::Key_Delete);
    EXPECT_EQ(panel->toPlainText().toStdString(), "acdef");
    cursor.setPosition(1);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    panel->setTextCursor(cursor);
    QTest::keyClick(panel, Qt::Key_Delete);
    EXPECT_EQ(panel->toPlainText().toStdString(), "aef");
    cursor.setPosition(0);
    cursor.setPosition(1, QTextCursor::KeepAnchor);
    panel->setTextCursor(cursor);
    QTabBar* tabs = editor->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    tabs->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), tabs);
    QTest::keyClick(tabs, Qt::Key_Delete);
    EXPECT_EQ(panel->toPlainText().toStdString(), "ef");
    EXPECT_EQ(scene->NumberOfMaterials(), 1);
}

TEST_F(WindowExplorersTest, AMissingTextureIsAskedAboutOverTheShownSceneAndYesEditsItsMaterial)
{
    m_kivPath = home() + QStringLiteral("/scenes/missing.kiv");
    QDir().mkpath(home() + QStringLiteral("/scenes"));
    WriteTwoMaterialTeapot(m_kivPath, "rust.png");
    KalmirController* c = KalmirController::GetController();
    int frames = 0;
    QObject::connect(c, &KalmirController::ScenePanelCreated, m_window.get(), [&frames](CScenePanel* view)
                     { QObject::connect(view, &CScenePanel::FramePainted, [&frames]() { ++frames; }); });

    QString informative;
    int framesAtQuestion = -1;
    int kivRowsAtQuestion = -1;
    int sceneRowsAtQuestion = -1;
    int viewPixelsAtQuestion = -1;
    QString edited;
    whenModals({[&](QWidget* w)
                {
                    auto* box = qobject_cast<QMessageBox*>(w);
                    ASSERT_NE(box, nullptr);
                    EXPECT_EQ(box->windowTitle(), QStringLiteral("Missing Resource"));
                    informative = box->informativeText();
                    framesAtQuestion = frames;
                    kivRowsAtQuestion = m_kiv->MaterialsItem() ? m_kiv->MaterialsItem()->childCount() : 0;
                    sceneRowsAtQuestion = m_sceneTree->topLevelItemCount();
                    if (CScenePanel* view = c->GetMainScenePanel())
                    {
                        const QImage screen = grabUntil([] { return GrabScreen("missing_resource.png"); },
                                                        [&](const QImage& shown)
                                                        { return DifferingPixels(shown, view) > 200; });
                        viewPixelsAtQuestion = DifferingPixels(screen, view);
                    }
                    box->button(QMessageBox::Yes)->click();
                },
                [&](QWidget* w)
                {
                    auto* dialog = qobject_cast<MaterialPropertiesDialog*>(w);
                    ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
                    edited = dialog->findChild<QLineEdit*>(QStringLiteral("txtName"))->text();
                    QTest::qWait(100);
                    GrabScreen("missing_resource_material.png");
                    dialog->reject();
                }},
               15000);
    c->OnOpenFile(m_kivPath);
    // The bound only stops a test whose questions never come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !edited.isEmpty(); }, 60000)) << "the material was not edited";

    EXPECT_TRUE(informative.startsWith(QStringLiteral("Cannot find '"))) << informative.toStdString();
    EXPECT_TRUE(informative.contains(QStringLiteral("rust.png"))) << informative.toStdString();
    EXPECT_GE(framesAtQuestion, 1) << "the view had drawn the scene";
    EXPECT_EQ(kivRowsAtQuestion, 2) << "the KIV explorer listed the materials";
    EXPECT_GE(sceneRowsAtQuestion, 1) << "the scene explorer listed the scene";
    EXPECT_GT(viewPixelsAtQuestion, 200) << "the teapot is on the screen";
    EXPECT_EQ(edited, QStringLiteral("MatB")) << "Yes edits the material that names the file";
}
} // namespace
