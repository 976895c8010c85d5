// Clicks land on the place between characters drawn nearest the mouse in any line: on a letter with
// stacked accents, in an emoji of several code points, along a run of flags, in a long line as in
// a short one or a whole layout of the same text; a double click just after a mark on a letter
// selects the word under the mouse.
#include "ClickSupport.h"
#include "WidgetEnvironment.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <cmath>

namespace
{
testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new CWidgetAppEnvironment("test_shader_editor_clicks"));

// Blanks and letters that make a line long.
QString Filler(int characters)
{
    static const QString unit = QStringLiteral(" vec3 n = normalize(v);");
    QString filler;
    while (filler.size() < characters)
        filler += unit;
    filler.truncate(characters);
    return filler;
}

constexpr int c_longFiller = CLongLineLayout::c_longLine + 50;

// The x in the viewport of each place of the first line of a panel scrolled to its left end, as a
// whole text layout of the line in the panel's font draws it: a long line is never laid out whole
// by the panel.
struct SWholeLayout
{
    explicit SWholeLayout(const CShaderEditPanel& panel)
        : layout(panel.document()->firstBlock().text(), panel.document()->defaultFont()),
          left(panel.document()->documentMargin())
    {
        QTextOption option = panel.document()->defaultTextOption();
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1.0e7);
        layout.endLayout();
        EXPECT_EQ(panel.horizontalScrollBar()->value(), 0);
    }
    int operator()(int place) const { return int(std::lround(left + layout.lineAt(0).cursorToX(place))); }
    QTextLayout layout;
    qreal left;
};

// The judge of a click in a long line: on a grapheme boundary of the whole line, drawn nearest
// the point (within leeway pixels) by the whole layout.
std::function<std::string(const SClickAlong&, const std::function<int(int)>&)> NearestInTheWholeLine(const QString& line,
                                                                                                    int leeway)
{
    return [line, leeway](const SClickAlong& c, const std::function<int(int)>& drawnX) -> std::string
    {
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, line);
        graphemes.setPosition(c.caret);
        if (c.caret > line.size() || !graphemes.isAtBoundary())
            return "inside a character";
        if (std::abs(drawnX(c.caret) - c.x) > c.nearest + leeway)
            return "not the nearest place";
        return {};
    };
}

// The number of characters (grapheme clusters) of a text.
int Characters(const QString& text)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (graphemes.toNextBoundary() > 0)
        ++count;
    return count;
}
} // namespace

