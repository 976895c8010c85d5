// Background colouring: an edit colours the lines in view at once and the
// rest in slices between events, each slice ending once its budget is spent;
// the colours end up as colouring everything at once gives them. The slices'
// clock is a fake one that advances a fixed step per line coloured, so what a
// slice may do is known exactly.
#include "HighlightTestSupport.h"
#include "PixelsNear.h"
#include "WidgetEnvironment.h"
#include "compilers/CompileOutput.h"
#include "shader_editor/PendingBlocks.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderHighlightController.h"
#include "shader_editor/ShaderHighlighter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPlainTextDocumentLayout>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>
#include <string>
#include <vector>

namespace
{
testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new CWidgetAppEnvironment("test_shader_editor_background_colouring"));

// --- The set of waiting blocks ---------------------------------------------

// The waiting blocks among 0..upTo, as "2-4,7".
std::string Describe(const CPendingBlocks& pending, int upTo = 40)
{
    std::string out;
    int block = pending.FirstIn(0, upTo);
    while (block >= 0)
    {
        int end = block;
        while (end + 1 <= upTo && pending.Contains(end + 1))
            ++end;
        if (!out.empty())
            out += ',';
        out += std::to_string(block);
        if (end > block)
            out += '-' + std::to_string(end);
        block = pending.FirstIn(end + 1, upTo);
    }
    return out;
}

TEST(PendingBlocks, RangesMergeSplitAndFollowEditsThatAddOrRemoveLines)
{
    CPendingBlocks pending;
    pending.Add(2, 4);
    pending.Add(5, 6); // touching ranges become one
    pending.Add(9, 9);
    pending.Add(8, 7); // empty: nothing
    EXPECT_EQ(Describe(pending), "2-6,9");
    EXPECT_EQ(pending.Count(), 6);
    pending.Remove(4);
    pending.Remove(2);
    pending.Remove(8);
    EXPECT_EQ(Describe(pending), "3,5-6,9");
    EXPECT_EQ(pending.FirstIn(0, 2), -1);
    EXPECT_EQ(pending.FirstIn(4, 30), 5);
    EXPECT_EQ(pending.FirstIn(6, 6), 6);
    EXPECT_EQ(pending.FirstIn(7, 8), -1);

    const struct
    {
        const char* name;
        std::vector<std::pair<int, int>> ranges;
        int first, oldLast, delta;
        const char* expected;
    } shifts[] = {
        {"lines added above move down", {{10, 12}, {20, 20}}, 5, 5, 3, "13-15,23"},
        {"lines removed: those inside collapse onto the edit", {{3, 3}, {8, 9}, {15, 15}}, 5, 10, -5, "3,5,10"},
        {"the edited block keeps its number", {{5, 5}}, 5, 7, 2, "5"},
        {"blocks above the edit stay", {{0, 4}}, 5, 5, 10, "0-4"},
        {"a range across the edit stretches", {{4, 8}}, 5, 6, 2, "4-10"},
    };
    for (const auto& c : shifts)
    {
        SCOPED_TRACE(c.name);
        CPendingBlocks shifted;
        for (const auto& range : c.ranges)
            shifted.Add(range.first, range.second);
        shifted.Shift(c.first, c.oldLast, c.delta);
        EXPECT_EQ(Describe(shifted), c.expected);
    }

    pending.Add(10, 14);
    pending.Truncate(11);
    EXPECT_EQ(Describe(pending), "3,5-6,9-11");
    pending.Truncate(2);
    EXPECT_TRUE(pending.IsEmpty());
}

// --- The highlighter -------------------------------------------------------

constexpr qint64 c_step = 1000000;   // a line costs 1 ms on the fake clock
constexpr qint64 c_budget = 20000000; // a slice may take 20 ms

class CTimedHighlighter : public CShaderHighlighter
{
public:
    CTimedHighlighter(QTextDocument* document, ESyntaxMode::Type mode) : CShaderHighlighter(document, mode)
    {
        SetSliceBudget(c_budget, [this] { return now; });
    }
    qint64 now = 0;

protected:
    void highlightBlock(const QString& text) override
    {
        now += c_step;
        CShaderHighlighter::highlightBlock(text);
    }
};

