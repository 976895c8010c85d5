// User semantics through the real controller on a scene whose material's effect binds a user
// semantic, drawn by the real scene view under Xvfb: the add semantic dialog adds, refuses a
// duplicate with the dialog open, and the trees follow; the value editor's change reaches the
// picture; deleting and adding again reuses the freed id; the semantic list is one window.
#include "GuiFixture.h"

#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "dialogs/AddSemanticDialog.h"
#include "dialogs/EditSemanticDialog.h"
#include "engine/CEffect.h"
#include "engine/CEffectManager.h"
#include "engine/CScene.h"
#include "engine/SGenericUniform.h"
#include "panels/CScenePanel.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <cstdlib>

namespace
{
// Runs during static initialisation, because Qt reads QT_QPA_PLATFORM when the application object
// is built. Without DISPLAY the && stops before setenv, and the constant is false, which SetUp
// reports.
const bool c_onDisplay = std::getenv("DISPLAY") && ::setenv("QT_QPA_PLATFORM", "xcb", 1) == 0;

// The fragment shader writes the Tint uniform straight to the pixel, so the colour read from a
// frame is the value stored for the TINT semantic, with no lighting or texture in between.
const char c_tintEffect[] =
    "[HEADER]\n\tVERSION 01.00.00.00\n\tDESCRIPTION tint\n\tCOPYRIGHT test\n[/HEADER]\n"
    "[TEXTURES]\n[/TEXTURES]\n"
    "[VERTEXSHADER]\n\tNAME VS\n\t[GLSL_CODE]\n\t\tattribute highp vec3 inVertex;\n"
    "\t\tuniform highp mat4 WVP;\n\t\tvoid main() { gl_Position = WVP * vec4(inVertex, 1.0); }\n"
    "\t[/GLSL_CODE]\n[/VERTEXSHADER]\n"
    "[FRAGMENTSHADER]\n\tNAME FS\n\t[GLSL_CODE]\n\t\tprecision mediump float;\n\t\tuniform vec4 Tint;\n"
    "\t\tvoid main() { gl_FragColor = Tint; }\n\t[/GLSL_CODE]\n[/FRAGMENTSHADER]\n"
    "[EFFECT]\n\tNAME Tinted\n\tATTRIBUTE inVertex POSITION\n\tUNIFORM WVP WORLDVIEWPROJECTION\n"
    "\tUNIFORM Tint TINT\n\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n[/EFFECT]\n";

// The controller with its tree refreshes recorded.
class CTestController : public KalmirController
{
public:
    // Lets a test compare the whole sequence of refreshes, including that a refused or ignored
    // action caused none.
    std::vector<int> trees;

protected:
    void HandleUpdateTrees(int category) override
    {
        trees.push_back(category);
        KalmirController::HandleUpdateTrees(category);
    }
};

// Prints all 16 slots as whole numbers, so leftovers beyond the type's own components show too.
// The cast truncates: 0.5 would print as 0, which is why the tests store just zeros and ones.
std::string Values(const SGenericUniform* value)
{
    if (!value)
        return "<none>";
    std::string text;
    for (unsigned i = 0; i < 16; ++i)
        text += (i ? " " : "") + std::to_string(int(value->values[i].f));
    return text;
}

void Grab(QWidget* w, const char* name)
{
    const QString grabs = qEnvironmentVariable("MOX_GRAB_DIR");
    if (!grabs.isEmpty())
        w->grab().save(grabs + QLatin1Char('/') + QLatin1String(name));
}
} // namespace

// Here the controller opens and closes the scene itself, unlike a fixture that lends it one, so
// the tests ask it for the scene and the effect manager.
class ControllerSemantics : public GuiFixture
{
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        ASSERT_TRUE(c_onDisplay) << "runs under Xvfb";
        // TearDown returns to this folder, so a change of folder while the scene is open does not
        // reach the next test.
        m_startDir = QDir::currentPath();
        controller = std::make_unique<CTestController>();
        window.resize(900, 700);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        controller->SetMainWindow(&window);

