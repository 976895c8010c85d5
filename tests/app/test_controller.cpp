// The controller built directly (not as the singleton), one per test in a HOME
// of its own (GuiFixture): what it owns and registers, the update codes the settings'
// setters send, the status text and the output channel.

#include "AppTestSupport.h"
#include "GuiFixture.h"

#include "app/COutputControllerImpl.h"
#include "app/KalmirController.h"
#include "engine/CScene.h"
#include "gui_common/RecentFiles.h"
#include "panels/ITaskList.h"
#include "prefs/MOXPreferences.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QMainWindow>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <vector>

namespace
{
// Records the updates instead of dispatching them.
class CRecordingController : public KalmirController
{
public:
    // Unlike the real controller, nothing is passed on to KalmirController::HandleUpdate, so a
    // code sent by a setter has no further effect here and a test can compare the whole list of
    // codes exactly.
    void HandleUpdate(unsigned code) override { updates.push_back(code); }
    std::vector<unsigned> updates;
};

// Records every call as one line of text.
class CFakeTaskList : public ITaskList
{
public:
    // The kind is written as its number, so the expected lines also pin the enum's values: eError
    // is 0, eWarning 1, eMaterial 2 and eInformation 3. The arg calls are chained, so texts given
    // here must not hold place markers such as %2 themselves.
    void AddItem(const QString& text, TaskListType::EType kind) override
    {
        calls << QStringLiteral("item %1 [%2]").arg(text).arg(int(kind));
    }
    void AddItem(const QString& text, const QString& file, int line, TaskListType::EType kind) override
    {
        calls << QStringLiteral("item %1 [%2] %3:%4").arg(text).arg(int(kind)).arg(file).arg(line);
    }
    void AddItemParseJEXString(const QString& log, const QString& file) override
    {
        calls << QStringLiteral("jex %1 %2").arg(log, file);
    }
    void AddItemParseMSFXString(const QString& log, const QString& file) override
    {
        calls << QStringLiteral("msfx %1 %2").arg(log, file);
    }
    void ClearAllItems() override { calls << QStringLiteral("clear"); }
    // Calls of all five methods go into this one list, so comparing it checks their order as well
    // as their arguments.
    QStringList calls;
};

class ControllerTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        // The base comes first: it gives the test its own HOME, which must be in place before the
        // controller builds its settings and recent file lists.
        GuiFixture::SetUp();
        m_controller = std::make_unique<CRecordingController>();
    }
    void TearDown() override
    {
        // The controller goes before the base is torn down, because releasing the last hold on the
        // settings writes them to the store, and that must still happen in the test's HOME.
        m_controller.reset();
        GuiFixture::TearDown();
    }

    std::unique_ptr<CRecordingController> m_controller;
};

// The scene, panels, editor, task list and main window are handed in from outside, so their
// getters give null at first. The recent lists, output controller and settings are built by the
// controller itself.
TEST_F(ControllerTest, StartsEmptyWithItsOwnPartsBuilt)
{
    KalmirController& c = *m_controller;
    EXPECT_EQ(c.GetScene(), nullptr);
    EXPECT_EQ(c.GetMainScenePanel(), nullptr);
    EXPECT_EQ(c.GetShaderEditor(), nullptr);
    EXPECT_EQ(c.GetTaskList(), nullptr);
    EXPECT_EQ(c.GetContainerTreePanel(), nullptr);
    EXPECT_EQ(c.GetSceneTreePanel(), nullptr);
    EXPECT_EQ(c.GetMainWindow(), nullptr);
    EXPECT_FALSE(c.GetScreenshot());
    EXPECT_TRUE(c.GetScreenshotFileName().isEmpty());
    EXPECT_EQ(c.GetStartupDirectory(), QString());
    EXPECT_EQ(c.parent(), nullptr);
    ASSERT_NE(c.GetRecentFiles(), nullptr);
    ASSERT_NE(c.GetRecentlyExportedFiles(), nullptr);
    ASSERT_NE(c.GetOutputController(), nullptr);
    // The getter returns the interface type; the cast checks which implementation stands behind
    // it.
    EXPECT_NE(dynamic_cast<COutputControllerImpl*>(c.GetOutputController()), nullptr);
    ASSERT_NE(c.GetKalmirData(), nullptr);
    EXPECT_EQ(c.GetRegistry(), c.GetKalmirData()->GetRegistry());
    // Without arguments no start-up file is recorded.
    EXPECT_EQ(c.GetKalmirData()->GetKivFilename(), "");
    EXPECT_EQ(SettingsFields(*c.GetKalmirData()), ExpectedDefaults());
}

