// The editor panel: language mode by suffix, indentation, compile requests,
// reloading, searching, zoom, and its margins with the compile information
// they show (widths, counts and markers offset by the shader's first line).
#include "WidgetEnvironment.h"
#include "PixelsNear.h"
#include "compilers/CompileOutput.h"
#include "shader_editor/ShaderEditController.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderHighlightController.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QScrollBar>
#include <QTextBlock>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Drives editor panels with simulated keys, direct calls and hand-made compile results, then
// checks text, cursors, signals and, for the margins, the pixels of a grabbed picture. Each test
// builds its own panels, but the editor settings and the default font sit in controllers shared by
// the whole process, so a test that changes them affects the tests after it. Margin tests feed a
// CompileOutput to the panel, find a line's strip with LineRect and count colours there with
// CountNear. The environment is registered while globals are initialised, before any test runs;
// GoogleTest owns it and deletes it, so nothing here may.
testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new CWidgetAppEnvironment("test_shader_editor_panel"));

// Changes two fields of the shared settings and leaves the rest as they were: it reads them, edits
// a copy and hands it back with a mask naming just those two. The values outlive the calling test,
// so a test that depends on indentation has to call this first.
void SetEditor(bool tabAsSpace, int tabSize)
{
    CShaderEditController* controller = CShaderEditController::GetController();
    Settings::SEditor settings = controller->EditorSettings();
    settings.TreatTabAsSpace = tabAsSpace;
    settings.TabSize = tabSize;
    controller->SetEditorSettings(settings, EditorMask::TreatTabAsSpace | EditorMask::TabSize);
}

// Selects from anchor to position, both counted in characters from the start of the document.
void Select(CShaderEditPanel& panel, int anchor, int position)
{
    // textCursor() returns a copy, so nothing changes in the panel until setTextCursor. The first
    // setPosition moves both ends of the selection; only the second keeps the anchor behind.
    QTextCursor cursor = panel.textCursor();
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    panel.setTextCursor(cursor);
}

// The mode follows the part after the last dot, compared as a whole: "a.b.cl" is OpenCL, while
// "x.clx" is not, although it begins with the same letters. Another case, an unlisted suffix or no
// path at all falls back to GLSL.
TEST(ShaderEditPanel, LanguageModeFollowsTheCompleteSuffixCaseSensitively)
{
    const struct
    {
        const char* name;
        ESyntaxMode::Type mode;
    } cases[] = {
        {"kernel.cl", ESyntaxMode::OpenCL}, {"kernel.ocl", ESyntaxMode::OpenCL},
        {"a.b.cl", ESyntaxMode::OpenCL},    {"effect.jex", ESyntaxMode::JEX2},
        {"shader.vsh", ESyntaxMode::GLSL},  {"", ESyntaxMode::GLSL},
        {"Effect.JEX", ESyntaxMode::GLSL},  {"x.clx", ESyntaxMode::GLSL},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The folder need not exist, because the mode comes from the name alone. The empty name
        // becomes a null path, which is how an untitled panel is made.
        CShaderEditPanel panel(nullptr, c.name[0] ? QStringLiteral("/nowhere/") + c.name : QString());
        EXPECT_EQ(panel.getSyntaxMode(), c.mode);
    }
}

TEST(ShaderEditPanel, EnterCopiesTheIndentationOfTheLineBefore)
{
    CShaderEditPanel panel(nullptr, QString());
    panel.SetContent("    indented\nplain");
    QTextCursor cursor = panel.textCursor();
    // Four spaces and the eight letters of "indented" put the end of the line at 12.
    cursor.setPosition(12); // end of the first line
    panel.setTextCursor(cursor);
    QTest::keyClick(&panel, Qt::Key_Return);
    EXPECT_EQ(panel.toPlainText(), QStringLiteral("    indented\n    \nplain"));

    // The copied cursor stays usable after the key press, since the document keeps its cursors up
    // to date as it is edited. The last line, "plain", has no indentation, so Enter adds the bare
    // break.
    cursor.movePosition(QTextCursor::End);
    panel.setTextCursor(cursor);
    QTest::keyClick(&panel, Qt::Key_Return);
    EXPECT_EQ(panel.toPlainText(), QStringLiteral("    indented\n    \nplain\n"));
}