        const QString effect = makeFile(QStringLiteral("scene/tint.jex"), c_tintEffect);
        // The scene is written into the effect's folder because its material names the effect by
        // the bare file name tint.jex.
        path = QFileInfo(effect).path() + QStringLiteral("/sphere.kiv");
        {
            // Lives in its own block, so this scene is gone before the controller opens the file
            // it wrote.
            CScene base("__sphere.kiv");
            base.Load();
            // The index AddMaterial returns goes to the object, while the next line and all the
            // tests call the material 0; the check after opening confirms that the first effect
            // belongs to material 0.
            base.SetObjectMaterial(0, base.AddMaterial("Tinted"));
            base.SetMaterialToUseEffectFile(0, "tint.jex", "Tinted");
            base.SaveKiv(path.toStdString());
        }
        controller->OnOpenFile(path);
        ASSERT_NE(controller->GetScene(), nullptr);
        ASSERT_NE(controller->GetEffectManager(), nullptr);
        ASSERT_EQ(controller->GetEffectManager()->GetMaterialEffects().at(0)->GetMaterialNumber(), 0);
        // Shown, so the frames it draws are its own pixels.
        window.setCentralWidget(controller->GetMainScenePanel());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->GetMainScenePanel()));
        // Drops the refreshes that opening the scene caused, so a test sees those of its own
        // actions.
        controller->trees.clear();
    }
    void TearDown() override
    {
        // A test that failed early can leave a watcher behind, which might answer the question
        // below in place of the right one.
        stopModalWatchers();
        // A modified scene makes closing ask whether to save, and that box would block the run
        // without an answer. An unmodified one gets no watcher, as there is nothing to answer.
        if (controller->GetScene() && controller->GetScene()->GetModified())
            whenModal(
                [](QWidget* w)
                {
                    if (auto* box = qobject_cast<QMessageBox*>(w))
                        box->button(QMessageBox::Discard)->click();
                });
        controller->CloseCurrentKiv();
        stopModalWatchers();
        controller.reset();
        QDir::setCurrent(m_startDir);
        GuiFixture::TearDown();
    }

    // Runs the add semantic dialog of the material's menu entry; in it, fill is run.
    int RunAdd(unsigned material, const std::function<void(AddSemanticDialog*)>& fill)
    {
        QAction action(QStringLiteral("Add User Semantic"), nullptr);
        // The slot takes no argument, so the material's index travels in the data of the action
        // that triggers it.
        action.setData(material);
        // The string form of connect finds the slot by name at run time, so it works whatever
        // access the class gives it.
        QObject::connect(&action, SIGNAL(triggered()), controller.get(), SLOT(OnAddUserSemantic()));
        // Stays -1 when no add dialog came, which matches neither Accepted nor Rejected.
        int result = -1;
        whenModal(
            [&](QWidget* w)
            {
                auto* dialog = qobject_cast<AddSemanticDialog*>(w);
                ASSERT_NE(dialog, nullptr);
                EXPECT_EQ(dialog->parentWidget(), &window);
                fill(dialog);
                // A dialog that fill left open counts as 0, the value of QDialog::Rejected, and is
                // then rejected so that trigger() can return.
                result = dialog->isVisible() ? 0 : dialog->result();
                if (dialog->isVisible())
                    dialog->reject();
            });
        // Blocks until the callback above has finished with the dialog; stopping the watchers
        // afterwards clears one that found no dialog.
        action.trigger();
        stopModalWatchers();
        return result;
    }
    static void Enter(AddSemanticDialog* d, const char* name, const char* type)
    {
        auto* text = d->findChild<QLineEdit*>("semanticNameText");
        text->clear();
        // Typed key by key, so the field's own input handling runs as it does for a user; an empty
        // name sends no keys and leaves the cleared field.
        QTest::keyClicks(text, name);
        d->findChild<QComboBox*>("dataTypeCombobox")->setCurrentText(QString::fromLatin1(type));
    }
    static QPushButton* Button(QDialog* d, QDialogButtonBox::StandardButton which)
    {
        // Takes the button box by type, so one helper serves the add, edit and list dialogs, each
        // of which must have the button asked for.
        return d->findChild<QDialogButtonBox*>()->button(which);
    }
    // Presses OK, expecting a message box: records its title and text and answers it.
    static void OkThroughBox(AddSemanticDialog* d, QStringList& boxes)
    {
        // Set up before OK is pressed because the message box blocks inside click(). When this
        // function returns the box has been answered, and the caller can check whether the dialog
        // is still open.
        whenModal(
            [&boxes](QWidget* w)
            {
                auto* box = qobject_cast<QMessageBox*>(w);
                ASSERT_NE(box, nullptr);
                boxes << box->windowTitle() + "|" + box->text();
                box->button(QMessageBox::Ok)->click();
            });
        Button(d, QDialogButtonBox::Ok)->click();
    }
    std::string Registered(unsigned id) const
    {
        CMOXTString name("<none>");
        controller->GetEffectManager()->QueryUniformSemantic(0, id, name);
        return name.c_str();
    }
    // The colour of the sphere in the view's next frame.
    QColor Centre()
    {
        // PNG is lossless, so the tests can compare exact colours. Each call overwrites the same
        // file with a fresh frame. For a frame of 900 x 640 the pixel sampled is (450, 240).
        const QString file = home() + QStringLiteral("/frame.png");
        EXPECT_TRUE(controller->GetMainScenePanel()->SaveScreenshot(file));
        const QImage image(file);
        const QString grabs = qEnvironmentVariable("MOX_GRAB_DIR");
        if (!grabs.isEmpty())
            image.save(grabs + QStringLiteral("/semantic_frame.png"));
        // Above the middle, clear of the grid and the axis helper there.
        return image.pixelColor(image.width() / 2, image.height() * 3 / 8);
    }

    std::unique_ptr<CTestController> controller;
    QMainWindow window;
    QString path;
    QString m_startDir;
};

