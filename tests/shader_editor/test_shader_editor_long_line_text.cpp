// A long line holds text as authors write it: Japanese, an emoji, letters with combining accents,
// a character of two UTF-16 units, tabs. Each test does the same keys or clicks in a long line
// and in a short line of the same words and expects the same text, caret and pixels.
#include "ClickSupport.h"
#include "WidgetEnvironment.h"
#include "shader_editor/FindReplaceDelegate.h"
#include "shader_editor/FindReplaceDialog.h"
#include "shader_editor/LongLineLayout.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/SyntaxMode.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new CWidgetAppEnvironment("test_shader_editor_long_line_text"));

// The words of the line the tests work in: an accent as a letter of its own and as a combining
// mark, Japanese, an emoji, a tab, four combining marks on one letter, U+1D400 (two units).
const QString& Words()
{
    static const QString words = QString::fromUtf8(u8"float café = 1.0; // 日本 😀\tcafe\u0301 = 2.0; "
                                                   u8"// 日本語のコメント a\u0301\u0300\u0302\u0303 float \U0001D400 Zeta = 1.0;");
    return words;
}

// Blanks and letters that make a line of the words long.
QString Filler(int characters)
{
    static const QString unit = QStringLiteral(" vec3 n = normalize(v);");
    QString filler;
    while (filler.size() < characters)
        filler += unit;
    filler.truncate(characters);
    return filler;
}

// The position in the words of the n-th occurrence of what.
int At(const QString& what, int n = 0)
{
    int at = -1;
    for (int i = 0; i <= n; ++i)
        at = Words().indexOf(what, at + 1);
    EXPECT_GE(at, 0) << what.toStdString();
    return at;
}

// The two panels of a case: the words on a long line and on a short one, a line after them.
struct SPair
{
    std::unique_ptr<CShaderEditPanel> longLine;
    std::unique_ptr<CShaderEditPanel> shortLine;
};

constexpr int c_longFiller = CLongLineLayout::c_longLine + 50;
constexpr int c_shortFiller = 20;

SPair Panels(EFont font, const QString& before = QString(), const QString& after = QStringLiteral("\nend"))
{
    const QString words = before + Words();
    SPair pair{ShownPanel(words + Filler(c_longFiller) + after, font),
               ShownPanel(words + Filler(c_shortFiller) + after, font)};
    const int line = before.count(QLatin1Char('\n'));
    EXPECT_TRUE(CLongLineLayout::IsLong(pair.longLine->document()->findBlockByNumber(line)));
    EXPECT_FALSE(CLongLineLayout::IsLong(pair.shortLine->document()->findBlockByNumber(line)));
    return pair;
}

int FillerOf(const QPlainTextEdit& panel, const SPair& pair)
{
    return &panel == static_cast<const QPlainTextEdit*>(pair.longLine.get()) ? c_longFiller : c_shortFiller;
}

// A key as the user gives it: to the widget with the focus.
void Press(QPlainTextEdit& panel, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : &panel, key, modifiers);
}

// The first line's text without the filler, the caret and anchor as positions in it (a place in
// the filler as its start).
struct SState
{
    QString text;
    int position = 0;
    int anchor = 0;
    bool operator==(const SState& other) const
    {
        return text == other.text && position == other.position && anchor == other.anchor;
    }
};

std::ostream& operator<<(std::ostream& out, const SState& state)
{
    return out << '"' << state.text.toStdString() << "\" caret " << state.position << " anchor " << state.anchor;
}

SState StateOf(QPlainTextEdit& panel, int fillerLength)
{
    const QString line = panel.document()->firstBlock().text();
    const int kept = std::max(0, line.size() - fillerLength);
    const auto clip = [&](int position) { return std::min(position, kept); };
    return {line.left(kept), clip(panel.textCursor().position()), clip(panel.textCursor().anchor())};
}

// The dark pixels of a strip of a viewport grab.
QImage Ink(const QImage& grab, const QRect& strip)
{
    QImage ink(strip.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < strip.height(); ++y)
        for (int x = 0; x < strip.width(); ++x)
            ink.setPixel(x, y, qGray(grab.pixel(strip.left() + x, strip.top() + y)) < 160 ? 0 : 255);
    return ink;
}

int Inked(const QImage& ink)
{
    int count = 0;
    for (int y = 0; y < ink.height(); ++y)
        for (int x = 0; x < ink.width(); ++x)
            count += qGray(ink.pixel(x, y)) == 0;
    return count;
}

// The pixels that differ, and the columns where they do.
int Differences(const QImage& a, const QImage& b, std::vector<int>* columns = nullptr)
{
    int count = 0;
    for (int x = 0; x < a.width(); ++x)
    {
        int inColumn = 0;
        for (int y = 0; y < a.height(); ++y)
            inColumn += a.pixel(x, y) != b.pixel(x, y);
        if (inColumn && columns)
            columns->push_back(x);
        count += inColumn;
    }
    return count;
}

// The viewport x of a position of the first line of a panel showing it as a short line.
QRect ShortCaretRect(CShaderEditPanel& panel, int position)
{
    QTextCursor cursor = panel.textCursor();
    cursor.setPosition(position);
    return panel.cursorRect(cursor);
}
} // namespace

// What a long line shows of the words is what a short line shows of them: each character at
// its place and width, the accent on its letter, the tab reaching its stop, far along the line
// too, in each font.
TEST(ShaderEditorLongLineText, ALongLineShowsTheWordsAsAShortLineDoes)
{
    // Words again and again, short of a long line, and the same with more after it.
    QString line;
    while (line.size() + Words().size() + 1 < CLongLineLayout::c_longLine)
        line += Words() + QLatin1Char(' ');
    for (EFont font : {EFont::Default, EFont::Mono, EFont::Proportional})
    {
        SCOPED_TRACE(Name(font));
        auto longPanel = ShownPanel(line + Filler(300) + QStringLiteral("\nend"), font, 900);
        auto shortPanel = ShownPanel(line + QStringLiteral("\nend"), font, 900);
        for (CShaderEditPanel* panel : {longPanel.get(), shortPanel.get()})
            SetCaret(*panel, panel->document()->lastBlock().position() + 3);
        const QRect shortEnd = ShortCaretRect(*shortPanel, line.size());
        const int lineHeight = shortEnd.height();
        const int lineEnd = shortEnd.left() + shortPanel->horizontalScrollBar()->value();
        // At the line's start, and scrolled on past several pieces and tabs.
        for (double along : {0.0, 0.4, 0.8})
        {
            SCOPED_TRACE(along);
            const int scroll = int(along * lineEnd);
            for (CShaderEditPanel* panel : {longPanel.get(), shortPanel.get()})
            {
                panel->horizontalScrollBar()->setValue(scroll);
                QApplication::processEvents();
                ASSERT_EQ(panel->horizontalScrollBar()->value(), scroll);
            }
            const QRect strip(0, ShortCaretRect(*shortPanel, 0).top(), longPanel->viewport()->width(), lineHeight);
            const QImage shown = Ink(longPanel->viewport()->grab().toImage(), strip);
            const QImage expected = Ink(shortPanel->viewport()->grab().toImage(), strip);
            ASSERT_GT(Inked(expected), strip.width()) << "the short line shows no text";
            std::vector<int> columns;
            const int differences = Differences(shown, expected, &columns);
            // Glyphs of one font drawn at the same places: nothing moves.
            EXPECT_LE(differences, Inked(expected) / 50)
                << "first differing column " << (columns.empty() ? -1 : columns.front()) << " of "
                << columns.size();
        }
    }
}

