// A long line follows the rules a short line follows, whatever changes while it is shown: a new
// zoom, tab width or font is taken in a file of one long line; words written right to left are
// drawn, placed and clicked as the whole line lays them out; Ctrl+Left goes to the indentation's
// end; letters typed across the long-line mark are undone in one step. Each case is held
// against the same text in a short line, in a file of two lines, or in a text layout of the
// whole line with the panel's font and options.
#include "LongLinePanelSupport.h"
#include "NearestPlaceSupport.h"
#include "WidgetEnvironment.h"
#include "shader_editor/LongLineLayout.h"
#include "shader_editor/ShaderEditController.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderHighlightController.h"
#include "shader_editor/SyntaxMode.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new CWidgetAppEnvironment("test_shader_editor_long_line_rules"));

std::unique_ptr<CShaderEditPanel> Shown(const QString& text, const QFont* font = nullptr)
{
    return ShownLongLinePanel(text, font, QSize(640, 220), true);
}

// The text repeated up to length characters.
QString Repeated(const QString& unit, int length)
{
    QString text;
    while (text.size() < length)
        text += unit;
    text.truncate(length);
    return text;
}

// The dark pixels the columns of a differ by from those of b, and their sum in b.
std::pair<int, int> ColumnDifference(const std::vector<int>& a, const std::vector<int>& b)
{
    int differ = 0;
    int ink = 0;
    for (size_t x = 0; x < std::min(a.size(), b.size()); ++x)
    {
        differ += std::abs(a[x] - b[x]);
        ink += b[x];
    }
    return {differ, ink};
}

void Click(CShaderEditPanel& panel, const QPoint& at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel.viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel.viewport(), &release);
}

// The y of the middle of the first line in the view.
int FirstLineMiddle(const CShaderEditPanel& panel)
{
    return int(panel.document()->documentMargin()) + 6;
}

void ScrollTo(CShaderEditPanel& panel, int x)
{
    panel.horizontalScrollBar()->setValue(x);
    QApplication::processEvents();
}
} // namespace

// Zoom, a tab width and a font set while a file of one long line (a tab in it, no break after
// it) is shown are taken as in the same text followed by a break: its pixels, the scroll range
// and where a click lands.
TEST(ShaderEditorLongLineRules, ASettingThatChangesWidthsIsTakenInAFileOfOneLongLine)
{
    CShaderEditController* controller = CShaderEditController::GetController();
    CShaderHighlightController* highlight = CShaderHighlightController::GetController();
    const Settings::SEditor settingsBefore = controller->EditorSettings();
    const QFont fontBefore = highlight->Font();
    const auto setTabSize = [&](int size)
    {
        Settings::SEditor settings = controller->EditorSettings();
        settings.TabSize = size;
        controller->SetEditorSettings(settings, EditorMask::TabSize);
    };
    const QString line = Repeated(QStringLiteral("\t// tab here vec4 c = texture2D(s, v);"), CLongLineLayout::c_longLine + 400);
    const struct
    {
        const char* what;
        std::function<void(CShaderEditPanel&)> change;
        std::function<void()> reset;
    } cases[] = {
        {"zoomed in by Meta+wheel",
         [](CShaderEditPanel& panel)
         {
             QWheelEvent wheel(QPointF(50, 20), panel.viewport()->mapToGlobal(QPoint(50, 20)), QPoint(), QPoint(0, 120),
                               Qt::NoButton, Qt::MetaModifier, Qt::NoScrollPhase, false);
             QCoreApplication::sendEvent(panel.viewport(), &wheel);
         },
         [] {}},
        {"tab width 9", [&](CShaderEditPanel&) { setTabSize(9); }, [&] { setTabSize(settingsBefore.TabSize); }},
        {"another font", [&](CShaderEditPanel&) { highlight->OnSetFont(QFont(QStringLiteral("DejaVu Sans"), 12)); },
         [&] { highlight->OnSetFont(fontBefore); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto alone = Shown(line);
        auto withBreak = Shown(line + QStringLiteral("\n"));
        ASSERT_EQ(alone->document()->blockCount(), 1);
        for (CShaderEditPanel* panel : {alone.get(), withBreak.get()})
            c.change(*panel);
        c.reset();
        for (CShaderEditPanel* panel : {alone.get(), withBreak.get()})
        {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !CLongLineLayout::Of(panel->document())->Measuring(); }, 10000));
            QApplication::processEvents();
        }
        ASSERT_EQ(alone->document()->defaultFont(), withBreak->document()->defaultFont());
        EXPECT_EQ(alone->horizontalScrollBar()->maximum(), withBreak->horizontalScrollBar()->maximum())
            << "the scroll range";
        for (int scroll : {0, withBreak->horizontalScrollBar()->maximum() / 2, withBreak->horizontalScrollBar()->maximum()})
        {
            SCOPED_TRACE(scroll);
            for (CShaderEditPanel* panel : {alone.get(), withBreak.get()})
            {
                panel->clearFocus();
                ScrollTo(*panel, scroll);
            }
            const int height = int(std::ceil(CLongLineLayout::Of(withBreak->document())->LineHeight()));
            const int top = int(withBreak->document()->documentMargin());
            const auto shown = InkColumns(alone->viewport()->grab().toImage(), top, height);
            const auto expected = InkColumns(withBreak->viewport()->grab().toImage(), top, height);
            const std::pair<int, int> difference = ColumnDifference(shown, expected);
            ASSERT_GT(difference.second, 200) << "the line shows no text";
            EXPECT_LE(difference.first, difference.second / 50) << "the pixels of the line";
            for (int x = 20; x < alone->viewport()->width(); x += 97)
            {
                for (CShaderEditPanel* panel : {alone.get(), withBreak.get()})
                {
                    Click(*panel, QPoint(x, FirstLineMiddle(*panel)));
                    ScrollTo(*panel, scroll);
                }
                EXPECT_EQ(alone->textCursor().position(), withBreak->textCursor().position()) << "a click at x " << x;
            }
        }
    }
}