QString NumberedShader(int lines)
{
    QString text;
    for (int i = 0; i < lines; ++i)
        text += (i % 5 == 3 ? QStringLiteral("#define N%1 %1 // line %1\n")
                            : QStringLiteral("    vec4 v%1 = mix(a, b, 0.%1); // line %1\n"))
                    .arg(i);
    return text;
}

// Runs the event loop until no block waits any more.
void Finish(CShaderHighlighter& highlighter)
{
    for (int turns = 0; highlighter.IsColouringPending() && turns < 1000000; ++turns)
        QCoreApplication::processEvents();
    ASSERT_FALSE(highlighter.IsColouringPending());
}

bool IsComment(const QTextBlock& block)
{
    const QVector<QTextLayout::FormatRange> formats = block.layout()->formats();
    return formats.size() == 1 && formats[0].start == 0 && formats[0].length == block.length() - 1 &&
           formats[0].format.foreground().color() == QColor(0, 108, 0);
}

// Every block shows the formats and holds the state that colouring the same
// text all at once gives (first in an earlier mode, when the mode was changed:
// plain text leaves the states as they were).
void ExpectColouredAsAllAtOnce(QTextDocument& document, ESyntaxMode::Type mode,
                               ESyntaxMode::Type earlierMode = ESyntaxMode::JEX3)
{
    QTextDocument reference(document.toPlainText());
    reference.setDocumentLayout(new QPlainTextDocumentLayout(&reference));
    CShaderHighlighter atOnce(&reference, earlierMode == ESyntaxMode::JEX3 ? mode : earlierMode);
    atOnce.rehighlight();
    atOnce.m_mode = mode;
    atOnce.rehighlight();
    ASSERT_EQ(document.blockCount(), reference.blockCount());
    int differences = 0;
    for (QTextBlock shown = document.begin(), expected = reference.begin(); shown.isValid() && differences < 5;
         shown = shown.next(), expected = expected.next())
    {
        const bool same = shown.userState() == expected.userState() &&
                          shown.layout()->formats() == expected.layout()->formats();
        if (!same)
            ++differences;
        EXPECT_TRUE(same) << "line " << shown.blockNumber() + 1 << ": " << shown.text().toStdString();
    }
}

// A document with the layout an editor gives it, so that edits are announced.
struct SLaidOutDocument
{
    QTextDocument document;
    explicit SLaidOutDocument(const QString& text) : document(text)
    {
        document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
        document.clearUndoRedoStacks();
    }
};

struct SBackgroundDocument : SLaidOutDocument
{
    CTimedHighlighter highlighter;

    SBackgroundDocument(const QString& text, int firstShown, int lastShown)
        : SLaidOutDocument(text), highlighter(&document, ESyntaxMode::GLSL)
    {
        highlighter.SetVisibleBlocks([=] { return std::make_pair(firstShown, lastShown); });
        highlighter.SetBackgroundColouring(true);
    }
};

