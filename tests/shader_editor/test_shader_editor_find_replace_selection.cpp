// "In selection" in the find and replace dialog, driven through its controls:
// the searches and replacements keep to the text the user selected, whose end
// follows replacements of another length, and Replace All is one undo step.
#include "FindReplaceFixture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace
{
// A text with the user's selection marked by « and »; an empty pair marks the caret.
struct SMarked
{
    QString text;
    int start = 0;
    int end = 0;

    explicit SMarked(const char* marked)
    {
        text = QString::fromUtf8(marked);
        start = text.indexOf(QChar(0xAB));
        text.remove(start, 1);
        end = text.indexOf(QChar(0xBB));
        text.remove(end, 1);
    }
};

// What the user does before the test's presses.
struct SSetup
{
    const char* text; // the selection marked
    const char* find;
    const char* replacement;
    std::vector<const char*> boxes; // clicked besides "In selection"
    bool upwards = false;           // selected from its end back to its start
};

// The dialog shown over the marked text with that text selected, "In selection"
// ticked, the given boxes clicked, the find text and the replacement typed.
struct SInSelection : SDialogFixture
{
    SMarked marked;

    explicit SInSelection(const SSetup& setup) : SDialogFixture(SMarked(setup.text).text), marked(setup.text)
    {
        if (setup.upwards)
            delegate.Select(marked.end, marked.start);
        else
            delegate.Select(marked.start, marked.end);
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        Press("optInSelection");
        for (const char* box : setup.boxes)
            Press(box);
        QTest::keyClicks(find, QString::fromUtf8(setup.find));
        QTest::keyClicks(replacement, QString::fromUtf8(setup.replacement));
    }
    ~SInSelection() { dialog.close(); }
};

struct SReplaceAllCase
{
    const char* name;
    SSetup setup;
    const char* expected;
    int count;
};

void PrintTo(const SReplaceAllCase& c, std::ostream* out)
{
    *out << c.name;
}

class InSelectionReplaceAllTest : public testing::TestWithParam<SReplaceAllCase>
{
};

// Only the matches inside the selection are replaced and counted; the selection
// stays over the replaced text, and one Undo brings the whole text back.
TEST_P(InSelectionReplaceAllTest, ReplacesInsideTheSelectionAsOneUndoStep)
{
    const SReplaceAllCase& c = GetParam();
    SInSelection f(c.setup);

    EXPECT_EQ(f.ReplaceAll(), QStringLiteral("%1 occurence(s) replaced.").arg(c.count));
    const QString expected = QString::fromUtf8(c.expected);
    EXPECT_EQ(f.Text(), expected);
    const int grown = expected.size() - f.marked.text.size();
    // The caret stays at the end of the selection the user left it at.
    const std::pair<int, int> selection{f.marked.start, f.marked.end + grown};
    EXPECT_EQ(f.delegate.Selection(),
              c.setup.upwards ? std::make_pair(selection.second, selection.first) : selection);

    f.delegate.editor.undo();
    EXPECT_EQ(f.Text(), f.marked.text);
    EXPECT_FALSE(f.delegate.editor.document()->isUndoAvailable());
}

INSTANTIATE_TEST_SUITE_P(
    Table, InSelectionReplaceAllTest,
    testing::Values(
        SReplaceAllCase{"OneOfThreeLines",
                        {"uniform a;\n«uniform b;»\nuniform c;", "uniform", "U", {}},
                        "uniform a;\nU b;\nuniform c;",
                        1},
        SReplaceAllCase{"UpperCaseTwinsOutsideStay",
                        {"UNIFORM x\n«uniform y Uniform»\nUNIFORM z", "uniform", "U", {}},
                        "UNIFORM x\nU y U\nUNIFORM z",
                        2},
        SReplaceAllCase{"MatchCase", {"pi «Pi pi» pi", "pi", "tau", {"optMatchCase"}}, "pi Pi tau pi", 1},
        SReplaceAllCase{
            "WholeWord", {"vec «vec4 vec» vec", "vec", "V", {"optMatchWord"}}, "vec vec4 V vec", 1},
        SReplaceAllCase{"LongerToTheSelectionsEnd", {"ab «ab ab» ab", "ab", "xyz", {}}, "ab xyz xyz ab", 2},
        SReplaceAllCase{
            "LongerSelectedUpwards", {"ab «ab ab» ab", "ab", "xyz", {}, true}, "ab xyz xyz ab", 2},
        SReplaceAllCase{
            "ShorterBringsNoMatchInFromBehind", {"abc «abc abc» abc", "abc", "x", {}}, "abc x x abc", 2},
        SReplaceAllCase{
            "RegularExpression", {"v1 «v22 w3 v333» v4", "v[0-9]+", "N", {"methodRegEx"}}, "v1 N w3 N v4", 2},
        // The first candidate, after a digit, is no whole word; the one starting where it ends is.
        SReplaceAllCase{
            "WholeWordAfterARejectedOne", {"«f(11,1, 2)»;", "1,", "#", {"optMatchWord"}}, "f(11,# 2);", 1},
        SReplaceAllCase{"AMatchReachingOutIsLeft", {"«x1 x2»2", "x[0-9]+", "N", {"methodRegEx"}}, "N x22", 1},
        SReplaceAllCase{"NoSelectionReplacesNothing",
                        {"uniform «»a; uniform b;", "uniform", "U", {}},
                        "uniform a; uniform b;",
                        0}),
    [](const testing::TestParamInfo<SReplaceAllCase>& info) { return std::string(info.param.name); });

// One press of a button, or a selection the user makes, and what follows it.
struct SPress
{
    const char* button;            // nullptr: the user selects `selection`
    std::pair<int, int> selection; // anchor, position after the press
    const char* text = nullptr;    // the whole text after it, when it changed
};

struct SStepsCase
{
    const char* name;
    SSetup setup;
    std::vector<SPress> presses;
};

void PrintTo(const SStepsCase& c, std::ostream* out)
{
    *out << c.name;
}

class InSelectionStepsTest : public testing::TestWithParam<SStepsCase>
{
};

TEST_P(InSelectionStepsTest, KeepToTheSelection)
{
    const SStepsCase& c = GetParam();
    SInSelection f(c.setup);
    QString text = f.marked.text;
    for (size_t i = 0; i < c.presses.size(); ++i)
    {
        const SPress& press = c.presses[i];
        SCOPED_TRACE(testing::Message() << "press " << i << " " << (press.button ? press.button : "select"));
        if (press.button)
            f.Press(press.button);
        else
            f.delegate.Select(press.selection.first, press.selection.second);
        if (press.text)
            text = QString::fromUtf8(press.text);
        EXPECT_EQ(f.delegate.Selection(), press.selection);
        EXPECT_EQ(f.Text(), text);
    }
}

// "ab ab ab ab ab": the matches start at 0, 3, 6, 9 and 12.
INSTANTIATE_TEST_SUITE_P(
    Table, InSelectionStepsTest,
    testing::Values(
        SStepsCase{"NextWrapsInsideTheSelection",
                   {"ab «ab ab ab» ab", "ab", "", {"optWrapAround"}},
                   {{"findNext", {3, 5}}, {"findNext", {6, 8}}, {"findNext", {9, 11}}, {"findNext", {3, 5}}}},
        SStepsCase{
            "NextStopsAtTheSelectionsEnd",
            {"ab «ab ab ab» ab", "ab", "", {}},
            {{"findNext", {3, 5}}, {"findNext", {6, 8}}, {"findNext", {9, 11}}, {"findNext", {9, 11}}}},
        SStepsCase{"PreviousWrapsInsideTheSelection",
                   {"ab «ab ab ab» ab", "ab", "", {"optWrapAround"}},
                   {{"findPrevious", {9, 11}},
                    {"findPrevious", {6, 8}},
                    {"findPrevious", {3, 5}},
                    {"findPrevious", {9, 11}}}},
        SStepsCase{"ANewSelectionIsSearchedAnew",
                   {"«ab ab» ab ab ab", "ab", "", {"optWrapAround"}},
                   {{"findNext", {0, 2}},
                    {nullptr, {6, 11}},
                    {"findNext", {6, 8}},
                    {"findNext", {9, 11}},
                    {"findNext", {6, 8}}}},
        SStepsCase{
            "NoSelectionFindsNothing", {"ab «»ab ab", "ab", "", {"optWrapAround"}}, {{"findNext", {3, 3}}}},
        // Replace selects the first match, replaces it and the next; the end of
        // the selection follows the longer text, and the match behind it stays.
        SStepsCase{"ReplaceKeepsToTheSelection",
                   {"ab «ab ab» ab", "ab", "XYZ", {"optWrapAround"}},
                   {{"replace", {3, 5}},
                    {"replace", {7, 9}, "ab XYZ ab ab"},
                    {"replace", {10, 10}, "ab XYZ XYZ ab"},
                    {"replace", {10, 10}}}}),
    [](const testing::TestParamInfo<SStepsCase>& info) { return std::string(info.param.name); });

// After Find All, each search of the dialog gives the user's selection back: made backwards, it
// stays so, the caret where the user left it, whatever Next, Replace or the find text did between.
TEST(InSelectionFindAllTest, GivesTheSelectionBackInTheDirectionTheUserMadeIt)
{
    const struct
    {
        const char* name;
        bool upwards;
        std::vector<const char*> presses; // after Find All, before the find text is changed
        const char* text;                 // the selection marked, after them all
    } cases[] = {
        {"Downwards", false, {}, "ab «ab ab» ab"},
        {"Upwards", true, {}, "ab «ab ab» ab"},
        {"UpwardsAfterNext", true, {"findNext", "findNext"}, "ab «ab ab» ab"},
        {"UpwardsAfterReplace", true, {"findNext", "replace"}, "ab «XYZ ab» ab"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SInSelection f({"ab «ab ab» ab", "ab", "XYZ", {}, c.upwards});
        // Find All goes to a receiver, as the editor's window is.
        QObject::connect(&f.dialog, &CFindReplaceDialog::findAll, [] {});
        const SMarked after(c.text);
        const std::pair<int, int> made = c.upwards ? std::make_pair(f.marked.end, f.marked.start)
                                                   : std::make_pair(f.marked.start, f.marked.end);
        const std::pair<int, int> expected =
            c.upwards ? std::make_pair(after.end, after.start) : std::make_pair(after.start, after.end);

        f.Press("findAll");
        EXPECT_EQ(f.delegate.Selection(), made);
        for (const char* press : c.presses)
            f.Press(press);
        QTest::keyClick(f.find, Qt::Key_B);
        QTest::keyClick(f.find, Qt::Key_Backspace);
        EXPECT_EQ(f.Text(), after.text);
        EXPECT_EQ(f.delegate.Selection(), expected);
    }
}

// The typing search highlights and counts the matches inside the selection only.
TEST(InSelectionTypingSearchTest, HighlightsInsideTheSelection)
{
    const struct
    {
        const char* text;
        std::vector<std::pair<int, int>> highlighted;
    } cases[] = {
        {"ab «ab ab» ab", {{3, 5}, {6, 8}}},
        {"ab «»ab ab", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        SInSelection f({c.text, "ab", "", {}});
        EXPECT_EQ(f.delegate.Highlighted(), c.highlighted);
        EXPECT_EQ(Child<QLabel>(&f.dialog, "NumMatchesLabel")->text(),
                  QStringLiteral("Matches: %1").arg(c.highlighted.size()));
        EXPECT_EQ(f.delegate.Selection(), std::make_pair(f.marked.start, f.marked.end));
    }
}
} // namespace

namespace
{
// What the user does in the text to the match Next selected, by the keys of the editor in focus.
struct SEditCase
{
    const char* name;
    std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
    const char* text;           // the text after the keys
    std::pair<int, int> caret;  // the selection they leave: a caret
};

void PrintTo(const SEditCase& c, std::ostream* out)
{
    *out << c.name;
}

// The case's keys sent to the editor in focus, then the find text changed: searched anew in the
// caret's empty selection, nothing is counted, highlighted or replaced.
void EditAndSearchTheCaret(SInSelection& f, const SEditCase& c)
{
    QPlainTextEdit& editor = f.delegate.editor;
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    QApplication::setActiveWindow(&editor);
    editor.setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&editor));
    for (const auto& [key, modifiers] : c.keys)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    const QString text = QString::fromUtf8(c.text);
    ASSERT_EQ(f.Text(), text);
    ASSERT_EQ(f.delegate.Selection(), c.caret);

    QTest::keyClick(f.find, Qt::Key_Backspace);
    f.WaitForCount();
    EXPECT_EQ(Child<QLabel>(&f.dialog, "NumMatchesLabel")->text(), QStringLiteral("Matches: 0"));
    EXPECT_TRUE(f.delegate.Highlighted().empty());

    EXPECT_EQ(f.ReplaceAll(), QStringLiteral("0 occurence(s) replaced."));
    EXPECT_EQ(f.Text(), text);
    EXPECT_EQ(f.delegate.Selection(), c.caret);
}

class InSelectionMatchEditedAwayTest : public testing::TestWithParam<SEditCase>
{
};

// Next selects a match inside the selection; the user then cuts it (and takes the cut back),
// deletes it or types over it. The caret left there is the user's, not the match the dialog
// selected: with nothing selected, the typing search and Replace All find nothing, however much
// of the text the selection searched before held.
TEST_P(InSelectionMatchEditedAwayTest, LeavesTheCaretAsTheSelectionSearched)
{
    const SEditCase& c = GetParam();
    SInSelection f({"ab «ab ab ab» ab", "ab", "Q", {}});
    f.Press("findNext");
    ASSERT_EQ(f.delegate.Selection(), std::make_pair(3, 5));

    ASSERT_NO_FATAL_FAILURE(EditAndSearchTheCaret(f, c));
}

INSTANTIATE_TEST_SUITE_P(
    Table, InSelectionMatchEditedAwayTest,
    testing::Values(SEditCase{"CutAndTakenBack",
                              {{Qt::Key_X, Qt::ControlModifier}, {Qt::Key_Z, Qt::ControlModifier}},
                              "ab ab ab ab ab",
                              {5, 5}},
                    SEditCase{"Deleted", {{Qt::Key_Delete, Qt::NoModifier}}, "ab  ab ab ab", {3, 3}},
                    SEditCase{"TypedOver", {{Qt::Key_X, Qt::NoModifier}}, "ab x ab ab ab", {4, 4}}),
    [](const testing::TestParamInfo<SEditCase>& info) { return std::string(info.param.name); });
} // namespace