namespace
{
bool WrittenRightToLeft(QChar c)
{
    return c.direction() == QChar::DirR || c.direction() == QChar::DirAL;
}
} // namespace

// A long line of words written right to left among code, or starting with them, in Hebrew and
// in Arabic and in two fonts: each place, the pixels in view at a piece's start and at either
// end, the scroll range that reaches the line's end and where clicks land are those of the
// whole line laid out at once.
TEST(ShaderEditorLongLineRules, WordsWrittenRightToLeftStandAsInTheWholeLine)
{
    const int length = 3001;
    const QString hebrew[] = {QString::fromUtf8(u8"שלום"), QString::fromUtf8(u8"עולם"), QString::fromUtf8(u8"מילה")};
    const QString arabic[] = {QString::fromUtf8(u8"مرحبا"), QString::fromUtf8(u8"بالعالم"), QString::fromUtf8(u8"كلمة")};
    // Code with words of the script, several of them one after another, and a line that starts
    // with them.
    const auto lineOf = [&](const QString* words, bool startsRightToLeft)
    {
        QString text = startsRightToLeft ? QStringLiteral("// ") + words[2] + QStringLiteral("0 ")
                                         : QStringLiteral("float v = 1.0; // ") + words[0] + QLatin1Char(' ') + words[1] +
                                               QLatin1Char(' ');
        for (int i = 1; text.size() < length; ++i)
            text += QStringLiteral("vec%1 ").arg(i) + words[i % 3] + QString::number(i) + QLatin1Char(' ') +
                    (i % 4 == 0 ? words[0] + QLatin1Char(' ') + words[1] + QLatin1Char(' ') : QString());
        text.truncate(length);
        return text;
    };
    const QFont fonts[] = {QFont(QStringLiteral("DejaVu Sans Mono"), 10), QFont(QStringLiteral("DejaVu Sans"), 10)};
    for (const QFont& font : fonts)
        for (const QString* words : {hebrew, arabic})
            for (bool startsRightToLeft : {false, true})
            {
                const QString text = lineOf(words, startsRightToLeft);
                SCOPED_TRACE(font.family().toStdString() + (words == hebrew ? ", Hebrew" : ", Arabic") +
                             (startsRightToLeft ? ", the line starts right to left" : ", code first"));
                auto panel = Shown(text, &font);
                // The line's end in reach and every place between characters where the whole
                // line puts it.
                const SWholeLineHeld held = ExpectHeldAsWholeLine(*panel, text, 1.0);
                ASSERT_TRUE(CLongLineLayout::IsLong(held.block));
                const QTextBlock& block = held.block;
                const CLongLineLayout* layout = held.layout;
                const QTextLine& reference = held.reference;
                const CPlacesDrawn drawnPlaces(reference, text);
                const qreal margin = held.margin;
                const QTextLayout* whole = held.whole.get();

                // The pixels and clicks at the line's start, at pieces that start with a word
                // written right to left, and at the line's end.
                std::vector<int> scrolls{0, panel->horizontalScrollBar()->maximum()};
                const auto kept = layout->LongText(block);
                int starting = 0;
                for (size_t piece = 1; piece < kept->pieces.size() && starting < 2; ++piece)
                    if (WrittenRightToLeft(text.at(kept->pieces[piece].start)))
                    {
                        ++starting;
                        const qreal x = reference.cursorToX(kept->pieces[piece].start);
                        scrolls.push_back(std::max(0, int(margin + x) - panel->viewport()->width() / 2));
                    }
                EXPECT_EQ(starting, 2) << "no piece starts with a word written right to left";
                for (int scroll : scrolls)
                {
                    SCOPED_TRACE("scrolled to " + std::to_string(scroll));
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
                        // On the line's baseline, as the panel draws it.
                        whole->draw(&painter, QPointF(margin - scroll, top + layout->LongText(block)->ascent - reference.ascent()));
                    }
                    const auto shownInk = InkColumns(panel->viewport()->grab().toImage(), top, height);
                    const auto expectedInk = InkColumns(expected, top, height);
                    const std::pair<int, int> difference = ColumnDifference(shownInk, expectedInk);
                    ASSERT_GT(difference.second, 200) << "the whole line shows no text here";
                    EXPECT_LE(difference.first, difference.second / 50) << "the pixels of the line";

                    int wrong = 0;
                    for (int x = 3; x < panel->viewport()->width() && wrong < 3; x += 11)
                    {
                        Click(*panel, QPoint(x, FirstLineMiddle(*panel)));
                        ScrollTo(*panel, scroll);
                        const int caret = panel->textCursor().position();
                        // On the place the whole line draws nearest the mouse, within rounding to
                        // whole pixels.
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

// Ctrl+Left and Ctrl+Shift+Left from inside the text of a long line go to the end of its
// indentation, as in a short line of the same words.
TEST(ShaderEditorLongLineRules, CtrlLeftGoesToTheIndentationsEndAsInAShortLine)
{
    const QString words = QStringLiteral("    float v = 1.0; // hello world of shaders end");
    const int after = words.indexOf(QStringLiteral("shaders")) + 7;
    const QString filler = Repeated(QStringLiteral(" vec3 n = normalize(v);"), 3000 - words.size());
    for (Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::ControlModifier | Qt::ShiftModifier})
    {
        SCOPED_TRACE(modifiers & Qt::ShiftModifier ? "Ctrl+Shift+Left" : "Ctrl+Left");
        std::vector<std::pair<int, int>> selections;
        for (const QString& tail : {filler, QStringLiteral(" x")})
        {
            auto panel = Shown(words + tail + QStringLiteral("\nend"));
            EXPECT_EQ(CLongLineLayout::IsLong(panel->document()->firstBlock()), tail == filler);
            QTextCursor cursor = panel->textCursor();
            cursor.setPosition(after);
            panel->setTextCursor(cursor);
            QTest::keyClick(panel.get(), Qt::Key_Left, modifiers);
            selections.emplace_back(panel->textCursor().anchor(), panel->textCursor().position());
        }
        EXPECT_EQ(selections[0], selections[1]) << "the long line's anchor and caret, then the short line's";
        EXPECT_EQ(selections[1], std::make_pair(modifiers & Qt::ShiftModifier ? after : 4, 4));
    }
    // A letter typed there goes before the first word.
    auto panel = Shown(words + filler + QStringLiteral("\nend"));
    QTextCursor cursor = panel->textCursor();
    cursor.setPosition(after);
    panel->setTextCursor(cursor);
    QTest::keyClick(panel.get(), Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClicks(panel.get(), QStringLiteral("M"));
    EXPECT_EQ(panel->document()->firstBlock().text().left(12).toStdString(), "    Mfloat v");
}

// Ten letters typed at the end of a line are undone by one Undo, whether the line is long all
// along, becomes long on the way, or stays short.
TEST(ShaderEditorLongLineRules, LettersTypedAcrossTheLongLineMarkAreUndoneInOneStep)
{
    for (int length : {1960, 1995, 1999, 2000, 2040})
    {
        SCOPED_TRACE(length);
        const QString line = Repeated(QStringLiteral("vec3 n = normalize(v); "), length);
        const QString text = line + QStringLiteral("\nend");
        auto panel = Shown(text);
        QTextCursor cursor = panel->textCursor();
        cursor.setPosition(length);
        panel->setTextCursor(cursor);
        QTest::keyClicks(panel.get(), QStringLiteral("abcdefghij"));
        ASSERT_EQ(panel->document()->firstBlock().text().toStdString(), (line + QStringLiteral("abcdefghij")).toStdString());
        QTest::keyClick(panel.get(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(panel->toPlainText().toStdString(), text.toStdString());
        EXPECT_EQ(panel->textCursor().position(), length);
        EXPECT_FALSE(panel->document()->isUndoAvailable()) << "more to undo";
        // And one Redo types them again.
        QTest::keyClick(panel.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(panel->document()->firstBlock().text().toStdString(), (line + QStringLiteral("abcdefghij")).toStdString());
    }
}

// The text layout sends a tab on to the next stop from a little short of one (" if " in DejaVu
// Sans 10 ends 1/12 px before a stop of four of its blanks and its tab goes a stop further): a
// long line's tabs go where the whole line's go, in a proportional font and a fixed one, and the
// line reaches as far.
TEST(ShaderEditorLongLineRules, TabsJustShortOfAStopGoWhereTheWholeLinesGo)
{
    const QFont fonts[] = {QFont(QStringLiteral("DejaVu Sans"), 10), QFont(QStringLiteral("DejaVu Sans Mono"), 10)};
    // As the preferences set a font: the tab stops follow its blanks.
    CShaderHighlightController* highlight = CShaderHighlightController::GetController();
    const QFont fontBefore = highlight->Font();
    for (const QFont& font : fonts)
    {
        highlight->OnSetFont(font);
        auto probe = Shown(QStringLiteral("x"), &font);
        // Words of i, x, l and blanks before a tab, the first whose tab the text layout sends a
        // stop further than the sum of widths would, and one that ends well short of a stop.
        QString near;
        const qreal stop = probe->document()->defaultTextOption().tabStopDistance();
        for (int a = 0; a < 16 && near.isEmpty(); ++a)
            for (int b = 0; b < 9 && near.isEmpty(); ++b)
                for (int c = 0; c < 9 && near.isEmpty(); ++c)
                    for (int d = 0; d < 3 && near.isEmpty(); ++d)
                    {
                        const QString unit = QString(a, QLatin1Char('i')) + QString(b, QLatin1Char('x')) +
                                             QString(c, QLatin1Char('l')) + QString(d, QLatin1Char(' ')) + QLatin1Char('\t');
                        const auto alone = WholeLine(*probe, unit);
                        const QTextLine laid = alone->lineAt(0);
                        if (laid.cursorToX(unit.size()) > (std::floor(laid.cursorToX(unit.size() - 1) / stop) + 1) * stop + 0.5)
                            near = unit;
                    }
        // Among Japanese words no piece can end at the tabs (the blank after each would take
        // the script before it in the whole line): they stand inside pieces, laid out at the
        // line's stops, with text after them in the piece.
        const QString japanese = QString::fromUtf8(u8"日本語 \t");
        const QString after = QString::fromUtf8(u8" 影");
        // In a line written right to left the text layout takes a tab from the width of the text
        // before it in the text's order, by the same rule: at the end of a piece and inside one.
        const QString hebrew = QString::fromUtf8(u8"שלום\t");
        for (const QString& unit : {near, QStringLiteral(" if \t"), QStringLiteral("vec3 x = a;\t\t"), japanese + QStringLiteral(" if \t") + after,
                                    near.isEmpty() ? QString() : japanese + near + after, hebrew + QStringLiteral(" if \t"),
                                    near.isEmpty() ? QString() : hebrew + near, hebrew + QStringLiteral(" if \t") + after})
        {
            if (unit.isEmpty())
                continue;
            SCOPED_TRACE(font.family().toStdString() + ", \"" + QString(unit).replace(QLatin1Char('\t'), "\\t").toStdString() + "\"");
            const QString text = Repeated(unit, 2400);
            auto panel = Shown(text, &font);
            const QTextBlock block = panel->document()->firstBlock();
            ASSERT_TRUE(CLongLineLayout::IsLong(block));
            const CLongLineLayout* layout = CLongLineLayout::Of(panel->document());
            const auto whole = WholeLine(*panel, text);
            const QTextLine reference = whole->lineAt(0);
            int misplaced = 0;
            for (int p = 0; p <= text.size() && misplaced < 3; ++p)
                if (std::abs(layout->XAt(block, p) - reference.cursorToX(p)) > 0.5)
                {
                    ++misplaced;
                    ADD_FAILURE() << "position " << p << " at x " << layout->XAt(block, p) << ", in the whole line at "
                                  << reference.cursorToX(p);
                }
            const int reach = panel->horizontalScrollBar()->maximum() + panel->viewport()->width();
            EXPECT_NEAR(reach, 2 * layout->TextLeft() + reference.horizontalAdvance() + 1, 2.0) << "the scroll range";
        }
        // A proportional font has such a word.
        if (font.family() == QStringLiteral("DejaVu Sans"))
        {
            EXPECT_FALSE(near.isEmpty());
        }
    }
    highlight->OnSetFont(fontBefore);
}

// The caret's places as Right steps from where it stands to the end of the text at offset, then
// as Left steps from the same place back to the text's start, each from the text's start.
std::vector<int> CharacterSteps(CShaderEditPanel& panel, int offset, int length)
{
    std::vector<int> places;
    const int from = panel.textCursor().position();
    for (int guard = 0; panel.textCursor().position() < offset + length && guard < length; ++guard)
    {
        QTest::keyClick(&panel, Qt::Key_Right);
        places.push_back(panel.textCursor().position() - offset);
    }
    QTextCursor cursor = panel.textCursor();
    cursor.setPosition(from);
    panel.setTextCursor(cursor);
    for (int guard = 0; panel.textCursor().position() > offset && guard < length; ++guard)
    {
        QTest::keyClick(&panel, Qt::Key_Left);
        places.push_back(panel.textCursor().position() - offset);
    }
    return places;
}

// Right and Left step over whole clusters in a long line as in a short line, from their starts
// and from inside one: a run of flags after a Backspace took one regional indicator (the caret
// then stands between the halves of a flag), a letter under more marks than a look-back of a
// few dozen units reaches, joined families and skin tones far into the line.
TEST(ShaderEditorLongLineRules, KeysByCharacterStepOverWholeClustersAsInAShortLine)
{
    QString flags;
    for (int i = 0; i < 40; ++i)
        flags += QStringLiteral("🇯🇵");
    const QString stacked = QStringLiteral("a") + QString(80, QChar(0x0301)) + QStringLiteral("b");
    const QString family = QStringLiteral("x 👨‍👩‍👧‍👦👍🏽👩🏽‍💻 y");
    struct SCase
    {
        const char* what;
        QString text;
        int caret;      // where the caret is put in the text
        bool backspace; // then a Backspace
    };
    const SCase cases[] = {
        {"flags, one regional indicator taken", QStringLiteral("q ") + flags + QStringLiteral(" r"), 2 + 40,
         true},
        {"flags, from their start", QStringLiteral("q ") + flags + QStringLiteral(" r"), 0, false},
        {"a letter with 80 marks", QStringLiteral("q ") + stacked + QStringLiteral(" r"), 0, false},
        {"a letter with 80 marks, one taken", QStringLiteral("q ") + stacked + QStringLiteral(" r"), 2 + 60,
         true},
        {"families and skin tones", family, 0, false},
    };
    const QString filler = Repeated(QStringLiteral("vec3 n = normalize(v); "), 2500);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<int>> steps;
        std::vector<std::string> texts;
        for (const QString& before : {filler, QString()})
        {
            auto panel = Shown(before + c.text + QStringLiteral("\nend"));
            EXPECT_EQ(CLongLineLayout::IsLong(panel->document()->firstBlock()), !before.isEmpty());
            QTextCursor cursor = panel->textCursor();
            cursor.setPosition(before.size() + c.caret);
            panel->setTextCursor(cursor);
            if (c.backspace)
                QTest::keyClick(panel.get(), Qt::Key_Backspace);
            const int length = panel->document()->firstBlock().length() - 1 - before.size();
            texts.push_back(panel->document()->firstBlock().text().mid(before.size()).toStdString());
            steps.push_back(CharacterSteps(*panel, before.size(), length));
        }
        EXPECT_EQ(texts[0], texts[1]) << "the long line's text, then the short line's";
        EXPECT_EQ(steps[0], steps[1]) << "the long line's places, then the short line's";
    }
}

// Keys in a long line make the undo steps the same keys make in a plain text view, which lays
// the line out whole: letters and flags typed in a row, letters typed over a selection, a tab
// typed after a paste, Ctrl+Delete again and again, Delete and Backspace in a row, and a run of
// Backspace that makes the long line short.
TEST(ShaderEditorLongLineRules, KeysInALongLineAreUndoneInTheStepsOfAPlainTextView)
{
    const auto type = [](QWidget* to, const QString& text)
    {
        for (int i = 0; i < text.size(); ++i)
        {
            const int units = text.at(i).isHighSurrogate() ? 2 : 1;
            QTest::sendKeyEvent(QTest::Click, to, Qt::Key_unknown, text.mid(i, units), Qt::NoModifier);
            i += units - 1;
        }
    };
    struct SCase
    {
        const char* what;
        int caret; // from the line's start; negative: from its end
        std::function<void(QPlainTextEdit*)> keys;
    };
    const SCase cases[] = {
        {"letters and flags typed in a row", 0,
         [&](QPlainTextEdit* to) { type(to, QStringLiteral("= 🇯🇵🇯🇵float")); }},
        {"letters typed over a selection", 5,
         [&](QPlainTextEdit* to)
         {
             for (int i = 0; i < 30; ++i)
                 QTest::keyClick(to, Qt::Key_Right, Qt::ShiftModifier);
             type(to, QStringLiteral("コメント"));
         }},
        {"a tab typed after a paste", 40,
         [&](QPlainTextEdit* to)
         {
             QApplication::clipboard()->setText(QStringLiteral("abc def"));
             QTest::keyClick(to, Qt::Key_V, Qt::ControlModifier);
             QTest::keyClick(to, Qt::Key_Tab);
         }},
        {"Ctrl+Delete three times", 40,
         [&](QPlainTextEdit* to)
         {
             for (int i = 0; i < 3; ++i)
                 QTest::keyClick(to, Qt::Key_Delete, Qt::ControlModifier);
         }},
        {"Delete and Backspace in a row", 40,
         [&](QPlainTextEdit* to)
         {
             for (int i = 0; i < 3; ++i)
                 QTest::keyClick(to, Qt::Key_Delete);
             for (int i = 0; i < 2; ++i)
                 QTest::keyClick(to, Qt::Key_Backspace);
         }},
        {"Backspace across the long-line mark", -1,
         [&](QPlainTextEdit* to)
         {
             for (int i = 0; i < 8; ++i)
                 QTest::keyClick(to, Qt::Key_Backspace);
         }},
    };
    const QString line = Repeated(QStringLiteral("vec3 n = normalize(v); "), CLongLineLayout::c_longLine + 4);
    const QString text = line + QStringLiteral("\nend");
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<std::string>> undone;
        auto panel = Shown(text);
        ASSERT_TRUE(CLongLineLayout::IsLong(panel->document()->firstBlock()));
        QPlainTextEdit whole;
        whole.setPlainText(text);
        for (QPlainTextEdit* view : {static_cast<QPlainTextEdit*>(panel.get()), &whole})
        {
            QTextCursor cursor = view->textCursor();
            cursor.setPosition(c.caret >= 0 ? c.caret : line.size() + 1 + c.caret);
            view->setTextCursor(cursor);
            c.keys(view);
            // The text after the keys, then after each Undo.
            std::vector<std::string> texts{view->toPlainText().toStdString()};
            for (int guard = 0; view->document()->isUndoAvailable() && guard < 20; ++guard)
            {
                QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
                texts.push_back(view->toPlainText().toStdString());
            }
            undone.push_back(texts);
        }
        EXPECT_EQ(undone[0].size(), undone[1].size()) << "the long line's undo steps, then the plain view's";
        EXPECT_TRUE(undone[0] == undone[1]) << "the texts the undo steps leave differ";
        EXPECT_EQ(undone[0].back(), text.toStdString());
    }
}

// Right, Left and Ctrl+Right with and without Shift (Ctrl+Left has the editor's own rule) go in a long line as in a plain text view of
// the same text: in a line whose first letter of a direction is written right to left, Right goes
// back in the text and Left on, from its middle, over its ends into the lines around it, and
// from a selection, which closes on the side the key goes to.
TEST(ShaderEditorLongLineRules, KeysByCharacterAndWordGoAsInAPlainTextViewInEitherDirection)
{
    struct SKey
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const SKey keys[] = {
        {Qt::Key_Right, Qt::NoModifier},
        {Qt::Key_Left, Qt::NoModifier},
        {Qt::Key_Right, Qt::ShiftModifier},
        {Qt::Key_Left, Qt::ShiftModifier},
        {Qt::Key_Right, Qt::ControlModifier},
        {Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier},
    };
    const QString mixed = QString::fromUtf8(u8"שלום עולם vec3 n = normalize(v); מילה 1.0; ");
    const struct
    {
        const char* what;
        QString line;
    } lines[] = {
        {"right to left", Repeated(mixed, CLongLineLayout::c_longLine + 30)},
        {"right to left after blanks and digits", QStringLiteral("  12 ") + Repeated(mixed, CLongLineLayout::c_longLine + 30)},
        {"left to right", QStringLiteral("x ") + Repeated(mixed, CLongLineLayout::c_longLine + 30)},
    };
    for (const auto& l : lines)
    {
        SCOPED_TRACE(l.what);
        const QString text = QStringLiteral("ab\n") + l.line + QStringLiteral("\ncd");
        const int start = 3;
        const int end = start + l.line.size();
        // Caret and anchor: at the line's start, inside a word, at its end, and a selection.
        const std::pair<int, int> places[] = {
            {start, start}, {start + 2, start + 2}, {start + 700, start + 700}, {end, end}, {start + 40, start + 52}, {start + 52, start + 40}};
        auto panel = Shown(text);
        ASSERT_TRUE(CLongLineLayout::IsLong(panel->document()->findBlockByNumber(1)));
        QPlainTextEdit whole;
        whole.setPlainText(text);
        for (const SKey& key : keys)
            for (const std::pair<int, int>& place : places)
            {
                SCOPED_TRACE(QKeySequence(int(key.modifiers) | key.key).toString().toStdString() + " from " +
                             std::to_string(place.first) + ".." + std::to_string(place.second));
                std::vector<std::pair<int, int>> went;
                for (QPlainTextEdit* view : {static_cast<QPlainTextEdit*>(panel.get()), &whole})
                {
                    QTextCursor cursor = view->textCursor();
                    cursor.setPosition(place.first);
                    cursor.setPosition(place.second, QTextCursor::KeepAnchor);
                    view->setTextCursor(cursor);
                    for (int i = 0; i < 3; ++i)
                        QTest::keyClick(view, key.key, key.modifiers);
                    went.emplace_back(view->textCursor().anchor(), view->textCursor().position());
                }
                EXPECT_EQ(went[0], went[1]) << "(anchor, caret) in the long line, then in a plain text view";
            }
    }
}

// The sideways reach after an edit that makes, lengthens, splits or takes away a long line is the
// reach of a panel opened on the text the edit left.
TEST(ShaderEditorLongLineRules, TheSidewaysReachAfterAnEditIsThatOfTheTextItLeft)
{
    const QString line = Repeated(QStringLiteral("vec3 n = normalize(v); "), CLongLineLayout::c_longLine + 300);
    const QString flags = QString::fromUtf8(u8"🇩🇪🇮🇱🇫🇷");
    struct SCase
    {
        const char* what;
        QString text;
        int caret;
        std::function<void(CShaderEditPanel&)> keys;
    };
    const SCase cases[] = {
        {"a selection from a short line to the end over a long one, replaced by Return",
         QStringLiteral("ab\ncd\n") + line + QStringLiteral("\nef"), 4,
         [](CShaderEditPanel& panel)
         {
             QTest::keyClick(&panel, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
             QTest::keyClick(&panel, Qt::Key_Return);
         }},
        {"a selection from a short line to the end over a long one and a wide short one, replaced by Return",
         QStringLiteral("ab\ncd\n") + line + QStringLiteral("\n") + line.left(1900) + QStringLiteral("\nef"), 1,
         [](CShaderEditPanel& panel)
         {
             QTest::keyClick(&panel, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
             QTest::keyClick(&panel, Qt::Key_Return);
         }},
        {"a long line broken in two short ones, flags typed after the break",
         line.left(CLongLineLayout::c_longLine + 30), 1500,
         [&](CShaderEditPanel& panel)
         {
             QTest::keyClick(&panel, Qt::Key_Return);
             for (int i = 0; i < flags.size(); i += 2)
                 QTest::sendKeyEvent(QTest::Click, &panel, Qt::Key_unknown, flags.mid(i, 2), Qt::NoModifier);
         }},
        {"a long line made short by Backspace over a selection", QStringLiteral("ab\n") + line, 3 + 40,
         [](CShaderEditPanel& panel)
         {
             for (int i = 0; i < 400; ++i)
                 QTest::keyClick(&panel, Qt::Key_Right, Qt::ShiftModifier);
             QTest::keyClick(&panel, Qt::Key_Backspace);
         }},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto panel = Shown(c.text);
        QTextCursor cursor = panel->textCursor();
        cursor.setPosition(c.caret);
        panel->setTextCursor(cursor);
        c.keys(*panel);
        QApplication::processEvents();
        auto fresh = Shown(panel->toPlainText());
        EXPECT_EQ(panel->horizontalScrollBar()->maximum(), fresh->horizontalScrollBar()->maximum());
    }
}

// A move by line after a zoom goes to the x the caret was put at before it, as a plain text view
// of the same text keeps it in its caret: from a long line to a short one and to a long one,
// from a short line to a long one, with Shift and without, zoomed in and out.
TEST(ShaderEditorLongLineRules, AMoveByLineAfterAZoomKeepsTheXTheCaretWasPutAt)
{
    const QString line = Repeated(QString::fromUtf8(u8"vec3 n = normalize(v); 🇯🇵 // a\u0301b "), CLongLineLayout::c_longLine + 200);
    const QString shorter = line.left(1500);
    struct SCase
    {
        const char* what;
        QString text;
        int caret;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int wheel; // the zoom's wheel turn
    };
    const SCase cases[] = {
        {"Shift+Down from a long line to a short one, zoomed out", line + QStringLiteral("\n") + shorter, 400, Qt::Key_Down,
         Qt::ShiftModifier, -120},
        {"Down from a long line to a long one, zoomed in", line + QStringLiteral("\n") + line, 300, Qt::Key_Down,
         Qt::NoModifier, 120},
        {"Up from a short line to a long one, zoomed out", line + QStringLiteral("\n") + shorter, int(line.size()) + 1 + 400,
         Qt::Key_Up, Qt::NoModifier, -120},
        {"Down twice from a long line through a short one, zoomed out",
         line + QStringLiteral("\n") + shorter + QStringLiteral("\n") + line, 500, Qt::Key_Down, Qt::NoModifier, -120},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto panel = Shown(c.text);
        QPlainTextEdit whole;
        whole.setLineWrapMode(QPlainTextEdit::NoWrap);
        whole.setFont(panel->font());
        whole.setPlainText(c.text);
        for (QPlainTextEdit* view : {static_cast<QPlainTextEdit*>(panel.get()), &whole})
        {
            QTextCursor cursor = view->textCursor();
            cursor.setPosition(c.caret);
            view->setTextCursor(cursor);
        }
        QWheelEvent wheel(QPointF(50, 20), panel->viewport()->mapToGlobal(QPoint(50, 20)), QPoint(), QPoint(0, c.wheel),
                          Qt::NoButton, Qt::MetaModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(panel->viewport(), &wheel);
        ASSERT_NE(panel->font().pointSize(), whole.font().pointSize());
        whole.setFont(panel->font());
        QApplication::processEvents();
        const int times = QString(c.what).contains(QStringLiteral("twice")) ? 2 : 1;
        for (int i = 0; i < times; ++i)
            for (QPlainTextEdit* view : {static_cast<QPlainTextEdit*>(panel.get()), &whole})
                QTest::keyClick(view, c.key, c.modifiers);
        EXPECT_EQ(std::make_pair(panel->textCursor().anchor(), panel->textCursor().position()),
                  std::make_pair(whole.textCursor().anchor(), whole.textCursor().position()))
            << "(anchor, caret) in the panel, then in a plain text view";
    }
}

namespace
{
// Each piece of the panel's long lines measured, as after a pause in typing.
void Settle(const CShaderEditPanel& panel)
{
    QApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !CLongLineLayout::Of(panel.document())->Measuring(); }, 10000));
}

// A plain text view of the panel's text in its font and options, which lays every line out whole.
void HoldAsWhole(QPlainTextEdit& whole, const CShaderEditPanel& panel, const QString& text)
{
    whole.setLineWrapMode(QPlainTextEdit::NoWrap);
    whole.setFont(panel.font());
    whole.document()->setDefaultTextOption(panel.document()->defaultTextOption());
    whole.setPlainText(text);
}
} // namespace

// A move by line goes to the x a plain text view of the same text keeps in its caret, whatever
// put the caret where it stands: an edit that cut a long line again before the caret, whose
// pieces are measured after it; a key at the text's end that leaves the caret there, after a
// zoom; a selection taken to the last line's end; a selection taken away in a short line; a
// move on from a short line to which a long line's x was carried.
TEST(ShaderEditorLongLineRules, AMoveByLineGoesToTheXAPlainTextViewKeeps)
{
    const QFont font(QStringLiteral("DejaVu Sans"), 10);
    CShaderHighlightController* highlight = CShaderHighlightController::GetController();
    const QFont fontBefore = highlight->Font();
    highlight->OnSetFont(font);
    const QString code = Repeated(QStringLiteral("vec3 n = normalize(v); float d = dot(n, l); "), CLongLineLayout::c_longLine + 400);
    const QString other = Repeated(QStringLiteral("gl_FragColor = vec4(mix(a, b, 0.25), 1.0); "), CLongLineLayout::c_longLine + 300);
    const QString shortLine = QStringLiteral("float value = mix(first, second, 0.5);");
    // Flags, Arabic words and stacked marks, which the font shapes far from the sum of their
    // characters' advances alone.
    const QString shaped = Repeated(QString::fromUtf8(u8"🇯🇵🇩🇪 كلمة مرحبا a\u0301\u0323b "), 900);
    // The view zoomed in: the plain view takes the panel's font after it.
    const auto zoom = [](QPlainTextEdit* view, CShaderEditPanel& panel)
    {
        if (view != &panel)
        {
            view->setFont(panel.font());
            return;
        }
        QWheelEvent wheel(QPointF(50, 20), panel.viewport()->mapToGlobal(QPoint(50, 20)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::MetaModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(panel.viewport(), &wheel);
    };
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    { return [=](QPlainTextEdit* view, CShaderEditPanel&) { QTest::keyClick(view, k, modifiers); }; };
    using FStep = std::function<void(QPlainTextEdit*, CShaderEditPanel&)>;
    struct SCase
    {
        const char* what;
        QString text;
        int caret; // -1: where opening the text left it
        std::vector<FStep> steps; // the panel settles after each
    };
    const int lastLong = int(code.size()) + 1;
    // Written right to left (its first letter is): its end stands at the left.
    const QString hebrew = Repeated(QStringLiteral("\u05E9\u05DC\u05D5\u05DD n = return \t"), CLongLineLayout::c_longLine + 300);
    const SCase cases[] = {
        {"Down after flags, Arabic and marks pasted before the caret in a long line", code + "\n" + other, 1000,
         {[&](QPlainTextEdit* view, CShaderEditPanel&)
          {
              QApplication::clipboard()->setText(shaped);
              QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
          },
          key(Qt::Key_Down)}},
        {"Up after Ctrl+Delete at the end of the text, a long line, zoomed in", code + "\n" + other,
         int(code.size() + 1 + other.size()), {zoom, key(Qt::Key_Delete, Qt::ControlModifier), key(Qt::Key_Up)}},
        {"Up after Delete at the end of the text, a long line, zoomed in", code + "\n" + other,
         int(code.size() + 1 + other.size()), {zoom, key(Qt::Key_Delete), key(Qt::Key_Up)}},
        {"Up after End at the end of the text, a long line, zoomed in", code + "\n" + other,
         int(code.size() + 1 + other.size()), {zoom, key(Qt::Key_End), key(Qt::Key_Up)}},
        {"Up after Right at the end of the text, a long line, zoomed in", code + "\n" + other,
         int(code.size() + 1 + other.size()), {zoom, key(Qt::Key_Right), key(Qt::Key_Up)}},
        {"Up after Select All at the end of the text, a long line, zoomed in", code + "\n" + other,
         int(code.size() + 1 + other.size()), {zoom, key(Qt::Key_A, Qt::ControlModifier), key(Qt::Key_Up)}},
        {"Up after Shift+Down in the last line, a long one, took the selection to its end", code + "\n" + other,
         lastLong + 300, {key(Qt::Key_Down, Qt::ShiftModifier), key(Qt::Key_Up)}},
        {"Down after Backspace took a selection away in a short line, into a long line", shortLine + "\n" + code, 6,
         {key(Qt::Key_End, Qt::ShiftModifier), key(Qt::Key_Backspace), key(Qt::Key_Down)}},
        {"Down after a selection cut from a short line, into a long line", shortLine + "\n" + code, 6,
         {key(Qt::Key_End, Qt::ShiftModifier), key(Qt::Key_X, Qt::ControlModifier), key(Qt::Key_Down)}},
        {"Down after Backspace took a selection away in a short line, into a short line",
         shortLine + "\n" + shortLine + shortLine + "\n" + code, 6,
         {key(Qt::Key_End, Qt::ShiftModifier), key(Qt::Key_Backspace), key(Qt::Key_Down)}},
        {"Down from a long line through a short line to a longer short one", code + "\nint a;\n" + shortLine + shortLine, 150,
         {key(Qt::Key_Down), key(Qt::Key_Down)}},
        {"Up from a short line through a short line to a long one", code + "\nint a;\n" + shortLine + shortLine,
         int(code.size()) + 8 + 60, {key(Qt::Key_Up), key(Qt::Key_Up), key(Qt::Key_Down), key(Qt::Key_Down)}},
        {"Shift+Down from the start of a long line written right to left, as the text was opened",
         hebrew + "\n" + hebrew.left(1991) + "\n", -1, {key(Qt::Key_Down, Qt::ShiftModifier)}},
        {"Down from the start of a long line written right to left, put there", hebrew + "\n" + hebrew.left(1991) + "\n",
         0, {key(Qt::Key_Down)}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto panel = Shown(c.text, &font);
        QPlainTextEdit whole;
        HoldAsWhole(whole, *panel, c.text);
        for (QPlainTextEdit* view : {static_cast<QPlainTextEdit*>(panel.get()), &whole})
        {
            if (c.caret < 0)
                break;
            QTextCursor cursor = view->textCursor();
            cursor.setPosition(c.caret);
            view->setTextCursor(cursor);
        }
        for (const FStep& step : c.steps)
        {
            step(panel.get(), *panel);
            Settle(*panel);
            step(&whole, *panel);
        }
        EXPECT_EQ(whole.toPlainText(), panel->toPlainText());
        EXPECT_EQ(std::make_pair(panel->textCursor().anchor(), panel->textCursor().position()),
                  std::make_pair(whole.textCursor().anchor(), whole.textCursor().position()))
            << "(anchor, caret) in the panel, then in a plain text view";
    }
    highlight->OnSetFont(fontBefore);
}

// The text view keeps the x of its caret unrounded: a move by line from any place of a short line
// into a long one, up or down, lands where a plain text view's does, also where the x falls
// between two pixels.
TEST(ShaderEditorLongLineRules, AMoveFromAShortLineIntoALongOneTakesTheXUnrounded)
{
    const QFont font(QStringLiteral("DejaVu Sans"), 10);
    CShaderHighlightController* highlight = CShaderHighlightController::GetController();
    const QFont fontBefore = highlight->Font();
    highlight->OnSetFont(font);
    const QString line = Repeated(QString::fromUtf8(u8"vec3 n = normalize(v); 影 ~ mix(a, b, 0.25); "), CLongLineLayout::c_longLine + 200);
    const QString shortLine = QStringLiteral("float wide = clamp(dot(n, l), 0.0, 1.0); // lit");
    const QString text = line + "\n" + shortLine + "\n" + line;
    auto panel = Shown(text, &font);
    QPlainTextEdit whole;
    HoldAsWhole(whole, *panel, text);
    const int start = int(line.size()) + 1;
    std::vector<std::string> parted;
    for (const Qt::Key k : {Qt::Key_Down, Qt::Key_Up})
        for (int p = start; p <= start + shortLine.size(); ++p)
        {
            std::vector<int> landed;
            for (QPlainTextEdit* view : {static_cast<QPlainTextEdit*>(panel.get()), &whole})
            {
                QTextCursor cursor = view->textCursor();
                cursor.setPosition(p);
                view->setTextCursor(cursor);
                QTest::keyClick(view, k);
                landed.push_back(view->textCursor().position());
            }
            if (landed[0] != landed[1])
                parted.push_back((k == Qt::Key_Down ? "Down from " : "Up from ") + std::to_string(p) + " to " +
                                 std::to_string(landed[0]) + ", in a plain text view to " + std::to_string(landed[1]));
        }
    EXPECT_TRUE(parted.empty()) << parted.size() << " moves parted, the first: " << (parted.empty() ? "" : parted.front());
    highlight->OnSetFont(fontBefore);
}
