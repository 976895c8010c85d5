// The disassembly and profile docks filled from a compile by the stand-in
// compiler, their selectors, the disassembly dock as a find target, and the
// jump list.
#include "WidgetEnvironment.h"
#include "compilers/AvailableCompilers.h"
#include "compilers/ICompilerConfiguration.h"
#include "shader_editor/FindReplaceDialog.h"
#include "shader_editor/JEXJumpList.h"
#include "shader_editor/ShaderEditASMOutput.h"
#include "shader_editor/ShaderEditController.h"
#include "shader_editor/ShaderEditProfileOutput.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <vector>

namespace
{
// A namespace-scope initializer registers the environment before main runs, which is when gtest
// needs it. gtest owns the object and deletes it, so nothing here may.
testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new CWidgetAppEnvironment("test_shader_editor_views"));

// The two shaders come out as two results, Vert before Frag. The dock test below relies on that
// count and order, so adding, renaming or swapping shaders here means changing its expectations
// too.
const char c_effect[] = "[HEADER]\n"
                        "VERSION 01.00.00.00\n"
                        "[/HEADER]\n"
                        "[VERTEXSHADER]\n"
                        "NAME Vert\n"
                        "[GLSL_CODE]\n"
                        "attribute vec4 inVertex;\n"
                        "void main()\n"
                        "{\n"
                        "    gl_Position = inVertex;\n"
                        "}\n"
                        "[/GLSL_CODE]\n"
                        "[/VERTEXSHADER]\n"
                        "[FRAGMENTSHADER]\n"
                        "NAME Frag\n"
                        "[GLSL_CODE]\n"
                        "precision mediump float;\n"
                        "uniform sampler2D tex;\n"
                        "varying highp vec2 uv;\n"
                        "void main() { gl_FragColor = texture2D(tex, uv) * 0.5; }\n"
                        "[/GLSL_CODE]\n"
                        "[/FRAGMENTSHADER]\n"
                        "[EFFECT]\n"
                        "NAME Main\n"
                        "ATTRIBUTE inVertex POSITION\n"
                        "VERTEXSHADER Vert\n"
                        "FRAGMENTSHADER Frag\n"
                        "[/EFFECT]\n";

