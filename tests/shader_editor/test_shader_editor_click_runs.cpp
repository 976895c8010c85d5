// Clicks in a row: a Shift+click after a plain click goes on from that click's caret by places,
// whatever double click came before; a click back at the place of a double click after a click
// elsewhere is no third click; in lines that mix directions, tabs, flags and emoji a click lands on
// the place drawn nearest the mouse, never inside an emoji; a Shift+click with the caret out of view
// selects to the place under the mouse.
#include "ClickSupport.h"
#include "WidgetEnvironment.h"

#include <QScrollBar>
#include <QTextBlock>

namespace
{
testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new CWidgetAppEnvironment("test_shader_editor_click_runs"));

// Blanks and letters, as many characters as asked.
QString Filler(int characters)
{
    return QStringLiteral(" vec3 n = normalize(v);").repeated(characters).left(characters);
}

const QString c_short = QStringLiteral("float alpha = beta + gamma;");

// A short line, a long one and a last short one.
QString ThreeLines()
{
    return c_short + QStringLiteral("\n") + Filler(CLongLineLayout::c_longLine + 50) + QStringLiteral("\nq");
}

// The middle of the caret at position of panel, where a click lands on it.
QPoint PlaceOf(const CShaderEditPanel& panel, int position)
{
    QTextCursor at(panel.document());
    at.setPosition(position);
    return panel.cursorRect(at).center();
}

// Where a click lands on column of the long line: the panel draws it in the same monospaced font
// as the short line above, at the same x.
QPoint LongLineColumn(const CShaderEditPanel& panel, int column)
{
    return QPoint(PlaceOf(panel, column).x(), PlaceOf(panel, panel.document()->findBlockByNumber(1).position()).y());
}

std::pair<int, int> Selection(const CShaderEditPanel& panel)
{
    return {panel.textCursor().anchor(), panel.textCursor().position()};
}
} // namespace

// After a double click on a word of a short line, a plain click that the view never saw (in a
// long line) or one let go in the selected word puts the caret: a Shift+click in the short line
// then selects from that caret to the place under the mouse, not by the words of the double click.
TEST(ShaderEditorClickRuns, AShiftClickAfterAPlainClickGoesOnFromItsCaretByPlaces)
{
    const int alpha = c_short.indexOf(QStringLiteral("alpha"));
    const int gamma = c_short.indexOf(QStringLiteral("gamma"));
    struct SCase
    {
        const char* between;
        bool inLongLine;
    };
    const SCase cases[] = {{"a click in the long line", true}, {"a click let go in the word", false}};
    for (const SCase& c : cases)
        for (const bool farther : {true, false})
        {
            SCOPED_TRACE(c.between);
            SCOPED_TRACE(farther ? "Shift+click after the word" : "Shift+click before the word");
            auto panel = ShownPanel(ThreeLines(), EFont::Mono);
            QWidget* view = panel->viewport();
            SetCaret(*panel, panel->document()->lastBlock().position());
            QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, PlaceOf(*panel, alpha + 1));
            ASSERT_EQ(panel->textCursor().selectedText(), QStringLiteral("alpha"));
            // In the word, too far from the double click for a third click.
            const QTextBlock longLine = panel->document()->findBlockByNumber(1);
            const int caret = c.inLongLine ? longLine.position() + 7 : alpha + 4;
            ASSERT_GE((PlaceOf(*panel, alpha + 4) - PlaceOf(*panel, alpha + 1)).manhattanLength(),
                      QApplication::startDragDistance());
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier,
                              c.inLongLine ? LongLineColumn(*panel, 7) : PlaceOf(*panel, caret));
            ASSERT_EQ(Selection(*panel), std::make_pair(caret, caret));
            const int aim = farther ? gamma + 2 : 3;
            QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, PlaceOf(*panel, aim));
            EXPECT_EQ(Selection(*panel), std::make_pair(caret, aim));
        }
}