// A line break that no key typed (put back by Undo or Redo, pasted) is the text as it was or as
// it came: only Enter indents, and Undo then Redo give each text back exactly.
TEST(ShaderEditPanel, OnlyABreakTypedIsIndented)
{
    // Each act starts with the cursor at position 4, the start of b in "  a\nb\n", and moves it to
    // 3, the end of the indented line, if it needs to be there.
    const struct
    {
        const char* name;
        std::function<void(CShaderEditPanel&)> act;
        // The text expected right after the act, and again once it has been undone and redone.
        QString after;
    } cases[] = {
        {"Backspace over the break",
         [](CShaderEditPanel& p) { QTest::keyClick(&p, Qt::Key_Backspace); }, QStringLiteral("  ab\n")},
        {"Enter at the end of the indented line",
         [](CShaderEditPanel& p)
         {
             QTextCursor at = p.textCursor();
             at.setPosition(3);
             p.setTextCursor(at);
             QTest::keyClick(&p, Qt::Key_Return);
         },
         QStringLiteral("  a\n  \nb\n")},
        {"paste of a break",
         [](CShaderEditPanel& p)
         {
             QTextCursor at = p.textCursor();
             at.setPosition(3);
             p.setTextCursor(at);
             // The break comes first in the pasted text, directly after an indented line, so a
             // panel that indented every new line would give "  a\n  x" here.
             QApplication::clipboard()->setText(QStringLiteral("\nx"));
             p.paste();
         },
         QStringLiteral("  a\nx\nb\n")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CShaderEditPanel panel(nullptr, QString());
        panel.SetContent("  a\nb\n");
        QTextCursor cursor = panel.textCursor();
        cursor.setPosition(4); // the start of b
        panel.setTextCursor(cursor);
        c.act(panel);
        EXPECT_EQ(panel.toPlainText(), c.after);
        // Undoing until nothing is left avoids relying on how many steps an act takes. It also
        // needs SetContent to leave no undo step of its own, or the loop would run past the
        // starting text. A break put back with indentation would show as "  a\n  b\n".
        while (panel.document()->isUndoAvailable())
            panel.undo();
        EXPECT_EQ(panel.toPlainText(), QStringLiteral("  a\nb\n"));
        while (panel.document()->isRedoAvailable())
            panel.redo();
        EXPECT_EQ(panel.toPlainText(), c.after);
    }
}

// Checks both ways in, the Tab keys and indentSelection, whose argument is the number of levels to
// add or, when negative, to remove. The empty line is indented like the others, and removing a
// level gives back exactly the text before.
TEST(ShaderEditPanel, TabAndShiftTabIndentAndUnindentTheSelectedLines)
{
    SetEditor(true, 4);
    CShaderEditPanel panel(nullptr, QString());
    panel.SetContent("a\n\nc\nd");
    // The characters are a 0, breaks 1 and 2, c 3, break 4, d 5. The selection therefore ends at
    // the very start of d's line, which stays as it is.
    Select(panel, 0, 5); // from line 1 into line 3
    QTest::keyClick(&panel, Qt::Key_Tab);
    EXPECT_EQ(panel.toPlainText(), QStringLiteral("    a\n    \n    c\nd"));

    // Looks up c again because the indentation has moved it: it is now at 15, so the selection
    // ends at 16, inside the third line, and that line is included.
    Select(panel, 0, panel.toPlainText().indexOf(QLatin1Char('c')) + 1);
    QTest::keyClick(&panel, Qt::Key_Backtab);
    EXPECT_EQ(panel.toPlainText(), QStringLiteral("a\n\nc\nd"));

    // One undo step takes the whole indentation back.
    Select(panel, 0, 3);
    // Position 3 is the start of c's line, so two lines gain four spaces each. The single undo
    // below has to take back both insertions together.
    panel.indentSelection(1);
    EXPECT_EQ(panel.toPlainText(), QStringLiteral("    a\n    \nc\nd"));
    panel.undo();
    EXPECT_EQ(panel.toPlainText(), QStringLiteral("a\n\nc\nd"));

    // A selection ending at the very start of a line leaves that line alone.
    Select(panel, 0, 2);
    panel.indentSelection(1);
    EXPECT_EQ(panel.toPlainText(), QStringLiteral("    a\n\nc\nd"));

    // With tabs kept as tabs, a level is one tab character whatever the tab size.
    SetEditor(false, 4);
    panel.SetContent("x\n\ty");
    Select(panel, 0, 4);
    panel.indentSelection(1);
    EXPECT_EQ(panel.toPlainText(), QStringLiteral("\tx\n\t\ty"));
    Select(panel, 0, panel.toPlainText().size());
    // Two calls in a row without selecting again, so the selection must still reach both lines
    // after the first. The second call finds nothing left to remove before x and leaves it, while
    // y loses its last tab.
    panel.indentSelection(-1);
    panel.indentSelection(-1);
    EXPECT_EQ(panel.toPlainText(), QStringLiteral("x\ny"));
}

// A level of zero spaces must be a harmless no-op in both directions, with no tab put in its
// place.
TEST(ShaderEditPanel, TabSizeZeroIndentsByNothing)
{
    SetEditor(true, 0);
    CShaderEditPanel panel(nullptr, QString());
    panel.SetContent("a\nb");
    Select(panel, 0, 3);
    panel.indentSelection(1);
    panel.indentSelection(-1);
    EXPECT_EQ(panel.toPlainText(), QStringLiteral("a\nb"));
    // Puts tabs of width 4 back into the shared settings, so that later tests do not run with a
    // size of zero. The checks above are EXPECTs, which do not leave the test early, so this line
    // is reached even when they fail.
    SetEditor(false, 4);
}

// Three panels, each in its own scope: a GLSL file, an effect and an untitled text. The slots are
// lambdas connected without a context object, so they run inside requestRecompile and the lists
// can be checked as soon as it returns.
TEST(ShaderEditPanel, CompileRequestsCarryTextFolderModeAndDefines)
{
    // Holds the arguments of one sig_compileContents, so that the checks can be made after the
    // signal has been handled.
    struct SRequest
    {
        uint id;
        QString text, folder;
        ESyntaxMode::Type mode;
    };
    {
        CShaderEditPanel panel(nullptr, QStringLiteral("/a/b/x.vsh"));
        QList<SRequest> requests;
        QObject::connect(&panel, &CShaderEditPanel::sig_compileContents,
                         [&](uint id, QString text, QString folder, ESyntaxMode::Type mode) {
                             requests.append({id, text, folder, mode});
                         });
        panel.SetContent("line1\nline2\n");
        // A define that is on and has no value becomes the bare line "#define FAST", placed after
        // the first line of the text and not at its top. The document itself is not what is
        // checked here, only the text sent.
        panel.m_defineOverrides.setKey("FAST", DefineState_On, "", false);
        // The compile flag gates the request: while it is unset the call returns without emitting,
        // and the request is not kept for later either, as the single entry counted below shows.
        panel.requestRecompile();
        EXPECT_TRUE(requests.isEmpty()) << "no request without the compile flag";

        panel.m_bCompileEnabled = true;
        panel.requestRecompile();
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0].id, panel.GetIdentifier().GetHash());
        EXPECT_EQ(requests[0].text, QStringLiteral("line1\n#define FAST\nline2\n"));
        // The folder is that of the panel's path and ends with a slash.
        EXPECT_EQ(requests[0].folder, QStringLiteral("/a/b/"));
        EXPECT_EQ(requests[0].mode, ESyntaxMode::GLSL);
    }
    {
        CShaderEditPanel panel(nullptr, QStringLiteral("/a/e.jex"));
        QStringList texts;
        QObject::connect(&panel, &CShaderEditPanel::sig_compileContents,
                         [&](uint, QString text, QString, ESyntaxMode::Type) { texts << text; });
        // The same override as before, but the .jex suffix selects the JEX2 mode, and there the
        // text goes out unchanged.
        panel.SetContent("[HEADER]\n");
        panel.m_defineOverrides.setKey("FAST", DefineState_On, "", false);
        panel.m_bCompileEnabled = true;
        panel.requestRecompile();
        ASSERT_EQ(texts.size(), 1);
        EXPECT_EQ(texts[0], QStringLiteral("[HEADER]\n")) << "an effect gets no define lines";
    }
    {
        CShaderEditPanel panel(nullptr, QString());
        QStringList folders;
        QObject::connect(&panel, &CShaderEditPanel::sig_compileContents,
                         [&](uint, QString, QString folder, ESyntaxMode::Type) { folders << folder; });
        panel.m_bCompileEnabled = true;
        panel.requestRecompile();
        ASSERT_EQ(folders.size(), 1);
        // Without a path there is no folder to give, so the request still goes out, with an empty
        // one.
        EXPECT_TRUE(folders[0].isEmpty());
    }
}