TEST_F(ControllerTest, IsTheEngineHostWhileItLives)
{
    // Constructing the controller is enough to make it the host the engine finds. The addresses
    // are compared, as Get returns a reference.
    EXPECT_EQ(&IEngineHost::Get(), m_controller.get());
    EXPECT_EQ(IEngineHost::Get().GetOutputController(), m_controller->GetOutputController());
    std::shared_ptr<IEngineSettings> settings = IEngineHost::Get().GetEngineSettings();
    EXPECT_EQ(settings.get(), m_controller->GetKalmirData().get());
    EXPECT_EQ(settings->GetAPIType(), OGLES2);
    // This shared hold has to be dropped first, otherwise the settings would live on after the
    // controller.
    settings.reset();
    m_controller.reset();
    // Get must still return some host once the controller is gone. That one has no settings to
    // give, so the engine has to be ready for a null here.
    EXPECT_NE(&IEngineHost::Get(), nullptr);
    EXPECT_EQ(IEngineHost::Get().GetEngineSettings(), nullptr);
}

TEST_F(ControllerTest, SettingsOutliveTheControllerWhileShared)
{
    // A second owner, standing for a panel that keeps the settings. They are written when the last
    // owner lets go, not when the controller is destroyed or a setter is called.
    std::shared_ptr<CKalmirData> data = m_controller->GetKalmirData();
    data->SetDepthTest(false);
    m_controller.reset();
    // Not written yet: the panel still holding the settings keeps them alive.
    {
        // A fresh store of the same name reads what has been written so far. The block closes it
        // again before the settings do their own writing.
        MOXPreferences store("MOXKalmir", MOXPreferences::eUser);
        std::string errors;
        store.load(errors, false);
        EXPECT_FALSE(store.keyExists("Rendering/DepthTest"));
    }
    // The last owner is gone, so the changed value is written now.
    data.reset();
    MOXPreferences store("MOXKalmir", MOXPreferences::eUser);
    std::string errors;
    store.load(errors, false);
    // Starts as true, so that the false expected below can only have come from the store.
    bool depth = true;
    EXPECT_EQ(store.getValue("Rendering/DepthTest", &depth), MOXPreferences::eSuccess);
    EXPECT_FALSE(depth);
}

// The settings object does not draw or refresh anything; its setters report to the controller
// through HandleUpdate. The table pins which code each listed setter sends: 8 for a redraw, 5 for
// antialiasing alone, and nothing for the rest.
TEST_F(ControllerTest, SettersSendTheirUpdateCodes)
{
    CKalmirData& d = *m_controller->GetKalmirData();
    struct SCase
    {
        const char* name;
        std::function<void()> change;
        // The complete list of codes expected, in order; an empty list means that the setter must
        // stay silent.
        std::vector<unsigned> updates;
    };
    const std::vector<unsigned> redraw = {8};
    const std::vector<unsigned> none;
    const SCase cases[] = {
        {"SetSelectedNode", [&] { d.SetSelectedNode(3); }, redraw},
        {"SetRenderingMode", [&] { d.SetRenderingMode(eRenderDepthComplexity); }, redraw},
        {"SetDepthTest", [&] { d.SetDepthTest(false); }, redraw},
        {"SetCullFront", [&] { d.SetCullFront(true); }, redraw},
        {"SetCullBack", [&] { d.SetCullBack(true); }, redraw},
        {"SetAntialiasing", [&] { d.SetAntialiasing(false); }, {5}},
        {"SetDefaultLighting", [&] { d.SetDefaultLighting(false); }, redraw},
        {"SetDrawLightsAndCameras", [&] { d.SetDrawLightsAndCameras(false); }, redraw},
        {"SetGridColourA", [&] { d.SetGridColourA(0xFF000000u); }, redraw},
        {"SetGridColourB", [&] { d.SetGridColourB(0xFF000001u); }, redraw},
        {"SetShowGrid", [&] { d.SetShowGrid(false); }, none},
        {"SetShowAxisHelper", [&] { d.SetShowAxisHelper(false); }, none},
        {"SetAnimationInterval", [&] { d.SetAnimationInterval(30); }, none},
        {"OverideKivFPS", [&] { d.OverideKivFPS(true); }, none},
        {"SetRotateAroundSelected", [&] { d.SetRotateAroundSelected(false); }, none},
        {"SetInvertMouse", [&] { d.SetInvertMouse(true); }, none},
        {"SetMouseSensitivity", [&] { d.SetMouseSensitivity(3.0); }, none},
        {"SetViewportSize", [&] { d.SetViewportSize(640, 480); }, none},
        {"SetMouseMoveMode", [&] { d.SetMouseMoveMode(eMouseZoom); }, none},
        {"SetApiName", [&] { d.SetApiName("OGL"); }, none},
        {"SetMainWindowState", [&] { d.SetMainWindowState(2); }, none},
        {"SetKivFilename", [&] { d.SetKivFilename("/x/y.kiv", ""); }, none},
    };
    for (const SCase& c : cases)
    {
        // The cases share one settings object, so values set by earlier rows remain in force; only
        // the recorded codes start afresh.
        m_controller->updates.clear();
        c.change();
        EXPECT_EQ(m_controller->updates, c.updates) << c.name;
    }
}