TEST(BackgroundColouring, ShownLinesAtOnceTheRestInSlicesWithinTheBudget)
{
    const int lines = 20000;
    SBackgroundDocument doc(NumberedShader(lines), 40, 79);
    CTimedHighlighter& highlighter = doc.highlighter;
    EXPECT_FALSE(highlighter.IsColouringPending());

    QTextCursor opener(doc.document.findBlockByNumber(50));
    opener.insertText(QStringLiteral("/*"));
    // At once: the lines in view below the opening; the line after the view
    // still shows code and waits.
    EXPECT_FALSE(IsComment(doc.document.findBlockByNumber(49)));
    EXPECT_TRUE(IsComment(doc.document.findBlockByNumber(51)));
    EXPECT_TRUE(IsComment(doc.document.findBlockByNumber(79)));
    EXPECT_FALSE(IsComment(doc.document.findBlockByNumber(80)));
    EXPECT_EQ(doc.document.findBlockByNumber(80).userState(), int(CShaderHighlighter::Normal));
    EXPECT_TRUE(highlighter.IsColouringPending());
    EXPECT_EQ(highlighter.PendingBlockCount(), 1);

    Finish(highlighter);
    const CShaderHighlighter::SSliceStatistics opened = highlighter.SliceStatistics();
    // A slice ends with the line that used up its budget.
    EXPECT_LE(opened.longestSlice, c_budget + c_step);
    EXPECT_GE(opened.slices, (lines - 80) / int(c_budget / c_step + 1));
    EXPECT_TRUE(IsComment(doc.document.findBlockByNumber(lines - 1)));
    ExpectColouredAsAllAtOnce(doc.document, ESyntaxMode::GLSL);

    opener.insertText(QStringLiteral("*/"));
    EXPECT_FALSE(IsComment(doc.document.findBlockByNumber(60)));
    EXPECT_TRUE(IsComment(doc.document.findBlockByNumber(80)));
    Finish(highlighter);
    EXPECT_LE(highlighter.SliceStatistics().longestSlice, c_budget + c_step);
    ExpectColouredAsAllAtOnce(doc.document, ESyntaxMode::GLSL);
}

// Lines added and removed above, inside and below the waiting lines while the
// slices run: the waiting lines follow their new numbers.
TEST(BackgroundColouring, EditsWhileSlicesRunEndAsColouringAllAtOnce)
{
    const int lines = 6000;
    SBackgroundDocument doc(NumberedShader(lines), 0, 29);
    CTimedHighlighter& highlighter = doc.highlighter;

    QTextCursor(doc.document.findBlockByNumber(10)).insertText(QStringLiteral("/* open"));
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(highlighter.IsColouringPending());

    QTextCursor(doc.document.findBlockByNumber(20)).insertText(QStringLiteral("a\nb\n/* c */ d\n"));
    QTextCursor remove(doc.document.findBlockByNumber(3000));
    remove.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, 150);
    remove.removeSelectedText();
    QTextCursor(doc.document.findBlockByNumber(4000)).insertText(QStringLiteral("*/ closed\n\n"));
    QTextCursor(doc.document.findBlockByNumber(5)).insertText(QStringLiteral("x\ny\n"));
    // Joining a line that opens a comment with the next, which closed it:
    // the joined line ends in the state the first one had, yet the line
    // after it now lies in the comment.
    QTextCursor join(doc.document.findBlockByNumber(5000));
    join.insertText(QStringLiteral("/* a\n*/ b\n"));
    QTextCursor(doc.document.findBlockByNumber(5000)).insertText(QStringLiteral("x\n"));
    for (int i = 0; i < 50 && highlighter.IsColouringPending(); ++i)
        QCoreApplication::processEvents();
    join = QTextCursor(doc.document.findBlockByNumber(5001));
    join.movePosition(QTextCursor::EndOfBlock);
    join.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, 3);
    join.removeSelectedText();
    QTextCursor tail(doc.document.lastBlock());
    tail.movePosition(QTextCursor::EndOfBlock);
    tail.insertText(QStringLiteral("\n/* last"));
    Finish(highlighter);
    ExpectColouredAsAllAtOnce(doc.document, ESyntaxMode::GLSL);

    // Undoing everything brings back the colours of the untouched text.
    while (doc.document.isUndoAvailable())
        doc.document.undo();
    Finish(highlighter);
    ExpectColouredAsAllAtOnce(doc.document, ESyntaxMode::GLSL);
    EXPECT_EQ(doc.document.toPlainText(), NumberedShader(lines));
}

