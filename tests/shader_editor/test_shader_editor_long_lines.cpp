// A tab whose text is one very long line (a minified or generated shader): it shows, takes a
// letter, moves its caret and scrolls without laying the whole line out or colouring it, and
// what the panel paints of the line is its text.
#include "HighlightTestSupport.h"
#include "FakeEditorDelegate.h"
#include "LongLinePanelSupport.h"
#include "WidgetEnvironment.h"
#include "shader_editor/FindReplaceSearch.h"
#include "shader_editor/ShaderEditor.h"
#include "shader_editor/FindReplaceView.h"
#include "shader_editor/LongLineLayout.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderHighlighter.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QElapsedTimer>
#include <QImage>
#include <QInputMethodQueryEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace
{
testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new CWidgetAppEnvironment("test_shader_editor_long_lines"));

// A light function repeated on one line, its line ends made blanks, as a minifier leaves it.
QString OneLine(int characters)
{
    static const QString unit = QStringLiteral(
        "vec3 light(vec3 n, vec3 l) { float d = max(dot(n, l), 0.0); return vec3(d) * 0.5; } ");
    QString text;
    text.reserve(characters + unit.size());
    while (text.size() < characters)
        text += unit;
    text.truncate(characters);
    return text;
}

// A shown panel in a fixed monospace font, so that its pieces drawn by column and a line the
// text layout draws can be laid over each other.
std::unique_ptr<CShaderEditPanel> ShownPanel(const QString& text, const QString& fileName = QStringLiteral("x.vsh"))
{
    const QFont font(QStringLiteral("DejaVu Sans Mono"), 10);
    return ShownLongLinePanel(text, &font, QSize(640, 240), false, fileName);
}

// The advance of a blank in the document's font: every character of these tests' lines in the
// fixed-pitch font takes one.
qreal ColumnWidthOf(const CLongLineLayout* layout)
{
    return QFontMetricsF(layout->document()->defaultFont()).horizontalAdvance(QLatin1Char(' '));
}

// Whether the text layout was ever asked for the whole line, or the line coloured.
void ExpectNeitherLaidOutNorColoured(const QTextBlock& block)
{
    EXPECT_EQ(block.layout()->lineCount(), 0) << "the whole line was laid out";
    EXPECT_TRUE(block.layout()->formats().isEmpty()) << "the line was coloured";
}