// A click on a letter with two stacked accents, in the editor's own font and GLSL mode, puts the
// caret where the same click puts it in a short line of the same words: before the letter in its
// left half, after it in its right half.
TEST(ShaderEditorClicks, AClickOnALetterWithStackedAccentsLandsInALongLineAsInAShortOne)
{
    const QString words = QString::fromUtf8(u8"float no\u0308\u0301p = 1.0; // a\u0308\u0301 xo\u0323\u0302y");
    for (EFont font : {EFont::Default, EFont::Proportional})
    {
        SCOPED_TRACE(Name(font));
        auto longLine = ShownPanel(words + Filler(c_longFiller) + QStringLiteral("\nend"), font, 700, ESyntaxMode::GLSL);
        auto shortLine = ShownPanel(words + Filler(20) + QStringLiteral("\nend"), font, 700, ESyntaxMode::GLSL);
        ASSERT_TRUE(CLongLineLayout::IsLong(longLine->document()->firstBlock()));
        QTextCursor end(shortLine->document());
        end.setPosition(words.size());
        const int y = shortLine->cursorRect(QTextCursor(shortLine->document())).center().y();
        int failures = 0;
        for (int x = 0; x < shortLine->cursorRect(end).center().x() && failures < 3; ++x)
        {
            int columns[2];
            for (CShaderEditPanel* panel : {longLine.get(), shortLine.get()})
            {
                SetCaret(*panel, panel->document()->lastBlock().position());
                QMouseEvent press(QEvent::MouseButtonPress, QPoint(x, y), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(panel->viewport(), &press);
                QMouseEvent release(QEvent::MouseButtonRelease, QPoint(x, y), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(panel->viewport(), &release);
                columns[panel == longLine.get() ? 0 : 1] = panel->textCursor().position();
            }
            if (columns[0] != columns[1])
            {
                ++failures;
                ADD_FAILURE() << "a click at x " << x << " put the caret at " << columns[0] << " in the long line, at "
                              << columns[1] << " in the short one";
            }
        }
    }
}

// Emoji of several code points (a skin tone, a joined family, flags, drawn as several glyphs
// without a colour font) in a short line and in a long one: a click in the right half of one lands
// after it, in the left half before it, wherever the line goes on after it.
TEST(ShaderEditorClicks, AClickInAnEmojiOfSeveralCodePointsLandsOnTheNearestPlace)
{
    const QString lines[] = {
        QString::fromUtf8(u8"a 👍🏽 b"),
        QString::fromUtf8(u8"x 👨‍👩‍👧 y"),
        QString::fromUtf8(u8"vec4 c = vec4(1.0); // 👨🏽‍👩🏽‍👧🏽‍👦🏽 and 👍🏽 then 🇯🇵🇫🇷 in a longer line of words"),
    };
    for (EFont font : {EFont::Default, EFont::Proportional})
        for (const QString& line : lines)
        {
            SCOPED_TRACE(Name(font));
            SCOPED_TRACE(line.toStdString());
            {
                SCOPED_TRACE("short line");
                auto panel = ShownPanel(line + QStringLiteral("\nq"), font, 900);
                QTextCursor end(panel->document());
                end.setPosition(line.size());
                ClickAlong(*panel, line, -3, panel->cursorRect(end).center().x() + 20, 1, OnTheNearestPlace(1));
            }
            {
                SCOPED_TRACE("long line");
                const QString text = line + Filler(c_longFiller);
                auto panel = ShownPanel(text + QStringLiteral("\nq"), font, 900);
                ASSERT_TRUE(CLongLineLayout::IsLong(panel->document()->firstBlock()));
                const SWholeLayout whole(*panel);
                ClickAlong(*panel, text, -3, whole(line.size()) + 20, 1, NearestInTheWholeLine(text, 1), std::cref(whole));
            }
        }
}

// Along a long line that is a run of flags, with no blank near a piece's cut and the cuts between
// the halves of a flag by the count of UTF-16 units, a click lands between two flags drawn nearest
// it, as a whole layout of the line draws them, and a letter typed there leaves every flag whole.
TEST(ShaderEditorClicks, ClicksAlongARunOfFlagsInALongLineLandBetweenFlags)
{
    const QString flags = QString::fromUtf8(u8"🇯🇵🇫🇷🇩🇪🇮🇹🇬🇧");
    for (const QString& lead : {QStringLiteral("ab"), QStringLiteral("x"), QString()})
    {
        SCOPED_TRACE(lead.toStdString());
        QString line = lead;
        while (line.size() <= CLongLineLayout::c_longLine + 100)
            line += flags;
        // The cuts between pieces lie every 256 units or so: two of them in view.
        auto panel = ShownPanel(line + QStringLiteral("\nq"), EFont::Mono, 2400);
        ASSERT_TRUE(CLongLineLayout::IsLong(panel->document()->firstBlock()));
        const SWholeLayout whole(*panel);
        // Clear of the right edge, where a caret placed would scroll the view.
        const int right = panel->viewport()->width() - 100;
        ASSERT_GT(whole.layout.lineAt(0).xToCursor(right), 2 * CLongLineLayout::SLongText::c_piece);
        ClickAlong(*panel, line, -3, right, 1, NearestInTheWholeLine(line, 1), std::cref(whole));
        EXPECT_EQ(panel->horizontalScrollBar()->value(), 0);
        for (int x = 20; x < right; x += 37)
        {
            SCOPED_TRACE(x);
            SetCaret(*panel, panel->document()->lastBlock().position());
            QTest::mouseClick(panel->viewport(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(x, panel->cursorRect(QTextCursor(panel->document())).center().y()),
                              QApplication::doubleClickInterval() + 50);
            const int at = panel->textCursor().position();
            QTest::keyClick(panel.get(), Qt::Key_M);
            const QString typed = panel->document()->firstBlock().text();
            EXPECT_EQ(typed.toStdString(), QString(line).insert(at, QLatin1Char('m')).toStdString());
            EXPECT_EQ(Characters(typed), Characters(line) + 1) << "a flag broken at " << at;
            panel->undo();
            ASSERT_EQ(panel->document()->firstBlock().text(), line);
        }
    }
}

// A double click just after a combining mark on a letter selects the word under the mouse, in a
// short line and a long one, and a third click there the line; a drag after the double click goes
// on by words from that word.
TEST(ShaderEditorClicks, ADoubleClickJustAfterAMarkOnALetterSelectsTheWordUnderTheMouse)
{
    struct SCase
    {
        QString line;
        int afterMark;
        std::pair<int, int> word;
    };
    const SCase cases[] = {
        {QString::fromUtf8(u8"q\u0301LINEAR x;"), 2, {0, 8}},
        {QString::fromUtf8(u8"ab ce\u0301\u0323 fg"), 7, {3, 7}},
        {QString::fromUtf8(u8"float no\u0308\u0301p = 1.0;"), 10, {6, 11}},
    };
    for (EFont font : {EFont::Default, EFont::Mono, EFont::Proportional})
        for (const SCase& c : cases)
            for (const bool isLong : {false, true})
            {
                SCOPED_TRACE(Name(font));
                SCOPED_TRACE(c.line.toStdString());
                SCOPED_TRACE(isLong ? "long line" : "short line");
                const QString line = c.line + (isLong ? Filler(c_longFiller) : QString());
                auto panel = ShownPanel(line + QStringLiteral("\nq"), font);
                QWidget* view = panel->viewport();
                const auto selection = [&] { return std::make_pair(panel->textCursor().anchor(), panel->textCursor().position()); };
                // Just after the mark where the short line draws that place: the long line draws it
                // there too.
                auto reference = ShownPanel(c.line + QStringLiteral("\nq"), font);
                QTextCursor at(reference->document());
                at.setPosition(c.afterMark);
                const QPoint there = reference->cursorRect(at).center() + QPoint(-1, 0);
                at.setPosition(c.word.first);
                const QPoint inside = reference->cursorRect(at).center() + QPoint(2, 0);
                reference.reset();

                SetCaret(*panel, panel->document()->lastBlock().position());
                QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, there, QApplication::doubleClickInterval() + 50);
                QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, there);
                EXPECT_EQ(selection(), c.word) << "double click";
                QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, there);
                EXPECT_EQ(std::make_pair(panel->textCursor().selectionStart(), panel->textCursor().selectionEnd()),
                          std::make_pair(0, int(line.size()) + 1))
                    << "third click";

                // Held after the double click and moved over the word: the word stays selected (the
                // view goes on by words from the one it selected).
                SetCaret(*panel, panel->document()->lastBlock().position());
                QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, there, QApplication::doubleClickInterval() + 50);
                QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, there);
                QMouseEvent second(QEvent::MouseButtonDblClick, there, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(view, &second);
                QMouseEvent move(QEvent::MouseMove, inside, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(view, &move);
                QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, inside);
                EXPECT_EQ(selection(), c.word) << "drag over the word";
            }
}