// The keys that move, select and delete by character or word, over a letter with a combining
// accent and over a character of two UTF-16 units, and a letter typed after them.
TEST(ShaderEditorLongLineText, KeysGoOverWholeCharactersAsInAShortLine)
{
    using SKeys = std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>;
    const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier, control = Qt::ControlModifier;
    const int accented = At(QStringLiteral("cafe\u0301")) + 3; // before the e
    const int afterAccent = accented + 2;
    const int pair = At(QString::fromUtf8(u8"\U0001D400"));
    const int marks = At(QStringLiteral("a\u0301"));
    struct SCase
    {
        const char* name;
        int start;
        SKeys keys;
    };
    const std::vector<SCase> cases = {
        {"right over e and its accent", accented, {{Qt::Key_Right, none}, {Qt::Key_Q, none}}},
        {"delete of e takes its accent", accented, {{Qt::Key_Delete, none}, {Qt::Key_Q, none}}},
        {"shift right selects e with its accent", accented, {{Qt::Key_Right, shift}, {Qt::Key_Q, none}}},
        {"left over the accent and its e", afterAccent, {{Qt::Key_Left, none}, {Qt::Key_Q, none}}},
        {"shift left selects both", afterAccent, {{Qt::Key_Left, shift}, {Qt::Key_Q, none}}},
        {"backspace takes the accent alone", afterAccent, {{Qt::Key_Backspace, none}, {Qt::Key_Q, none}}},
        {"right over four marks", marks, {{Qt::Key_Right, none}, {Qt::Key_Right, none}, {Qt::Key_Q, none}}},
        {"word right over the accented word", accented - 3, {{Qt::Key_Right, control}, {Qt::Key_Q, none}}},
        {"word left over the accented word", afterAccent + 1, {{Qt::Key_Left, control}, {Qt::Key_Q, none}}},
        {"word left over marks", marks + 6, {{Qt::Key_Left, control}, {Qt::Key_Left, control}, {Qt::Key_Q, none}}},
        {"word delete after", accented - 3, {{Qt::Key_Delete, control}}},
        {"word delete before", afterAccent, {{Qt::Key_Backspace, control}}},
        {"shift word right", accented - 3, {{Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier}}},
        {"right over the pair", pair, {{Qt::Key_Right, none}, {Qt::Key_Q, none}}},
        {"left over the pair", pair + 2, {{Qt::Key_Left, none}, {Qt::Key_Q, none}}},
        {"delete of the pair", pair, {{Qt::Key_Delete, none}, {Qt::Key_Q, none}}},
        {"backspace of the pair", pair + 2, {{Qt::Key_Backspace, none}, {Qt::Key_Q, none}}},
        {"shift right over the pair", pair, {{Qt::Key_Right, shift}, {Qt::Key_Q, none}}},
        {"word right from the pair", pair, {{Qt::Key_Right, control}, {Qt::Key_Q, none}}},
        {"word left to the pair", pair + 3, {{Qt::Key_Left, control}, {Qt::Key_Q, none}}},
        {"right over the emoji", At(QString::fromUtf8(u8"😀")), {{Qt::Key_Right, none}, {Qt::Key_Q, none}}},
        {"right over the tab", At(QStringLiteral("\t")), {{Qt::Key_Right, none}, {Qt::Key_Q, none}}},
        {"word right over Japanese", At(QString::fromUtf8(u8"日本語")), {{Qt::Key_Right, control}, {Qt::Key_Q, none}}},
        {"word right over Japanese and the emoji", At(QString::fromUtf8(u8"日本")), {{Qt::Key_Right, control}, {Qt::Key_Right, control}, {Qt::Key_Q, none}}},
        {"word delete over Japanese", At(QString::fromUtf8(u8"日本語")), {{Qt::Key_Delete, control}}},
        {"word left over Japanese", At(QString::fromUtf8(u8"ト a")) + 1, {{Qt::Key_Left, control}, {Qt::Key_Q, none}}},
        {"word backspace over Japanese", At(QString::fromUtf8(u8"ト a")) + 1, {{Qt::Key_Backspace, control}}},
        {"a selection over the pair closed by left", pair, {{Qt::Key_Right, shift}, {Qt::Key_Right, shift}, {Qt::Key_Left, none}, {Qt::Key_Q, none}}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SPair panels = Panels(EFont::Mono);
        std::vector<SState> states;
        // Ctrl+Left goes to the line's indentation in either line, as the panel takes it.
        for (QPlainTextEdit* panel : {static_cast<QPlainTextEdit*>(panels.longLine.get()),
                                      static_cast<QPlainTextEdit*>(panels.shortLine.get())})
        {
            SetCaret(*panel, c.start);
            for (const auto& key : c.keys)
                Press(*panel, key.first, key.second);
            states.push_back(StateOf(*panel, FillerOf(*panel, panels)));
        }
        EXPECT_EQ(states[0], states[1]);
    }
}

namespace
{
// The point a user clicks on to hit the left quarter of the character at position of the
// first line, found in the panel showing it as a short line.
QPoint LeftQuarterOf(CShaderEditPanel& shortPanel, int position)
{
    const QString text = shortPanel.document()->firstBlock().text();
    const QRect from = ShortCaretRect(shortPanel, position);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    characters.setPosition(position);
    const QRect to = ShortCaretRect(shortPanel, characters.toNextBoundary());
    return QPoint(from.left() + (to.left() - from.left()) / 4, from.center().y());
}

// Where the caret of a panel is drawn, as the panel tells an input method.
QRect CaretShown(CShaderEditPanel& panel)
{
    QInputMethodQueryEvent query(Qt::ImCursorRectangle);
    QCoreApplication::sendEvent(&panel, &query);
    return query.value(Qt::ImCursorRectangle).toRect();
}

// The caret's line, its place in the line (a place in the filler as its start), and the anchor's.
struct SPlace
{
    int line = 0;
    int position = 0;
    int anchorLine = 0;
    int anchor = 0;
    bool operator==(const SPlace& o) const
    {
        return line == o.line && position == o.position && anchorLine == o.anchorLine && anchor == o.anchor;
    }
};

std::ostream& operator<<(std::ostream& out, const SPlace& p)
{
    return out << "caret " << p.line << ":" << p.position << " anchor " << p.anchorLine << ":" << p.anchor;
}

SPlace PlaceOf(const QPlainTextEdit& panel, int kept)
{
    const QTextCursor cursor = panel.textCursor();
    const QTextBlock anchorBlock = panel.document()->findBlock(cursor.anchor());
    return {cursor.blockNumber(), std::min(cursor.positionInBlock(), kept), anchorBlock.blockNumber(),
            std::min(cursor.anchor() - anchorBlock.position(), kept)};
}
} // namespace

// A click on a character after a letter with combining accents, a character of two units,
// Japanese, an emoji or a tab puts the caret before that character, as in a short line.
TEST(ShaderEditorLongLineText, AClickPlacesTheCaretAtTheCharacterUnderTheMouse)
{
    const std::vector<std::pair<const char*, int>> targets = {
        {"Z after the pair", At(QStringLiteral("Zeta"))},
        {"f after four marks", At(QStringLiteral("float"), 1)},
        {"= after the accented e", At(QStringLiteral("= 2.0"))},
        {"c after the tab and the emoji", At(QStringLiteral("cafe\u0301"))},
        {"the second Japanese character", At(QString::fromUtf8(u8"本"))},
        {"the emoji", At(QString::fromUtf8(u8"😀"))},
        {"the letter after the Japanese comment", At(QString::fromUtf8(u8"ト a")) + 2},
    };
    for (EFont font : {EFont::Default, EFont::Mono, EFont::Proportional})
    {
        SCOPED_TRACE(Name(font));
        for (const auto& target : targets)
        {
            SCOPED_TRACE(target.first);
            SPair panels = Panels(font);
            const QPoint at = LeftQuarterOf(*panels.shortLine, target.second);
            std::vector<SState> states;
            for (CShaderEditPanel* panel : {panels.longLine.get(), panels.shortLine.get()})
            {
                SetCaret(*panel, panel->document()->lastBlock().position());
                QTest::mouseClick(panel->viewport(), Qt::LeftButton, Qt::NoModifier, at);
                Press(*panel, Qt::Key_Q);
                states.push_back(StateOf(*panel, FillerOf(*panel, panels)));
            }
            EXPECT_EQ(states[0], states[1]);
        }
    }
}

// The text layout takes a point just after a combining mark drawn on a blank for the end of the
// line: a click, a Shift+click and a drag to the place after the mark end there, not at the end.
TEST(ShaderEditorLongLineText, AClickAfterAMarkOnABlankPlacesTheCaretThere)
{
    const QString line = QString::fromUtf8(u8"x \u0301yz abcdef");
    const int afterMark = line.indexOf(QChar(0x0301)) + 1;
    for (EFont font : {EFont::Default, EFont::Mono, EFont::Proportional})
    {
        SCOPED_TRACE(Name(font));
        auto panel = ShownPanel(line + QStringLiteral("\nq"), font);
        QTextCursor at(panel->document());
        at.setPosition(0);
        const QPoint start = panel->cursorRect(at).center();
        QWidget* view = panel->viewport();
        const auto place = [&] { return std::make_pair(panel->textCursor().anchor(), panel->textCursor().position()); };
        at.setPosition(afterMark);
        // Nearer to the place after the mark than to the places before the blank and after the y.
        for (const int dx : {-2, -1, 0, 1, 2})
        {
            SCOPED_TRACE(dx);
            const QPoint there = panel->cursorRect(at).center() + QPoint(dx, 0);

            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, there);
            EXPECT_EQ(place(), std::make_pair(afterMark, afterMark)) << "click";

            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, start);
            // Beyond the double-click time, so that the press is not taken for a second click.
            QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, there, QApplication::doubleClickInterval() + 50);
            EXPECT_EQ(place(), std::make_pair(0, afterMark)) << "Shift+click";

            // A press in the selection would start dragging it: the caret goes elsewhere first.
            SetCaret(*panel, panel->document()->lastBlock().position());
            QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, start, QApplication::doubleClickInterval() + 50);
            QMouseEvent move(QEvent::MouseMove, there, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view, &move);
            QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, there);
            EXPECT_EQ(place(), std::make_pair(0, afterMark)) << "drag";

            // A click in a selection that is let go where it was pressed drops the selection there.
            SetCaret(*panel, line.size(), 0);
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, there, QApplication::doubleClickInterval() + 50);
            EXPECT_EQ(place(), std::make_pair(afterMark, afterMark)) << "click in a selection";

            if (QApplication::clipboard()->supportsSelection())
            {
                QApplication::clipboard()->setText(QStringLiteral("Q"), QClipboard::Selection);
                SetCaret(*panel, 0);
                QTest::mouseClick(view, Qt::MiddleButton, Qt::NoModifier, there, QApplication::doubleClickInterval() + 50);
                EXPECT_EQ(panel->document()->firstBlock().text(), QString(line).insert(afterMark, QLatin1Char('Q'))) << "middle button";
                panel->undo();
                ASSERT_EQ(panel->document()->firstBlock().text(), line);
            }
        }
    }
}