// The dark pixels of the top text line of a viewport grab, from the left edge over width.
QImage Ink(const QImage& grab, int height, int width)
{
    QImage ink(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ink.setPixel(x, y, qGray(grab.pixel(x, y)) < 128 ? 0 : 255);
    return ink;
}

int Differences(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

int Inked(const QImage& a)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += qGray(a.pixel(x, y)) == 0;
    return count;
}

// What a panel shows of the start of its first line, laid over what a panel shows of a short
// line of the same characters drawn by the text layout, uncoloured.
void ExpectShowsLikeShortLine(CShaderEditPanel& panel, const QString& start)
{
    auto reference = ShownPanel(start);
    reference->setSyntaxMode(ESyntaxMode::PlainText);
    reference->SetCursorToLine(1, start.size()); // a caret at its end, out of the compared part
    QApplication::processEvents();
    const CLongLineLayout* layout = CLongLineLayout::Of(panel.document());
    const int height = int(layout->LineHeight());
    // The caret stands at the line's start in the long line: leave its first column out.
    const int width = int(ColumnWidthOf(layout) * (start.size() - 4));
    const int from = int(layout->TextLeft() + ColumnWidthOf(layout));
    const QImage shown = Ink(panel.viewport()->grab().toImage().copy(from, 0, width, height), height, width);
    const QImage expected =
        Ink(reference->viewport()->grab().toImage().copy(from, 0, width, height), height, width);
    ASSERT_GT(Inked(expected), width / 4) << "the reference shows no text";
    // Glyphs drawn from the same font at the same places: a few edge pixels may round apart.
    EXPECT_LE(Differences(shown, expected), Inked(expected) / 20);
}

TEST(ShaderEditorLongLines, OneLineOfAMegabyteTakesALetterAndShowsItWithoutLayingTheLineOut)
{
    const QString text = OneLine(1 << 20);
    auto panel = ShownPanel(text);
    const QTextBlock line = panel->document()->firstBlock();
    ExpectNeitherLaidOutNorColoured(line);
    panel->viewport()->repaint();
    ExpectShowsLikeShortLine(*panel, text.left(60));

    QTest::keyClick(panel.get(), Qt::Key_Home);
    QTest::keyClicks(panel.get(), QStringLiteral("Q"));
    panel->viewport()->repaint();
    EXPECT_EQ(panel->document()->firstBlock().length() - 1, text.size() + 1);
    EXPECT_EQ(panel->textCursor().position(), 1);
    ExpectNeitherLaidOutNorColoured(panel->document()->firstBlock());
    // The caret now stands after the letter: the letter and the text after it are shown.
    QTest::keyClick(panel.get(), Qt::Key_Home);
    panel->viewport()->repaint();
    auto reference = ShownPanel(QStringLiteral("Q") + text.left(59));
    ExpectShowsLikeShortLine(*panel, QStringLiteral("Q") + text.left(59));

    // The text view scrolls no further down than its one line.
    EXPECT_EQ(panel->verticalScrollBar()->maximum(), 0);
    // The notice tells the line and its length.
    ASSERT_FALSE(panel->LongLineNotice()->isHidden());
    EXPECT_TRUE(panel->LongLineNotice()->text().contains(QString::number(text.size() + 1)));
}

TEST(ShaderEditorLongLines, EndScrollsToTheCaretAndAClickPlacesItByColumn)
{
    const QString text = OneLine(300000);
    auto panel = ShownPanel(text);
    const CLongLineLayout* layout = CLongLineLayout::Of(panel->document());
    QTest::keyClick(panel.get(), Qt::Key_End);
    panel->viewport()->repaint();
    EXPECT_EQ(panel->textCursor().position(), text.size());
    const int caretX = int(layout->TextLeft() + text.size() * ColumnWidthOf(layout)) -
                       panel->horizontalScrollBar()->value();
    ASSERT_GT(caretX, 0);
    ASSERT_LT(caretX, panel->viewport()->width());
    // The caret is painted where its column is.
    const QImage shown = panel->viewport()->grab().toImage();
    int dark = 0;
    // Within a pixel of its column: the column's x is not a whole pixel.
    for (int x = caretX - 1; x <= caretX + 1; ++x)
    {
        int column = 0;
        for (int y = 2; y < int(layout->LineHeight()) - 2; ++y)
            column += qGray(shown.pixel(x, y)) < 128;
        dark = std::max(dark, column);
    }
    EXPECT_GT(dark, int(layout->LineHeight()) / 2);

    // A click a few columns left of the caret puts the caret at that character.
    const int column = text.size() - 7;
    const QPoint at(int(layout->TextLeft() + (column + 0.3) * ColumnWidthOf(layout)) -
                        panel->horizontalScrollBar()->value(),
                    int(layout->LineHeight() / 2));
    QTest::mouseClick(panel->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(panel->textCursor().position(), column);
    EXPECT_EQ(panel->PositionAt(at), column);
    ExpectNeitherLaidOutNorColoured(panel->document()->firstBlock());
}

// The keys that move by character, word or line, and delete, in a long line, by column.
TEST(ShaderEditorLongLines, KeysMoveAndDeleteByCharacterWordAndLine)
{
    const QString longLine = QStringLiteral("alpha beta, gamma") + QString(CLongLineLayout::c_longLine, QLatin1Char('x'));
    const QString text = QStringLiteral("short line\n") + longLine + QStringLiteral("\n\tend");
    struct SCase
    {
        const char* name;
        int start; // in the long line; -1: the column one past a tab stop
        QList<QPair<int, Qt::KeyboardModifiers>> keys;
        int position; // in the long line; below 0: in the line before, above its length: after
        QString lineAfter;
        int anchor = -1000;
    };
    const int lineStart = 11;
    const QList<SCase> cases = {
        {"right", 0, {{Qt::Key_Right, Qt::NoModifier}}, 1, longLine},
        {"left at the start goes to the line before", 0, {{Qt::Key_Left, Qt::NoModifier}}, -1, longLine},
        {"word right", 0, {{Qt::Key_Right, Qt::ControlModifier}}, 6, longLine},
        {"word right over a comma", 6, {{Qt::Key_Right, Qt::ControlModifier}, {Qt::Key_Right, Qt::ControlModifier}}, 12,
         longLine},
        // As in a short line: from inside the text to the indentation's end (here the start).
        {"word left goes to the indentation's end", 12, {{Qt::Key_Left, Qt::ControlModifier}}, 0, longLine},
        {"shift right selects", 2, {{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Right, Qt::ShiftModifier}}, 4,
         longLine, 2},
        {"delete", 0, {{Qt::Key_Delete, Qt::NoModifier}}, 0, longLine.mid(1)},
        {"delete word", 0, {{Qt::Key_Delete, Qt::ControlModifier}}, 0, longLine.mid(6)},
        {"backspace", 3, {{Qt::Key_Backspace, Qt::NoModifier}}, 2, longLine.left(2) + longLine.mid(3)},
        {"backspace word", 10, {{Qt::Key_Backspace, Qt::ControlModifier}}, 6, longLine.left(6) + longLine.mid(10)},
        {"up keeps the column", 4, {{Qt::Key_Up, Qt::NoModifier}}, 4 - lineStart, longLine},
        // Down to "\tend": the column one past the tab's stop is that of the "n".
        {"down keeps the column", -1, {{Qt::Key_Down, Qt::NoModifier}}, longLine.size() + 1 + 2, longLine},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto panel = ShownPanel(text);
        QTextCursor cursor = panel->textCursor();
        const int start = c.start >= 0 ? c.start : int(std::lround(CLongLineLayout::Of(panel->document())->TabDistance() /
                                                   ColumnWidthOf(CLongLineLayout::Of(panel->document())))) + 1;
        cursor.setPosition(lineStart + start);
        panel->setTextCursor(cursor);
        for (const auto& key : c.keys)
            QTest::keyClick(panel.get(), Qt::Key(key.first), key.second);
        EXPECT_EQ(panel->textCursor().position(), lineStart + c.position);
        if (c.anchor != -1000)
        {
            EXPECT_EQ(panel->textCursor().anchor(), lineStart + c.anchor);
        }
        EXPECT_EQ(panel->document()->findBlockByNumber(1).text(), c.lineAfter);
        ExpectNeitherLaidOutNorColoured(panel->document()->findBlockByNumber(1));
    }
}

// Letters, Backspace and Delete in a long line are the panel's own edits: they leave text, caret
// and undo steps as the text view leaves them in a short line of the same words.
TEST(ShaderEditorLongLines, EditsInALongLineDoWhatTheyDoInAShortLine)
{
    const QString head = QStringLiteral("vec3 a = b; float c");
    const QString tail = QStringLiteral(" = d;");
    const QString run(CLongLineLayout::c_longLine, QLatin1Char('x'));
    const auto textWith = [&](const QString& middle) { return QStringLiteral("first\n") + head + middle + tail + QStringLiteral("\nlast"); };
    const QString shortRun = QStringLiteral("xx");
    using SKeys = QList<QPair<int, Qt::KeyboardModifiers>>;
    struct SCase
    {
        const char* name;
        bool fromEnd; // the caret starts this many characters before the line's end, else after its start
        int start;
        SKeys keys;
        int undos = 0;
        bool overwrite = false;
    };
    const QList<SCase> cases = {
        {"letters", false, 4, {{Qt::Key_Q, Qt::NoModifier}, {Qt::Key_R, Qt::ShiftModifier}, {Qt::Key_5, Qt::NoModifier}}},
        {"letters taken back at once", false, 4, {{Qt::Key_Q, Qt::NoModifier}, {Qt::Key_R, Qt::NoModifier}}, 1},
        {"a blank and letters taken back", false, 4,
         {{Qt::Key_Q, Qt::NoModifier}, {Qt::Key_Space, Qt::NoModifier}, {Qt::Key_R, Qt::NoModifier}}, 1},
        {"a letter over a selection", false, 2, {{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Z, Qt::NoModifier}}},
        {"a letter over a selection taken back", false, 2,
         {{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Z, Qt::NoModifier}}, 1},
        {"overwrite", false, 1, {{Qt::Key_Q, Qt::NoModifier}, {Qt::Key_R, Qt::NoModifier}}, 0, true},
        {"overwrite at the end", true, 0, {{Qt::Key_Q, Qt::NoModifier}}, 0, true},
        {"backspace at the start joins the line before", false, 0, {{Qt::Key_Backspace, Qt::NoModifier}}},
        {"shift backspace", false, 3, {{Qt::Key_Backspace, Qt::ShiftModifier}}},
        {"backspace over a selection", false, 2, {{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Backspace, Qt::NoModifier}}},
        {"backspaces taken back", false, 6, {{Qt::Key_Backspace, Qt::NoModifier}, {Qt::Key_Backspace, Qt::NoModifier}}, 1},
        {"delete at the end joins the line after", true, 0, {{Qt::Key_Delete, Qt::NoModifier}}},
        {"delete over a selection", false, 5, {{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Delete, Qt::NoModifier}}},
        {"delete word over a selection", false, 5, {{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Delete, Qt::ControlModifier}}},
        {"delete word at the end", true, 0, {{Qt::Key_Delete, Qt::ControlModifier}}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        struct SResult
        {
            QString text;
            int position = 0;
            int anchor = 0;
        };
        // The long line's run of x is shown as the short line's, and positions past it moved back.
        const auto typedInto = [&](const QString& middle)
        {
            auto panel = ShownPanel(textWith(middle));
            panel->setOverwriteMode(c.overwrite);
            const QTextBlock line = panel->document()->findBlockByNumber(1);
            QTextCursor cursor = panel->textCursor();
            cursor.setPosition(c.fromEnd ? line.position() + line.length() - 1 - c.start : line.position() + c.start);
            panel->setTextCursor(cursor);
            for (const auto& key : c.keys)
                QTest::keyClick(panel.get(), Qt::Key(key.first), key.second);
            for (int i = 0; i < c.undos; ++i)
                panel->undo();
            const int runEnd = 6 + head.size() + middle.size();
            const auto toShort = [&](int position)
            { return position >= runEnd ? position - int(middle.size() - shortRun.size()) : position; };
            SResult result;
            result.text = panel->toPlainText();
            const int at = result.text.indexOf(middle);
            if (at >= 0)
                result.text.replace(at, middle.size(), shortRun);
            result.position = toShort(panel->textCursor().position());
            result.anchor = toShort(panel->textCursor().anchor());
            if (middle == run)
                for (QTextBlock block = panel->document()->begin(); block.isValid(); block = block.next())
                    if (CLongLineLayout::IsLong(block))
                        ExpectNeitherLaidOutNorColoured(block);
            return result;
        };
        const SResult expected = typedInto(shortRun);
        const SResult got = typedInto(run);
        EXPECT_EQ(got.text, expected.text);
        EXPECT_EQ(got.position, expected.position);
        EXPECT_EQ(got.anchor, expected.anchor);
    }
}

// An input method places its window at the caret of a long line as at that of a short one.
TEST(ShaderEditorLongLines, TheInputMethodFindsTheCaretOfALongLine)
{
    const QString longLine = QString(3 * CLongLineLayout::c_longLine, QLatin1Char('y'));
    auto panel = ShownPanel(QStringLiteral("short\n") + longLine + QStringLiteral("\nend"));
    const int lineStart = 6;
    // Asked as an input method asks the widget with the focus.
    const auto ask = [&](Qt::InputMethodQuery query)
    {
        QInputMethodQueryEvent event(query);
        QCoreApplication::sendEvent(panel.get(), &event);
        return event.value(query);
    };
    const auto rectAt = [&](int position, Qt::InputMethodQuery query = Qt::ImCursorRectangle)
    {
        QTextCursor cursor = panel->textCursor();
        cursor.setPosition(position);
        panel->setTextCursor(cursor);
        const QVariant answer = ask(query);
        EXPECT_EQ(answer.userType(), QMetaType::QRectF);
        return answer.toRectF();
    };
    const QRectF shortStart = rectAt(0);
    const CLongLineLayout* layout = CLongLineLayout::Of(panel->document());
    const qreal column = ColumnWidthOf(layout);
    struct SCase
    {
        const char* name;
        int column;
    };
    for (const SCase& c : {SCase{"start", 0}, SCase{"in the first view", 10}, SCase{"far along", 2 * CLongLineLayout::c_longLine}})
    {
        SCOPED_TRACE(c.name);
        const QRectF at = rectAt(lineStart + c.column);
        // The caret is scrolled into view: its rectangle stands in the view, a line below the
        // short line's, as many columns from the line's start as the caret.
        EXPECT_GE(at.left(), 0);
        EXPECT_LE(at.right(), panel->viewport()->width());
        EXPECT_NEAR(at.top(), shortStart.top() + layout->LineHeight(), 1.0);
        EXPECT_NEAR(at.height(), shortStart.height(), 1.0);
        EXPECT_NEAR(at.left() + panel->horizontalScrollBar()->value(), shortStart.left() + c.column * column, 1.0);
    }
    QTextCursor selection = panel->textCursor();
    selection.setPosition(lineStart + 4);
    selection.setPosition(lineStart + 9, QTextCursor::KeepAnchor);
    panel->setTextCursor(selection);
    EXPECT_NEAR(ask(Qt::ImAnchorRectangle).toRectF().left() + 5 * column,
                ask(Qt::ImCursorRectangle).toRectF().left(), 1.0);
    ExpectNeitherLaidOutNorColoured(panel->document()->findBlockByNumber(1));
}

// A long line is left uncoloured but passes on the state its comments leave.
TEST(ShaderEditorLongLines, TheLineAfterALongLineIsColouredFromTheStateItLeaves)
{
    const QString longLine = OneLine(CLongLineLayout::c_longLine + 10) + QStringLiteral(" /* opened");
    const QString text = QStringLiteral("int a;\n") + longLine + QStringLiteral("\nint b; */ float c;");
    auto panel = ShownPanel(text);
    const QTextBlock after = panel->document()->findBlockByNumber(2);
    ExpectNeitherLaidOutNorColoured(after.previous());
    // The comment format's colour (a fresh HOME keeps the defaults).
    const QColor comment(0, 108, 0);
    const auto formatAt = [&](int position)
    {
        for (const QTextLayout::FormatRange& range : after.layout()->formats())
            if (position >= range.start && position < range.start + range.length)
                return range.format;
        return QTextCharFormat();
    };
    EXPECT_EQ(formatAt(0).foreground().color(), comment) << "int b; lies in the comment";
    EXPECT_NE(formatAt(11).foreground().color(), comment) << "float lies after it";
    EXPECT_NE(formatAt(11).foreground().style(), Qt::NoBrush) << "float is coloured as a type";
}

// The view scrolls as far as the long line reaches, whatever edit made it longer or shorter:
// one within the line, or one over the whole text (Select All and a paste, Delete or Undo).
TEST(ShaderEditorLongLines, TheViewScrollsAsFarAsTheLineReachesAfterEveryEdit)
{
    struct SCase
    {
        const char* name;
        int before;
        int after; // characters of the line after the edit
        std::function<void(CShaderEditPanel&, const QString&)> edit;
    };
    const auto pasteOverAll = [](CShaderEditPanel& panel, const QString& text)
    {
        panel.selectAll();
        panel.insertPlainText(text);
    };
    const std::vector<SCase> cases = {
        {"a long line pasted over a longer one", 300000, 3000, pasteOverAll},
        {"a long line pasted over a shorter one", 3000, 300000, pasteOverAll},
        {"a short line pasted over a long one", 300000, 20, pasteOverAll},
        {"all deleted", 300000, 0,
         [](CShaderEditPanel& panel, const QString&)
         {
             panel.selectAll();
             QTest::keyClick(&panel, Qt::Key_Delete);
         }},
        {"all deleted and taken back", 300000, 300000,
         [](CShaderEditPanel& panel, const QString&)
         {
             panel.selectAll();
             QTest::keyClick(&panel, Qt::Key_Delete);
             QApplication::processEvents();
             panel.undo();
         }},
        {"a long line pasted over a longer one and taken back", 300000, 300000,
         [&](CShaderEditPanel& panel, const QString& text)
         {
             pasteOverAll(panel, text.left(3000));
             QApplication::processEvents();
             panel.undo();
         }},
        {"Replace All making every vec3 a v", 300000,
         QString(OneLine(300000)).replace(QStringLiteral("vec3"), QStringLiteral("v")).size(),
         [](CShaderEditPanel& panel, const QString&)
         {
             CFindReplaceSearch::ReplaceAll(*panel.document(), QStringLiteral("vec3"),
                                            FindOptFlags(eFindTextual), QStringLiteral("v"));
         }},
        {"part of the line deleted", 300000, 3000,
         [](CShaderEditPanel& panel, const QString&)
         {
             QTextCursor cursor(panel.document());
             cursor.setPosition(3000);
             cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
             cursor.removeSelectedText();
         }},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto panel = ShownPanel(OneLine(c.before));
        c.edit(*panel, OneLine(std::max(c.after, 1)));
        QApplication::processEvents();
        ASSERT_EQ(panel->document()->firstBlock().length() - 1, c.after);
        const CLongLineLayout* layout = CLongLineLayout::Of(panel->document());
        // The view reaches the end of the line and a few columns past it, not the width the
        // line had before.
        const qreal lineWidth = 2 * layout->TextLeft() + c.after * ColumnWidthOf(layout);
        const int viewWidth = panel->viewport()->width();
        const QScrollBar* bar = panel->horizontalScrollBar();
        EXPECT_GE(bar->maximum() + viewWidth, int(lineWidth) - 2 * ColumnWidthOf(layout))
            << "the end of the line cannot be scrolled to";
        EXPECT_LE(bar->maximum() + viewWidth, std::max(viewWidth, int(lineWidth + 4 * ColumnWidthOf(layout))))
            << "the view scrolls past the end of the line";
        // End shows the caret.
        QTest::keyClick(panel.get(), Qt::Key_End);
        QApplication::processEvents();
        const qreal caretX =
            layout->TextLeft() +
            layout->XAt(panel->textCursor().block(), panel->textCursor().positionInBlock()) -
            bar->value();
        EXPECT_GE(caretX, 0);
        EXPECT_LE(caretX, viewWidth);
    }
}

// The find highlights handed to a long line are those of its part in view.
TEST(ShaderEditorLongLines, OnlyThePartInViewOfALongLineIsSearchedForHighlights)
{
    const QString text = OneLine(200000);
    auto panel = ShownPanel(text);
    const std::vector<SFindRange> ranges = CFindReplaceView::ShownRanges(*panel);
    ASSERT_EQ(ranges.size(), 1u);
    const CLongLineLayout* layout = CLongLineLayout::Of(panel->document());
    const int columns = int(panel->viewport()->width() / ColumnWidthOf(layout));
    EXPECT_EQ(ranges[0].start, 0);
    EXPECT_LE(ranges[0].end - ranges[0].start, columns + 1);
    EXPECT_GE(ranges[0].end - ranges[0].start, columns - 2);
}

// The text kept is the user's: a letter typed and taken back saves the bytes read.
TEST(ShaderEditorLongLines, ALetterTypedAndTakenBackSavesTheBytesRead)
{
    const QByteArray bytes = OneLine(100000).toUtf8() + "\r\n";
    auto panel = std::make_unique<CShaderEditPanel>(nullptr, QStringLiteral("x.vsh"));
    panel->resize(400, 200);
    ASSERT_TRUE(panel->SetContentFromFile(bytes));
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    QTest::keyClick(panel.get(), Qt::Key_End);
    QTest::keyClick(panel.get(), Qt::Key_Up);
    QTest::keyClicks(panel.get(), QStringLiteral("z"));
    QTest::keyClick(panel.get(), Qt::Key_Backspace);
    QByteArray saved;
    ASSERT_TRUE(panel->BytesToSave(true, saved));
    EXPECT_EQ(saved, bytes);
    // Shortened under the limit, the line is laid out and coloured again, and the notice goes.
    QTextCursor cursor = panel->textCursor();
    cursor.select(QTextCursor::Document);
    cursor.insertText(QStringLiteral("float x;"));
    panel->viewport()->repaint();
    QApplication::processEvents();
    EXPECT_GT(panel->document()->firstBlock().layout()->lineCount(), 0);
    EXPECT_FALSE(panel->document()->firstBlock().layout()->formats().isEmpty());
    EXPECT_TRUE(panel->LongLineNotice()->isHidden());
}
} // namespace

namespace
{
// Files as shader authors have them, each command of the Edit and Find menus run on each: the
// text stays what the commands make of it, and no long line is laid out whole or coloured on
// the way. MOX_WALK_MIB=n walks files of n MiB (1 by default) and prints what each command took.
struct SWalkFile
{
    const char* name;
    QByteArray bytes;
};

QList<SWalkFile> WalkFiles(int bytes)
{
    QByteArray minified = OneLine(bytes).toUtf8();
    QByteArray array = "const float table[] = float[](";
    for (int i = 0; array.size() < bytes; ++i)
        array += QByteArray::number(i % 1000) + ".125, ";
    array += "0.0);\nvoid main() { gl_FragColor = vec4(table[0]); }\n";
    QByteArray comments;
    while (comments.size() < bytes)
        comments += "// " + QByteArray(3000, 'c') + "\n    float x = 1.0; /* " + QByteArray(2500, 'k') + " */\n";
    QByteArray mixed;
    const char* const ends[] = {"\n", "\r\n", "\r"};
    for (int i = 0; mixed.size() < bytes; ++i)
        mixed += (i % 7 == 0 ? OneLine(5000).toUtf8() : QByteArray("    c.rgb *= fog;")) + ends[i % 3];
    return {{"minified", minified}, {"generated array", array}, {"long comments", comments}, {"mixed line ends", mixed}};
}

TEST(ShaderEditorLongLines, EveryEditAndFindCommandOnFilesAsAuthorsHaveThem)
{
    const int mib = std::max(1, qEnvironmentVariableIntValue("MOX_WALK_MIB"));
    const bool verbose = qEnvironmentVariableIsSet("MOX_WALK_MIB");
    for (const SWalkFile& file : WalkFiles(mib << 20))
    {
        SCOPED_TRACE(file.name);
        CFakeEditorDelegate delegate;
        CShaderEditor editor(CShaderEditor::Tabbed, &delegate);
        editor.resize(800, 500);
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        CShaderEditPanel* panel = editor.AddTab(QStringLiteral("walk.fsh"), QByteArray(), QString());
        ASSERT_TRUE(panel->SetContentFromFile(file.bytes));
        const auto check = [&](const char* command, const std::function<void()>& run)
        {
            QElapsedTimer clock;
            clock.start();
            run();
            panel->viewport()->repaint();
            QApplication::processEvents();
            if (verbose)
                std::printf("%s / %s: %.1f ms\n", file.name, command, clock.nsecsElapsed() / 1e6);
            // The manual's length: a line of more than 2,000 characters is not laid out whole.
            for (QTextBlock block = panel->document()->begin(); block.isValid(); block = block.next())
            {
                if (block.length() - 1 <= 2000)
                    continue;
                ASSERT_EQ(block.layout()->lineCount(), 0) << command << ": line " << block.blockNumber() + 1;
                ASSERT_TRUE(block.layout()->formats().isEmpty()) << command << ": line " << block.blockNumber() + 1;
            }
        };
        const QString before = panel->toPlainText();
        const auto selectMiddle = [&]
        {
            QTextCursor cursor = panel->textCursor();
            cursor.setPosition(before.size() / 2);
            cursor.setPosition(before.size() / 2 + 40, QTextCursor::KeepAnchor);
            panel->setTextCursor(cursor);
        };
        check("select all", [&] { editor.OnSelectAll(); });
        EXPECT_EQ(panel->textCursor().selectedText().size(), before.size());
        check("copy", [&] { editor.OnCopy(); });
        check("middle selected", selectMiddle);
        const QString cut = panel->textCursor().selectedText();
        check("cut", [&] { editor.OnCut(); });
        EXPECT_EQ(panel->document()->characterCount() - 1, before.size() - cut.size());
        check("paste", [&] { editor.OnPaste(); });
        EXPECT_EQ(panel->toPlainText(), before);
        check("undo", [&] { editor.OnUndo(); });
        check("redo", [&] { editor.OnRedo(); });
        EXPECT_EQ(panel->toPlainText(), before);
        check("middle selected", selectMiddle);
        check("delete", [&] { editor.OnDelete(); });
        check("undo", [&] { editor.OnUndo(); });
        check("middle selected", selectMiddle);
        check("comment", [&] { editor.OnCommentSelection(); });
        EXPECT_NE(panel->toPlainText(), before);
        check("undo", [&] { editor.OnUndo(); });
        EXPECT_EQ(panel->toPlainText(), before);
        check("middle selected", selectMiddle);
        check("uncomment", [&] { editor.OnUncommentSelection(); });
        QTextCursor found;
        check("find next", [&] {
            found = CFindReplaceSearch::FindStep(*panel->document(), panel->textCursor(), QStringLiteral("vec3"),
                                                 FindOptFlags(eFindTextual | eFindForward | eFindWrapAround));
            if (!found.isNull())
                panel->setTextCursor(found);
        });
        check("find previous", [&] {
            found = CFindReplaceSearch::FindStep(*panel->document(), panel->textCursor(), QStringLiteral("float"),
                                                 FindOptFlags(eFindTextual | eFindBackward | eFindWrapAround));
            if (!found.isNull())
                panel->setTextCursor(found);
        });
        int replaced = 0;
        check("replace all", [&] {
            replaced = CFindReplaceSearch::ReplaceAll(*panel->document(), QStringLiteral("float"), FindOptFlags(eFindTextual),
                                                      QStringLiteral("half"));
        });
        check("undo", [&] { editor.OnUndo(); });
        EXPECT_EQ(panel->toPlainText(), before);
        QByteArray saved;
        ASSERT_TRUE(panel->BytesToSave(true, saved));
        EXPECT_EQ(saved, file.bytes) << "the bytes saved are those read";
        editor.OnCloseAllTabs(false);
    }
}
} // namespace

namespace
{
// The dark pixels of the caret's column, within a pixel of x, in the text line at top.
int CaretInk(CShaderEditPanel& panel, int x, int top, int height)
{
    const QImage shown = panel.viewport()->grab().toImage();
    int dark = 0;
    for (int at = x - 1; at <= x + 1; ++at)
    {
        int column = 0;
        for (int y = top + 2; y < top + height - 2; ++y)
            column += qGray(shown.pixel(at, y)) < 128;
        dark = std::max(dark, column);
    }
    return dark;
}
} // namespace

// The panel blinks the caret of a long line itself; it is shown at once after a blank typed, and
// the caret of a short line blinks again as the text view blinks it.
TEST(ShaderEditorLongLines, TheCaretBlinksInALongLineAndAfterLeavingIt)
{
    const QString text = OneLine(300000) + QStringLiteral("\nshort");
    auto panel = ShownPanel(text);
    const CLongLineLayout* layout = CLongLineLayout::Of(panel->document());
    const int height = int(layout->LineHeight());
    QApplication::setCursorFlashTime(300);
    QTest::keyClick(panel.get(), Qt::Key_End);
    // A blank: no ink of a letter beside the caret.
    QTest::keyClick(panel.get(), Qt::Key_Space);
    ASSERT_EQ(panel->textCursor().position(), 300001);
    const int caretX = int(layout->TextLeft() + (300000 + 1) * ColumnWidthOf(layout)) -
                       panel->horizontalScrollBar()->value();
    ASSERT_GT(caretX, 0);
    ASSERT_LT(caretX, panel->viewport()->width());
    EXPECT_GT(CaretInk(*panel, caretX, 0, height), height / 2) << "not shown after the blank";
    EXPECT_TRUE(QTest::qWaitFor([&] { return CaretInk(*panel, caretX, 0, height) < height / 4; }, 5000))
        << "the caret of the long line does not blink off";
    EXPECT_TRUE(QTest::qWaitFor([&] { return CaretInk(*panel, caretX, 0, height) > height / 2; }, 5000))
        << "the caret of the long line does not blink on again";

    QTest::keyClick(panel.get(), Qt::Key_Down);
    QTest::keyClick(panel.get(), Qt::Key_Home);
    const QRect shortCaret = panel->cursorRect();
    const auto shortInk = [&] { return CaretInk(*panel, shortCaret.center().x(), shortCaret.top(), shortCaret.height()); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return shortInk() < shortCaret.height() / 4; }, 5000)) << "the short line's caret does not blink off";
    EXPECT_TRUE(QTest::qWaitFor([&] { return shortInk() > shortCaret.height() / 2; }, 5000))
        << "the short line's caret does not blink on";
    QApplication::setCursorFlashTime(0);
}