TEST(ShaderEditPanel, IdentifiersDifferEvenForUntitledPanels)
{
    CShaderEditPanel a(nullptr, QString());
    // Builds the two panels at least 2 ms apart, so that an identifier drawn from the clock has
    // time to change. The test makes no promise about untitled panels created in the same instant.
    QTest::qWait(2);
    CShaderEditPanel b(nullptr, QString());
    EXPECT_NE(a.GetIdentifier(), b.GetIdentifier());
}

// First a load that must be exact, then a failed one that must lose nothing: when the file cannot
// be read, ReloadContents returns false, keeps the typed text and says why through ReloadFailed.
TEST(ShaderEditPanel, ReloadReadsEveryByteAndKeepsTheDocumentWhenTheFileIsGone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.fsh"));
    {
        // The inner scope closes the file, which flushes it, before the panel reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The length is given because the text holds a zero byte, where a plain C string would
        // end: 6 letters, the zero, 5 letters and the break make 13.
        file.write(QByteArray("before\0after\n", 13));
    }
    CShaderEditPanel panel(nullptr, path);
    ASSERT_TRUE(panel.ReloadContents());
    EXPECT_EQ(panel.toPlainText(), QString::fromUtf8("before\0after\n", 13));
    EXPECT_FALSE(panel.document()->isModified());
    EXPECT_FALSE(panel.HasChanges());

    // Leaves an edit that exists only in the document, so that a reload which cleared the text
    // before trying the file would be noticed.
    panel.insertPlainText(QStringLiteral("typed "));
    const QString typed = panel.toPlainText();
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_TRUE(panel.HasChanges());
    QSignalSpy failed(&panel, &CShaderEditPanel::ReloadFailed);
    EXPECT_FALSE(panel.ReloadContents());
    EXPECT_EQ(panel.toPlainText(), typed);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0][0].toString(), path);
    // The second argument is the reason for the failure; only its presence is checked, since its
    // wording depends on the system.
    EXPECT_FALSE(failed[0][1].toString().isEmpty());
}