// A double click after a mark on a blank selects the word at that place, as the view selects it
// there (its hit test would take the point for the line's end), and a third click the whole line,
// in the last line as in any other.
TEST(ShaderEditorLongLineText, DoubleAndTripleClicksAfterAMarkOnABlankSelectAtThatPlace)
{
    // Each line with the place just after its last mark on a blank.
    const std::pair<QString, int> lines[] = {
        {QString::fromUtf8(u8"x \u0301yz abc"), 3},
        {QString::fromUtf8(u8"x \u0301\u0300yz abc"), 4},
        {QString::fromUtf8(u8"x \u0301 \u0301 \u0301yz"), 7},
        {QString::fromUtf8(u8"x\t \u0301yz"), 4},
        {QString::fromUtf8(u8"abc yz \u0301"), 8},
    };
    for (EFont font : {EFont::Default, EFont::Mono, EFont::Proportional})
        for (const auto& [line, mark] : lines)
            for (const bool last : {false, true})
            {
                SCOPED_TRACE(Name(font));
                SCOPED_TRACE(line.toStdString());
                SCOPED_TRACE(last ? "last line" : "a line after it");
                auto panel = ShownPanel(last ? QStringLiteral("q\n") + line : line + QStringLiteral("\nq"), font);
                const QTextBlock block = panel->document()->findBlockByNumber(last ? 1 : 0);
                const int afterMark = block.position() + mark;
                QTextCursor at(panel->document());
                at.setPosition(afterMark);
                const QPoint there = panel->cursorRect(at).center();
                QTextCursor word = at;
                word.select(QTextCursor::WordUnderCursor);
                QWidget* view = panel->viewport();

                // Each click held and the mouse moved on the spot before it is let go, as a hand does.
                const auto moveHeld = [&] {
                    QMouseEvent move(QEvent::MouseMove, there, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                    QCoreApplication::sendEvent(view, &move);
                };
                SetCaret(*panel, 0);
                QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, there, QApplication::doubleClickInterval() + 50);
                QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, there);
                QMouseEvent second(QEvent::MouseButtonDblClick, there, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(view, &second);
                moveHeld();
                QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, there);
                EXPECT_EQ(std::make_pair(panel->textCursor().anchor(), panel->textCursor().position()),
                          std::make_pair(word.anchor(), word.position()))
                    << "double click";
                QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, there);
                EXPECT_EQ(std::make_pair(panel->textCursor().selectionStart(), panel->textCursor().selectionEnd()),
                          std::make_pair(block.position(), block.position() + block.length() - (last ? 1 : 0)))
                    << "third click";
                moveHeld();
                QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, there);
                EXPECT_EQ(std::make_pair(panel->textCursor().selectionStart(), panel->textCursor().selectionEnd()),
                          std::make_pair(block.position(), block.position() + block.length() - (last ? 1 : 0)))
                    << "third click held";
            }
}

// A click just after a combining mark puts the caret there wherever the line lies: on a blank at
// its start, after a tab, in right-to-left text, in a zoomed view and in one scrolled sideways; on
// a letter (which a monospaced font's hit test also throws to the line's end).
TEST(ShaderEditorLongLineText, AClickAfterACombiningMarkLandsThereInAnyView)
{
    struct SCase
    {
        const char* name;
        QString line;
        int afterMark;
        int zoom;
        bool scrolled;
    };
    const QString wide = Filler(1800);
    const SCase cases[] = {
        {"at the start", QString::fromUtf8(u8" \u0301abc def"), 2, 0, false},
        {"after a tab", QString::fromUtf8(u8"ab\t \u0301cd"), 5, 0, false},
        {"right to left", QString::fromUtf8(u8"שלום \u0301עולם"), 6, 0, false},
        {"zoomed in", QString::fromUtf8(u8"x \u0301yz abc"), 3, 4, false},
        {"zoomed out", QString::fromUtf8(u8"x \u0301yz abc"), 3, -2, false},
        {"scrolled sideways", wide + QString::fromUtf8(u8"x \u0301yz abc"), int(wide.size()) + 3, 0, true},
        {"on a letter at the start", QString::fromUtf8(u8"q\u0301LINEAR x;"), 2, 0, false},
        {"on a letter inside", QString::fromUtf8(u8"ab ce\u0301\u0323 fg"), 7, 0, false},
        {"on a letter after a tab", QString::fromUtf8(u8"\ta\u0301\u0300 \tb"), 4, 0, false},
    };
    for (EFont font : {EFont::Default, EFont::Mono, EFont::Proportional})
        for (const SCase& c : cases)
        {
            SCOPED_TRACE(Name(font));
            SCOPED_TRACE(c.name);
            auto panel = ShownPanel(c.line + QStringLiteral("\nq"), font);
            if (c.zoom > 0)
                panel->zoomIn(c.zoom);
            else if (c.zoom < 0)
                panel->zoomOut(-c.zoom);
            SetCaret(*panel, c.scrolled ? c.line.size() : 0);
            QApplication::processEvents();
            if (c.scrolled)
            {
                ASSERT_GT(panel->horizontalScrollBar()->value(), 0);
            }
            QTextCursor at(panel->document());
            at.setPosition(c.afterMark);
            const QPoint there = panel->cursorRect(at).center();
            ASSERT_TRUE(panel->viewport()->rect().contains(there));
            QTest::mouseClick(panel->viewport(), Qt::LeftButton, Qt::NoModifier, there, QApplication::doubleClickInterval() + 50);
            EXPECT_EQ(panel->textCursor().position(), c.afterMark);
            EXPECT_FALSE(panel->textCursor().hasSelection());
        }
}