// A new text and a new mode: the lines in view at once, the rest later.
TEST(BackgroundColouring, ReplacedTextAndModeAreColouredInTheBackground)
{
    SBackgroundDocument doc(QString(), 0, 9);
    CTimedHighlighter& highlighter = doc.highlighter;
    doc.document.setPlainText(NumberedShader(3000));
    EXPECT_FALSE(doc.document.findBlockByNumber(9).layout()->formats().isEmpty());
    EXPECT_TRUE(doc.document.findBlockByNumber(10).layout()->formats().isEmpty());
    Finish(highlighter);
    ExpectColouredAsAllAtOnce(doc.document, ESyntaxMode::GLSL);

    highlighter.m_mode = ESyntaxMode::PlainText;
    highlighter.RehighlightInBackground();
    EXPECT_EQ(doc.document.findBlockByNumber(3).layout()->formats().size(), 1);
    EXPECT_GT(doc.document.findBlockByNumber(13).layout()->formats().size(), 1);
    Finish(highlighter);
    ExpectColouredAsAllAtOnce(doc.document, ESyntaxMode::PlainText, ESyntaxMode::GLSL);

    // Turned off, every edit is coloured at once again, on to the end.
    highlighter.m_mode = ESyntaxMode::GLSL;
    highlighter.SetBackgroundColouring(false);
    QTextCursor(doc.document.findBlockByNumber(1)).insertText(QStringLiteral("/*"));
    EXPECT_FALSE(highlighter.IsColouringPending());
    EXPECT_TRUE(IsComment(doc.document.lastBlock().previous()));
    ExpectColouredAsAllAtOnce(doc.document, ESyntaxMode::GLSL);
}

// --- In the panel ------------------------------------------------------------

CShaderHighlighter* HighlighterOf(CShaderEditPanel& panel)
{
    return panel.document()->findChild<CShaderHighlighter*>();
}

ESyntaxMode::Type ModeOfSuffix(const QString& suffix)
{
    static const QMap<QString, ESyntaxMode::Type> modes = {
        {QStringLiteral("glsl"), ESyntaxMode::GLSL},          {QStringLiteral("jex"), ESyntaxMode::JEX2},
        {QStringLiteral("jex3"), ESyntaxMode::JEX3},          {QStringLiteral("txt"), ESyntaxMode::PlainText},
        {QStringLiteral("cl"), ESyntaxMode::OpenCL},          {QStringLiteral("hlsl"), ESyntaxMode::HLSL},
        {QStringLiteral("rt"), ESyntaxMode::KVN_ray_tracing},
    };
    return modes.value(suffix, ESyntaxMode::PlainText);
}

// The recorded colourings hold for the panel's document too, whatever part of
// each file was coloured at once; each file is repeated to outgrow the view.
TEST(BackgroundColouringPanel, GoldenFilesEndColouredAsTheEngineColoursThem)
{
    QDir dir(QStringLiteral(MOX_GOLDEN_DIR));
    int files = 0;
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files, QDir::Name))
    {
        if (info.suffix() == QLatin1String("expected"))
            continue;
        SCOPED_TRACE(info.fileName().toStdString());
        ++files;
        QFile file(info.absoluteFilePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray once = file.readAll();
        QByteArray text;
        for (int i = 0; i < 40; ++i)
            text += once;
        const ESyntaxMode::Type mode = ModeOfSuffix(info.suffix());

        CShaderEditPanel panel(nullptr, QString());
        panel.resize(400, 300);
        panel.setSyntaxMode(mode);
        panel.SetContent(text);
        CShaderHighlighter* highlighter = HighlighterOf(panel);
        ASSERT_TRUE(highlighter);
        Finish(*highlighter);

        CShaderHighlightEngine engine(*CShaderHighlightController::GetController());
        int state = -1;
        int wrong = 0;
        for (QTextBlock block = panel.document()->begin(); block.isValid() && wrong < 3; block = block.next())
        {
            const QString line = block.text();
            const CShaderHighlightEngine::SBlockResult result = engine.highlightBlock(line, state, mode);
            if (result.stateSet)
                state = result.state;
            QVector<QTextCharFormat> shown(line.size());
            for (const QTextLayout::FormatRange& range : block.layout()->formats())
                for (int i = range.start; i < range.start + range.length && i < line.size(); ++i)
                    shown[i] = range.format;
            const bool same = shown == ResolveFormats(result, line.size()) &&
                              (!result.stateSet || block.userState() == result.state);
            wrong += same ? 0 : 1;
            EXPECT_TRUE(same) << "line " << block.blockNumber() + 1;
        }
    }
    EXPECT_GT(files, 5);
}