// In a view scrolled sideways (a long line below makes it wide), a click on a short line lands on
// the place drawn nearest the mouse and the view stays, also where the view's hit test takes the
// point for the line's end (after a mark, inside an emoji of several code points); a double click
// past the end of a short line selects the word at its end, where the first click put the caret,
// though that click scrolled the view back to show it.
TEST(ShaderEditorClicks, AClickInAShortLineOfAViewScrolledSidewaysLandsUnderTheMouse)
{
    QString line;
    while (line.size() < 600)
        line += QString::fromUtf8(u8"no\u0308\u0301p 👍🏽 x 👨‍👩‍👧 ab\u0323\u0302c ");
    line += QStringLiteral("lastWord");
    const QString text = line + QStringLiteral("\n") + Filler(c_longFiller) + QStringLiteral("\nq");
    for (EFont font : {EFont::Default, EFont::Proportional})
    {
        SCOPED_TRACE(Name(font));
        auto panel = ShownPanel(text, font, 700);
        ASSERT_TRUE(CLongLineLayout::IsLong(panel->document()->findBlockByNumber(1)));
        QWidget* view = panel->viewport();
        QScrollBar* horizontal = panel->horizontalScrollBar();
        const int y = panel->cursorRect(QTextCursor(panel->document())).center().y();
        const int scroll = 300;
        QTextCursor end(panel->document());
        end.setPosition(line.size());
        ASSERT_GT(panel->cursorRect(end).x() + horizontal->value(), scroll + view->width() + 100);
        const auto scrolledTo = [&](int value)
        {
            SetCaret(*panel, panel->document()->lastBlock().position());
            horizontal->setValue(value);
            QApplication::processEvents();
        };
        scrolledTo(scroll);
        std::vector<std::pair<int, int>> places; // (drawn x in the view, place)
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, line);
        for (int p = 0; p >= 0; p = graphemes.toNextBoundary())
        {
            QTextCursor at(panel->document());
            at.setPosition(p);
            places.emplace_back(panel->cursorRect(at).center().x(), p);
        }
        // Clear of the edges, where the nearest place may stand just out of view.
        int failures = 0;
        for (int x = 20; x < view->width() - 40 && failures < 3; ++x)
        {
            scrolledTo(scroll);
            QMouseEvent press(QEvent::MouseButtonPress, QPoint(x, y), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, QPoint(x, y), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view, &release);
            const int caret = panel->textCursor().position();
            int nearest = std::abs(places.front().first - x);
            int caretX = -100000;
            for (const auto& place : places)
            {
                nearest = std::min(nearest, std::abs(place.first - x));
                if (place.second == caret)
                    caretX = place.first;
            }
            if (horizontal->value() != scroll || std::abs(caretX - x) > nearest + 1)
            {
                ++failures;
                ADD_FAILURE() << "a click at x " << x << " put the caret at " << caret << " drawn at " << caretX
                              << ", the nearest place " << nearest << " px away; the view scrolled to "
                              << horizontal->value() << " from " << scroll;
            }
        }

        // Past the line's end, the view scrolled as far as it goes; the second click with a press
        // of its own or without.
        const QPoint past(view->width() / 4, y);
        for (const bool secondPress : {true, false})
        {
            SCOPED_TRACE(secondPress ? "a press, then the double click" : "the double click alone");
            scrolledTo(horizontal->maximum());
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, past, QApplication::doubleClickInterval() + 50);
            const auto send = [&](QEvent::Type type, Qt::MouseButtons buttons)
            {
                QMouseEvent event(type, past, Qt::LeftButton, buttons, Qt::NoModifier);
                QCoreApplication::sendEvent(view, &event);
            };
            if (secondPress)
                send(QEvent::MouseButtonPress, Qt::LeftButton);
            send(QEvent::MouseButtonDblClick, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, Qt::NoButton);
            EXPECT_EQ(std::make_pair(panel->textCursor().selectionStart(), panel->textCursor().selectionEnd()),
                      std::make_pair(int(line.size()) - 8, int(line.size())))
                << "a double click past the line's end";
        }
    }
}