// A line of exactly 2,000 characters made long by a letter typed at its end shows the letter
// and the caret, as a letter typed at the end of a shorter line does.
TEST(ShaderEditorLongLineText, TheLetterThatMakesALineLongAndTheCaretAreInView)
{
    for (int length : {CLongLineLayout::c_longLine, CLongLineLayout::c_longLine - 10, CLongLineLayout::c_longLine + 10})
    {
        SCOPED_TRACE(length);
        auto panel = ShownPanel(Filler(length - 1) + QStringLiteral("w\nend"), EFont::Default);
        SetCaret(*panel, 0);
        Press(*panel, Qt::Key_End);
        Press(*panel, Qt::Key_X);
        QApplication::processEvents();
        ASSERT_EQ(panel->document()->firstBlock().length() - 1, length + 1);
        EXPECT_EQ(panel->LongLineNotice()->isHidden(), length + 1 <= CLongLineLayout::c_longLine);
        const QRect caret = CaretShown(*panel);
        const int width = panel->viewport()->width();
        EXPECT_GE(caret.left(), 0);
        EXPECT_LT(caret.right(), width) << "the caret is out of view";
        // The x and the w before it are drawn whole left of the caret.
        const int letters = int(std::ceil(2 * QFontMetricsF(panel->document()->defaultFont()).horizontalAdvance(QLatin1Char('x'))));
        ASSERT_GE(caret.left() - letters, 0) << "the letters are cut off";
        const QRect strip(caret.left() - letters, caret.top(), letters, caret.height());
        ASSERT_TRUE(panel->viewport()->rect().contains(strip));
        EXPECT_GT(Inked(Ink(panel->viewport()->grab().toImage(), strip)), caret.height() / 2) << "the letter is not shown";
    }
}

// The middle button pastes the window system's selection at the character under it.
TEST(ShaderEditorLongLineText, TheMiddleButtonPastesWhereItIsLetGo)
{
    if (!QApplication::clipboard()->supportsSelection())
        GTEST_SKIP() << "the window system has no selection";
    QApplication::clipboard()->setText(QString::fromUtf8(u8"mix(a, b, t) 日本"), QClipboard::Selection);
    for (const int target : {At(QStringLiteral("Zeta")), At(QStringLiteral("= 2.0"))})
    {
        SCOPED_TRACE(target);
        SPair panels = Panels(EFont::Proportional);
        const QPoint at = LeftQuarterOf(*panels.shortLine, target);
        std::vector<SState> states;
        for (CShaderEditPanel* panel : {panels.longLine.get(), panels.shortLine.get()})
        {
            SetCaret(*panel, 2);
            QTest::mouseClick(panel->viewport(), Qt::MiddleButton, Qt::NoModifier, at);
            states.push_back(StateOf(*panel, FillerOf(*panel, panels)));
        }
        EXPECT_EQ(states[0], states[1]);
        EXPECT_TRUE(states[0].text.contains(QStringLiteral("mix(a, b, t)")));
    }
}

// A double click selects the word under the mouse and a third click the whole line with its
// end; a letter typed then takes their place.
TEST(ShaderEditorLongLineText, DoubleAndTripleClicksSelectAWordAndTheLine)
{
    for (const int target : {At(QStringLiteral("Zeta")) + 1, At(QStringLiteral("cafe\u0301")) + 4,
                             At(QString::fromUtf8(u8"\U0001D400")), At(QStringLiteral("1.0")),
                             At(QString::fromUtf8(u8"語")), At(QString::fromUtf8(u8"😀"))})
    {
        SCOPED_TRACE(target);
        SPair panels = Panels(EFont::Mono, QStringLiteral("first\n"));
        const int first = 6;
        QTextCursor probe = panels.shortLine->textCursor();
        QPoint at;
        {
            // The point over the character in the second line, from the short line's layout.
            const QRect from = ShortCaretRect(*panels.shortLine, first + target);
            const QRect to = ShortCaretRect(*panels.shortLine, first + target + 1);
            at = QPoint(from.left() + std::max(1, (to.left() - from.left()) / 4), from.center().y());
        }
        std::vector<SPlace> words, lines;
        std::vector<QString> texts;
        for (CShaderEditPanel* panel : {panels.longLine.get(), panels.shortLine.get()})
        {
            SetCaret(*panel, 0);
            QTest::mouseDClick(panel->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            words.push_back(PlaceOf(*panel, Words().size()));
            QTest::mouseClick(panel->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            lines.push_back(PlaceOf(*panel, Words().size()));
            Press(*panel, Qt::Key_Q);
            texts.push_back(panel->toPlainText());
        }
        EXPECT_EQ(words[0], words[1]) << "double click";
        EXPECT_EQ(lines[0], lines[1]) << "third click";
        EXPECT_EQ(texts[0], texts[1]);
        EXPECT_EQ(texts[1], QStringLiteral("first\nqend"));
    }
}

// A drag after a double click goes on by words, as in a short line: to the end of the word under
// the mouse nearer to it, the word double clicked kept, either way.
TEST(ShaderEditorLongLineText, ADragAfterADoubleClickSelectsByWords)
{
    const int from = At(QStringLiteral("Zeta")) + 1;
    struct SCase
    {
        const char* name;
        int to;
        double along; // of the character under the mouse
    };
    const std::vector<SCase> cases = {
        {"right, near the start of a word", At(QStringLiteral("1.0;"), 1), 0.2},
        {"left over the pair to a word's end side", At(QStringLiteral("float"), 1) + 3, 0.8},
        {"left over marks", At(QStringLiteral("a\u0301")) , 0.1},
        {"within the word", from + 1, 0.5},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SPair panels = Panels(EFont::Proportional);
        const auto pointAt = [&](int position, double along)
        {
            const QRect a = ShortCaretRect(*panels.shortLine, position);
            const QRect b = ShortCaretRect(*panels.shortLine, position + 1);
            return QPoint(a.left() + int((b.left() - a.left()) * along), a.center().y());
        };
        const QPoint start = pointAt(from, 0.5);
        const QPoint end = pointAt(c.to, c.along);
        std::vector<SState> states;
        for (CShaderEditPanel* panel : {panels.longLine.get(), panels.shortLine.get()})
        {
            SetCaret(*panel, 0);
            QWidget* view = panel->viewport();
            // Pressed, let go, pressed again (a double click) and held while the mouse moves.
            QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, start);
            QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, start);
            QMouseEvent again(QEvent::MouseButtonDblClick, start, view->mapToGlobal(start), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view, &again);
            for (const QPoint& at : {QPoint((start.x() + end.x()) / 2, start.y()), end})
            {
                QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                                 Qt::NoModifier);
                QApplication::sendEvent(view, &move);
            }
            QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, end);
            states.push_back(StateOf(*panel, FillerOf(*panel, panels)));
        }
        EXPECT_EQ(states[0], states[1]);
        EXPECT_NE(states[1].position, states[1].anchor) << "nothing was selected";
    }
}

// PageDown and PageUp from, to and through long lines reach the line they reach in short lines
// and keep the caret's x.
TEST(ShaderEditorLongLineText, PageKeysKeepTheCaretsPlaceInTheLine)
{
    struct SCase
    {
        const char* name;
        bool everyLineLong; // else only the caret's first line
    };
    for (const SCase& c : {SCase{"every line long", true}, SCase{"one line long", false}})
    {
        SCOPED_TRACE(c.name);
        QString longText, shortText;
        for (int i = 0; i < 40; ++i)
        {
            const bool isLong = c.everyLineLong || i == 2;
            longText += Words() + Filler(isLong ? c_longFiller : c_shortFiller) + QLatin1Char('\n');
            shortText += Words() + Filler(c_shortFiller) + QLatin1Char('\n');
        }
        auto longPanel = ShownPanel(longText, EFont::Proportional);
        auto shortPanel = ShownPanel(shortText, EFont::Proportional);
        // A page is as many lines as the view shows: the notice above a long line's text takes
        // some of it.
        shortPanel->resize(shortPanel->width(), shortPanel->height() + longPanel->viewport()->height() -
                                                    shortPanel->viewport()->height());
        QApplication::processEvents();
        ASSERT_EQ(shortPanel->viewport()->height(), longPanel->viewport()->height());
        using SKeys = std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>;
        const SKeys keys = {{Qt::Key_PageDown, Qt::NoModifier}, {Qt::Key_PageDown, Qt::NoModifier},
                            {Qt::Key_PageUp, Qt::NoModifier},   {Qt::Key_PageDown, Qt::ShiftModifier},
                            {Qt::Key_PageUp, Qt::NoModifier},   {Qt::Key_PageUp, Qt::NoModifier},
                            {Qt::Key_Down, Qt::NoModifier}};
        std::vector<std::vector<SPlace>> places(2);
        for (int side = 0; side < 2; ++side)
        {
            CShaderEditPanel& panel = side == 0 ? *longPanel : *shortPanel;
            const QTextBlock third = panel.document()->findBlockByNumber(2);
            SetCaret(panel, third.position() + At(QStringLiteral("Zeta")));
            for (const auto& key : keys)
            {
                Press(panel, key.first, key.second);
                places[size_t(side)].push_back(PlaceOf(panel, Words().size()));
            }
        }
        for (size_t i = 0; i < keys.size(); ++i)
            EXPECT_EQ(places[0][i], places[1][i]) << "after key " << i;
        EXPECT_NE(places[1][0].line, 2) << "PageDown did not move";
    }
}