// The press right after a double click at its place is a third click and selects the line; one
// after a click elsewhere in between (within the wait for a third click, which no event loop ends
// here) puts the caret where it is pressed, whether the double click and the clicks are in a short
// line or a long one.
TEST(ShaderEditorClickRuns, AClickBackAtADoubleClicksPlaceAfterAnotherIsNoThirdClick)
{
    const int alpha = c_short.indexOf(QStringLiteral("alpha"));
    const int gamma = c_short.indexOf(QStringLiteral("gamma"));
    enum class EBetween
    {
        Nothing,
        ShortLine,
        LongLine
    };
    const std::pair<EBetween, const char*> cases[] = {{EBetween::Nothing, "no click between"},
                                                      {EBetween::ShortLine, "a click in the short line"},
                                                      {EBetween::LongLine, "a click in the long line"}};
    for (const bool inLong : {false, true})
        for (const auto& [between, what] : cases)
        {
            SCOPED_TRACE(std::string(inLong ? "double click in the long line, " : "double click in the short line, ") +
                         what);
            auto panel = ShownPanel(ThreeLines(), EFont::Mono);
            QWidget* view = panel->viewport();
            SetCaret(*panel, panel->document()->lastBlock().position());
            const QTextBlock line = panel->document()->findBlockByNumber(inLong ? 1 : 0);
            // "alpha" in the short line, "vec3" in the long one, pressed at its third letter.
            const int pressed = line.position() + (inLong ? 3 : alpha + 2);
            const QPoint word = inLong ? LongLineColumn(*panel, 3) : PlaceOf(*panel, pressed);
            QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, word);
            ASSERT_EQ(panel->textCursor().selectedText(), inLong ? QStringLiteral("vec3") : QStringLiteral("alpha"));
            if (between == EBetween::ShortLine)
                QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, PlaceOf(*panel, gamma + 1));
            else if (between == EBetween::LongLine)
                QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, LongLineColumn(*panel, 40));
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, word);
            if (between == EBetween::Nothing)
                EXPECT_EQ(std::make_pair(panel->textCursor().selectionStart(), panel->textCursor().selectionEnd()),
                          std::make_pair(line.position(), line.position() + line.length()));
            else
                EXPECT_EQ(Selection(*panel), std::make_pair(pressed, pressed));
        }
}

// Lines that mix words written right to left with tabs, flags, emoji, Japanese and code: the
// text layout's hit test throws a point to the line's end or a word away, a click lands on the
// place drawn nearest the mouse. An emoji joined of several (a woman with a skin tone and a
// laptop, a family) is drawn as more than one glyph where the font has none for the whole, and the
// hit test then answers places inside it, drawn where its end is: a click lands beside it, never
// inside.
TEST(ShaderEditorClickRuns, AClickInALineOfMixedDirectionsLandsOnTheNearestPlace)
{
    const QString lines[] = {
        QString::fromUtf8(u8"\t     😀 עולם🇯🇵🇯🇵🇯🇵🇯🇵     コメント 影 \t 影🇯🇵 日本語 x"),
        QString::fromUtf8(u8"🇩🇪🇮🇱🇫🇷שלום מילה 👍🏽 vec3"),
        QString::fromUtf8(u8"return 260 = كلمة مرحبا \t x = 1.0;"),
        QString::fromUtf8(u8"gl_FragColor  מילה0 מילה1 abó̧ // مرحباの مرحبا"),
        QString::fromUtf8(u8"76 ة if עולם عالم 👩🏽‍💻 מילה 👩🏽‍💻 عا"),
        QString::fromUtf8(u8"float x = 1.0; 👩🏽‍💻 vec3 👨‍👩‍👧 n"),
        QString::fromUtf8(u8"שלום 👨‍👩‍👧👩🏽‍💻 מילה"),
    };
    for (EFont font : {EFont::Default, EFont::Proportional})
        for (const QString& line : lines)
        {
            SCOPED_TRACE(Name(font));
            SCOPED_TRACE(line.toStdString());
            auto panel = ShownPanel(line + QStringLiteral("\nq"), font);
            QTextCursor end(panel->document());
            end.setPosition(line.size());
            ClickAlong(*panel, line, -3, std::max(panel->cursorRect(end).center().x(), PlaceOf(*panel, 0).x()) + 20, 1,
                       OnTheNearestPlace(1));
        }
}