// Typing a comment opening at the top of a long shader shown in the panel:
// the view is coloured before it is painted, the rest waits, and the margins
// keep every marker and cycle count on its line meanwhile.
TEST(BackgroundColouringPanel, TypingColoursTheViewAtOnceAndMarkersStayOnTheirLines)
{
    CShaderEditPanel panel(nullptr, QString());
    panel.resize(500, 400);
    panel.SetContent(NumberedShader(30000).toUtf8());
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    CShaderHighlighter* highlighter = HighlighterOf(panel);
    ASSERT_TRUE(highlighter);
    Finish(*highlighter);
    highlighter->SetSliceBudget(2000000, [] { static qint64 now = 0; return now += 100000; });

    CompileOutput output;
    output.firstLine = 0;
    output.markedLines.insert(6 | CompileOutput::c_errorFlag);
    output.lineCycles.insert(8, 73);
    output.lineCycles.insert(25000, 12);
    panel.updateFinishedCompile(output);

    panel.moveCursor(QTextCursor::Start);
    QTest::keyClicks(&panel, QStringLiteral("/*"));
    const int shown = panel.viewport()->height() / panel.fontMetrics().lineSpacing();
    ASSERT_GT(shown, 8);
    EXPECT_TRUE(IsComment(panel.document()->findBlockByNumber(shown - 1)));
    EXPECT_TRUE(highlighter->IsColouringPending());
    EXPECT_FALSE(IsComment(panel.document()->findBlockByNumber(20000)));

    // Painted while the rest waits: the error icon on line 6, the count of
    // line 8 beside it, the text in the comment colour.
    const QImage image = panel.grab().toImage();
    EXPECT_TRUE(highlighter->IsColouringPending());
    auto lineRect = [&](int line, int left, int width)
    {
        const QRect r = panel.cursorRect(QTextCursor(panel.document()->findBlockByNumber(line - 1)));
        return QRect(left, r.top() + panel.contentsRect().top(), width, r.height());
    };
    const int lineWidth = panel.LineNumberAreaWidth();
    const int cycleWidth = panel.CycleCountAreaWidth();
    const int textLeft = lineWidth + cycleWidth + 2;
    EXPECT_GT(CountNear(image, lineRect(6, 0, 10), QColor(255, 0, 0)), 10);
    EXPECT_EQ(CountNear(image, lineRect(5, 0, 10), QColor(255, 0, 0)), 0);
    EXPECT_GT(CountNear(image, lineRect(8, lineWidth, cycleWidth), Qt::black), 3);
    EXPECT_EQ(CountNear(image, lineRect(7, lineWidth, cycleWidth), Qt::black), 0);
    EXPECT_GT(CountNear(image, lineRect(3, textLeft, 200), QColor(0, 108, 0)), 10);
    EXPECT_EQ(CountNear(image, lineRect(3, textLeft, 200), QColor(200, 0, 0)), 0);

    Finish(*highlighter);
    EXPECT_LE(highlighter->SliceStatistics().longestSlice, 2000000 + 100000);
    EXPECT_TRUE(IsComment(panel.document()->findBlockByNumber(29999)));
    EXPECT_TRUE(panel.markedLines().contains(6 | CompileOutput::c_errorFlag));
    EXPECT_EQ(panel.lineCycles().value(25000), 12);

    // Scrolled down after the slices: the count of line 25000 beside it.
    panel.SetCursorToLine(25000, 0);
    QCoreApplication::processEvents();
    const QImage scrolled = panel.grab().toImage();
    EXPECT_GT(CountNear(scrolled, lineRect(25000, lineWidth, cycleWidth), Qt::black), 3);
    EXPECT_GT(CountNear(scrolled, lineRect(25000, textLeft, 200), QColor(0, 108, 0)), 10);
}
} // namespace