// The text an input method is composing is drawn in a long line where it goes, as in a short
// one, and what it commits is typed there.
TEST(ShaderEditorLongLineText, TheTextBeingComposedIsDrawnAndTyped)
{
    SPair panels = Panels(EFont::Mono);
    const int at = At(QStringLiteral("Zeta"));
    std::vector<QImage> shown;
    std::vector<SState> states;
    QRect strip;
    for (CShaderEditPanel* panel : {panels.longLine.get(), panels.shortLine.get()})
    {
        SetCaret(*panel, at);
        QTextCharFormat underlined;
        underlined.setFontUnderline(true);
        const QString composing = QString::fromUtf8(u8"日本ab");
        QInputMethodEvent compose(composing, {{QInputMethodEvent::TextFormat, 0, composing.size(), underlined},
                                              {QInputMethodEvent::Cursor, composing.size(), 1, QVariant()}});
        QApplication::sendEvent(QApplication::focusWidget(), &compose);
        QApplication::processEvents();
        strip = QRect(0, ShortCaretRect(*panels.shortLine, 0).top(), panel->viewport()->width(),
                      ShortCaretRect(*panels.shortLine, 0).height());
        shown.push_back(Ink(panel->viewport()->grab().toImage(), strip));
        QInputMethodEvent commit;
        commit.setCommitString(composing);
        QApplication::sendEvent(QApplication::focusWidget(), &commit);
        states.push_back(StateOf(*panel, FillerOf(*panel, panels)));
    }
    ASSERT_GT(Inked(shown[1]), strip.width());
    std::vector<int> columns;
    EXPECT_LE(Differences(shown[0], shown[1], &columns), Inked(shown[1]) / 50)
        << "first differing column " << (columns.empty() ? -1 : columns.front());
    EXPECT_EQ(states[0], states[1]);
}

// Edits all along a long line (accents typed onto letters, characters of two units, tabs, blanks
// taken away) leave it placed and drawn as the same text opened afresh: what an edit measures
// again meets what it kept.
TEST(ShaderEditorLongLineText, AnEditedLineIsPlacedAsTheSameTextOpenedAfresh)
{
    QString line;
    while (line.size() < 3 * CLongLineLayout::c_longLine)
        line += Words() + QLatin1Char(' ');
    auto edited = ShownPanel(line + QStringLiteral("\nend"), EFont::Proportional, 900);
    const QStringList typed = {QStringLiteral("\u0301"), QString::fromUtf8(u8"\U0001D400"), QStringLiteral("\t"),
                               QString::fromUtf8(u8"日"), QStringLiteral("x")};
    for (int at = 5, i = 0; at < 3 * CLongLineLayout::c_longLine; at += 131, ++i)
    {
        // Typed as an input method commits it, after a letter (not inside a pair).
        QTextCursor cursor = edited->textCursor();
        cursor.setPosition(at);
        while (!cursor.atBlockEnd() && !edited->document()->characterAt(cursor.position()).isLetter())
            cursor.movePosition(QTextCursor::NextCharacter);
        cursor.movePosition(QTextCursor::NextCharacter);
        SetCaret(*edited, cursor.position());
        QInputMethodEvent commit;
        commit.setCommitString(typed[i % typed.size()]);
        QApplication::sendEvent(QApplication::focusWidget(), &commit);
        if (i % 3 == 0)
            Press(*edited, Qt::Key_Delete);
        if (i % 4 == 1)
            Press(*edited, Qt::Key_Backspace);
    }
    const QString text = edited->toPlainText();
    auto fresh = ShownPanel(text, EFont::Proportional, 900);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !CLongLineLayout::Of(edited->document())->Measuring(); }, 10000));
    const QTextBlock editedLine = edited->document()->firstBlock();
    const QTextBlock freshLine = fresh->document()->firstBlock();
    ASSERT_TRUE(CLongLineLayout::IsLong(freshLine));
    const CLongLineLayout* editedLayout = CLongLineLayout::Of(edited->document());
    const CLongLineLayout* freshLayout = CLongLineLayout::Of(fresh->document());
    for (int position = 0; position < freshLine.length(); position += 17)
        ASSERT_DOUBLE_EQ(editedLayout->XAt(editedLine, position), freshLayout->XAt(freshLine, position)) << position;
    EXPECT_EQ(editedLayout->LineHeight(editedLine), freshLayout->LineHeight(freshLine));
    // And drawn alike, far along.
    for (CShaderEditPanel* panel : {edited.get(), fresh.get()})
    {
        SetCaret(*panel, panel->document()->lastBlock().position());
        panel->horizontalScrollBar()->setValue(int(freshLayout->XAt(freshLine, 2 * CLongLineLayout::c_longLine)));
        QApplication::processEvents();
    }
    const QRect strip(0, 0, edited->viewport()->width(), int(freshLayout->LineHeight(freshLine)));
    const QImage a = Ink(edited->viewport()->grab().toImage(), strip);
    const QImage b = Ink(fresh->viewport()->grab().toImage(), strip);
    ASSERT_GT(Inked(b), strip.width());
    EXPECT_EQ(Differences(a, b), 0);
}

// Up on the first line and Down on the last have no line to go to: in a short line they leave
// the caret and the selection where they are (with Shift the selection reaches the line's start
// or end), and so they do in a long one.
TEST(ShaderEditorLongLineText, UpOnTheFirstLineAndDownOnTheLastLeaveTheCaret)
{
    const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier;
    const std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys = {
        {Qt::Key_Up, none}, {Qt::Key_Down, none}, {Qt::Key_Up, shift}, {Qt::Key_Down, shift}};
    for (const auto& key : keys)
    {
        SCOPED_TRACE(testing::Message() << "key " << key.first << (key.second ? " with shift" : ""));
        // The line is the text's only one: first and last.
        SPair panels = Panels(EFont::Mono, QString(), QString());
        std::vector<SPlace> places;
        std::vector<SState> typed;
        for (CShaderEditPanel* panel : {panels.longLine.get(), panels.shortLine.get()})
        {
            SetCaret(*panel, At(QStringLiteral("Zeta")) + 2, At(QStringLiteral("Zeta")));
            Press(*panel, key.first, key.second);
            const QTextCursor cursor = panel->textCursor();
            // The end of the line as one place past the words.
            const int end = panel->document()->firstBlock().length() - 1;
            const auto place = [&](int at) { return at == end ? Words().size() + 1 : std::min(at, Words().size()); };
            places.push_back({0, place(cursor.position()), 0, place(cursor.anchor())});
            Press(*panel, Qt::Key_Q);
            typed.push_back(StateOf(*panel, FillerOf(*panel, panels)));
        }
        EXPECT_EQ(places[0], places[1]) << "after the key";
        if (!key.second)
        {
            EXPECT_EQ(typed[0], typed[1]) << "after a letter typed";
        }
    }
}

