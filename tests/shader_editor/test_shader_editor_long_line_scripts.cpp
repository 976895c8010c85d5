// A long line whose right-to-left words are followed by blanks, digits, an emoji or a tab is
// laid out as the same text laid out whole, wherever its pieces are cut: a character of no
// script of its own is shaped in the script (and font) of the word before it, and a neutral or
// number takes its direction from the letters around it, in the whole line as in the pieces.
// Each case is held against a text layout of the whole line with the panel's font and options:
// every place between characters, the scroll range, the pixels at each cut and where a click
// there lands.
#include "LongLinePanelSupport.h"
#include "NearestPlaceSupport.h"
#include "WidgetEnvironment.h"
#include "shader_editor/LongLineLayout.h"
#include "shader_editor/ShaderEditPanel.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new CWidgetAppEnvironment("test_shader_editor_long_line_scripts"));

void ScrollTo(CShaderEditPanel& panel, int x)
{
    panel.horizontalScrollBar()->setValue(x);
    QApplication::processEvents();
}

void Click(CShaderEditPanel& panel, const QPoint& at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel.viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel.viewport(), &release);
}

struct SCase
{
    const char* what;
    // Repeated to the line's length; its first letter with a direction sets the line's.
    const char* unit;
};

// Units whose lengths do not divide a piece's, so that over a line of several thousand
// characters every kind of character comes to stand at and around the places a piece would be
// cut at by length alone.
const SCase c_cases[] = {
    {"a Hebrew word, a blank and digits among code", u8"x = 1; // שלום 42 "},
    {"a Hebrew word, blanks and an emoji", u8"vec2 a; עולם  😀 b "},
    {"a Hebrew word, a tab and digits", u8"float c;\tמילה\t7 d "},
    {"an Arabic word, a blank and digits", u8"int i = 0; مرحبا 12 e "},
    {"an Arabic word, a tab, an emoji and a number", u8"f(); كلمة\t😀 3.5 g "},
    {"a line starting with a Hebrew word, then blanks, digits and a tab", u8"שלום 12 abc\t "},
    {"a line starting with an Arabic word, then digits, a tab and an emoji", u8"مرحبا 3 xy\t😀 "},
    {"a line starting with Hebrew, tabs around code and a number", u8"עולם\t\tif (a) 5\t"},
};
} // namespace