// In this text the four matches of "vec4" begin at 0, 8, 16 and 29. Without options the search
// ignores case and takes parts of words, so VEC4 and vec4Array count too.
TEST(ShaderEditPanel, FindAllCollectsEveryMatchOnceAndEndsOnEmptyMatches)
{
    CShaderEditPanel panel(nullptr, QString());
    panel.SetContent("vec4 a; VEC4 b; vec4Array c; vec4 d;");
    const auto plain = panel.findAll(QStringLiteral("vec4"), FindOptFlags());
    ASSERT_EQ(plain.size(), 4);
    EXPECT_EQ(plain[0].cursor.selectionStart(), 0);
    EXPECT_EQ(plain[1].cursor.selectionStart(), 8);
    EXPECT_EQ(plain[0].format.background().color(),
              CShaderEditController::GetController()->EditorSettings().FindResultColour);

    // Matching case drops the one at 8 and whole words drop vec4Array at 16, which leaves 0 and
    // 29.
    const auto whole = panel.findAll(QStringLiteral("vec4"), FindOptFlags(eFindMatchCase | eFindWholeWord));
    ASSERT_EQ(whole.size(), 2);
    EXPECT_EQ(whole[1].cursor.selectionStart(), 29);

    const auto regex = panel.findAll(QStringLiteral("[a-d];"), FindOptFlags(eFindRegularExpression));
    EXPECT_EQ(regex.size(), 4);
    // "x*" matches the empty string at every position, so a search that did not move on would run
    // forever. Such matches are left out of the result, and the text has no x that could give a
    // longer one.
    EXPECT_TRUE(panel.findAll(QStringLiteral("x*"), FindOptFlags(eFindRegularExpression)).isEmpty());
}

// One row of the search table: the panel's selection, the search and the matches it must give.
struct SPanelFindCase
{
    // Becomes part of the GoogleTest name, so it has to be unique in the table and made of letters
    // and digits.
    const char* name;
    const char* find;
    unsigned long flags;
    std::pair<int, int> selection; // the panel's, anchor and position
    std::vector<int> starts;       // where the matches found begin
};

// An empty fixture that only carries the parameter type; the test builds its own panel for each
// row.
class PanelFindAll : public testing::TestWithParam<SPanelFindCase>
{
};

// Case for a regular expression follows the match-case bit, and "in selection"
// keeps to the panel's selection, a match crossing its end left out.
TEST_P(PanelFindAll, FindsWhatTheOptionsSay)
{
    const SPanelFindCase& c = GetParam();
    CShaderEditPanel panel(nullptr, QString());
    panel.SetContent("vec4 a; VEC4 b; vec4Array c; vec4 d;");
    QTextCursor selection = panel.textCursor();
    selection.setPosition(c.selection.first);
    // The position may lie before the anchor, as in the row {28, 5}, so the search has to work
    // from the selection's start and end and not from its anchor.
    selection.setPosition(c.selection.second, QTextCursor::KeepAnchor);
    panel.setTextCursor(selection);
    std::vector<int> starts;
    for (const QTextEdit::ExtraSelection& match :
         panel.findAll(QString::fromUtf8(c.find), FindOptFlags(c.flags)))
        starts.push_back(match.cursor.selectionStart());
    EXPECT_EQ(starts, c.starts);
}

// Selecting 28 to 5 covers 5 up to 28, which takes in the matches at 8 and 16 but neither 0 nor
// 29. Selecting 0 to 18 drops the match at 16, as it runs to 20. An empty selection finds nothing
// and does not fall back to the whole text, and without the option the selection is ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, PanelFindAll,
    testing::Values(
        SPanelFindCase{
            "RegularExpressionIgnoresCase", "VEC[0-9]", eFindRegularExpression, {0, 0}, {0, 8, 16, 29}},
        SPanelFindCase{
            "RegularExpressionMatchCase", "VEC[0-9]", eFindRegularExpression | eFindMatchCase, {0, 0}, {8}},
        SPanelFindCase{"InSelection", "vec4", eFindInSelection, {28, 5}, {8, 16}},
        SPanelFindCase{"InSelectionCrossingItsEnd", "vec4", eFindInSelection, {0, 18}, {0, 8}},
        SPanelFindCase{"InSelectionWithoutOne", "vec4", eFindInSelection, {3, 3}, {}},
        SPanelFindCase{"WithoutInSelectionTheWholeText", "vec4", 0, {0, 18}, {0, 8, 16, 29}}),
    [](const testing::TestParamInfo<SPanelFindCase>& info) { return std::string(info.param.name); });

TEST(ShaderEditPanel, CursorToLineAndZoomLimits)
{
    CShaderEditPanel panel(nullptr, QString());
    panel.SetContent("one\ntwo\nthree");
    // Lines count from 1 and columns from 0, so (3, 2) is block 2 and the third character of
    // "three".
    panel.SetCursorToLine(3, 2);
    EXPECT_EQ(panel.textCursor().blockNumber(), 2);
    EXPECT_EQ(panel.textCursor().positionInBlock(), 2);
    panel.SetCursorToLine(1, 0);
    EXPECT_EQ(panel.textCursor().position(), 0);

    QFont font = panel.font();
    // Starts one point below the upper limit, so the first step reaches 48 and the second must
    // stay there. The lower limit, 6, is tested the same way from 7.
    font.setPointSize(47);
    panel.setFont(font);
    panel.ZoomContents(CShaderEditPanel::ZoomIn);
    EXPECT_EQ(panel.font().pointSize(), 48);
    panel.ZoomContents(CShaderEditPanel::ZoomIn);
    EXPECT_EQ(panel.font().pointSize(), 48);
    font.setPointSize(7);
    panel.setFont(font);
    panel.ZoomContents(CShaderEditPanel::ZoomOut);
    EXPECT_EQ(panel.font().pointSize(), 6);
    panel.ZoomContents(CShaderEditPanel::ZoomOut);
    EXPECT_EQ(panel.font().pointSize(), 6);
}