namespace
{
// The find dialog's way into a panel.
class CPanelDelegate : public IFindReplaceDelagte
{
public:
    explicit CPanelDelegate(QPlainTextEdit& target) : m_target(target) {}
    void SetExtraSelection(const QList<QTextEdit::ExtraSelection>& selections) override
    {
        m_target.setExtraSelections(selections);
    }
    void ClearExtraSelection() override { m_target.setExtraSelections({}); }
    QPlainTextEdit* RequestTarget() override { return &m_target; }
    QTextCharFormat RequestResultFormat() override { return QTextCharFormat(); }
    QString InitialQuery() override { return QString(); }
    bool CanReplace() override { return true; }

private:
    QPlainTextEdit& m_target;
};
} // namespace

// Replace of a match far along a long line by text as long leaves the caret where it was, after
// the new text: the view keeps it in view there, as in a short line, and does not go back to the
// line's start.
TEST(ShaderEditorLongLineText, ReplaceFarAlongALongLineKeepsTheCaretInView)
{
    for (const QString& replacement : {QString::fromUtf8(u8"Q\u00e9\U0001D400"), QStringLiteral("Beta"),
                                       QStringLiteral("Alphabet")})
    {
        SCOPED_TRACE(replacement.toStdString());
        // The words far along the line, well out of view from its start.
        SPair panels = Panels(EFont::Mono, Filler(600));
        for (CShaderEditPanel* panel : {panels.longLine.get(), panels.shortLine.get()})
        {
            SetCaret(*panel, 0);
            CPanelDelegate delegate(*panel);
            CFindReplaceDialog dialog(nullptr, FindOptFlags());
            dialog.SetDelegate(&delegate);
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            dialog.findChild<QLineEdit*>(QStringLiteral("findLineEdit"))->setText(QStringLiteral("Zeta"));
            dialog.findChild<QLineEdit*>(QStringLiteral("replaceLineEdit"))->setText(replacement);
            dialog.findChild<QPushButton*>(QStringLiteral("findNext"))->click();
            ASSERT_EQ(panel->textCursor().selectedText(), QStringLiteral("Zeta"));
            const int end = panel->textCursor().selectionStart() + replacement.size();
            dialog.findChild<QPushButton*>(QStringLiteral("replace"))->click();
            QApplication::processEvents();
            ASSERT_TRUE(panel->toPlainText().contains(replacement + QStringLiteral(" = 1.0;")));
            ASSERT_EQ(panel->textCursor().position(), end);
            const QRect caret = CaretShown(*panel);
            EXPECT_GE(caret.left(), 0) << (panel == panels.longLine.get() ? "long" : "short") << " line";
            EXPECT_LT(caret.right(), panel->viewport()->width())
                << (panel == panels.longLine.get() ? "long" : "short") << " line";
        }
    }
}

// Undo, Redo, Cut and Paste from the editor's commands (its menu and toolbar) far along a long
// line leave the caret in view where they put it, as in a short line, and as their keys do.
TEST(ShaderEditorLongLineText, CommandsFarAlongALongLineKeepTheCaretInView)
{
    struct SCase
    {
        const char* name;
        std::function<void(CShaderEditPanel&)> command;
    };
    const std::vector<SCase> cases = {
        {"undo", [](CShaderEditPanel& panel) { panel.undo(); }},
        {"undo then redo", [](CShaderEditPanel& panel) { panel.undo(); panel.redo(); }},
        {"cut", [](CShaderEditPanel& panel) { panel.cut(); }},
        {"paste", [](CShaderEditPanel& panel) { panel.paste(); }},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SPair panels = Panels(EFont::Mono, Filler(600));
        for (CShaderEditPanel* panel : {panels.longLine.get(), panels.shortLine.get()})
        {
            SCOPED_TRACE(panel == panels.longLine.get() ? "long line" : "short line");
            const int zeta = 600 + At(QStringLiteral("Zeta"));
            SetCaret(*panel, zeta + 2, zeta);
            Press(*panel, Qt::Key_C, Qt::ControlModifier);
            Press(*panel, Qt::Key_Q);
            Press(*panel, Qt::Key_Right, Qt::ShiftModifier);
            c.command(*panel);
            QApplication::processEvents();
            const QRect caret = CaretShown(*panel);
            EXPECT_GE(caret.left(), 0);
            EXPECT_LT(caret.right(), panel->viewport()->width());
        }
    }
}

// In right-to-left and mixed lines too a click lands on the place drawn nearest the mouse, and
// where the text view's own hit test is as near, on that: the hit test throws a point beside a
// word written the other way to a place drawn far from it.
TEST(ShaderEditorLongLineText, AClickInALineOfEitherDirectionLandsOnTheNearestPlace)
{
    const QString lines[] = {
        QString::fromUtf8(u8"abc שלום עולם def"),
        QString::fromUtf8(u8"שלום abc עולם"),
        QString::fromUtf8(u8"שָׁלוֹם abc"),
        QString::fromUtf8(u8"x = مرحبا بالعالم; // y"),
        QString::fromUtf8(u8"مرحبا 123 بالعالم"),
        QString::fromUtf8(u8"float café = 1.0; // 日本 😀	café = 2.0;"),
    };
    for (EFont font : {EFont::Default, EFont::Mono, EFont::Proportional})
        for (const QString& line : lines)
        {
            SCOPED_TRACE(Name(font));
            SCOPED_TRACE(line.toStdString());
            auto panel = ShownPanel(line + QStringLiteral("\nq"), font);
            ClickAlong(*panel, line, -3, 300, 2, OnTheNearestPlace(1));
        }
}

// A Shift+click after a third click goes on by whole lines, also just after a mark on a blank in
// the last line, where the view's hit test is the end of the line.
TEST(ShaderEditorLongLineText, AShiftClickAfterAThirdClickSelectsWholeLines)
{
    // Each line with the place the Shift+click aims at, just after its mark on a blank if any.
    const std::pair<QString, int> lines[] = {
        {QString::fromUtf8(u8"x \u0301yz abc"), 3},
        {QString::fromUtf8(u8"x \u0301\u0300yz abc"), 4},
        {QStringLiteral("x ayz abc"), 3},
    };
    for (EFont font : {EFont::Default, EFont::Proportional})
        for (const auto& [line, mark] : lines)
            for (const bool last : {true, false})
            {
                SCOPED_TRACE(Name(font));
                SCOPED_TRACE(line.toStdString());
                SCOPED_TRACE(last ? "last line" : "a line after it");
                auto panel = ShownPanel(QStringLiteral("q\n") + line + (last ? QString() : QStringLiteral("\nr")), font);
                QWidget* view = panel->viewport();
                QTextCursor at(panel->document());
                const QPoint first = panel->cursorRect(at).center() + QPoint(2, 0);
                const QTextBlock block = panel->document()->findBlockByNumber(1);
                at.setPosition(block.position() + mark);
                // Left of the place after the mark, nearer to it than to any other.
                const QPoint there = panel->cursorRect(at).center() + QPoint(-1, 0);
                const int end = last ? block.position() + block.length() - 1 : block.position() + block.length();
                for (const bool dragOn : {false, true})
                {
                    SCOPED_TRACE(dragOn ? "held and moved" : "let go");
                    SetCaret(*panel, 0);
                    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, first, QApplication::doubleClickInterval() + 50);
                    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, first);
                    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, first);
                    ASSERT_EQ(std::make_pair(panel->textCursor().selectionStart(), panel->textCursor().selectionEnd()),
                              std::make_pair(0, 2));
                    QTest::mousePress(view, Qt::LeftButton, Qt::ShiftModifier, there);
                    if (dragOn)
                    {
                        QMouseEvent move(QEvent::MouseMove, there, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
                        QCoreApplication::sendEvent(view, &move);
                    }
                    QTest::mouseRelease(view, Qt::LeftButton, Qt::ShiftModifier, there);
                    EXPECT_EQ(std::make_pair(panel->textCursor().anchor(), panel->textCursor().position()), std::make_pair(0, end));
                }
            }
}