TEST(ShaderEditorLongLineScripts, BlanksDigitsEmojiAndTabsAfterRightToLeftWordsStandAsInTheWholeLine)
{
    const QFont fonts[] = {QFont(QStringLiteral("DejaVu Sans Mono"), 10), QFont(QStringLiteral("DejaVu Sans"), 10)};
    for (const QFont& font : fonts)
        for (const SCase& tried : c_cases)
        {
            const QString unit = QString::fromUtf8(tried.unit);
            QString text;
            while (text.size() < 3000)
                text += unit;
            SCOPED_TRACE(font.family().toStdString() + ", " + tried.what);
            auto panel = ShownLongLinePanel(text, &font, QSize(640, 220), true);
            const SWholeLineHeld held = ExpectHeldAsWholeLine(*panel, text, 0.5);
            ASSERT_TRUE(CLongLineLayout::IsLong(held.block));
            const CLongLineLayout* layout = held.layout;
            const QTextLine& reference = held.reference;
            const CPlacesDrawn drawnPlaces(reference, text);
            const qreal margin = held.margin;
            const QTextBlock& block = held.block;
            const QTextLayout* whole = held.whole.get();

            // The pixels around the first cuts, and clicks there.
            const auto kept = layout->LongText(block);
            for (size_t piece = 1; piece < std::min<size_t>(kept->pieces.size(), 4); ++piece)
            {
                const qreal cutX = reference.cursorToX(kept->pieces[piece].start);
                const int scroll = std::max(0, std::min(panel->horizontalScrollBar()->maximum(),
                                                        int(margin + cutX) - panel->viewport()->width() / 2));
                SCOPED_TRACE("around the cut at " + std::to_string(kept->pieces[piece].start));
                panel->clearFocus();
                ScrollTo(*panel, scroll);
                ASSERT_EQ(panel->horizontalScrollBar()->value(), scroll);
                const int top = int(margin);
                const int height = int(std::ceil(layout->LineHeight(block)));
                QImage expected(panel->viewport()->size(), QImage::Format_RGB32);
                expected.fill(Qt::white);
                {
                    QPainter painter(&expected);
                    painter.setPen(Qt::black);
                    whole->draw(&painter, QPointF(margin - scroll, top + kept->ascent - reference.ascent()));
                }
                const auto shown = InkColumns(panel->viewport()->grab().toImage(), top, height);
                const auto wanted = InkColumns(expected, top, height);
                int differ = 0, ink = 0;
                for (size_t x = 0; x < std::min(shown.size(), wanted.size()); ++x)
                {
                    differ += std::abs(shown[x] - wanted[x]);
                    ink += wanted[x];
                }
                ASSERT_GT(ink, 100) << "the whole line shows no text here";
                EXPECT_LE(differ, ink / 50) << "the pixels of the line";

                int wrong = 0;
                for (int x = 5; x < panel->viewport()->width() && wrong < 3; x += 23)
                {
                    Click(*panel, QPoint(x, int(margin) + 6));
                    ScrollTo(*panel, scroll);
                    const int caret = panel->textCursor().position();
                    const int landing = reference.xToCursor(x + scroll - margin, QTextLine::CursorBetweenCharacters);
                    // Which edge of a tab a click inside it takes is the click's own rule, not the
                    // layout's: only clicks on other characters are held here.
                    if ((landing > 0 && text.at(landing - 1) == QLatin1Char('\t')) ||
                        (landing < text.size() && text.at(landing) == QLatin1Char('\t')))
                        continue;
                    // On the place the whole line draws nearest the mouse, within rounding to whole
                    // pixels.
                    const qreal point = x + scroll - margin;
                    const qreal nearest = drawnPlaces.NearestDistance(point);
                    if (std::abs(reference.cursorToX(caret) - point) > nearest + 1.0)
                    {
                        ++wrong;
                        ADD_FAILURE() << "a click at x " << x << " put the caret at " << caret << " drawn "
                                      << std::abs(reference.cursorToX(caret) - point)
                                      << " px away, the nearest place of the whole line " << nearest << " px";
                    }
                }
            }
        }
}

// A run written against the line's direction that reaches the line's end, blanks between its
// words and after its last, has no place where a piece could end without ordering or shaping
// its text otherwise than the whole line: it is laid out with the pieces it grows into, never
// cut by length alone (a blank at the line's end alone would be shaped in the editor's font, in
// the whole line in the run's).
TEST(ShaderEditorLongLineScripts, ARunAgainstTheLinesDirectionUpToItsEndStandsAsInTheWholeLine)
{
    const struct
    {
        const char* what;
        const char* start;
        const char* word;
    } cases[] = {
        {"Hebrew words after code", "x = 1; ", u8"שלום "},
        {"Arabic words after code", "x = 1; ", u8"مرحبا "},
        {"code after a Hebrew word", u8"שלום ", "vec3 "},
    };
    const QFont font(QStringLiteral("DejaVu Sans"), 10);
    for (const auto& tried : cases)
        // Words enough for a line of two or three thousand characters, the last piece's limit
        // falling at another place of a word.
        for (const int words : {460, 531})
        {
            QString text = QString::fromUtf8(tried.start);
            for (int i = 0; i < words; ++i)
                text += QString::fromUtf8(tried.word);
            SCOPED_TRACE(std::string(tried.what) + ", " + std::to_string(text.size()) + " characters");
            auto panel = ShownLongLinePanel(text, &font, QSize(640, 220), true);
            ExpectHeldAsWholeLine(*panel, text, 0.5);
        }
}