namespace
{
// Next with In selection off selects a match of the whole text, outside the selection searched
// before. In selection turned on again keeps to that match, shown selected, not to the earlier
// selection the user no longer sees: the count and Replace All find it.
TEST(InSelectionTurnedOnAgainTest, KeepsToTheMatchAWholeTextSearchSelected)
{
    SInSelection f({"ab «xy» ab ab", "ab", "Q", {}});
    f.WaitForCount();
    ASSERT_EQ(Child<QLabel>(&f.dialog, "NumMatchesLabel")->text(), QStringLiteral("Matches: 0"));
    f.Press("optInSelection");
    f.Press("findNext");
    ASSERT_EQ(f.delegate.Selection(), std::make_pair(6, 8));

    f.Press("optInSelection");
    f.WaitForCount();
    EXPECT_EQ(Child<QLabel>(&f.dialog, "NumMatchesLabel")->text(), QStringLiteral("Matches: 1"));
    EXPECT_EQ(f.ReplaceAll(), QStringLiteral("1 occurence(s) replaced."));
    EXPECT_EQ(f.Text(), QStringLiteral("ab xy Q ab"));
}

class InSelectionReplacedThenEditedTest : public testing::TestWithParam<SEditCase>
{
};

// Next selects the last match inside the selection and Replace replaces it, leaving the dialog's
// caret after the replacement (there is no match after it to select); the user then deletes or
// types there. That caret was moved by the
// user's edit: it is the user's, as a caret left where a selected match was edited away is.
TEST_P(InSelectionReplacedThenEditedTest, LeavesTheCaretAsTheSelectionSearched)
{
    const SEditCase& c = GetParam();
    SInSelection f({"ab «ab ab xy» ab", "ab", "Q", {}});
    f.Press("findNext");
    f.Press("findNext");
    ASSERT_EQ(f.delegate.Selection(), std::make_pair(6, 8));
    f.Press("replace");
    ASSERT_EQ(f.Text(), QStringLiteral("ab ab Q xy ab"));
    ASSERT_EQ(f.delegate.Selection(), std::make_pair(7, 7));

    ASSERT_NO_FATAL_FAILURE(EditAndSearchTheCaret(f, c));
}

INSTANTIATE_TEST_SUITE_P(
    Table, InSelectionReplacedThenEditedTest,
    testing::Values(SEditCase{"Backspace", {{Qt::Key_Backspace, Qt::NoModifier}}, "ab ab  xy ab", {6, 6}},
                    SEditCase{"Typed", {{Qt::Key_X, Qt::NoModifier}}, "ab ab Qx xy ab", {8, 8}},
                    SEditCase{"DeletedAfter", {{Qt::Key_Delete, Qt::NoModifier}}, "ab ab Qxy ab", {7, 7}}),
    [](const testing::TestParamInfo<SEditCase>& info) { return std::string(info.param.name); });
} // namespace