// The expected width of a number of digits in pixels, measured on the digit 9 and rounded up. With
// a 9 that is 8 pixels wide, 2.3 digits are 18.4 and give 19.
int DigitWidth(const CShaderEditPanel& panel, float digits)
{
    return int(std::ceil(digits * float(panel.fontMetrics().horizontalAdvance(QLatin1Char('9')))));
}

TEST(ShaderEditPanelMargins, WidthsFollowTheBlockCountAndTheWidestCycleCount)
{
    CShaderEditPanel panel(nullptr, QString());
    const struct
    {
        int lines;
        float digits;
    } cases[] = {{1, 2.3f}, {9, 2.3f}, {10, 3.3f}, {99, 3.3f}, {100, 4.3f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.lines);
        // A text of n - 1 breaks has n lines, so one line is the empty text.
        panel.SetContent(QString(c.lines - 1, QLatin1Char('\n')).toUtf8());
        // The digits' widths, 3 pixels, and the markers' column of 10 pixels.
        EXPECT_EQ(panel.LineNumberAreaWidth(), DigitWidth(panel, c.digits) + 13);
    }

    // With no counts yet the cycle margin is as wide as for a single digit. The 123 below then
    // sets it to 3 + 1.3 digits, whichever line it stands on.
    EXPECT_EQ(panel.CycleCountAreaWidth(), DigitWidth(panel, 2.3f));
    CompileOutput output;
    output.lineCycles.insert(1, 7);
    output.lineCycles.insert(2, 123);
    panel.updateFinishedCompile(output);
    EXPECT_EQ(panel.CycleCountAreaWidth(), DigitWidth(panel, 4.3f));
    panel.cleanLineInfo();
    EXPECT_TRUE(panel.lineCycles().isEmpty());
    EXPECT_EQ(panel.CycleCountAreaWidth(), DigitWidth(panel, 4.3f)) << "the width stays until new counts";
}

// A result counts lines from its shader's first line, and the panel adds that offset: 12 + 3 = 15
// and 20 + 1 = 21. The second result adds to the first, so both shaders of one file show together
// until cleanLineInfo.
TEST(ShaderEditPanelMargins, CompileResultsAreOffsetByTheShadersFirstLineAndAccumulate)
{
    CShaderEditPanel panel(nullptr, QString());
    // Gives the document enough lines for 15 and 21 to exist, since a mark past the last line
    // would be dropped.
    panel.SetContent(QByteArray("float v;\n").repeated(24));
    CompileOutput vertex;
    vertex.firstLine = 12;
    vertex.lineCycles.insert(3, 5);
    // A mark is the line number and a flag for its kind combined in one value, so an error and a
    // warning on the same line are two separate entries.
    vertex.markedLines.insert(3 | CompileOutput::c_errorFlag);
    CompileOutput fragment;
    fragment.firstLine = 20;
    fragment.lineCycles.insert(1, 2);
    fragment.markedLines.insert(1 | CompileOutput::c_warningFlag);
    panel.updateFinishedCompile(vertex);
    panel.updateFinishedCompile(fragment);

    EXPECT_EQ(panel.lineCycles().value(15), 5);
    EXPECT_EQ(panel.lineCycles().value(21), 2);
    EXPECT_TRUE(panel.markedLines().contains(15 | CompileOutput::c_errorFlag));
    EXPECT_TRUE(panel.markedLines().contains(21 | CompileOutput::c_warningFlag));
    panel.cleanLineInfo();
    EXPECT_TRUE(panel.markedLines().isEmpty());
}

// The margins show the latest compile about the text, whichever tab asked for it: an older
// request's result is left out, a newer one's replaces what they show, and the end of a request
// takes away what an earlier request of the same asker put there and this one did not renew.
TEST(ShaderEditPanelMargins, TheLatestRequestAboutTheTextIsWhatTheMarginsShow)
{
    CShaderEditPanel panel(nullptr, QString());
    panel.SetContent(QByteArray("float v;\n").repeated(24));
    const auto result = [](unsigned int line)
    {
        CompileOutput output;
        output.markedLines.insert(line | CompileOutput::c_errorFlag);
        output.lineCycles.insert(int(line), 4);
        return output;
    };
    // Three askers. The other number passed to the calls below orders the requests, a larger one
    // being newer.
    const uint own = 1;
    const uint effect = 2;
    const uint other = 3;
    const auto marks = [&panel] { return panel.markedLines(); };
    const auto at = [](unsigned int line) { return QSet<unsigned int>{line | CompileOutput::c_errorFlag}; };

    panel.startLineInfo(100, own);
    EXPECT_TRUE(panel.takeLineInfo(100, own, result(3)));
    EXPECT_EQ(marks(), at(3));
    // An effect's newer compile of the file replaces them; its later results add to its own.
    EXPECT_TRUE(panel.takeLineInfo(200, effect, result(5)));
    EXPECT_TRUE(panel.takeLineInfo(200, effect, result(6)));
    EXPECT_EQ(marks(), at(5) + at(6));
    EXPECT_EQ(panel.lineCycles().keys(), (QList<int>{5, 6}));
    // The tab's own older request comes late: left out.
    EXPECT_FALSE(panel.takeLineInfo(150, own, result(3)));
    EXPECT_EQ(marks(), at(5) + at(6));
    // Requests that end: another asker's, or the same one's that renewed them, change nothing.
    panel.endLineInfo(300, other);
    panel.endLineInfo(200, effect);
    EXPECT_EQ(marks(), at(5) + at(6));
    // The effect's next compile ends without a word of this text: its marks and counts go.
    panel.endLineInfo(300, effect);
    EXPECT_TRUE(marks().isEmpty());
    EXPECT_TRUE(panel.lineCycles().isEmpty());
    // Request 250 is older than the effect's request 300, which has already ended, so its result
    // is refused even though the margins are empty by now.
    EXPECT_FALSE(panel.takeLineInfo(250, effect, result(5)));
    EXPECT_TRUE(marks().isEmpty());
}