// A bracket between words written against the line's direction takes the direction of the text
// inside it in the whole line where a bracket far off closes it, and that of its neighbours where
// nothing does: a long line cut between the two brackets would turn them (and the text around
// them) round.
TEST(ShaderEditorLongLineScripts, BracketsClosedFarOffAroundRightToLeftWordsStandAsInTheWholeLine)
{
    const struct
    {
        const char* what;
        const char* before;
        const char* open;
        const char* inside;
        const char* close;
    } cases[] = {
        {"a brace between Hebrew words", "x = 1; ", u8"עולם { שלום ", "vec3 a; ", u8"} מילה "},
        {"a parenthesis between Arabic words", "x = 1; ", u8"مرحبا ( كلمة ", "f(b); ", u8") عالم "},
        {"a bracket between code in a line written right to left", u8"שלום ", "vec3 [ a ", u8"עולם ", "] b "},
    };
    const QFont font(QStringLiteral("DejaVu Sans"), 10);
    for (const auto& tried : cases)
    {
        // The pair opens a few pieces into the line and closes several pieces further.
        QString text;
        for (int i = 0; i < 100; ++i)
            text += QString::fromUtf8(tried.before);
        text += QString::fromUtf8(tried.open);
        for (int i = 0; i < 200; ++i)
            text += QString::fromUtf8(tried.inside);
        text += QString::fromUtf8(tried.close);
        for (int i = 0; i < 100; ++i)
            text += QString::fromUtf8(tried.before);
        SCOPED_TRACE(tried.what);
        ASSERT_GT(text.size(), CLongLineLayout::c_longLine);
        auto panel = ShownLongLinePanel(text, &font, QSize(640, 220), true);
        ExpectHeldAsWholeLine(*panel, text, 0.5);
    }
}

// A bracket typed into a long line pairs with one far off, across pieces cut before it was there:
// those cuts go as a line opened with the pair would not have them.
TEST(ShaderEditorLongLineScripts, ABracketTypedPairsAsInTheWholeLineWithOneFarOff)
{
    const struct
    {
        const char* what;
        const char* typed;
        // The text before the place typed at, and after it.
        const char* open;
        const char* close;
    } cases[] = {
        {"an opening brace before a closing one", "{", u8"עולם ", u8" שלום "},
        {"a closing brace after an opening one", "}", u8"עולם { שלום ", u8" מילה "},
    };
    const QFont font(QStringLiteral("DejaVu Sans"), 10);
    for (const auto& tried : cases)
    {
        const bool opening = QString::fromUtf8(tried.typed) == QStringLiteral("{");
        QString text;
        for (int i = 0; i < 100; ++i)
            text += QStringLiteral("x = 1; ");
        QString inside;
        for (int i = 0; i < 200; ++i)
            inside += QStringLiteral("vec3 a; ");
        // The brace not typed stands far from the place typed at, on the side it closes from.
        if (opening)
            text += QString::fromUtf8(tried.open);
        else
            text += QString::fromUtf8(tried.open) + inside;
        const int at = text.size();
        if (opening)
            text += QString::fromUtf8(tried.close) + inside + QString::fromUtf8(u8"} מילה ");
        else
            text += QString::fromUtf8(tried.close);
        for (int i = 0; i < 100; ++i)
            text += QStringLiteral("x = 1; ");
        SCOPED_TRACE(tried.what);
        auto panel = ShownLongLinePanel(text, &font, QSize(640, 220), true);
        QTextCursor cursor = panel->textCursor();
        cursor.setPosition(at);
        panel->setTextCursor(cursor);
        QTest::keyClicks(panel.get(), QString::fromUtf8(tried.typed));
        text.insert(at, QString::fromUtf8(tried.typed));
        ASSERT_EQ(panel->toPlainText(), text);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !CLongLineLayout::Of(panel->document())->Measuring(); }, 10000));
        ExpectHeldAsWholeLine(*panel, text, 0.5);
    }
}

