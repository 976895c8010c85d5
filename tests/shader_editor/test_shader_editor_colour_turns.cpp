// Several texts colouring in the background share the turns of the event loop: one slice of one
// of them per turn, the text whose view is shown ahead of those behind, so that many large tabs
// open cost a turn no more than one does. The slices' clock is a fake one that advances a fixed
// step each time it is read, so a slice colours a known, small number of lines.
#include "FakeEditorDelegate.h"
#include "PixelsNear.h"
#include "WidgetEnvironment.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"
#include "shader_editor/ShaderHighlighter.h"

#include <QCoreApplication>
#include <QImage>
#include <QPlainTextDocumentLayout>
#include <QTabBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <functional>
#include <memory>
#include <vector>

namespace
{
const bool c_environment =
    (testing::AddGlobalTestEnvironment(new CWidgetAppEnvironment("test_shader_editor_colour_turns")), true);

const QColor c_commentColour(0, 108, 0);
constexpr qint64 c_step = 1000000;    // each look at the clock: 1 ms
constexpr qint64 c_budget = 20000000; // a slice: 20 ms, some twenty lines
constexpr int c_turnBound = 1000000;

QString CommentedShader(int lines)
{
    QString text;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("    a += b; // line %1\n").arg(i);
    return text;
}

// The line's trailing comment has the comment colour: the line has been coloured.
bool IsColoured(const QTextBlock& block)
{
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        if (range.format.foreground().color() == c_commentColour)
            return true;
    return false;
}

void UseFakeClock(CShaderHighlighter& highlighter)
{
    auto now = std::make_shared<qint64>(0);
    highlighter.SetSliceBudget(c_budget, [now] { return *now += c_step; });
}

// A document with the layout an editor gives it, coloured in the background, its first lines
// in view; whether its view is shown is up to the test.
struct SText
{
    QTextDocument document;
    CShaderHighlighter highlighter;
    bool shown = true;

    explicit SText(int lines) : highlighter(&document, ESyntaxMode::GLSL)
    {
        document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
        highlighter.SetVisibleBlocks([] { return std::make_pair(0, 20); });
        highlighter.SetShown([this] { return shown; });
        highlighter.SetBackgroundColouring(true);
        UseFakeClock(highlighter);
        document.setPlainText(CommentedShader(lines));
    }
    int Slices() const { return highlighter.SliceStatistics().slices; }
};

int SlicesOf(const std::vector<std::unique_ptr<SText>>& texts)
{
    int slices = 0;
    for (const auto& text : texts)
        slices += text ? text->Slices() : 0;
    return slices;
}

bool AnyPending(const std::vector<std::unique_ptr<SText>>& texts)
{
    for (const auto& text : texts)
        if (text && text->highlighter.IsColouringPending())
            return true;
    return false;
}
} // namespace

// Three texts waiting at once: each turn of the event loop runs at most one slice among them
// all, every text still ends wholly coloured, and one freed midway leaves the others going.
TEST(ColourTurns, EachTurnRunsOneSliceAmongAllTextsAndEveryTextEndsColoured)
{
    ASSERT_TRUE(c_environment);
    std::vector<std::unique_ptr<SText>> texts;
    for (int i = 0; i < 3; ++i)
        texts.push_back(std::make_unique<SText>(3000));
    for (const auto& text : texts)
        ASSERT_TRUE(text->highlighter.IsColouringPending());

    int turns = 0;
    while (AnyPending(texts) && turns < c_turnBound)
    {
        QCoreApplication::processEvents();
        ++turns;
        ASSERT_LE(SlicesOf(texts), turns + 1) << "after " << turns << " turns";
        if (turns == 30)
            texts[1].reset();
    }
    EXPECT_FALSE(AnyPending(texts));
    for (int i : {0, 2})
    {
        SCOPED_TRACE(i);
        EXPECT_TRUE(IsColoured(texts[i]->document.lastBlock().previous()));
        EXPECT_GT(texts[i]->Slices(), 10);
    }
}

