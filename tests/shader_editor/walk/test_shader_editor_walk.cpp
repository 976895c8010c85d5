// The editor's random walk over the user's roads (see EditorWalk.h), a few fixed seeds briefly in
// every run of the tests; MOX_WALK_SEED (the first seed), MOX_WALK_SEEDS (how many from it) and
// MOX_WALK_STEPS choose a long run by hand, MOX_WALK_TRACE=1 prints each step as it starts,
// MOX_WALK_ROADS=1 prints at the end how many times the walks took each road,
// MOX_WALK_PAUSE (milliseconds) makes each wait inside a step last that long, as on a loaded
// machine. A failing walk prints its seed and its steps; the same seed gives the same steps.
#include "../LongTextSupport.h"
#include "../WidgetEnvironment.h"
#include "EditorWalk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <utility>

namespace
{
testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new CWidgetAppEnvironment("test_shader_editor_walk"));

int EnvironmentNumber(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

// Walks seed for steps; false when the editor went wrong. walked counts the steps taken, and
// what happened is said on stderr, so a run by hand (and `make walk-check`) can tell how far a
// walk went before it found a fault.
bool Walk(unsigned seed, int steps, long& walked, int pauseMs = EnvironmentNumber("MOX_WALK_PAUSE", 0))
{
    EditorWalk::CWalk walk(seed, steps, pauseMs);
    const bool held = walk.Run();
    walked += walk.StepsRun();
    if (held)
        fprintf(stderr, "walk seed %u: held\n", seed);
    else
        fprintf(stderr, "walk seed %u: failed after %d steps (%ld steps in all)\n", seed, walk.StepsRun(), walked);
    fflush(stderr);
    return held;
}

// How many times the walks took each road, when asked (MOX_WALK_ROADS=1).
void PrintRoads()
{
    if (!qEnvironmentVariableIntValue("MOX_WALK_ROADS"))
        return;
    fprintf(stderr, "roads taken:\n");
    for (const auto& [road, times] : EditorWalk::Roads())
        fprintf(stderr, "%6d  %s\n", times, road.c_str());
    fflush(stderr);
}

// The seeds `make test` runs: together they reach two tabs, a search, a tab behind and a file
// changed outside within their first steps, and they catch every fault of tests/walk_faults that
// belongs to the editor (`make walk-check`).
TEST(ShaderEditorWalk, OrdinaryCommandsByEveryRoadKeepTheEditorAsTheModel)
{
    SetFlags(true, true);
    const int steps = EnvironmentNumber("MOX_WALK_STEPS", 200);
    long walked = 0;
    if (qEnvironmentVariableIsSet("MOX_WALK_SEED"))
    {
        const int first = EnvironmentNumber("MOX_WALK_SEED", 1);
        const int seeds = EnvironmentNumber("MOX_WALK_SEEDS", 1);
        for (int seed = first; seed < first + seeds; ++seed)
        {
            if (!Walk(unsigned(seed), steps, walked))
                break;
        }
        PrintRoads();
        return;
    }
    for (const unsigned seed : {2u, 17u, 18u, 23u, 28u})
    {
        if (!Walk(seed, steps, walked))
            break;
    }
    PrintRoads();
}

// Walks that once ended in a fault, replayed to the step that showed it:
// seed 20, step 21: Ctrl+Z after a join put the line back with its indentation twice;
// seed 16, step 8: Ctrl+Tab with a selection indented it and left the tab in front;
// seed 6, step 6: Uncomment right after Comment of part of a line changed nothing;
// seed 19, step 0: closing a tab before the one in front took its caret's word highlights away;
// seed 7125, step 264: a guard of the model, which took the In selection scope of a closed tab for
// that of a tab opened later at the same address;
// seed 9827, step 1305: a guard of the model, which ended the walk when Save All asked about more
// untitled tabs than it had drawn answers for;
// seed 9612, step 1441: a guard of the model, whose count of an expression that matches nothing
// stopped at a character of two UTF-16 units;
// seed 100000, step 642: the walk took Ctrl+Y for Redo where the platform's keys do not;
// seed 9024, step 49: a guard of the model, which found `L.N` across a character of two UTF-16
// units where the Find dialog's engine takes a dot for one unit;
// seed 700016, step 365: a guard of the walk, which clicked between a tab and the accent drawn on
// it, where the caret before the accent and after it stand at one point;
// seed 780065, step 479: a guard of the walk, which on a loaded machine checked the count of a
// Find All before the editor had freed the pages of the tabs Close All closed (it frees one per
// turn of the event loop, and counts a tab until its page goes);
// seed 772090, step 898: a guard of the model, which kept a file written as Latin-1 for Latin-1
// after a change outside left it ASCII alone, which the editor reads afresh as UTF-8;
// seed 772027, step 1037: Replace All with In selection, after the match Previous selected was cut
// and the cut taken back, replaced inside the earlier selection while the user had only a caret
// where the match had been (the Find dialog took that caret for the match it selected);
// seed 781213, step 438: the same mistake in the typing search: after the match Next selected was
// deleted, the count and highlights kept to the whole earlier selection, not the caret left there;
// seeds 785059 (step 565) and 776051 (step 967): guards of the model, which took an undo of the
// letters typed after a step that left the text as it found it (a word typed over itself, a paste
// over the text copied) for an undo of the whole step, where the document kept the letters apart;
// seed 776075, step 1413: a guard of the model, which let a tab whose file was deleted pass for
// unchanged once an undo took its edits back and a file of the name came back with other bytes;
// seed 775085, step 518: a Shift+click just after a combining mark on a blank selected to the
// end of the line (the text layout's hit test takes the point for the line's end);
// seed 870023, step 1533: a guard of the model, which after an undo took back part of a joined
// step left the rest where the whole began, so a Delete beside it, which the document joins to
// it, made a step of its own;
// seed 910106, step 221: a guard of the model, which took the Find dialog opened by Ctrl+F for one
// still counting when the tab it counted closed at once (its file deleted, No to keeping it);
// seed 930202, step 158: a click just after a mark on a letter at a line's start put the caret at
// the line's end (in a monospaced font the text layout's hit test throws the point there too);
// and, as the walk checks the caret and the selection after every step, Undo of a command that
// edits as one step leaving the caret at the text's start, not giving back the selection it was
// given over: seed 780065, step 21 (Comment), seed 776075, step 69 (Tab over lines), seed 9827,
// step 94 (Comment), seed 1003, step 105 (Uncomment), seed 772090, step 382 (Shift+Tab over lines),
// seed 100000, step 574 (Replace All), seed 870023, step 854 (Uncomment); the make-test seed 2 at
// step 40 (Tab over lines);
// seed 60161, step 245: a guard of the model, which took the menu's Delete over a selection for
// the text control's own removal, whose Undo leaves a caret: it is a command that edits as one
// step, and Undo gives the selection back (seeds 9827, 9612, 780065 and 870023 above reach it too);
// seed 60114, step 159, and seed 60123, step 1034: guards of the model, which after an Undo took
// back only the letters typed after a paste kept the whole step's places for the parts: Redo of
// the paste left the caret where the letters began, and so did Undo of the letters again later;
// seed 95198, step 157: a guard of the model, which moved the user's selection by Replace All's
// replacements from the last one back, where the document makes them from the first: the caret
// one replacement left at the start of the next match goes on after that one too;
// seed 95169, step 701: a line made long by typing brought its notice and the sideways scroll
// bar into the tab, and the caret's line, at the foot of the view, went out of view;
// seed 120060, step 416: the same after Undo brought a long line back;
// seed 60176, step 460: In selection turned on over a match Next had selected in the whole text
// kept to a selection searched earlier, no longer shown, and counted no match;
// seed 150064, step 1371: a paste of several lines over a selection, by the menu, left the caret
// out of view: the view was scrolled to it while the paste's undo step was still open;
// seed 140047, step 1055: the walk clicked the end of a line that ends in a tab, drawn where the
// tab starts, and took the place before the tab for a miss (the walk's model, mended: such a
// place is put by the keys, as elsewhere where a click cannot tell two places apart).
TEST(ShaderEditorWalk, WalksThatFoundFaults)
{
    SetFlags(true, true);
    const std::pair<unsigned, int> walks[] = {{20, 22}, {16, 9}, {6, 7}, {19, 1}, {7125, 265}, {9827, 1306}, {9612, 1442}, {100000, 643},
                                              {9024, 50}, {700016, 366}, {780065, 480}, {772090, 899},
                                              {772027, 1038}, {781213, 439}, {785059, 566}, {776051, 968},
                                              {776075, 1414}, {775085, 519}, {870023, 1534},
                                              {910106, 222}, {930202, 159}, {60161, 246}, {60114, 160},
                                              {60123, 1035}, {95198, 158}, {95169, 702},
                                              {120060, 417}, {60176, 461}, {150064, 1372}, {140047, 1056}};
    for (const auto& [seed, steps] : walks)
    {
        long walked = 0;
        EXPECT_TRUE(Walk(seed, steps, walked)) << "seed " << seed;
    }
}

// A step the machine makes slow: a message box answered, or the wait between a click and a drag,
// lasting longer than the editor waits for the caret to rest. Seed 1003 reaches, at step 301, a
// click that rests before the drag that selects: the walk's model names the caret's word once the
// step is over, and a word matched where the step only passed is none it can name.
TEST(ShaderEditorWalk, StepsOutlastingTheCaretsRestAreWalkedAlike)
{
    SetFlags(true, true);
    long walked = 0;
    EXPECT_TRUE(Walk(1003, 302, walked, 150));
}
} // namespace