// A piece of a long line lower than the line (people joined into one emoji elsewhere in the line
// take the editor's font's line higher)
// has its selection filled down to the line's bottom and up to its top as the text view fills a
// whole line's, over every character: tabs (which reach their stops), runs written right to
// left, blanks and clusters of several glyphs alike.
TEST(ShaderEditorLongLineScripts, ASelectionFillsTheLinesWholeHeightOverAPieceLowerThanTheLine)
{
    const struct
    {
        const char* what;
        const char* unit;
    } cases[] = {
        {"code and tabs", "    return x;\t\t= y \t"},
        {"Hebrew words around tabs", u8"עולם \t מילה \t x "},
        {"an Arabic word, a tab and digits", u8"f(); كلمة\t 35 "},
        {"flags and skin tones among tabs", u8"a \t🇯🇵🇯🇵 \t👍🏽 b "},
    };
    for (const auto& tried : cases)
    {
        // The emoji stands in the first piece alone, after a letter whose script gives it the
        // editor's font: the pieces in view are lower than the line.
        QString text = QString::fromUtf8(u8"x 👨‍👩‍👧 ");
        while (text.size() < 3000)
            text += QString::fromUtf8(tried.unit);
        SCOPED_TRACE(tried.what);
        auto panel = ShownLongLinePanel(text, nullptr, QSize(640, 220), true);
        QTest::keyClick(panel.get(), Qt::Key_A, Qt::ControlModifier);
        ASSERT_EQ(panel->textCursor().selectedText(), text);
        const SWholeLineHeld held = ExpectHeldAsWholeLine(*panel, text, 0.5);
        const auto kept = held.layout->LongText(held.block);
        ASSERT_GT(kept->pieces.size(), 6u);
        ASSERT_EQ(kept->height, held.reference.height()) << "the line's height";
        ASSERT_LT(kept->pieces[3].height, kept->height) << "a piece in view as high as the line";
        // The selection as the text view hands it to a line it draws.
        QTextLayout::FormatRange selected;
        selected.start = 0;
        selected.length = text.size() + 1;
        selected.format.setBackground(panel->palette().brush(QPalette::Highlight));
        selected.format.setForeground(panel->palette().brush(QPalette::HighlightedText));
        for (const int scroll : {1200, 2333})
        {
            SCOPED_TRACE("scrolled to " + std::to_string(scroll));
            ScrollTo(*panel, scroll);
            panel->clearFocus();
            QApplication::processEvents();
            ASSERT_EQ(panel->horizontalScrollBar()->value(), scroll);
            const QImage shown = panel->viewport()->grab().toImage();
            const QImage wanted = WholeLineShown(*panel, held, {selected});
            const QRect strip(0, int(held.margin), panel->viewport()->width(), int(std::ceil(kept->height)));
            ExpectSameInk(shown, wanted, strip);
        }
    }
}

// Marks a font hangs after the last letter of a line, past the line's end, are cut off there by
// the text view, which keeps its right margin clear (up to the caret's width): the end of a
// long line shows them as the same text does in a plain text view.
TEST(ShaderEditorLongLineScripts, MarksHungPastALongLinesEndAreCutOffAsAtAShortLinesEnd)
{
    const struct
    {
        const char* what;
        const char* end;
        int pointSize;
    } cases[] = {
        {"an o with a dot below, a cedilla and a diaeresis", u8"normalize(v); abọ̧̈", 8},
        {"an a with a circumflex, a tilde, a grave and a diaeresis", u8"x = 1; abẫ̀̈", 10},
        // Not at the line's end, they are shown whole.
        {"the same marks before a last word", u8"normalize(v); abọ̧̈ x", 8},
    };
    for (const auto& tried : cases)
    {
        SCOPED_TRACE(tried.what);
        QString text;
        while (text.size() < 3000)
            text += QStringLiteral("vec3 a = b; ");
        text += QString::fromUtf8(tried.end);
        QFont font = CShaderEditPanel(nullptr, QStringLiteral("x.fsh")).document()->defaultFont();
        font.setPointSize(tried.pointSize);
        auto panel = ShownLongLinePanel(text, &font, QSize(640, 220), true);
        panel->clearFocus();
        auto view = WholeTextView(*panel);
        const qreal height = CLongLineLayout::Of(panel->document())->LineHeight(panel->document()->firstBlock());
        const QRect strip(0, 0, panel->viewport()->width(), int(std::ceil(height)) + 8);
        ExpectShownAsTextView(*panel, *view, view->horizontalScrollBar()->maximum(), strip);
    }
}

// A run of letters without blanks is cut between two letters, which the font must shape as it
// shapes each alone: a ligature (f and l drawn as one glyph) or a kerning (A and V drawn closer)
// across the cut would be lost, and every place after it would stand a fraction of a pixel off
// the whole line's, more at each such cut.
TEST(ShaderEditorLongLineScripts, LettersTheFontJoinsOrKernsStayTogetherInARunWithoutBlanks)
{
    const struct
    {
        const char* what;
        const char* unit;
    } cases[] = {
        {"f and l, f and i", "floatfieldfloor"},
        {"kerned capitals", "AVATARTypeWAVY"},
    };
    for (const char* family : {"DejaVu Sans", "DejaVu Serif"})
        for (const auto& tried : cases)
        {
            SCOPED_TRACE(std::string(family) + ", " + tried.what);
            const QFont font{QString::fromLatin1(family), 10};
            QString text;
            while (text.size() < 4000)
                text += QString::fromUtf8(tried.unit);
            auto panel = ShownLongLinePanel(text, &font, QSize(640, 220), true);
            ExpectHeldAsWholeLine(*panel, text, 0.5);
        }
}