// A guard: after edits of the only line of a text and their undos, the wheel keeps that line in
// view: the text view has nothing below it to scroll to.
TEST(ShaderEditorLongLines, TheWheelKeepsTheOnlyLineInViewAfterEditsAndUndos)
{
    auto panel = ShownPanel(OneLine(1 << 20));
    QTextCursor middle = panel->textCursor();
    middle.setPosition(1 << 19);
    panel->setTextCursor(middle);
    QTest::keyClicks(panel.get(), QStringLiteral("abc def"));
    QTest::keyClick(panel.get(), Qt::Key_Backspace);
    QTest::keyClick(panel.get(), Qt::Key_Delete, Qt::ControlModifier);
    for (int i = 0; i < 3; ++i)
    {
        panel->undo();
        QApplication::processEvents();
    }
    panel->redo();
    QApplication::processEvents();
    panel->selectAll();
    panel->cut();
    QApplication::processEvents();
    panel->undo();
    QApplication::processEvents();
    for (int i = 0; i < 5; ++i)
    {
        QWheelEvent wheel(QPointF(50, 20), panel->viewport()->mapToGlobal(QPoint(50, 20)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(panel->viewport(), &wheel);
        QApplication::processEvents();
    }
    EXPECT_EQ(panel->verticalScrollBar()->value(), 0);
    // The line is drawn.
    const QImage shown = panel->viewport()->grab().toImage();
    const CLongLineLayout* layout = CLongLineLayout::Of(panel->document());
    const QImage ink = Ink(shown.copy(0, 0, shown.width(), int(layout->LineHeight())), int(layout->LineHeight()), shown.width());
    EXPECT_GT(Inked(ink), shown.width() / 4);
}
