// The long-line walk (see LongLineWalk.h), a few fixed seeds briefly in every run of the tests;
// MOX_WALK_SEED (the first seed), MOX_WALK_SEEDS (how many from it) and MOX_WALK_STEPS choose a
// long run by hand, MOX_WALK_TRACE=1 prints each step as it starts, MOX_WALK_GRABS (a folder)
// keeps the two lines of a grab that parted. A failing walk prints its seed
// and its steps; the same seed gives the same steps.
#include "../LongLinePanelSupport.h"
#include "../WidgetEnvironment.h"
#include "LongLineWalk.h"

#include <QPlainTextEdit>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <utility>

namespace
{
testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new CWidgetAppEnvironment("test_shader_editor_long_walk"));

int EnvironmentNumber(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

// Walks seed for steps; false when the panel and the whole line parted. walked counts the steps
// taken, said on stderr with the outcome, so that `make walk-check` tells how far a walk went.
bool Walk(unsigned seed, int steps, long& walked)
{
    LongWalk::CLongWalk walk(seed, steps);
    const bool held = walk.Run();
    walked += walk.StepsRun();
    if (held)
        fprintf(stderr, "walk seed %u: held\n", seed);
    else
        fprintf(stderr, "walk seed %u: failed after %d steps (%ld steps in all)\n", seed, walk.StepsRun(), walked);
    fflush(stderr);
    return held;
}

// A walk replayed to the step that showed what it found.
struct SReplay
{
    unsigned seed;
    int steps;
    const char* what;
};

template <size_t N>
void ReplayAll(const SReplay (&replays)[N])
{
    for (const SReplay& replay : replays)
    {
        long walked = 0;
        EXPECT_TRUE(Walk(replay.seed, replay.steps, walked)) << "seed " << replay.seed << ": " << replay.what;
    }
}

// The seeds `make test` runs: between them code, Japanese, Hebrew, Arabic, stacked marks, emoji,
// flags and tabs, files of one line and of several, every step and setting within their first
// steps.
TEST(ShaderEditorLongWalk, LongLinesHoldAgainstAWholeLayoutStepByStep)
{
    const int steps = EnvironmentNumber("MOX_WALK_STEPS", 150);
    long walked = 0;
    if (qEnvironmentVariableIsSet("MOX_WALK_SEED"))
    {
        const int first = EnvironmentNumber("MOX_WALK_SEED", 1);
        const int seeds = EnvironmentNumber("MOX_WALK_SEEDS", 1);
        for (int seed = first; seed < first + seeds; ++seed)
            if (!Walk(unsigned(seed), steps, walked))
            {
                ADD_FAILURE() << "seed " << seed;
                break;
            }
        return;
    }
    // 44: Arabic, stacked marks and tabs in two lines; 69: emoji, flags and Japanese in three;
    // 71: a file of one line of Japanese, marks and tabs; 73: Hebrew and flags. Between them every
    // step, zoom, font, tab size and blanks shown and hidden.
    for (const unsigned seed : {44u, 69u, 71u, 73u})
        if (!Walk(seed, steps, walked))
        {
            ADD_FAILURE() << "seed " << seed;
            break;
        }
}

// The sideways reach after an edit takes away or shrinks the widest line: as far as a plain text
// view of the text left, laid out fresh, scrolls (and the walk's model of it agrees with that
// view), never to the width of a line that is gone.
TEST(ShaderEditorLongWalk, ReachFollowsTheWidestLineLeft)
{
    const QString wide = QStringLiteral("vec4 colour = texture2D(tex, uv) * tint;").repeated(12);
    const QString tabbed = QStringLiteral("\t\t\t\t\t\t\t\tfloat x = 1.0; // ").repeated(6);
    struct SCase
    {
        const char* what;
        QString text;
        std::function<void(QWidget*)> keys;
    };
    const auto down = [](QWidget* to, int lines)
    {
        for (int i = 0; i < lines; ++i)
            QTest::keyClick(to, Qt::Key_Down);
    };
    const SCase cases[] = {
        {"the widest line selected whole and deleted", "a\n" + wide + "\nbb\nccc\n",
         [&](QWidget* to)
         {
             down(to, 1);
             QTest::keyClick(to, Qt::Key_Down, Qt::ShiftModifier);
             QTest::keyClick(to, Qt::Key_Delete);
         }},
        {"the widest line cut from its middle to the next line's start", "a\n" + wide + "\nbb\nccc\n",
         [&](QWidget* to)
         {
             down(to, 1);
             for (int i = 0; i < 5; ++i)
                 QTest::keyClick(to, Qt::Key_Right, Qt::ControlModifier);
             QTest::keyClick(to, Qt::Key_Down, Qt::ShiftModifier);
             QTest::keyClick(to, Qt::Key_Home, Qt::ShiftModifier);
             QTest::keyClick(to, Qt::Key_X, Qt::ControlModifier);
         }},
        {"the tabs of the widest line deleted with the line before's end", "int a;\n" + tabbed + "\nbb\n",
         [&](QWidget* to)
         {
             QTest::keyClick(to, Qt::Key_End);
             for (int i = 0; i < 9; ++i)
                 QTest::keyClick(to, Qt::Key_Delete);
         }},
        {"the widest line's text taken out within it", "a\n" + wide + "\nbb\n",
         [&](QWidget* to)
         {
             down(to, 1);
             QTest::keyClick(to, Qt::Key_End, Qt::ShiftModifier);
             QTest::keyClick(to, Qt::Key_Backspace);
         }},
        {"the last of several lines, the widest, deleted with Backspace", "a\nbb\n" + wide,
         [&](QWidget* to)
         {
             down(to, 2);
             QTest::keyClick(to, Qt::Key_Home);
             QTest::keyClick(to, Qt::Key_End, Qt::ShiftModifier);
             QTest::keyClick(to, Qt::Key_Delete);
             QTest::keyClick(to, Qt::Key_Backspace);
         }},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto panel = ShownLongLinePanel(c.text, nullptr, QSize(500, 300), true);
        ASSERT_GT(panel->horizontalScrollBar()->maximum(), 0);
        c.keys(panel.get());
        QApplication::processEvents();

        // A plain text view of the text left, laid out fresh in the same font and options.
        QPlainTextEdit fresh;
        fresh.setLineWrapMode(QPlainTextEdit::NoWrap);
        fresh.document()->setDefaultFont(panel->document()->defaultFont());
        fresh.document()->setDefaultTextOption(panel->document()->defaultTextOption());
        fresh.setPlainText(panel->toPlainText());
        fresh.resize(500, 300);
        fresh.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
        QApplication::processEvents();
        std::vector<LongWalk::SPanelLine> unformatted(size_t(fresh.document()->blockCount()));
        for (LongWalk::SPanelLine& line : unformatted)
            line.laid = true;
        EXPECT_EQ(LongWalk::WholeReach(*fresh.document(), unformatted, fresh.viewport()->width()),
                  fresh.horizontalScrollBar()->maximum());

        const int expected = LongWalk::WholeReach(*fresh.document(), LongWalk::PanelLines(*panel->document()),
                                                  panel->viewport()->width());
        EXPECT_TRUE(QTest::qWaitFor([&] { return panel->horizontalScrollBar()->maximum() <= expected + 2; }, 5000));
        EXPECT_GE(panel->horizontalScrollBar()->maximum(), expected);
        EXPECT_LE(panel->horizontalScrollBar()->maximum(), expected + 2);
    }
}

// Walks that found a long line parting from the same text laid out whole, replayed to the step
// that showed it.
TEST(ShaderEditorLongWalk, WalksThatFoundFaults)
{
    const SReplay replays[] = {
        {5050, 67, "the widest short line is deleted: the view still scrolls sideways to its width"},
        {5004, 4, "a tab deleted from the widest short line within a larger edit: the view scrolls to the width it had"},
        {92, 101, "once a make-test seed: the view scrolls sideways to 7,264 px after the wide line was deleted, where the text left reaches no further than the view"},
        {70, 12, "once a make-test seed: the reach of a line just made long was taken against the whole line laid out with the colours of its short text"},
        {70, 2, "a file of one long line without a break at its end, given another font: the kept widths stay"},
        {27, 4, "a file of one line made long by typing, zoomed out: the kept widths stay"},
        {92, 13, "Ctrl+Left at a long line's start goes nowhere, where a short line goes to the indentation's end"},
        {96, 13, "Ctrl+Left inside a long line's text moves one word, where a short line goes to the indentation's end"},
        {114, 20, "a click on a run of flags in a short line lands a flag on from the nearest place"},
        {112, 2, "a click in a long line of stacked marks lands thirty places from the nearest"},
        {162, 23, "a double click just after a mark on a letter in a short line selects the next word"},
        {214, 38, "a double click on a run of flags in a short line selects nothing"},
        {314, 1, "a double click on an emoji with a skin tone in a short line selects nothing"},
        {20, 8, "the first click of a double click scrolls a long line sideways: the second selects another word"},
        {43, 2, "a long line of emoji and flags is less high than the same text laid out whole: its selection stops 2 px short"},
        {241, 5, "blanks shown: a long line of a file of several lines does not show them"},
        {309, 2, "a long line in a proportional font ends 16 px short of the same text laid out whole"},
        {472, 3, "letters and flags typed in a row at a long line's start are undone in two steps, in one in a short line"},
        {9, 30, "a tab typed right after a paste into a long line is undone apart from the paste"},
        {4, 32, "three Ctrl+Delete in a row in a long line are undone otherwise than in a short one"},
        {1, 7, "letters typed over a selection in a long line are undone apart from the selection they replaced"},
        {2, 0, "right-to-left words and tabs in a long line: its reach differs from the whole line's"},
        {59, 0, "a long line that begins right to left: the words around a tab stand in another order"},
        {11, 2, "Shift+Right at the end of a long line written right to left goes on to the next line, where a short line goes back"},
        {394, 8, "Shift+Down from a long line after a zoom takes the x the caret is at now, where a short line keeps the x it was put at; a click thrown to a short line's end scrolls the view there"},
        {12, 26, "the first click of a double click past a short line's end scrolls the view back: the second selects another word"},
        {5026, 21, "a click beside Hebrew, flags and a tab in a short line lands at the line's end; a click back at a double click's place after a click elsewhere is taken for a third click"},
        {5001, 25, "a click just before a Hebrew word in a short line lands a place off the nearest"},
        {5025, 106, "a click on flags beside Hebrew in a short line lands 17 px from the nearest place, on the flags' other side"},
        {5035, 6, "a Shift+click beside Arabic after a tab in a short line lands 33 px from the nearest place"},
        {5053, 94, "a click between Hebrew, Arabic and Japanese in a short line lands on a place drawn 180 px away"},
        {5058, 5, "a click in a short line of code and Arabic scrolled sideways lands on a place drawn 90 px away"},
        {5029, 38, "a Shift+click in a short line after a click in a long line goes on by the words of a double click before that click"},
        {5040, 136, "a Shift+click after a click let go in a word a double click selected goes on by that word"},
        {5054, 40, "a Shift+click in a short line after a double click and then a click in a long line takes the double click's word for its anchor"},
        {5041, 14, "a click in a long line of Hebrew and Japanese lands twenty places from the nearest"},
        {60, 37, "a click in a short line after a mark while a selection in another line stood out of view: the view scrolled to the selection's end before the press, which landed 55 px from the nearest place"},
        {5037, 5, "a double click in a long line of Arabic words and marks selects the Arabic word beside the one under the mouse"},
        {5023, 9, "a Shift+click in a long line that begins right to left lands 37 places from the whole line's nearest place: the long line placed that place 118 px from where the whole line draws it"},
        {3, 0, "a blank after a right-to-left word takes that script's font in the whole line, the editor's in a piece alone: the widths part and a tab goes a stop further"},
        {19, 18, "once a make-test seed: a long line of marks, Japanese and tabs in a file of several lines shows no ink at the bottom row where the whole line has some"},
        {7055, 76, "a click beside an emoji of a woman with a skin tone and a laptop, between Hebrew and Arabic words in a short line, puts the caret inside the emoji"},
        {7044, 116, "a Shift+click with the caret out of view scrolls the view to the caret first and lands in another line"},
        {7001, 95, "the walk's whole-line view could not be scrolled as far as the panel to compare the caret's line: its range left out the long lines it had not laid out in view"},
        {7011, 101, "the walk's whole-line view could not be scrolled as far as the panel after a zoom: its range stayed at 9,334 px where its own text reached 74,305"},
        {6036, 60, "the walk's whole-line view could not be scrolled as far as the panel to compare the caret's line: its range left out a long line it had not laid out in view"},
        {6039, 88, "the walk's whole-line view could not be scrolled as far as the panel to compare the caret's line: its range left out a long line it had not laid out in view"},
        {7039, 109, "the walk's whole-line view could not be scrolled as far as the panel to compare the caret's line: its range stayed at 1,992 px"},
        {8087, 156, "a letter typed over a selected line break, after a zoom, crashed the editor: the line it joined kept the layout of its old text while the text view kept the caret in view"},
        {14, 83, "Down after Undo of flags typed into a line over 2,000 characters lands 60 places from the whole line's column: the x kept for moves by line was taken when the edit was made, from widths of the pieces before the caret not measured yet"},
        {5043, 54, "Down after a paste over a word double clicked in a long line lands 35 places from the whole line's column: the x kept for moves by line was taken at the paste, from widths not measured yet"},
        {7041, 58, "Down after flags, Arabic and marks pasted before the caret in a long line lands 51 places from the whole line's column"},
        {7046, 89, "a move by line after an edit in a long line lands 4 places from the whole line's column"},
        {7006, 76, "Shift+Right at the text's end after a zoom keeps the old x for the next move by line, where the text view takes it again"},
        {7010, 103, "a move by line after a selection taken away in a short line goes by the x from before the edit"},
        {14, 87, "a double click on flags thrown to a short line's end, after Down from a long line"},
        {7002, 83, "the walk's whole-line view took the x kept for moves by line at a paste from its line shaped with the colours of the text before: Down from a right-to-left line landed 17 places from the panel's caret"},
        {8114, 146, "the walk's whole-line view took the x kept for moves by line at an Undo from its line shaped with the colours of the text before: Down landed a place from the panel's caret"},
        {7012, 132, "the walk's whole-line view put back the caret a cut left when Redo, after a click, had nothing to redo"},
        {8033, 87, "the walk's whole-line view put back the caret an edit left when Redo, after a click, had nothing to redo"},
        {8040, 115, "the walk's whole-line view put back the caret an edit left when Redo, after a double click, had nothing to redo"},
    };
    ReplayAll(replays);
}

// Walks that found faults not mended yet, each to the step that shows it: run by hand with
// --gtest_also_run_disabled_tests, and moved up to the replays above once they hold.
TEST(ShaderEditorLongWalk, DISABLED_WalksOfFaultsStillOpen)
{
    const SReplay replays[] = {
        {8076, 9, "Down from a long line into a short one whose place at the kept x falls inside a joined family emoji: the text layout's hit test puts it at the short line's end, the panel's at a piece's end, both about 870 px from the x"},
    };
    ReplayAll(replays);
}
} // namespace