TEST_F(ControllerTest, StatusTextsShowForOneSecondAndAnEmptyTextClears)
{
    QSignalSpy changed(m_controller.get(), &KalmirController::StatusChanged);
    QSignalSpy cleared(m_controller.get(), &KalmirController::StatusCleared);
    m_controller->SetStatus(QStringLiteral("Loading KIV..."));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("Loading KIV..."));
    // The signal's second argument is the time to show the text, in milliseconds.
    EXPECT_EQ(changed.at(0).at(1).toInt(), 1000);
    EXPECT_EQ(cleared.count(), 0);
    // An empty text takes the other signal: StatusCleared is sent once and StatusChanged is not
    // sent again, so its count stays at 1.
    m_controller->SetStatus(QString());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(cleared.count(), 1);
}

TEST_F(ControllerTest, OutputChannelTextsReachTheStatusBar)
{
    QStatusBar bar;
    // StatusChanged carries a text and a time, the same arguments showMessage takes, so the bar
    // itself removes the text when the time is up. The path under test runs from the output
    // channel through the controller's signals to the bar.
    QObject::connect(m_controller.get(), &KalmirController::StatusChanged, &bar, &QStatusBar::showMessage);
    QObject::connect(m_controller.get(), &KalmirController::StatusCleared, &bar, &QStatusBar::clearMessage);
    QSignalSpy changed(m_controller.get(), &KalmirController::StatusChanged);
    COutputController& out = *m_controller->GetOutputController();

    struct SCase
    {
        const char* name;
        std::function<void()> report;
        QString shown;
    };
    // A relative effect path is shown with the working directory and a slash put before it,
    // without tidying: "../b/./c.jex" keeps its dots, and an empty path leaves just the directory
    // and the slash. An absolute path is shown as given.
    const QString cwd = QDir::currentPath();
    const SCase cases[] = {
        {"StatusSet", [&] { out.StatusSet("Saving Shaders ... "); }, "Saving Shaders ... "},
        {"StatusSet UTF-8", [&] { out.StatusSet("Gr\xC3\xBC\xC3\x9F\x65 \xE2\x86\x92"); },
         QString::fromUtf8("Gr\xC3\xBC\xC3\x9F\x65 \xE2\x86\x92")},
        {"StatusLoadingEffects", [&] { out.StatusLoadingEffects(); }, "Loading Effects ... "},
        {"StatusReady", [&] { out.StatusReady(); }, "Ready."},
        {"relative", [&] { out.StatusLoadingEffectsFile("effects/a.jex"); },
         "Loading Effects ... " + cwd + "/effects/a.jex"},
        {"dotted", [&] { out.StatusLoadingEffectsFile("../b/./c.jex"); },
         "Loading Effects ... " + cwd + "/../b/./c.jex"},
        {"absolute", [&] { out.StatusLoadingEffectsFile("/data/x.jex"); }, "Loading Effects ... /data/x.jex"},
        {"empty", [&] { out.StatusLoadingEffectsFile(CMOXTString()); }, "Loading Effects ... " + cwd + "/"},
    };
    for (const SCase& c : cases)
    {
        // Emptied for each case, so the count of 1 below means that one report sends exactly one
        // signal.
        changed.clear();
        c.report();
        ASSERT_EQ(changed.count(), 1) << c.name;
        EXPECT_EQ(changed.at(0).at(1).toInt(), 1000) << c.name;
        EXPECT_EQ(bar.currentMessage(), c.shown) << c.name;
    }

    // A shown text goes away by itself once its time is up.
    out.StatusSet("gone soon");
    EXPECT_EQ(bar.currentMessage(), "gone soon");
    // Waiting this way keeps the event loop running, which the bar's timer needs to fire. The ten
    // seconds are only an upper limit; the text is due to go after one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.currentMessage().isEmpty(); }, 10000));

    changed.clear();
    out.StatusSet("stays until cleared");
    out.StatusSet(CMOXTString());
    EXPECT_TRUE(bar.currentMessage().isEmpty());
    // Only the first of the two texts was sent as a change; the empty one arrived as
    // StatusCleared.
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ControllerTest, TaskListCallsReachTheRegisteredListAndAreDroppedWithoutOne)
{
    COutputController& out = *m_controller->GetOutputController();
    // Nothing registered yet: every call is dropped.
    out.TaskListAddItem("lost", TaskListType::eError);
    out.TaskListAddItem("lost", "f.jex", 3, TaskListType::eWarning);
    out.TaskListAddItemParseJEXString("lost", "f.jex");
    out.TaskListAddItemParseMSFXString("lost", "f.fx");
    out.TaskListClearAllItems();

    CFakeTaskList list;
    // The list belongs to the test and the controller only points to it, so it has to be
    // unregistered before it goes out of scope.
    m_controller->SetTaskList(&list);
    EXPECT_EQ(m_controller->GetTaskList(), &list);
    out.TaskListAddItem("Invalid Textures.", TaskListType::eError);
    // Text and path both hold UTF-8 bytes, and both must arrive decoded, as the expected line
    // shows.
    out.TaskListAddItem("Caf\xC3\xA9 warning", "/a/b\xC3\xA9.jex", 12, TaskListType::eWarning);
    // A line of -1 is handed on unchanged; the output channel does not turn it into the form
    // without a file.
    out.TaskListAddItem("no line", "m.jex", -1, TaskListType::eMaterial);
    // The log holds two messages but arrives as one call with its line break intact: splitting it
    // is left to the list.
    out.TaskListAddItemParseJEXString("ERROR: 0:3: x\nWARNING: 0:4: y", "e.jex");
    out.TaskListAddItemParseMSFXString("e.fx(3): error", "e.fx");
    out.TaskListClearAllItems();
    // An empty text is still an item. It gives the two spaces in "item  [3]".
    out.TaskListAddItem(CMOXTString(), TaskListType::eInformation);
    EXPECT_EQ(list.calls, QStringList({
                              "item Invalid Textures. [0]",
                              QString::fromUtf8("item Caf\xC3\xA9 warning [1] /a/b\xC3\xA9.jex:12"),
                              "item no line [2] m.jex:-1",
                              "jex ERROR: 0:3: x\nWARNING: 0:4: y e.jex",
                              "msfx e.fx(3): error e.fx",
                              "clear",
                              "item  [3]",
                          }));

    // A list that goes away unregisters; later reports are dropped again.
    m_controller->SetTaskList(nullptr);
    out.TaskListAddItem("after", TaskListType::eError);
    // The seven calls recorded above and nothing more: "after" did not reach the list.
    EXPECT_EQ(list.calls.size(), 7);
}