// Compiles the effect with the offered configuration of the newer architecture.
std::vector<CompileOutput> CompileWithStandIn()
{
    CShaderEditController* controller = CShaderEditController::GetController();
    // Static, so the directory outlives this call: the controller's settings still point at it
    // after the function returns.
    static QTemporaryDir scratch;
    Settings::SCompiler settings = controller->CompilerSettings();
    settings.TempDirectory = scratch.path().toUtf8().toStdString();
    controller->SetCompilerSettings(settings, 0x8);

    std::vector<CompileOutput> results;
    // Context object for both connections. Its destruction on return cuts them, so a late signal
    // can't run a lambda whose captured locals are gone.
    QObject receiver;
    // Both connections are made before the compile is started, so a result or an end sent during
    // the OnCompilePanel call itself is still caught.
    QObject::connect(controller, &CShaderEditController::sig_compileFinished, &receiver,
                     [&](CompileOutput output) { results.push_back(output); });
    const QList<const ICompilerConfiguration*>& offered = CompilerWisdom::availableCompilers();
    // Index 2 is used below, so at least three configurations are needed. With fewer, the empty
    // list makes the caller's check for two results fail instead of reading out of range.
    if (offered.size() < 3)
        return results;
    CompileInputData input;
    // The id is what ties the end signal to this request; the handler below ignores ends that
    // carry another id.
    input.id = QDateTime::currentMSecsSinceEpoch();
    input.source = QString::fromUtf8(c_effect);
    input.kind = CompilerWisdom::JexText;
    input.directory = scratch.path() + QLatin1Char('/');
    input.options.insert(QStringLiteral("profile"), true);
    input.options.insert(QStringLiteral("disasm"), true);
    bool ended = false;
    // Once true, the flag stays true: an end with a different id arriving later doesn't reset it.
    QObject::connect(controller, &CShaderEditController::sig_compileRequestDone, &receiver,
                     [&](qint64 id) { ended = ended || id == input.id; });
    controller->OnCompilePanel(offered.at(2)->getInstance(), input);
    // The request's end comes after all its results; the bound only stops a test whose
    // request never ends.
    QElapsedTimer timer;
    timer.start();
    // Signals that arrive through the event loop are delivered only while it runs, so the wait
    // pumps events rather than sleeping.
    while (!ended && timer.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // An EXPECT, because gtest's ASSERT macros return without a value and can't be used in a
    // function that returns one. After a timeout the results gathered so far are still handed
    // back.
    EXPECT_TRUE(ended) << "the request never ended";
    return results;
}

QStringList ComboItems(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

TEST(ShaderEditViews, DocksShowTheStandInsDisassemblyAndProfile)
{
    const std::vector<CompileOutput> results = CompileWithStandIn();
    // Fatal, since results[0] and results[1] are read without further checks.
    ASSERT_EQ(results.size(), 2u);
    for (const CompileOutput& result : results)
    {
        SCOPED_TRACE(result.shaderName.toStdString());
        ASSERT_TRUE(result.success) << result.log.toStdString();
        ASSERT_FALSE(result.disassembly.isEmpty());
        ASSERT_FALSE(result.profileRows.isEmpty());
    }

    QMainWindow window;
    // The docks belong to the window, which deletes them when it goes out of scope at the end of
    // the test.
    auto* assembly = new CShaderEditASMOutput(&window);
    auto* profile = new CShaderEditProfileOutput(&window);
    window.addDockWidget(Qt::LeftDockWidgetArea, assembly);
    window.addDockWidget(Qt::RightDockWidgetArea, profile);
    EXPECT_EQ(assembly->objectName(), QStringLiteral("ShaderEditASMOutput"));
    EXPECT_EQ(profile->objectName(), QStringLiteral("ShaderEditProfileOutput"));
    // The child widgets are looked up by object name, so renaming one in a dock makes the lookup
    // return null and stops the test at the ASSERT below.
    auto* text = assembly->findChild<QPlainTextEdit*>(QStringLiteral("OutputTextEdit"));
    auto* assemblyCombo = assembly->findChild<QComboBox*>(QStringLiteral("ShaderSelectCombo"));
    auto* profileCombo = profile->findChild<QComboBox*>(QStringLiteral("ShaderSelectorComboBox"));
    auto* rows = profile->findChild<QFormLayout*>(QStringLiteral("profilingLayout"));
    ASSERT_TRUE(text && assemblyCombo && profileCombo && rows);
    EXPECT_EQ(rows->rowCount(), 0) << "the form's placeholder rows are gone";

    // Both docks get the results in the same order, so index 0 or 1 in either selector stands for
    // results[0] or results[1].
    for (const CompileOutput& result : results)
    {
        assembly->storeFinishedCompile(result);
        profile->storeFinishedCompile(result);
    }
    EXPECT_EQ(text->toPlainText(), results[0].disassembly) << "the first result is shown at once";
    // The title follows the result stored last, while the text is still that of the first.
    EXPECT_EQ(assembly->windowTitle(), results[1].disassemblyTitle);
    EXPECT_EQ(ComboItems(assemblyCombo), (QStringList{QStringLiteral("Vert"), QStringLiteral("Frag")}));
    assemblyCombo->setCurrentIndex(1);
    EXPECT_EQ(text->toPlainText(), results[1].disassembly);

    // Fatal, because the loop uses the row number to index profileRows as well as the form.
    ASSERT_EQ(rows->rowCount(), results[0].profileRows.size()) << "every row is shown";
    for (int row = 0; row < rows->rowCount(); ++row)
    {
        auto* label = qobject_cast<QLabel*>(rows->itemAt(row, QFormLayout::LabelRole)->widget());
        auto* value = qobject_cast<QLabel*>(rows->itemAt(row, QFormLayout::FieldRole)->widget());
        ASSERT_TRUE(label && value);
        EXPECT_EQ(label->text(), results[0].profileRows[row].first);
        EXPECT_EQ(value->text(), results[0].profileRows[row].second);
    }
    profileCombo->setCurrentIndex(1);
    // Equal to the second shader's count alone: choosing a shader replaces the rows of the one
    // before and doesn't add to them.
    EXPECT_EQ(rows->rowCount(), results[1].profileRows.size());

    assembly->showJexShaderSelector(true);
    profile->showJexShaderSelection(true);
    window.resize(800, 400);
    window.show();
    QApplication::processEvents();
    // isVisible is true only when the window is shown as well, so this check has to follow
    // window.show().
    EXPECT_TRUE(assemblyCombo->isVisible());
    const QImage image = window.grab().toImage();
    // The picture is written to the temporary directory only when the variable is set and not
    // empty; it is for looking at and is compared with nothing.
    if (!qgetenv("MOX_SAVE_GRABS").isEmpty())
        image.save(QDir::temp().filePath(QStringLiteral("views.png")));

    profile->clearProfiling();
    EXPECT_EQ(rows->rowCount(), 0);
    EXPECT_EQ(profileCombo->count(), 0);
    assembly->clearDisassembly();
    EXPECT_EQ(assemblyCombo->count(), 0);
    EXPECT_TRUE(text->toPlainText().isEmpty());
}

TEST(ShaderEditViews, DisassemblyDockStoresByNameAndClosesOnAnEmptyResult)
{
    QMainWindow window;
    auto* assembly = new CShaderEditASMOutput(&window);
    window.addDockWidget(Qt::LeftDockWidgetArea, assembly);
    window.show();
    auto* text = assembly->findChild<QPlainTextEdit*>(QStringLiteral("OutputTextEdit"));
    auto* combo = assembly->findChild<QComboBox*>(QStringLiteral("ShaderSelectCombo"));
    // The window is already shown, so the selector is hidden by its own state:
    // showJexShaderSelector(true) hasn't been called.
    EXPECT_FALSE(combo->isVisible());

    CompileOutput first;
    first.shaderName = QStringLiteral("Frag");
    first.disassembly = QStringLiteral("old");
    first.disassemblyTitle = QStringLiteral("Disassembly");
    // The copy keeps the name and the title, so the two results differ only in their text.
    CompileOutput second = first;
    second.disassembly = QStringLiteral("new");
    assembly->storeFinishedCompile(first);
    assembly->storeFinishedCompile(second);
    EXPECT_EQ(ComboItems(combo), (QStringList{QStringLiteral("Frag"), QStringLiteral("Frag")}));
    // Going to 1 and then back to 0 makes each call a real change. Setting the index a combo box
    // already has emits no change signal, so the text wouldn't be looked up again.
    combo->setCurrentIndex(1);
    EXPECT_EQ(text->toPlainText(), QStringLiteral("new"));
    combo->setCurrentIndex(0);
    EXPECT_EQ(text->toPlainText(), QStringLiteral("new")) << "the later text replaced the earlier";

    QSignalSpy closed(assembly, &CShaderEditASMOutput::closed);
    // Only the name is set. The empty disassembly is what makes the dock emit closed and hide, and
    // the two entries stored before stay.
    CompileOutput empty;
    empty.shaderName = QStringLiteral("Vert");
    assembly->storeFinishedCompile(empty);
    EXPECT_EQ(closed.size(), 1);
    EXPECT_FALSE(assembly->isVisible());
    EXPECT_EQ(combo->count(), 2) << "nothing stored";
}

TEST(ShaderEditViews, DisassemblyDockIsAFindTargetWithoutReplace)
{
    CShaderEditController* controller = CShaderEditController::GetController();
    // Declared before the dialog that takes it as delegate, so it is destroyed after the dialog.
    CShaderEditASMOutput assembly(nullptr);
    CompileOutput result;
    result.shaderName = QStringLiteral("Frag");
    // Both "mov" and "r0" occur twice; the two highlights expected below are the two lines' "mov".
    result.disassembly = QStringLiteral("mov r0, r1\nmov r2, r0\n");
    assembly.storeFinishedCompile(result);
    auto* text = assembly.findChild<QPlainTextEdit*>(QStringLiteral("OutputTextEdit"));
    EXPECT_EQ(assembly.RequestTarget(), text);
    EXPECT_FALSE(assembly.CanReplace());

    CFindReplaceDialog dialog(nullptr, FindOptFlags(eFindForward));
    dialog.SetDelegate(&assembly);
    dialog.show();
    auto* replace = dialog.findChild<QPushButton*>(QStringLiteral("replace"));
    auto* replaceAll = dialog.findChild<QPushButton*>(QStringLiteral("replaceAll"));
    ASSERT_TRUE(replace && replaceAll);
    // The buttons follow the delegate's CanReplace, which is false here.
    EXPECT_FALSE(replace->isEnabled());
    EXPECT_FALSE(replaceAll->isEnabled());

    // DoFind needs a cursor argument, but the test reads its results from the text widget instead.
    QTextCursor unused;
    EXPECT_TRUE(dialog.DoFind(QStringLiteral("mov"), FindOptFlags(eFindQuick), unused));
    EXPECT_EQ(text->extraSelections().size(), 2);
    assembly.ClearExtraSelection();
    EXPECT_TRUE(text->extraSelections().isEmpty());

    // A full copy with one field changed; the mask passed along names that field.
    Settings::SEditor settings = controller->EditorSettings();
    settings.HighlightFindResults = false;
    controller->SetEditorSettings(settings, EditorMask::HighlightFindResults);
    EXPECT_TRUE(dialog.DoFind(QStringLiteral("r0"), FindOptFlags(eFindForward), unused));
    EXPECT_EQ(text->textCursor().selectedText(), QStringLiteral("r0")) << "the match is selected";
    // The quick find still reports a match with highlighting off, so its return value alone
    // doesn't tell whether anything was marked.
    EXPECT_TRUE(dialog.DoFind(QStringLiteral("mov"), FindOptFlags(eFindQuick), unused));
    EXPECT_TRUE(text->extraSelections().isEmpty()) << "but not highlighted";
    // The controller outlives this test, so highlighting is switched on again for whatever uses it
    // next. No ASSERT stands between the two changes, so a failed check can't skip this.
    settings.HighlightFindResults = true;
    controller->SetEditorSettings(settings, EditorMask::HighlightFindResults);
    dialog.hide();
}

TEST(ShaderEditViews, JumpListInsertsNewEntriesFirst)
{
    CJEXJumpList list(nullptr);
    list.addItem(QStringLiteral("old"), 0);
    // The new entries go in as a block ahead of "old" and keep their own order: a at 0, b at 1,
    // old moved to 2. Inserting each at 0 in turn would give b, a, old.
    list.OnPopulateList({{QIcon(), QStringLiteral("a"), 1}, {QIcon(), QStringLiteral("b"), 2}});
    EXPECT_EQ(ComboItems(&list),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("old")}));
    // Row 1 is "b", and its number 2 came along as the item's data.
    EXPECT_EQ(list.itemData(1).toInt(), 2);
}
} // namespace