// A selection that holds a long line's break marks it past the line's end as the text view marks
// a short line's, when a wider line below leaves room for the mark; a line written right to left
// shows it where the text view does.
TEST(ShaderEditorLongLineScripts, ASelectedLineBreakIsMarkedAfterALongLinesEnd)
{
    const struct
    {
        const char* what;
        const char* unit;
    } cases[] = {
        {"code", "vec3 a = b; "},
        {"Hebrew words", u8"שלום עולם 12 "},
    };
    for (const auto& tried : cases)
    {
        SCOPED_TRACE(tried.what);
        QString first, second;
        while (first.size() < 2500)
            first += QString::fromUtf8(tried.unit);
        while (second.size() < 3500)
            second += QString::fromUtf8(tried.unit);
        auto panel = ShownLongLinePanel(first + QLatin1Char('\n') + second, nullptr, QSize(640, 220), true);
        QTest::keyClick(panel.get(), Qt::Key_A, Qt::ControlModifier);
        panel->clearFocus();
        auto view = WholeTextView(*panel);
        view->selectAll();
        view->clearFocus();
        const QTextBlock block = panel->document()->firstBlock();
        const CLongLineLayout* layout = CLongLineLayout::Of(panel->document());
        const qreal end = layout->TextLeft() + layout->XAt(block, block.length() - 1);
        const QRect strip(0, int(layout->TextLeft()), panel->viewport()->width(),
                          int(std::ceil(layout->LineHeight(block))));
        ExpectShownAsTextView(*panel, *view, std::max(0, int(end) - panel->viewport()->width() / 2), strip);
    }
}

// A selected break of a line written right to left is marked at the right end of its text, as the
// text view marks a short one's, not at the right of the last piece (the left end of the line),
// whether the selection holds the line's last letters too or starts at the break.
TEST(ShaderEditorLongLineScripts, ASelectedBreakOfARightToLeftLineIsMarkedAtTheRightEndOfItsText)
{
    QString first, second;
    while (first.size() < 2500)
        first += QString::fromUtf8(u8"שלום עולם 12 ");
    while (second.size() < 3500)
        second += QStringLiteral("vec3 a = b; ");
    for (const int before : {0, 3})
    {
        SCOPED_TRACE(std::to_string(before) + " letters before the break selected");
        auto panel = ShownLongLinePanel(first + QLatin1Char('\n') + second, nullptr, QSize(640, 220), true);
        auto view = WholeTextView(*panel);
        for (QPlainTextEdit* edit : {static_cast<QPlainTextEdit*>(panel.get()), view.get()})
        {
            QTextCursor cursor(edit->document());
            cursor.setPosition(first.size() - before);
            cursor.setPosition(first.size() + 3, QTextCursor::KeepAnchor);
            edit->setTextCursor(cursor);
            edit->clearFocus();
        }
        ASSERT_EQ(panel->textCursor().selectedText(), view->textCursor().selectedText());
        const QTextBlock block = panel->document()->firstBlock();
        const CLongLineLayout* layout = CLongLineLayout::Of(panel->document());
        ASSERT_GT(layout->LongText(block)->pieces.size(), 2u);
        const QRect strip(0, int(layout->TextLeft()), panel->viewport()->width(),
                          int(std::ceil(layout->LineHeight(block))));
        // The right edge of the last piece (where its own layout would mark its break), the line's
        // left end, and its right end, where the first piece stands.
        const int lastPieceRight = int(layout->XAt(block, layout->LongText(block)->pieces.back().start));
        for (const int scroll : {std::max(0, lastPieceRight - panel->viewport()->width() / 2), 0,
                                 view->horizontalScrollBar()->maximum()})
        {
            SCOPED_TRACE("scrolled to " + std::to_string(scroll));
            ExpectShownAsTextView(*panel, *view, scroll, strip);
        }
    }
}