TEST_F(ControllerTest, RecentListsLiveInTheirStoresAndListOnlyExistingFiles)
{
    const QString existing = home() + "/teapot.kiv";
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    m_controller->GetRecentFiles()->addFile(existing);
    // This path is never created on disk, so it must be missing both from getFiles and from the
    // stored list, which holds one entry.
    m_controller->GetRecentFiles()->addFile(existing + ".missing");
    m_controller->GetRecentlyExportedFiles()->addFile(existing);

    std::deque<std::string> opened;
    m_controller->GetRecentFiles()->getFiles(opened);
    EXPECT_EQ(opened, std::deque<std::string>({existing.toStdString()}));
    EXPECT_EQ(m_controller->GetRecentFiles()->getFlags(), unsigned(RecentFiles::eExistingFilesOnly));
    EXPECT_EQ(m_controller->GetRecentlyExportedFiles()->getFlags(),
              unsigned(RecentFiles::eExistingFilesOnly));

    std::deque<std::string> list;
    CKalmirData& d = *m_controller->GetKalmirData();
    EXPECT_EQ(d.GetRegistry()->getValue("Open/Recent files", &list), MOXPreferences::eSuccess);
    EXPECT_EQ(list.size(), 1u);
    // The two lists use separate stores: the exported one must not show up in the registry that
    // holds the opened one.
    EXPECT_FALSE(d.GetRegistry()->keyExists("Exported/Recent files"));
    // Emptied so that the count of 1 below comes from the second store and not from the first
    // read.
    list.clear();
    EXPECT_EQ(d.GetRecentlyExportedRegistry()->getValue("Exported/Recent files", &list),
              MOXPreferences::eSuccess);
    EXPECT_EQ(list.size(), 1u);
}