// The middle button let go while the left one is held (a selection being made) pastes nothing,
// just after a mark on a blank as anywhere else.
TEST(ShaderEditorLongLineText, TheMiddleButtonPastesNothingWhileTheLeftIsHeld)
{
    if (!QApplication::clipboard()->supportsSelection())
        GTEST_SKIP() << "the window system has no selection";
    const QString lines[] = {QString::fromUtf8(u8"x \u0301yz abc"), QStringLiteral("x ayz abc")};
    for (EFont font : {EFont::Default, EFont::Proportional})
        for (const QString& line : lines)
        {
            SCOPED_TRACE(Name(font));
            SCOPED_TRACE(line.toStdString());
            const QString text = line + QStringLiteral("\nqr");
            auto panel = ShownPanel(text, font);
            QApplication::clipboard()->setText(QStringLiteral("Q"), QClipboard::Selection);
            QTextCursor at(panel->document());
            at.setPosition(3);
            // Left of the place after the mark, nearer to it than to any other.
            const QPoint there = panel->cursorRect(at).center() + QPoint(-1, 0);
            at.setPosition(line.size() + 1);
            const QPoint from = panel->cursorRect(at).center();
            QWidget* view = panel->viewport();
            QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from, QApplication::doubleClickInterval() + 50);
            QMouseEvent press(QEvent::MouseButtonPress, there, Qt::MiddleButton, Qt::LeftButton | Qt::MiddleButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, there, Qt::MiddleButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view, &release);
            QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, from);
            EXPECT_EQ(panel->toPlainText().toStdString(), text.toStdString());
            EXPECT_FALSE(panel->document()->isUndoAvailable());
        }
}

// A click after a double click is a plain click again: just after a mark on a blank, where the
// view's hit test is the end of the line, inside the word double clicked there, too; a Shift+click
// then selects from that place.
TEST(ShaderEditorLongLineText, AClickAfterADoubleClickIsAPlainClick)
{
    const QString lines[] = {QString::fromUtf8(u8"x \u0301yz abc"), QStringLiteral("x ayz abc")};
    for (EFont font : {EFont::Default, EFont::Proportional})
        for (const QString& line : lines)
        {
            SCOPED_TRACE(Name(font));
            SCOPED_TRACE(line.toStdString());
            auto panel = ShownPanel(line + QStringLiteral("\nq"), font);
            QTextCursor at(panel->document());
            at.setPosition(3);
            // Left of the place after the mark, nearer to it than to any other.
            const QPoint there = panel->cursorRect(at).center() + QPoint(-1, 0);
            at.setPosition(8);
            const QPoint word = panel->cursorRect(at).center();
            QWidget* view = panel->viewport();
            const auto place = [&] { return std::make_pair(panel->textCursor().anchor(), panel->textCursor().position()); };
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, word, QApplication::doubleClickInterval() + 50);
            QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, word);
            ASSERT_EQ(place(), std::make_pair(6, 9));
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, there, QApplication::doubleClickInterval() + 50);
            EXPECT_EQ(place(), std::make_pair(3, 3)) << "click";
            QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, word);
            EXPECT_EQ(place(), std::make_pair(3, 8)) << "Shift+click";
        }
}

// In left-to-right lines rich in marks a click lands on the grapheme boundary drawn nearest it:
// where the view's hit test is already that place nothing moves, where it throws the point away
// the caret comes back to it.
TEST(ShaderEditorLongLineText, AClickInALineRichInMarksLandsOnTheNearestDrawnPlace)
{
    const QString lines[] = {
        QString::fromUtf8(u8"Tiếng Việt").normalized(QString::NormalizationForm_D),
        QString::fromUtf8(u8"नमस्ते दुनिया"),
        QString::fromUtf8(u8"สวัสดีครับ"),
        QString::fromUtf8(u8"\u1112\u1161\u11AB\u1100\u1173\u11AF x"),
        QString::fromUtf8(u8"a 1\u20E3 2\u20E3 b"),
        QString::fromUtf8(u8"a \u2764\uFE0F \u2764\uFE0F b"),
    };
    for (EFont font : {EFont::Default, EFont::Mono, EFont::Proportional})
        for (const QString& line : lines)
        {
            SCOPED_TRACE(Name(font));
            SCOPED_TRACE(line.toStdString());
            auto panel = ShownPanel(line + QStringLiteral("\nq"), font);
            // A pixel's leeway for the caret measured in the line and drawn in the view.
            ClickAlong(*panel, line, -3, 300, 2, OnTheNearestPlace(1));
        }
}

// Code, tabs, wide letters, trailing blanks, clicks beside both ends, in a zoomed view
// too: each click lands on the nearest drawn place, and where the view's hit test is as near, there.
TEST(ShaderEditorLongLineText, AClickInAnyShortLineLandsOnTheNearestDrawnPlace)
{
    struct SCase
    {
        const char* name;
        QString line;
        int zoom;
    };
    const SCase cases[] = {
        {"code", QStringLiteral("gl_FragColor = vec4(1.0);"), 0},
        {"tabs", QStringLiteral("\tx\t= 1;\t\t// y\tz"), 0},
        {"cjk", QString::fromUtf8(u8"变量 = 颜色; // 注释"), 0},
        {"trailing blanks", QStringLiteral("x = 1;    "), 0},
        {"zoomed code", QStringLiteral("gl_FragColor = vec4(1.0);"), 4},
        {"zoomed tabs", QStringLiteral("\tx\t= 1;\t\t// y\tz"), 3},
    };
    for (EFont font : {EFont::Default, EFont::Mono, EFont::Proportional})
        for (const SCase& c : cases)
        {
            SCOPED_TRACE(Name(font));
            SCOPED_TRACE(c.name);
            auto panel = ShownPanel(c.line + QStringLiteral("\nq"), font, 900);
            if (c.zoom > 0)
                panel->zoomIn(c.zoom);
            QTextCursor end(panel->document());
            end.setPosition(c.line.size());
            ClickAlong(*panel, c.line, -3, panel->cursorRect(end).center().x() + 30, 1, OnTheNearestPlace(0));
        }
}
namespace
{
// A plain text view laying the text out whole, in the panel's font: what a long line is held to.
std::unique_ptr<QPlainTextEdit> WholeLineView(const CShaderEditPanel& panel, const QString& text)
{
    auto view = std::make_unique<QPlainTextEdit>();
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setWordWrapMode(QTextOption::NoWrap);
    view->setFont(panel.font());
    view->setTabStopDistance(panel.tabStopDistance());
    view->document()->setDefaultTextOption(panel.document()->defaultTextOption());
    view->resize(panel.size());
    view->setPlainText(text);
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    return view;
}

// The first pixel of a strip of a with no pixel of b within one pixel either way of about its
// shade: glyphs drawn alike differ only in their smoothed edges, a glyph cut off or out of place
// (dark on the background, light on a selection) leaves a shade the other has nowhere near.
// (-1, -1) when there is none.
QPoint UnmatchedShade(const QImage& a, const QImage& b, const QRect& strip)
{
    for (int y = strip.top(); y <= strip.bottom(); ++y)
        for (int x = strip.left(); x <= strip.right(); ++x)
        {
            const int shade = qGray(a.pixel(x, y));
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    near = strip.contains(x + dx, y + dy) && std::abs(qGray(b.pixel(x + dx, y + dy)) - shade) < 96;
            if (!near)
                return QPoint(x, y - strip.top());
        }
    return QPoint(-1, -1);
}

// A shown window the focus is handed to, so that neither view shows its caret in a grab.
class CParking : public QWidget
{
public:
    CParking()
    {
        setFocusPolicy(Qt::StrongFocus);
        show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(this));
    }
    void TakeFocus()
    {
        QApplication::setActiveWindow(this);
        setFocus();
        QApplication::processEvents();
    }
};

// The panel's grab has every shade of the whole line's through the strip, and the other way.
void ExpectSameShades(const QImage& shown, const QImage& expected, const QRect& strip)
{
    EXPECT_EQ(UnmatchedShade(shown, expected, strip), QPoint(-1, -1)) << "a shade the whole line has not";
    EXPECT_EQ(UnmatchedShade(expected, shown, strip), QPoint(-1, -1)) << "a shade of the whole line missing";
}
} // namespace