TEST_F(ControllerSemantics, AddedSemanticsAreStoredAndDuplicatesRefusedWithTheDialogOpen)
{
    CScene* scene = controller->GetScene();
    // The name is typed in lower case and expected back as TINT, so the stored form is upper case.
    // In this effect 73 is the first id a user semantic gets.
    const int added = RunAdd(0,
                             [&](AddSemanticDialog* d)
                             {
                                 Enter(d, "tint", "RGBA");
                                 Grab(d, "add_semantic.png");
                                 Button(d, QDialogButtonBox::Ok)->click();
                             });
    EXPECT_EQ(added, int(QDialog::Accepted));
    EXPECT_EQ(controller->trees, std::vector<int>{1002});
    EXPECT_EQ(Registered(73), "TINT");
    ASSERT_NE(scene->GetClientData(0, 73), nullptr);
    EXPECT_EQ(scene->GetClientData(0, 73)->desc.kind, unsigned(SGenericUniformDesc::eColour));
    EXPECT_EQ(scene->GetClientData(0, 73)->desc.rows, 4u);
    EXPECT_EQ(Values(scene->GetClientData(0, 73)), "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0");

    // The same name again: the message, with the dialog still open; Cancel then adds nothing.
    controller->trees.clear();
    QStringList boxes;
    bool openAfterTheBox = false;
    // The second try differs from the first in case and in type, and is still a duplicate: names
    // are compared in their upper-case form, whatever the type.
    const int duplicate = RunAdd(0,
                                 [&](AddSemanticDialog* d)
                                 {
                                     Enter(d, "Tint", "Float");
                                     OkThroughBox(d, boxes);
                                     openAfterTheBox = d->isVisible();
                                     Button(d, QDialogButtonBox::Cancel)->click();
                                 });
    EXPECT_EQ(boxes, QStringList{"Semantic Already Exists|The semantic TINT already exists!\n"
                                 "Semantic names must be unique."});
    EXPECT_TRUE(openAfterTheBox);
    EXPECT_EQ(duplicate, int(QDialog::Rejected));
    EXPECT_TRUE(controller->trees.empty());
    // A refused name uses up no id: 74 is still free here and goes to MTWO below.
    EXPECT_EQ(Registered(74), "<none>");
    EXPECT_EQ(scene->GetClientDataMap().size(), 1u);

    // Square float matrices start as the identity; other shapes as zeros.
    const struct
    {
        const char* name;
        const char* type;
        // The ids run on from TINT's 73 in the order of the rows, so a row moved or added shifts
        // those after it.
        unsigned id;
        // Matrix values are packed without gaps, so the ones of the identity fall on slots 0 and 3
        // for 2x2, on 0, 4 and 8 for 3x3, and on 0, 5, 10 and 15 for 4x4.
        const char* values;
    } starts[] = {
        {"MTWO", "2x2 Matrix (Float)", 74, "1 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0"},
        {"MTHREE", "3x3 Matrix (Float)", 75, "1 0 0 0 1 0 0 0 1 0 0 0 0 0 0 0"},
        {"MFOUR", "4x4 Matrix (Float)", 76, "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"},
        {"VFOUR", "Vec4 (Float)", 77, "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"},
    };
    for (const auto& s : starts)
    {
        SCOPED_TRACE(s.type);
        EXPECT_EQ(RunAdd(0,
                         [&](AddSemanticDialog* d)
                         {
                             Enter(d, s.name, s.type);
                             Button(d, QDialogButtonBox::Ok)->click();
                         }),
                  int(QDialog::Accepted));
        EXPECT_EQ(Registered(s.id), s.name);
        EXPECT_EQ(Values(scene->GetClientData(0, s.id)), s.values);
    }
}