TEST_F(ControllerTest, RecentListsKeepAtMostTenFiles)
{
    std::vector<QString> names;
    for (int i = 0; i < 12; ++i)
    {
        names.push_back(home() + QStringLiteral("/s%1.kiv").arg(i));
        // The files have to exist, since the list leaves out missing ones and would then be short
        // for the wrong reason. Of s0 to s11, ten remain, with s11, the latest added, in front.
        QFile file(names.back());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        m_controller->GetRecentFiles()->addFile(names.back());
    }
    std::deque<std::string> opened;
    m_controller->GetRecentFiles()->getFiles(opened);
    ASSERT_EQ(opened.size(), 10u);
    EXPECT_EQ(opened.front(), names.back().toStdString());
}
} // namespace

TEST_F(ControllerTest, OpeningByPathDispatchesOnTheSuffixAndReportsWhatItCannotOpen)
{
    KalmirController& c = *m_controller;
    // Nothing on the command line: the start-up open has nothing to do.
    EXPECT_TRUE(c.DoStartupOpenFile());
    // A missing scene and an editor file (no editor yet) fail with their own box, which names
    // the file; other suffixes are no failure and show nothing.
    const struct
    {
        const char* path;
        bool result;
        // Start of the box's text, or null where no box may appear.
        const char* box;
    } cases[] = {{"scene.kiv", false, "Could not the open file: "},
                 {"Scene.KIV", false, "Could not the open file: "},
                 {"effect.jex", false, "Error opening file."},
                 {"model.dae", true, nullptr},
                 {"notes.txt", true, nullptr},
                 {"", true, nullptr}};
    for (const auto& t : cases)
    {
        QString text, informative;
        // The watcher has to be set before OpenFile, because a modal box holds up that call until
        // it is answered. If no box comes, text stays empty and the check on its start fails.
        if (t.box)
            whenModal(
                [&text, &informative](QWidget* w)
                {
                    auto* box = qobject_cast<QMessageBox*>(w);
                    ASSERT_NE(box, nullptr);
                    text = box->text();
                    informative = box->informativeText();
                    box->button(QMessageBox::Ok)->click();
                });
        EXPECT_EQ(c.OpenFile(QString::fromLatin1(t.path)), t.result) << t.path;
        // Ends the watching before the next case, so that a watcher left unused cannot answer a
        // later box.
        stopModalWatchers();
        if (t.box)
        {
            EXPECT_TRUE(text.startsWith(QString::fromLatin1(t.box))) << t.path << ": " << text.toStdString();
            // The boxes differ in where they put the file name, so both texts are searched
            // together.
            EXPECT_TRUE((text + informative).contains(QString::fromLatin1(t.path))) << t.path;
        }
    }
    // With no scene open there is nothing to close, and that counts as success.
    EXPECT_TRUE(c.CloseCurrentKiv());
}