// A selection out of view in another line, and a click just after a mark on a blank (where the
// text layout's hit test is the line's end): the caret goes to the place under the mouse and the
// view stays, not scrolled to the selection's end first and the click taken there.
TEST(ShaderEditorClickRuns, AClickAfterAMarkLandsUnderTheMouseWhileASelectionStandsOutOfView)
{
    const QString first = QString::fromUtf8(u8"x \u0301yz abc");
    const int afterMark = 3;
    for (EFont font : {EFont::Default, EFont::Proportional})
    {
        SCOPED_TRACE(Name(font));
        // The first line as wide as the second: the view scrolled to the selection would have
        // other characters of it under the mouse.
        auto panel = ShownPanel(first + Filler(400) + QStringLiteral("\n") + Filler(400) + QStringLiteral("\nq"), font);
        const int second = panel->document()->findBlockByNumber(1).position();
        SetCaret(*panel, second + 305, second + 300);
        panel->horizontalScrollBar()->setValue(0);
        panel->verticalScrollBar()->setValue(0);
        ASSERT_GT(panel->horizontalScrollBar()->maximum(), 0);
        const QPoint there = PlaceOf(*panel, afterMark) + QPoint(-1, 0);
        ASSERT_NE(panel->cursorForPosition(there).position(), afterMark) << "the hit test is right here";
        QTest::mouseClick(panel->viewport(), Qt::LeftButton, Qt::NoModifier, there);
        EXPECT_EQ(Selection(*panel), std::make_pair(afterMark, afterMark));
        EXPECT_EQ(panel->horizontalScrollBar()->value(), 0);
    }
}

// A Shift+click with the caret out of view (along its line, or in a line above or below the
// view) selects from the caret to the place under the mouse, and the view stays: it is not
// scrolled to the caret first and the click taken where that brought other text.
TEST(ShaderEditorClickRuns, AShiftClickWithTheCaretOutOfViewSelectsToThePlaceUnderTheMouse)
{
    QStringList text{c_short + Filler(600)};
    for (int i = 1; i < 60; ++i)
        text << c_short;
    const int alpha = c_short.indexOf(QStringLiteral("alpha"));
    struct SCase
    {
        const char* what;
        int caretLine;
        int caretColumn;
        int firstLineShown;
        int clickedLine;
    };
    const SCase cases[] = {
        {"the caret far along a wide line, the view at the lines' start", 0, 550, 0, 3},
        {"the caret in a line below the view", 50, 4, 0, 2},
        {"the caret in a line above the view", 1, 4, 40, 42},
    };
    for (EFont font : {EFont::Mono, EFont::Proportional})
        for (const SCase& c : cases)
        {
            SCOPED_TRACE(Name(font));
            SCOPED_TRACE(c.what);
            auto panel = ShownPanel(text.join(QLatin1Char('\n')), font);
            const int caret = panel->document()->findBlockByNumber(c.caretLine).position() + c.caretColumn;
            SetCaret(*panel, caret);
            // As a walk of wheel or bar leaves the view: elsewhere than the caret.
            panel->horizontalScrollBar()->setValue(0);
            panel->verticalScrollBar()->setValue(c.firstLineShown);
            QApplication::processEvents();
            const int aim = panel->document()->findBlockByNumber(c.clickedLine).position() + alpha + 2;
            const QPoint point = PlaceOf(*panel, aim);
            ASSERT_TRUE(panel->viewport()->rect().contains(point));
            ASSERT_FALSE(panel->viewport()->rect().contains(PlaceOf(*panel, caret))) << "the caret is in view";
            QTest::mouseClick(panel->viewport(), Qt::LeftButton, Qt::ShiftModifier, point);
            EXPECT_EQ(Selection(*panel), std::make_pair(caret, aim));
            EXPECT_EQ(panel->horizontalScrollBar()->value(), 0);
            EXPECT_EQ(panel->verticalScrollBar()->value(), c.firstLineShown);
        }
}