// A name left empty or blank is refused each time with the dialog open: nothing is registered
// with the effect or stored in the scene, and the first real name gets the first id.
TEST_F(ControllerSemantics, ANameLeftBlankIsRefusedAndNothingIsAdded)
{
    CScene* scene = controller->GetScene();
    ASSERT_FALSE(scene->GetModified());
    for (const char* blank : {"", "  "})
    {
        SCOPED_TRACE(std::string("\"") + blank + "\"");
        controller->trees.clear();
        QStringList boxes;
        bool openAfterTheBoxes = false;
        const int result = RunAdd(0,
                                  [&](AddSemanticDialog* d)
                                  {
                                      Enter(d, blank, "Float");
                                      // The second press shows that the first refusal left the
                                      // dialog working and that the message comes again.
                                      for (int attempt = 0; attempt < 2; ++attempt)
                                          OkThroughBox(d, boxes);
                                      openAfterTheBoxes = d->isVisible();
                                      Button(d, QDialogButtonBox::Cancel)->click();
                                  });
        const QString noName =
            "Cannot Add Semantic|The semantic has no name.\nType a name for it, then press OK.";
        EXPECT_EQ(boxes, (QStringList{noName, noName}));
        EXPECT_TRUE(openAfterTheBoxes);
        EXPECT_EQ(result, int(QDialog::Rejected));
        EXPECT_TRUE(controller->trees.empty());
        EXPECT_EQ(Registered(73), "<none>");
        EXPECT_TRUE(scene->GetClientDataMap().empty());
        // A refusal must not mark the scene either, or closing it would ask about changes nobody
        // made.
        EXPECT_FALSE(scene->GetModified());
    }

    EXPECT_EQ(RunAdd(0,
                     [&](AddSemanticDialog* d)
                     {
                         Enter(d, "tint", "Float");
                         Button(d, QDialogButtonBox::Ok)->click();
                     }),
              int(QDialog::Accepted));
    EXPECT_EQ(Registered(73), "TINT");
}