// The strip of a document line (1-based) in panel coordinates.
QRect LineRect(CShaderEditPanel& panel, int line, int left, int width)
{
    QTextCursor cursor(panel.document()->findBlockByNumber(line - 1));
    // cursorRect is relative to the viewport, so the top of the contents is added to match a
    // picture of the whole panel. It follows the scroll position: the line has to be in view, and
    // the rectangle must be asked for again after scrolling.
    const QRect r = panel.cursorRect(cursor);
    return QRect(left, r.top() + panel.contentsRect().top(), width, r.height());
}

// With firstLine 1, each line in the output lands one further down in the document. Four cases are
// painted side by side: a count, a count of zero, an error on top of a warning, and a lone
// warning.
TEST(ShaderEditPanelMargins, PaintedMarginsShowMarkersAndCountsOnTheirLines)
{
    CShaderEditPanel panel(nullptr, QString());
    panel.resize(400, 300);
    QString text;
    for (int i = 1; i <= 8; ++i)
        text += QStringLiteral("float v%1 = 0.0;\n").arg(i);
    panel.SetContent(text.toUtf8());
    CompileOutput output;
    output.firstLine = 1;
    output.lineCycles.insert(1, 42);                             // line 2
    output.lineCycles.insert(2, 0);                              // line 3: nothing shown
    output.markedLines.insert(3 | CompileOutput::c_errorFlag);   // line 4
    output.markedLines.insert(3 | CompileOutput::c_warningFlag); // hidden by the error
    output.markedLines.insert(5 | CompileOutput::c_warningFlag); // line 6
    panel.updateFinishedCompile(output);
    panel.show();
    // Lets the show and its layout take effect before the picture is taken.
    QApplication::processEvents();
    const QImage image = panel.grab().toImage();
    // Setting MOX_SAVE_GRABS to any non-empty value saves the picture in the temporary folder to
    // look at. The checks do not depend on it.
    if (const char* out = qgetenv("MOX_SAVE_GRABS").isEmpty() ? nullptr : "1")
    {
        Q_UNUSED(out);
        image.save(QDir::temp().filePath(QStringLiteral("panel_margins.png")));
    }

    const int lineWidth = panel.LineNumberAreaWidth();
    const int cycleWidth = panel.CycleCountAreaWidth();
    auto lineRect = [&](int line, int left, int width) { return LineRect(panel, line, left, width); };
    const QColor red(255, 0, 0);
    const QColor amber(224, 182, 0);
    // The markers' column is the leftmost 10 pixels. The checks ask for more than a few matching
    // pixels instead of an exact count, so that the drawing of the icon may vary a little.
    EXPECT_GT(CountNear(image, lineRect(4, 0, 10), red), 10) << "error icon on line 4";
    EXPECT_EQ(CountNear(image, lineRect(4, 0, 10), amber), 0) << "the error hides the warning";
    EXPECT_GT(CountNear(image, lineRect(6, 0, 10), amber), 10) << "warning icon on line 6";
    EXPECT_EQ(CountNear(image, lineRect(5, 0, 10), red) + CountNear(image, lineRect(5, 0, 10), amber), 0);
    // The cycle margin: the background colour, dark digits on line 2 only.
    const QColor cycleBackground(191, 215, 215);
    // The cycle margin starts where the line number margin ends, hence the left edge at lineWidth.
    EXPECT_GT(CountNear(image, lineRect(1, lineWidth, cycleWidth), cycleBackground), 20);
    EXPECT_GT(CountNear(image, lineRect(2, lineWidth, cycleWidth), Qt::black), 3);
    EXPECT_EQ(CountNear(image, lineRect(3, lineWidth, cycleWidth), Qt::black), 0);
    EXPECT_GT(CountNear(image, lineRect(1, 0, lineWidth), QColor(Qt::lightGray)), 20);
}