// A piece of a long line lower than the line (an emoji of joined people makes the line higher
// than the font's) with a selection in it is shown to the line's top and bottom as a short line
// of the same text: the letters' stacked marks below it, selected or not, not cut off at the
// piece's own line, and a selected emoji of joined people, which the font draws as several
// glyphs, filled across all of them.
TEST(ShaderEditorLongLineText, APieceLowerThanTheLineShowsItsSelectionAndMarksToTheLinesBottom)
{
    const QFont font(QStringLiteral("DejaVu Sans Mono"), 10);
    const QString family = QString::fromUtf8(u8"\U0001F468\u200D\U0001F469\u200D\U0001F467");
    // Cedillas stacked under a letter (four units long).
    const QString marked = QString::fromUtf8(u8"q\u0327\u0327\u0327bc");
    struct SCase
    {
        const char* what;
        QString word; // far enough along the line to stand in a piece of plain characters
        int from, to; // selected, from the word's start
    };
    const SCase cases[] = {
        {"a selection just after the marked letter", marked, 4, 7},
        {"the marks selected", marked, -2, 6},
        {"a selection just before the marked letter", marked, -4, 0},
        // After an Arabic word, in whose font it is drawn (a lower one).
        {"an emoji of joined people selected", QString::fromUtf8(u8"\u0645\u0631\u062D\u0628\u0627 ") + family +
                                                   QStringLiteral(" b"),
         6, 6 + int(family.size())},
    };
    CParking parking;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const QString before = family + QStringLiteral(" ") + Filler(800) + QStringLiteral(" ");
        const QString text = before + c.word + QStringLiteral(" x") + Filler(CLongLineLayout::c_longLine);
        const int word = before.size();
        auto panel = ShownLongLinePanel(text, &font, QSize(640, 220), true);
        auto whole = WholeLineView(*panel, text);
        parking.TakeFocus();
        const CLongLineLayout* layout = CLongLineLayout::Of(panel->document());
        const QTextBlock block = panel->document()->firstBlock();
        ASSERT_TRUE(CLongLineLayout::IsLong(block));
        const auto kept = layout->LongText(block);
        ASSERT_GT(kept->height, kept->pieces[kept->PieceAt(word)].height) << "the piece is as high as the line";
        for (QPlainTextEdit* view : {static_cast<QPlainTextEdit*>(panel.get()), whole.get()})
        {
            QTextCursor cursor(view->document());
            cursor.setPosition(word + c.from);
            cursor.setPosition(word + c.to, QTextCursor::KeepAnchor);
            view->setTextCursor(cursor);
            view->horizontalScrollBar()->setValue(int(layout->XAt(block, word)) - 200);
        }
        QApplication::processEvents();
        ASSERT_EQ(panel->horizontalScrollBar()->value(), whole->horizontalScrollBar()->value());
        const QImage shown = panel->viewport()->grab().toImage();
        const QImage expected = whole->viewport()->grab().toImage();
        const QRect strip(0, int(panel->document()->documentMargin()), std::min(shown.width(), expected.width()),
                          int(kept->height));
        ExpectSameShades(shown, expected, strip);
    }
}

// A long line is as high as a short line of the same text, also in a font whose lines overlap
// a little (a leading below nought): the lines after it stand where they would after the short
// line, and the long line's text is drawn as high in it.
TEST(ShaderEditorLongLineText, ALongLineIsAsHighAsTheSameTextInAShortLine)
{
    CParking parking;
    for (const QFont& font : {QFont(QStringLiteral("DejaVu Sans Mono"), 10), QFont(QStringLiteral("DejaVu Serif"), 8),
                              QFont(QStringLiteral("DejaVu Sans"), 12)})
    {
        SCOPED_TRACE(font.toString().toStdString());
        // Code only, and the words in several scripts.
        for (const QString& line :
             {Filler(CLongLineLayout::c_longLine + 10), Words() + Filler(CLongLineLayout::c_longLine)})
        {
            const QString text = line + QStringLiteral("\nfloat a;\nend");
            auto panel = ShownLongLinePanel(text, &font, QSize(640, 220), true);
            auto whole = WholeLineView(*panel, text);
            parking.TakeFocus();
            ASSERT_TRUE(CLongLineLayout::IsLong(panel->document()->firstBlock()));
            for (int lineNumber : {1, 2})
            {
                SCOPED_TRACE(lineNumber);
                const auto top = [&](QPlainTextEdit& view)
                {
                    QTextCursor cursor(view.document());
                    cursor.setPosition(view.document()->findBlockByNumber(lineNumber).position());
                    return view.cursorRect(cursor).top();
                };
                EXPECT_EQ(top(*panel), top(*whole)) << "the line after the long one";
            }
            const QImage shown = panel->viewport()->grab().toImage();
            const QImage expected = whole->viewport()->grab().toImage();
            const QRect strip(0, 0, std::min(shown.width(), expected.width()) - 20,
                              int(panel->document()->documentLayout()->blockBoundingRect(panel->document()->firstBlock()).height()));
            ExpectSameShades(shown, expected, strip);
        }
    }
}

// Lines are painted top to bottom, a long one in its turn, as the text view paints short ones:
// the marks a long line lets hang into the line below are covered by that line's selection,
// and the marks a short line lets stand up into a long line above are drawn over the long
// line's selection.
TEST(ShaderEditorLongLineText, LinesArePaintedInTheirOrderAroundALongLine)
{
    // The proportional font stacks marks one over another; the monospaced one hangs them low.
    const QFont mono(QStringLiteral("DejaVu Sans Mono"), 10);
    const QFont sans(QStringLiteral("DejaVu Sans"), 14);
    // Marks stacked under and over letters, deep enough to reach into the next line and the
    // line before.
    const QString below = QString::fromUtf8(u8"q\u0323\u0327\u0323\u0327 ").repeated(4);
    const QString above = QString::fromUtf8(u8"A\u0301\u0308\u0302\u0303 ").repeated(4);
    const QString longEnd = Filler(CLongLineLayout::c_longLine + 10);
    struct SCase
    {
        const char* what;
        const QFont& font;
        QString text;
        int from, to; // selected (the caret at to, short of where the panel scrolls to keep
                      // some text beyond it in view)
    };
    const QString shortSelected = QStringLiteral("float selected = 1.0;");
    const SCase cases[] = {
        {"a long line's marks over a selected short line below it", mono,
         below + longEnd + QLatin1Char('\n') + shortSelected + QStringLiteral("\nend"),
         int(below.size() + longEnd.size()) + 1, int(below.size() + longEnd.size()) + 1 + int(shortSelected.size())},
        {"a long line's marks over a selected short line between two long lines", mono,
         below + longEnd + QLatin1Char('\n') + shortSelected + QLatin1Char('\n') + longEnd + QStringLiteral("\nend"),
         int(below.size() + longEnd.size()) + 1, int(below.size() + longEnd.size()) + 1 + int(shortSelected.size())},
        {"a short line's marks under a selected long line above it", sans,
         QStringLiteral("float above = 1.0;") + longEnd + QLatin1Char('\n') + above + QStringLiteral("b;\nend"), 0, 48},
        {"a short line's marks under a selected long line with marks of its own", sans,
         below + longEnd + QLatin1Char('\n') + above + QStringLiteral("b;\nend"), 0, 48},
    };
    CParking parking;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto panel = ShownLongLinePanel(c.text, &c.font, QSize(640, 220), true);
        auto whole = WholeLineView(*panel, c.text);
        ASSERT_TRUE(CLongLineLayout::IsLong(panel->document()->firstBlock()));
        for (QPlainTextEdit* view : {static_cast<QPlainTextEdit*>(panel.get()), whole.get()})
        {
            QTextCursor cursor(view->document());
            cursor.setPosition(c.from);
            cursor.setPosition(c.to, QTextCursor::KeepAnchor);
            view->setTextCursor(cursor);
        }
        parking.TakeFocus();
        const QImage shown = panel->viewport()->grab().toImage();
        const QImage expected = whole->viewport()->grab().toImage();
        // Both lines, and a little of the one after them.
        const QTextBlock third = panel->document()->findBlockByNumber(2);
        QTextCursor atThird(panel->document());
        atThird.setPosition(third.position());
        const QRect strip(0, 0, std::min(shown.width(), expected.width()) - 20, panel->cursorRect(atThird).top() + 4);
        ExpectSameShades(shown, expected, strip);
    }
}