TEST_F(ControllerSemantics, EditedValuesReachThePictureAndDeletedIdsAreReused)
{
    CScene* scene = controller->GetScene();
    // The same kind and row count that the dialog gives its RGBA type, here passed to the
    // controller directly.
    SGenericUniformDesc rgba;
    rgba.kind = SGenericUniformDesc::eColour;
    rgba.componentType = SGenericUniformDesc::eFloat;
    rgba.rows = 4;
    rgba.columns = 1;
    // AddUserSemantic returns the new id. The second semantic shows later that deleting the first
    // leaves its neighbour alone.
    ASSERT_EQ(controller->AddUserSemantic(0, "TINT", rgba), 73u);
    ASSERT_EQ(controller->AddUserSemantic(0, "SPARE", rgba), 74u);

    // The value editor, opened as the tree opens it, with the scene's stored values.
    const SGenericUniform* stored = scene->GetClientData(0, 73);
    ASSERT_NE(stored, nullptr);
    whenModal(
        [&](QWidget* w)
        {
            auto* dialog = qobject_cast<EditSemanticDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->parentWidget(), &window);
            const auto editors = dialog->findChildren<QDoubleSpinBox*>();
            ASSERT_EQ(editors.size(), 4);
            // The editors come in component order: with red, blue and alpha at 1 and green left at
            // 0, the stored value becomes 1 0 1 1 and the sphere magenta.
            editors[0]->setValue(1.0);
            editors[2]->setValue(1.0);
            editors[3]->setValue(1.0);
            Grab(dialog, "edit_semantic.png");
            Button(dialog, QDialogButtonBox::Ok)->click();
        });
    controller->OpenEditSemanticDialog(0, 73, QStringLiteral("TINT"), stored->desc, stored->values);
    stopModalWatchers();
    EXPECT_EQ(Values(scene->GetClientData(0, 73)), "1 0 1 1 0 0 0 0 0 0 0 0 0 0 0 0");
    EXPECT_EQ(Centre(), QColor(255, 0, 255));

    // Drawn while the editor is open; Cancel puts the value and the picture back.
    QColor live;
    whenModal(
        [&](QWidget* w)
        {
            auto* dialog = qobject_cast<EditSemanticDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            const auto editors = dialog->findChildren<QDoubleSpinBox*>();
            ASSERT_EQ(editors.size(), 4);
            // From the accepted 1 0 1 1 this makes 0 1 1 1, which is cyan; the frame is taken
            // before Cancel and so shows the unsaved edit.
            editors[0]->setValue(0.0);
            editors[1]->setValue(1.0);
            live = Centre();
            Button(dialog, QDialogButtonBox::Cancel)->click();
        });
    controller->OpenEditSemanticDialog(0, 73, QStringLiteral("TINT"), stored->desc, stored->values);
    stopModalWatchers();
    EXPECT_EQ(live, QColor(0, 255, 255));
    EXPECT_EQ(Values(scene->GetClientData(0, 73)), "1 0 1 1 0 0 0 0 0 0 0 0 0 0 0 0");
    EXPECT_EQ(Centre(), QColor(255, 0, 255));

    // The rows run in order on one scene, and each gives the state expected after it. Id 72 lies
    // just below the user ids and must cause neither a change nor a refresh.
    const struct
    {
        const char* what;
        unsigned id;
        std::vector<int> trees;
        std::string registered73, registered74;
        bool stored73;
    } deletions[] = {
        {"a fixed semantic stays", 72, {}, "TINT", "SPARE", true},
        {"a user semantic goes from the scene, the effect and the trees",
         73,
         {1002},
         "<none>",
         "SPARE",
         false},
    };
    for (const auto& d : deletions)
    {
        SCOPED_TRACE(d.what);
        controller->trees.clear();
        // Takes the id first and the material second, the reverse of AddUserSemantic, where the
        // material comes first.
        controller->DeleteUserSemantic(d.id, 0);
        EXPECT_EQ(controller->trees, d.trees);
        EXPECT_EQ(Registered(73), d.registered73);
        EXPECT_EQ(Registered(74), d.registered74);
        EXPECT_EQ(scene->GetClientData(0, 73) != nullptr, d.stored73);
    }

    // Added again: the freed id, a fresh starting value, and the uniform takes it.
    EXPECT_EQ(controller->AddUserSemantic(0, "TINT", rgba), 73u);
    EXPECT_EQ(Values(scene->GetClientData(0, 73)), "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
    // Works on a copy and gives it back through SetClientData; with slots 1 and 3 at 1 the tint is
    // 0 1 0 1, opaque green.
    SGenericUniform green = *scene->GetClientData(0, 73);
    green.values[1].f = green.values[3].f = 1.0f;
    scene->SetClientData(0, 73, green);
    EXPECT_EQ(Centre(), QColor(0, 255, 0));

    // A material without such an effect refuses, and nothing is stored under id 0.
    const size_t entries = scene->GetClientDataMap().size();
    // Returns 0 for a refusal, so 0 must not be taken for the id of a new semantic.
    EXPECT_EQ(controller->AddUserSemantic(3, "ELSEWHERE", rgba), 0u);
    EXPECT_EQ(scene->GetClientDataMap().size(), entries);
    EXPECT_EQ(scene->GetClientData(3, 0), nullptr);
}

TEST_F(ControllerSemantics, TheSemanticListIsOneWindow)
{
    // Searches the window's children anew at each call, so the count follows windows being opened
    // and deleted.
    const auto open = [&] { return window.findChildren<QDialog*>(QStringLiteral("SemanticInfo")); };
    controller->OnOpenSemanticInfoDialog();
    controller->OnOpenSemanticInfoDialog();
    ASSERT_EQ(open().size(), 1);
    QDialog* first = open().front();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first));
    EXPECT_TRUE(first->isVisible());
    // With this attribute, closing hides the dialog at once but deletes it later from the event
    // queue, so for a moment the closed one is still among the window's children.
    EXPECT_TRUE(first->testAttribute(Qt::WA_DeleteOnClose));
    // Copied now, because the first dialog no longer exists when the second one's text is compared
    // with it.
    const QString text = first->findChild<QPlainTextEdit*>()->toPlainText();
    const QString grabs = qEnvironmentVariable("MOX_GRAB_DIR");
    if (!grabs.isEmpty())
        first->screen()->grabWindow(first->winId()).save(grabs + "/semantic_info_window.png");

    // Closed and asked for again at once, before the closed one is deleted: a new window.
    Button(first, QDialogButtonBox::Close)->click();
    controller->OnOpenSemanticInfoDialog();
    // Carries out the pending deletions without running an event loop; a null receiver means those
    // of all objects. The one dialog left must then be the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(open().size(), 1);
    QDialog* second = open().front();
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(second->findChild<QPlainTextEdit*>()->toPlainText(), text);

    Button(second, QDialogButtonBox::Close)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(open().isEmpty());
}