// A double click in a short line, the caret taken into a long line before the wait for a third
// click is over (Down, or a click there): a click at the same place well after it puts the caret
// there, as in any line, not taken for a third click that selects the line.
TEST(ShaderEditorClicks, AClickLongAfterADoubleClickIsNoThirdClickThoughTheCaretWentIntoALongLine)
{
    const QString line = QStringLiteral("float alpha = beta + gamma;");
    const QString text = line + QStringLiteral("\n") + Filler(c_longFiller) + QStringLiteral("\nq");
    const int interval = QApplication::doubleClickInterval();
    QApplication::setDoubleClickInterval(150);
    for (const bool byClick : {false, true})
    {
        SCOPED_TRACE(byClick ? "into the long line by a click" : "into the long line by Down");
        auto panel = ShownPanel(text, EFont::Mono);
        QWidget* view = panel->viewport();
        QTextCursor at(panel->document());
        at.setPosition(line.indexOf(QStringLiteral("alpha")) + 2);
        const QPoint word = panel->cursorRect(at).center();
        QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, word);
        ASSERT_EQ(panel->textCursor().selectedText(), QStringLiteral("alpha"));
        QTextCursor longLine(panel->document());
        longLine.setPosition(panel->document()->findBlockByNumber(1).position());
        if (byClick)
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier,
                              QPoint(word.x(), panel->cursorRect(longLine).center().y()), QApplication::doubleClickInterval() / 3);
        else
            QTest::keyClick(panel.get(), Qt::Key_Down);
        ASSERT_TRUE(CLongLineLayout::IsLong(panel->textCursor().block()));
        // The wait for a third click over, the view's own timers with it.
        QElapsedTimer since;
        since.start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return since.elapsed() > 3 * QApplication::doubleClickInterval(); }));
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, word);
        EXPECT_FALSE(panel->textCursor().hasSelection()) << panel->textCursor().selectedText().toStdString();
        EXPECT_EQ(panel->textCursor().position(), at.position());
    }
    QApplication::setDoubleClickInterval(interval);
}