// A file far longer than 65536 lines: each mark lands on its own line, whichever shader's
// first line it is offset by, and one beyond the last line lands nowhere. The margin is
// asked line by line as it paints, and looked at where a mark would have strayed to.
TEST(ShaderEditPanelMargins, MarksOfALongFileLandOnTheirOwnLinesOrNowhere)
{
    // Above 65536, so a line number cut to 16 bits somewhere would point to a different line that
    // also exists.
    const int lineCount = 70010;
    CShaderEditPanel panel(nullptr, QString());
    QByteArray text;
    // The last line gets no break, as it would add an empty line and make the block count 70011.
    for (int line = 1; line <= lineCount; ++line)
        text += QByteArray("float v") + QByteArray::number(line) + (line < lineCount ? ";\n" : ";");
    panel.SetContent(text);
    ASSERT_EQ(panel.document()->blockCount(), lineCount);

    const unsigned int E = CompileOutput::c_errorFlag;
    const unsigned int W = CompileOutput::c_warningFlag;
    CompileOutput whole;
    for (const unsigned int line : {1u, 65537u, 70000u, 80000u})
        whole.markedLines.insert(line | E);
    whole.markedLines.insert(65540u | W);
    CompileOutput offset; // a shader whose line 9 is the file's line 65542
    offset.firstLine = 65533;
    // 65533 + 9 = 65542.
    offset.markedLines.insert(9u | E);
    panel.updateFinishedCompile(whole);
    panel.updateFinishedCompile(offset);

    QList<int> errors;
    QList<int> warnings;
    for (int line = 1; line <= lineCount; ++line)
    {
        if (panel.markedLines().contains(unsigned(line) | E))
            errors << line;
        else if (panel.markedLines().contains(unsigned(line) | W))
            warnings << line;
    }
    EXPECT_EQ(errors, (QList<int>{1, 65537, 65542, 70000}));
    EXPECT_EQ(warnings, (QList<int>{65540}));
    EXPECT_EQ(panel.markedLines().size(), 5) << "the mark beyond the last line is kept";

    panel.resize(400, 300);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // Scrolls a line into view and counts the red pixels in its markers' column. The events are
    // handled before the grab so that the picture shows the new scroll position, and LineRect is
    // asked after it for the same reason.
    const auto redBesideLine = [&panel](int line)
    {
        panel.setTextCursor(QTextCursor(panel.document()->findBlockByNumber(line - 1)));
        panel.centerCursor();
        QApplication::processEvents();
        const QImage image = panel.grab().toImage();
        if (!qgetenv("MOX_SAVE_GRABS").isEmpty())
            image.save(QDir::temp().filePath(QStringLiteral("panel_long_file_%1.png").arg(line)));
        return CountNear(image, LineRect(panel, line, 0, 10), QColor(255, 0, 0));
    };
    for (const int line : {1, 65537, 65542, 70000})
        EXPECT_GT(redBesideLine(line), 10) << "no error icon on line " << line;
    // 70000 - 65536 and 80000 - 65536: where the marks of lines 70000 and 80000 would stray.
    for (const int line : {4464, 14464})
        EXPECT_EQ(redBesideLine(line), 0) << "an error icon on line " << line;
}

// Whether every glyph of a line of code is as wide as every other, which is what a person
// sees of a fixed-pitch face. A font's own claim (QFontInfo::fixedPitch) says nothing of
// that: some fixed-pitch faces carry no spacing property and report false.
static bool ShowsEqualAdvances(const QFont& font)
{
    const QFontMetrics metrics(font);
    // The i is the reference because it is among the narrowest letters of a proportional face, so
    // comparing it with W or m shows the difference at once.
    const int width = metrics.horizontalAdvance(QLatin1Char('i'));
    for (const QChar c : QStringLiteral("Wm.0_{};#"))
    {
        if (metrics.horizontalAdvance(c) != width)
            return false;
    }
    // A font that reports no width at all would pass the comparison, so it is refused here.
    return width > 0;
}

TEST(ShaderEditPanel, TheDefaultFontKeepsItsNameAndShowsFixedPitchWhereItIsMissing)
{
    // The stored default stays "Menlo"; where no such font is installed the panel still
    // shows a fixed-pitch face, not the system's proportional one.
    const QFont defaultFont = CShaderHighlightController::GetController()->DefaultFont();
    EXPECT_EQ(defaultFont.family(), QStringLiteral("Menlo"));
    CShaderEditPanel panel(nullptr, QString());
    // family() gives the name that was asked for, installed or not, while the advances below come
    // from the face really used. That is why both are checked.
    EXPECT_EQ(panel.font().family(), QStringLiteral("Menlo"));
    EXPECT_TRUE(ShowsEqualAdvances(panel.font())) << QFontInfo(panel.font()).family().toStdString();

    // A font set later keeps its name and the fallback too.
    CShaderHighlightController::GetController()->OnSetFont(QFont(QStringLiteral("Menlo"), 12));
    EXPECT_EQ(panel.font().family(), QStringLiteral("Menlo"));
    EXPECT_TRUE(ShowsEqualAdvances(panel.font())) << QFontInfo(panel.font()).family().toStdString();
    EXPECT_EQ(panel.font().pointSize(), 12);
    CShaderHighlightController::GetController()->OnSetFont(defaultFont);
}