// The text shown is coloured first: one behind runs no slice while it waits, then takes its
// turns; a text brought to view midway goes ahead of the other, now behind.
TEST(ColourTurns, TheShownTextGoesFirstAndTheOneBehindFollows)
{
    ASSERT_TRUE(c_environment);
    SText front(2000);
    SText behind(2000);
    behind.shown = false;

    int turns = 0;
    for (; front.highlighter.IsColouringPending() && turns < c_turnBound; ++turns)
    {
        QCoreApplication::processEvents();
        ASSERT_EQ(behind.Slices(), 0) << "after " << turns << " turns";
    }
    EXPECT_FALSE(front.highlighter.IsColouringPending());
    EXPECT_TRUE(IsColoured(front.document.lastBlock().previous()));
    EXPECT_FALSE(IsColoured(behind.document.findBlockByNumber(1000)));

    // Now both wait again; the one behind comes to view after a few slices of the other.
    front.highlighter.RehighlightInBackground();
    ASSERT_TRUE(QTest::qWaitFor([&] { return behind.Slices() >= 3; }, 60000));
    behind.shown = true;
    front.shown = false;
    const int frontSlices = front.Slices();
    for (turns = 0; behind.highlighter.IsColouringPending() && turns < c_turnBound; ++turns)
    {
        QCoreApplication::processEvents();
        ASSERT_EQ(front.Slices(), frontSlices) << "after " << turns << " turns";
    }
    EXPECT_TRUE(IsColoured(behind.document.lastBlock().previous()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !front.highlighter.IsColouringPending(); }, 60000));
}

namespace
{
CShaderHighlighter* HighlighterOf(CShaderEditPanel* panel)
{
    return panel->document()->findChild<CShaderHighlighter*>();
}
} // namespace

// Two large tabs in the shown editor: the tab behind runs no slice while the one in front is
// coloured, and clicked to the front, scrolled far past what was coloured on opening, its first
// paint shows the lines in view in their colours.
TEST(ColourTurnsEditor, TheTabBehindWaitsAndShowsItsColoursWhenBroughtToFront)
{
    ASSERT_TRUE(c_environment);
    CFakeEditorDelegate delegate;
    CShaderEditor editor(CShaderEditor::Tabbed, &delegate);
    editor.resize(700, 500);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    const QByteArray text = CommentedShader(20000).toUtf8();
    CShaderEditPanel* behind = editor.AddTab(QStringLiteral("behind.fsh"), text, QString());
    CShaderEditPanel* front = editor.AddTab(QStringLiteral("front.fsh"), text, QString());
    ASSERT_EQ(editor.CurrentEditPanel(), front);
    UseFakeClock(*HighlighterOf(behind));
    UseFakeClock(*HighlighterOf(front));
    ASSERT_TRUE(HighlighterOf(behind)->IsColouringPending());

    // Far down, out of what the tab coloured when it was opened.
    const int line = 15000;
    behind->SetCursorToLine(line, 0);

    for (int turns = 0; turns < 200; ++turns)
    {
        QCoreApplication::processEvents();
        ASSERT_TRUE(HighlighterOf(front)->IsColouringPending());
        ASSERT_EQ(HighlighterOf(behind)->SliceStatistics().slices, 0) << "after " << turns << " turns";
    }
    ASSERT_GT(HighlighterOf(front)->SliceStatistics().slices, 50);
    ASSERT_FALSE(IsColoured(behind->document()->findBlockByNumber(line - 1)));

    auto* tabs = editor.findChild<QTabBar*>();
    ASSERT_TRUE(tabs);
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(0).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return behind->isVisible(); }, 10000));
    ASSERT_EQ(editor.CurrentEditPanel(), behind);

    const QImage image = behind->grab().toImage();
    const QRect caret = behind->cursorRect();
    ASSERT_TRUE(behind->viewport()->rect().contains(caret.center()));
    const QRect lineRect(behind->viewport()->geometry().left(), behind->viewport()->geometry().top() + caret.top(),
                         behind->viewport()->width(), caret.height());
    EXPECT_GT(CountNear(image, lineRect, c_commentColour), 10) << "line " << line << " shown uncoloured";
    EXPECT_TRUE(IsColoured(behind->document()->findBlockByNumber(line - 1)));

    // Now in front, it takes the turns; the other, behind, waits.
    const int frontSlices = HighlighterOf(front)->SliceStatistics().slices;
    const int behindSlices = HighlighterOf(behind)->SliceStatistics().slices;
    for (int turns = 0; turns < 50 && HighlighterOf(behind)->IsColouringPending(); ++turns)
        QCoreApplication::processEvents();
    EXPECT_GT(HighlighterOf(behind)->SliceStatistics().slices, behindSlices);
    EXPECT_EQ(HighlighterOf(front)->SliceStatistics().slices, frontSlices);
}