namespace
{
// The recording controller with a scene of the test's own.
class CSceneController : public CRecordingController
{
public:
    using KalmirController::SetOpenScene;
};
} // namespace

TEST_F(ControllerTest, DeleteMaterialTakesOnlyTheKIVExplorersCurrentMaterialRow)
{
    // A controller of its own, since the fixture's type does not make SetOpenScene public.
    CSceneController controller;
    CScene scene("__teapot.kiv");
    scene.AddMaterial("first");
    scene.AddMaterial("second");
    const int materials = scene.NumberOfMaterials();
    ASSERT_GE(materials, 2);

    QMainWindow window;
    auto* dock = new QDockWidget(&window);
    // The controller is given the window and no pointer to the tree, so the tree can be reached
    // only through this named dock.
    dock->setObjectName(QStringLiteral("KIV ExplorerDockWidget"));
    auto* tree = new QTreeWidget();
    dock->setWidget(tree);
    // Both rows carry the number 0, so only the row type, 1002 against 1013, tells the material
    // from the mesh. Without a check of the type, the mesh row would delete material 0.
    auto* materialRow = new QTreeWidgetItem(tree, 1002);
    materialRow->setData(0, Qt::UserRole, 0u);
    auto* meshRow = new QTreeWidgetItem(tree, 1013);
    meshRow->setData(0, Qt::UserRole, 0u);

    // Without a scene nothing happens, whatever is selected.
    controller.SetMainWindow(&window);
    tree->setCurrentItem(materialRow);
    controller.OnDeleteMaterial();
    controller.DeleteMaterial(0);

    controller.SetOpenScene(&scene);
    const struct
    {
        QTreeWidgetItem* current;
        int remaining;
    } cases[] = {{nullptr, materials}, {meshRow, materials}, {materialRow, materials - 1}};
    // The order matters: the row that really deletes comes last, as the counts expected before it
    // are those of the untouched scene.
    for (const auto& c : cases)
    {
        tree->setCurrentItem(c.current);
        controller.OnDeleteMaterial();
        EXPECT_EQ(scene.NumberOfMaterials(), c.remaining);
    }
    // The row named material 0: the second material is now the first.
    EXPECT_EQ(scene.GetMaterialName(0), "second");
    // A number beyond the scene's materials deletes nothing.
    controller.DeleteMaterial(1000);
    EXPECT_EQ(scene.NumberOfMaterials(), materials - 1);

    // Without a main window there is no explorer to ask.
    controller.SetMainWindow(nullptr);
    controller.OnDeleteMaterial();
    EXPECT_EQ(scene.NumberOfMaterials(), materials - 1);
    // The scene is declared after the controller and so is destroyed before it; detaching it first
    // keeps the controller from holding a pointer to a destroyed scene.
    controller.SetOpenScene(nullptr);
}

TEST_F(ControllerTest, TheSettingsSetTheOpenScenesBackgroundColour)
{
    CSceneController controller;
    const std::shared_ptr<CKalmirData> data = controller.GetKalmirData();
    // Without a scene there is nothing to colour.
    data->SetBackgroundColour(MOXTVec3(0.5f, 0.5f, 0.5f));

    CScene scene("__teapot.kiv");
    scene.Load();
    // Makes sure that the modified mark checked at the end comes from the colour and not from
    // loading.
    ASSERT_FALSE(scene.GetModified());
    controller.SetOpenScene(&scene);
    // The colour is set on the settings alone; it reaches the scene because the controller that
    // owns them has that scene open.
    data->SetBackgroundColour(MOXTVec3(0.1f, 0.2f, 0.3f));
    const MOXTVec3 colour = scene.GetBackgroundColour();
    EXPECT_FLOAT_EQ(colour.x, 0.1f);
    EXPECT_FLOAT_EQ(colour.y, 0.2f);
    EXPECT_FLOAT_EQ(colour.z, 0.3f);
    EXPECT_TRUE(scene.GetModified());
    // Detached while the scene still exists, as it is destroyed before the controller.
    controller.SetOpenScene(nullptr);
}