TEST(ShaderEditPanelMargins, MarkersNeverOverlapTheLineNumbers)
{
    // The widest numbers of a document beside an error and a warning, at the smallest,
    // the default and a large font size: the icon's pixels all lie left of the digits'.
    for (const int points : {6, 10, 24})
    {
        SCOPED_TRACE(points);
        CShaderEditPanel panel(nullptr, QString());
        QFont font = panel.font();
        font.setPointSize(points);
        panel.setFont(font);
        panel.resize(500, 400);
        QString text;
        for (int i = 1; i <= 120; ++i)
            text += QStringLiteral("float v%1;\n").arg(i);
        panel.SetContent(text.toUtf8());
        CompileOutput output;
        output.markedLines.insert(8 | CompileOutput::c_errorFlag);
        output.markedLines.insert(9 | CompileOutput::c_warningFlag);
        panel.updateFinishedCompile(output);
        panel.show();
        // Lines 100 and on: the widest numbers, scrolled to the top.
        panel.verticalScrollBar()->setValue(panel.verticalScrollBar()->maximum());
        QApplication::processEvents();
        CompileOutput late;
        late.markedLines.insert(118 | CompileOutput::c_errorFlag);
        late.markedLines.insert(119 | CompileOutput::c_warningFlag);
        // Adds to the marks already shown, so the margin has to repaint without any change to the
        // text or the scroll position.
        panel.updateFinishedCompile(late);
        QApplication::processEvents();
        const QImage image = panel.grab().toImage();
        if (!qgetenv("MOX_SAVE_GRABS").isEmpty())
            image.save(QDir::temp().filePath(QStringLiteral("panel_markers_%1pt.png").arg(points)));

        const int lineWidth = panel.LineNumberAreaWidth();
        for (const int line : {118, 119})
        {
            SCOPED_TRACE(line);
            const QRect strip = LineRect(panel, line, 0, lineWidth);
            // Both start at values no pixel can give, so the two ASSERTs below can tell that an
            // icon or a number was not found and do not compare leftovers.
            int iconRight = -1;
            int digitsLeft = lineWidth;
            // Limits the strip to the picture, as pixelColor must not be asked for a point outside
            // it.
            for (int y = std::max(0, strip.top()); y <= std::min(image.height() - 1, strip.bottom()); ++y)
                for (int x = 0; x < lineWidth; ++x)
                {
                    const QColor c = image.pixelColor(x, y);
                    // Picks out strong red or amber: (255, 0, 0) and (224, 182, 0) both have much
                    // more red than blue. The light grey background has too much blue to be an
                    // icon and is too bright to be a digit, so it counts as neither, as do
                    // half-blended edge pixels.
                    const bool icon = c.red() > 150 && c.blue() < 100 && c.red() - c.blue() > 100;
                    if (icon)
                        iconRight = std::max(iconRight, x);
                    else if (c.red() < 100 && c.green() < 100 && c.blue() < 100)
                        digitsLeft = std::min(digitsLeft, x);
                }
            ASSERT_GE(iconRight, 0) << "the marker is drawn";
            ASSERT_LT(digitsLeft, lineWidth) << "the number is drawn";
            EXPECT_LT(iconRight, digitsLeft);
        }
    }
}

TEST(ShaderEditPanelMargins, DefineOverridesShiftTheMarginLineNumbers)
{
    CShaderEditPanel panel(nullptr, QString());
    panel.m_defineOverrides.setKey("A", DefineState_On, "", false);
    // A define with a value of its own counts as active, just like one that is simply on.
    panel.m_defineOverrides.setKey("B", DefineState_Custom, "2", false);
    EXPECT_EQ(panel.m_defineOverrides.getActiveDefinesCount(), 2);
    // The marker of compiled line 3 belongs to document line 1.
    CompileOutput output;
    output.markedLines.insert(3 | CompileOutput::c_errorFlag);
    panel.SetContent("float a;\nfloat b;\n");
    panel.updateFinishedCompile(output);
    panel.resize(300, 200);
    panel.show();
    QApplication::processEvents();
    const QImage image = panel.grab().toImage();
    EXPECT_GT(CountNear(image, LineRect(panel, 1, 0, 10), QColor(255, 0, 0)), 10);
}

TEST(ShaderEditPanelMargins, ExtraSelectionListsAreReplacedOneKindAtATime)
{
    CShaderEditPanel panel(nullptr, QString());
    panel.SetContent("abc def");
    // Makes a selection between two positions with the default format, since only the ranges and
    // their order are compared.
    auto selection = [&](int from, int to)
    {
        QTextEdit::ExtraSelection s;
        s.cursor = QTextCursor(panel.document());
        s.cursor.setPosition(from);
        s.cursor.setPosition(to, QTextCursor::KeepAnchor);
        return s;
    };
    // The kinds are set in a different order from the one they are shown in, so the order checked
    // below must come from the kind and not from the calls. Within a kind the given order stays:
    // the find result at 4 comes before the one at 0.
    panel.SetExtraSelection(CShaderEditPanel::BraceMatch, {selection(0, 1)});
    panel.SetExtraSelection(CShaderEditPanel::FindResults, {selection(4, 7), selection(0, 3)});
    panel.SetExtraSelection(CShaderEditPanel::CursorMatch, {selection(1, 2)});
    auto shown = panel.extraSelections();
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[0].cursor.selectionStart(), 4); // find results first
    EXPECT_EQ(shown[2].cursor.selectionStart(), 1); // then the cursor matches
    EXPECT_EQ(shown[3].cursor.selectionStart(), 0); // brackets on top
    // An empty list removes that kind alone: 4 - 1 = 3.
    panel.SetExtraSelection(CShaderEditPanel::BraceMatch, {});
    EXPECT_EQ(panel.extraSelections().size(), 3);
    // A value that stands for none of the kinds used above must be ignored and leave the three
    // selections in place.
    panel.SetExtraSelection(static_cast<CShaderEditPanel::ESelectionType>(7), {});
    EXPECT_EQ(panel.extraSelections().size(), 3);
}
} // namespace
