// The find and replace dialog over a fake delegate that hands out a plain
// text editor: one-step searches, the collecting search, replacing, the
// controls and closing.
#include "FindReplaceFixture.h"

#include "shader_editor/FindReplaceDialog.h"
#include "shader_editor/FindReplaceSearch.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
class CWidgetEnvironment : public testing::Environment
{
public:
    void SetUp() override { m_app = std::make_unique<QApplication>(m_argc, m_argv); }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_name[32] = "test_shader_editor_find_replace";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

testing::Environment* const c_environment = testing::AddGlobalTestEnvironment(new CWidgetEnvironment);

FindOptFlags Options(unsigned long bits)
{
    return FindOptFlags(bits);
}

const unsigned long c_next = eFindForward | eFindTextual;
const unsigned long c_prev = eFindBackward | eFindTextual;

struct SStepCase
{
    const char* name;
    const char* text;
    std::pair<int, int> selection; // anchor, position before the search
    const char* find;
    unsigned long options;
    std::pair<int, int> expected; // anchor, position after it
    bool found;
};

class FindStepTest : public testing::TestWithParam<SStepCase>
{
};

TEST_P(FindStepTest, MovesTheSelectionToTheMatch)
{
    const SStepCase& c = GetParam();
    CFakeDelegate delegate;
    delegate.editor.setPlainText(QString::fromUtf8(c.text));
    delegate.Select(c.selection.first, c.selection.second);
    CFindReplaceDialog dialog(nullptr, FindOptFlags());
    dialog.SetDelegate(&delegate);

    QTextCursor unused;
    EXPECT_EQ(dialog.DoFind(QString::fromUtf8(c.find), Options(c.options), unused), c.found);
    EXPECT_EQ(delegate.Selection(), c.expected);
    EXPECT_TRUE(unused.isNull());
    EXPECT_EQ(delegate.processed, QStringList{QString::fromUtf8(c.find)});
    EXPECT_EQ(delegate.highlightCalls, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FindStepTest,
    testing::Values(
        // "alpha Beta alpha beta": alpha at 0-5 and 11-16, Beta at 6-10, beta at 17-21.
        SStepCase{"PlainFromStart", "alpha Beta alpha beta", {0, 0}, "alpha", c_next, {0, 5}, true},
        SStepCase{"PlainStepsOverTheSelectedMatch",
                  "alpha Beta alpha beta",
                  {0, 5},
                  "alpha",
                  c_next,
                  {11, 16},
                  true},
        SStepCase{"PlainIgnoresCase", "alpha Beta alpha beta", {0, 0}, "beta", c_next, {6, 10}, true},
        SStepCase{
            "MatchCase", "alpha Beta alpha beta", {0, 0}, "beta", c_next | eFindMatchCase, {17, 21}, true},
        SStepCase{"WholeWord", "alphabet alpha", {0, 0}, "alpha", c_next | eFindWholeWord, {9, 14}, true},
        SStepCase{"PartOfAWord", "alphabet alpha", {0, 0}, "alpha", c_next, {0, 5}, true},
        SStepCase{"RegularExpression",
                  "vec2 a; vec4 b;",
                  {0, 0},
                  "vec[34]",
                  eFindForward | eFindRegularExpression,
                  {8, 12},
                  true},
        SStepCase{"RegularExpressionIgnoresCase",
                  "ALPHA alpha",
                  {0, 0},
                  "al+pha",
                  eFindForward | eFindRegularExpression,
                  {0, 5},
                  true},
        SStepCase{"RegularExpressionMatchCase",
                  "ALPHA alpha",
                  {0, 0},
                  "al+pha",
                  eFindForward | eFindRegularExpression | eFindMatchCase,
                  {6, 11},
                  true},
        SStepCase{"RegularExpressionMatchCaseNoMatch",
                  "ALPHA",
                  {0, 0},
                  "alpha",
                  eFindForward | eFindRegularExpression | eFindMatchCase,
                  {0, 0},
                  false},
        SStepCase{"RegularExpressionBackwardIgnoresCase",
                  "vec4 a; VEC4 b;",
                  {15, 15},
                  "vec[0-9]",
                  eFindBackward | eFindRegularExpression,
                  {8, 12},
                  true},
        SStepCase{"RegularExpressionWholeWord",
                  "vec4x Vec4",
                  {0, 0},
                  "vec[0-9]",
                  eFindForward | eFindRegularExpression | eFindWholeWord,
                  {6, 10},
                  true},
        SStepCase{"BackwardFromTheEnd", "alpha Beta alpha beta", {21, 21}, "alpha", c_prev, {11, 16}, true},
        SStepCase{"BackwardStepsOverTheSelectedMatch",
                  "alpha Beta alpha beta",
                  {11, 16},
                  "alpha",
                  c_prev,
                  {0, 5},
                  true},
        SStepCase{
            "NextWithoutWrapStays", "alpha Beta alpha beta", {11, 16}, "alpha", c_next, {11, 16}, false},
        SStepCase{"NextWrapsToTheStart",
                  "alpha Beta alpha beta",
                  {11, 16},
                  "alpha",
                  c_next | eFindWrapAround,
                  {0, 5},
                  true},
        SStepCase{
            "PreviousWithoutWrapStays", "alpha Beta alpha beta", {0, 5}, "alpha", c_prev, {0, 5}, false},
        SStepCase{"PreviousWrapsToTheEnd",
                  "alpha Beta alpha beta",
                  {0, 5},
                  "alpha",
                  c_prev | eFindWrapAround,
                  {11, 16},
                  true},
        SStepCase{"NoMatchAnywhere", "alpha", {2, 2}, "gamma", c_next | eFindWrapAround, {2, 2}, false},
        SStepCase{"EmptyTextFindsNothing", "alpha", {1, 1}, "", c_next | eFindWrapAround, {1, 1}, false},
        SStepCase{"EmptyExpressionFindsNothing",
                  "alpha",
                  {1, 1},
                  "",
                  eFindForward | eFindRegularExpression,
                  {1, 1},
                  false},
        SStepCase{"AcrossLines", "one\ntwo\nthree two", {4, 7}, "two", c_next, {14, 17}, true}),
    [](const testing::TestParamInfo<SStepCase>& info) { return std::string(info.param.name); });

struct SCollectCase
{
    const char* name;
    const char* text;
    const char* find;
    unsigned long options;
    std::vector<std::pair<int, int>> expected;
};

class CollectTest : public testing::TestWithParam<SCollectCase>
{
};

// Typing collects every match as a highlight and shows the count; the
// editor's own selection stays.
TEST_P(CollectTest, HighlightsEveryMatch)
{
    const SCollectCase& c = GetParam();
    CFakeDelegate delegate;
    delegate.editor.setPlainText(QString::fromUtf8(c.text));
    delegate.Select(1, 2);
    CFindReplaceDialog dialog(nullptr, FindOptFlags());
    dialog.SetDelegate(&delegate);

    QTextCursor unused;
    EXPECT_EQ(dialog.DoFind(QString::fromUtf8(c.find), Options(c.options | eFindQuick), unused),
              !c.expected.empty());
    EXPECT_EQ(delegate.Highlighted(), c.expected);
    EXPECT_EQ(delegate.highlightCalls, 1);
    EXPECT_EQ(Child<QLabel>(&dialog, "NumMatchesLabel")->text(),
              QStringLiteral("Matches: %1").arg(c.expected.size()));
    EXPECT_EQ(delegate.Selection(), std::make_pair(1, 2));
    for (const QTextEdit::ExtraSelection& highlight : delegate.highlights)
        EXPECT_EQ(highlight.format.background().color(), QColor(255, 255, 128));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CollectTest,
    testing::Values(
        SCollectCase{"MatchAtTheVeryStartDoesNotEndIt", "aXa a", "a", eFindTextual, {{0, 1}, {2, 3}, {4, 5}}},
        SCollectCase{"WholeWords", "vec vec4 vec", "vec", eFindTextual | eFindWholeWord, {{0, 3}, {9, 12}}},
        SCollectCase{"MatchCase", "Pi pi PI", "pi", eFindTextual | eFindMatchCase, {{3, 5}}},
        SCollectCase{"IgnoreCase", "Pi pi PI", "pi", eFindTextual, {{0, 2}, {3, 5}, {6, 8}}},
        SCollectCase{"AcrossLines", "ab\nab\n\nab", "ab", eFindTextual, {{0, 2}, {3, 5}, {7, 9}}},
        SCollectCase{
            "RegularExpression", "x1 y22 z333", "[0-9]+", eFindRegularExpression, {{1, 2}, {4, 6}, {8, 11}}},
        SCollectCase{"RegularExpressionIgnoresCase",
                     "VEC4 vec4 Vec4",
                     "VEC[0-9]",
                     eFindRegularExpression,
                     {{0, 4}, {5, 9}, {10, 14}}},
        SCollectCase{"RegularExpressionMatchCase",
                     "VEC4 vec4 Vec4",
                     "VEC[0-9]",
                     eFindRegularExpression | eFindMatchCase,
                     {{0, 4}}},
        SCollectCase{"EmptyMatchesAreSteppedOver", "axxbx", "x*", eFindRegularExpression, {{1, 3}, {4, 5}}},
        SCollectCase{"OnlyEmptyMatches", "abc\ndef", "^", eFindRegularExpression, {}},
        SCollectCase{"EmptyMatchesAtLineEnds", "ab\n\nab", "b*$", eFindRegularExpression, {{1, 2}, {5, 6}}},
        SCollectCase{"CaretAtEachLineStart", "aa\naa", "^a", eFindRegularExpression, {{0, 1}, {3, 4}}},
        SCollectCase{"NonBreakingSpaceAsSpace", "a\u00a0b a b", "a b", eFindTextual, {{0, 3}, {4, 7}}},
        SCollectCase{"WholeWordsOfAnExpression", "v1 v12 xv1", "v[0-9]", eFindRegularExpression | eFindWholeWord,
                     {{0, 2}}},
        SCollectCase{"NoMatch", "alpha", "omega", eFindTextual, {}},
        SCollectCase{"EmptyText", "alpha", "", eFindTextual, {}}),
    [](const testing::TestParamInfo<SCollectCase>& info) { return std::string(info.param.name); });

TEST(FindReplaceDialogTest, NoDelegateOrNoTargetFindsNothing)
{
    CFindReplaceDialog dialog(nullptr, FindOptFlags());
    QTextCursor unused;
    EXPECT_FALSE(dialog.DoFind(QStringLiteral("a"), Options(c_next), unused));
    dialog.DoReplaceAll(QStringLiteral("a"), Options(c_next), QStringLiteral("b"));

    CFakeDelegate delegate;
    delegate.hasTarget = false;
    dialog.SetDelegate(&delegate);
    EXPECT_FALSE(dialog.DoFind(QStringLiteral("a"), Options(c_next | eFindQuick), unused));
    EXPECT_EQ(delegate.processed, QStringList{QStringLiteral("a")});
    EXPECT_EQ(delegate.highlightCalls, 0);
    dialog.DoReplace(QStringLiteral("a"), Options(c_next), QStringLiteral("b"), unused);
    // Without a target Replace All shows no message: a modal box would block here.
    dialog.DoReplaceAll(QStringLiteral("a"), Options(c_next), QStringLiteral("b"));
}

// Replace replaces a selection only when it is a match under the current
// options, and then moves on to the next match.
TEST(FindReplaceDialogTest, ReplaceOnlyReplacesAMatchingSelection)
{
    SDialogFixture f(QStringLiteral("alpha beta alpha"));
    f.find->setText(QStringLiteral("alpha"));
    f.replacement->setText(QStringLiteral("omega"));

    // Nothing selected: only finds.
    f.delegate.Select(0, 0);
    f.Press("replace");
    EXPECT_EQ(f.Text(), QStringLiteral("alpha beta alpha"));
    EXPECT_EQ(f.delegate.Selection(), std::make_pair(0, 5));

    // The match selected: replaced, and the next one selected.
    f.Press("replace");
    EXPECT_EQ(f.Text(), QStringLiteral("omega beta alpha"));
    EXPECT_EQ(f.delegate.Selection(), std::make_pair(11, 16));

    // Something else selected: kept, the next match is found.
    f.delegate.Select(6, 10);
    f.Press("replace");
    EXPECT_EQ(f.Text(), QStringLiteral("omega beta alpha"));
    EXPECT_EQ(f.delegate.Selection(), std::make_pair(11, 16));

    // Part of a larger word is no whole-word match.
    SDialogFixture w(QStringLiteral("alphabet alpha"), eFindTextual);
    Child<QCheckBox>(&w.dialog, "optMatchWord")->setChecked(true);
    w.find->setText(QStringLiteral("alpha"));
    w.replacement->setText(QStringLiteral("X"));
    w.delegate.Select(0, 5);
    w.Press("replace");
    EXPECT_EQ(w.Text(), QStringLiteral("alphabet alpha"));
    EXPECT_EQ(w.delegate.Selection(), std::make_pair(9, 14));
    w.Press("replace");
    EXPECT_EQ(w.Text(), QStringLiteral("alphabet X"));
}

TEST(FindReplaceDialogTest, ReplaceWithARegularExpressionChecksTheSelectionAgainstIt)
{
    SDialogFixture f(QStringLiteral("v1 v22 w3"), eFindRegularExpression);
    f.find->setText(QStringLiteral("v[0-9]+"));
    f.replacement->setText(QStringLiteral("n"));
    f.delegate.Select(3, 5); // "v2": a shorter text than the match there
    f.Press("replace");
    EXPECT_EQ(f.Text(), QStringLiteral("v1 v22 w3"));
    f.delegate.Select(3, 6);
    f.Press("replace");
    EXPECT_EQ(f.Text(), QStringLiteral("v1 n w3"));
}

struct SReplaceAllCase
{
    const char* name;
    const char* text;
    const char* find;
    unsigned long options;
    const char* replacement;
    const char* expected;
    int count;
};

class ReplaceAllTest : public testing::TestWithParam<SReplaceAllCase>
{
};

TEST_P(ReplaceAllTest, ReplacesEveryMatchAndReportsTheCountAsOneUndoStep)
{
    const SReplaceAllCase& c = GetParam();
    CFakeDelegate delegate;
    delegate.editor.setPlainText(QString::fromUtf8(c.text));
    delegate.Select(3, 3);
    CFindReplaceDialog dialog(nullptr, FindOptFlags());
    dialog.SetDelegate(&delegate);

    QString title;
    QString message;
    WhenModal(
        [&](QWidget* modal)
        {
            if (QMessageBox* box = qobject_cast<QMessageBox*>(modal))
            {
                title = box->windowTitle();
                message = box->text();
                EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
            }
            modal->close();
        });
    dialog.DoReplaceAll(QString::fromUtf8(c.find), Options(c.options | eFindForward),
                        QString::fromUtf8(c.replacement));
    EXPECT_EQ(delegate.editor.toPlainText(), QString::fromUtf8(c.expected));
    EXPECT_EQ(title, QStringLiteral("Replace All"));
    EXPECT_EQ(message, QStringLiteral("%1 occurence(s) replaced.").arg(c.count));

    // One Undo takes every replacement back.
    delegate.editor.undo();
    EXPECT_EQ(delegate.editor.toPlainText(), QString::fromUtf8(c.text));
    EXPECT_FALSE(delegate.editor.document()->isUndoAvailable());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReplaceAllTest,
    testing::Values(
        SReplaceAllCase{"Plain", "a1 b a2", "a", eFindTextual, "c", "c1 b c2", 2},
        SReplaceAllCase{"FromTheStartWhateverTheCursor", "aaa", "a", eFindTextual, "b", "bbb", 3},
        SReplaceAllCase{"ReplacementHoldsTheFindText", "a.a", "a", eFindTextual, "aa", "aa.aa", 2},
        SReplaceAllCase{"MatchCase", "Pi pi", "pi", eFindTextual | eFindMatchCase, "tau", "Pi tau", 1},
        SReplaceAllCase{"WholeWord", "vec vec4", "vec", eFindTextual | eFindWholeWord, "V", "V vec4", 1},
        SReplaceAllCase{"RegularExpression", "x1 y22 z", "[0-9]+", eFindRegularExpression, "N", "xN yN z", 2},
        SReplaceAllCase{"RegularExpressionNotLiteral", "a.b axb", "a.b", eFindRegularExpression, "-", "- -",
                        2},
        SReplaceAllCase{"RegularExpressionIgnoresCase", "Pi pi PI", "p.", eFindRegularExpression, "tau",
                        "tau tau tau", 3},
        SReplaceAllCase{"RegularExpressionMatchCase", "Pi pi PI", "p.",
                        eFindRegularExpression | eFindMatchCase, "tau", "Pi tau PI", 1},
        SReplaceAllCase{"EmptyReplacement", "a1 b a2", "a", eFindTextual, "", "1 b 2", 2},
        SReplaceAllCase{"EmptyMatchesEndTheLoop", "axxbx", "x*", eFindRegularExpression, "-", "a-b-", 2},
        SReplaceAllCase{"AcrossLines", "one\ntwo\none", "one", eFindTextual, "1", "1\ntwo\n1", 2},
        SReplaceAllCase{"NoOccurrence", "alpha", "omega", eFindTextual, "x", "alpha", 0}),
    [](const testing::TestParamInfo<SReplaceAllCase>& info) { return std::string(info.param.name); });

// The typing search's highlights are cursors in the text: kept while Replace All edits, the
// document moves every one of them on each replacement, which over a large file holds the
// window for minutes. None is left when the first replacement lands; afterwards they show the
// search again.
TEST(FindReplaceDialogTest, ReplaceAllEditsWithNoHighlightLeftInTheText)
{
    SDialogFixture f(QStringLiteral("ab ab\nab"));
    f.find->setText(QStringLiteral("ab"));
    f.replacement->setText(QStringLiteral("AB"));
    ASSERT_EQ(f.delegate.highlights.size(), 3);

    int highlightsAtFirstEdit = -1;
    QObject::connect(f.delegate.editor.document(), &QTextDocument::contentsChange, &f.dialog,
                     [&](int, int, int)
                     {
                         if (highlightsAtFirstEdit < 0)
                             highlightsAtFirstEdit = f.delegate.highlights.size();
                     });
    f.ReplaceAll();
    EXPECT_EQ(highlightsAtFirstEdit, 0);
    EXPECT_EQ(f.Text(), QStringLiteral("AB AB\nAB"));
    EXPECT_EQ(f.delegate.Highlighted(), (std::vector<std::pair<int, int>>{{0, 2}, {3, 5}, {6, 8}}));
}

TEST(FindReplaceDialogTest, ControlsArePresetFromTheOptionsExceptInSelection)
{
    CFindReplaceDialog all(nullptr, FindOptFlags(eFindRegularExpression | eFindMatchCase | eFindWholeWord |
                                                 eFindWrapAround | eFindInSelection));
    EXPECT_TRUE(Child<QRadioButton>(&all, "methodRegEx")->isChecked());
    EXPECT_FALSE(Child<QRadioButton>(&all, "methodTextual")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(&all, "optMatchCase")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(&all, "optMatchWord")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(&all, "optWrapAround")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(&all, "optInSelection")->isChecked());
    EXPECT_EQ(all.GenerateOptions().to_ulong(),
              static_cast<unsigned long>(eFindRegularExpression | eFindMatchCase | eFindWholeWord |
                                         eFindWrapAround));
    Child<QCheckBox>(&all, "optInSelection")->setChecked(true);
    EXPECT_TRUE(HasOption(all.GenerateOptions(), eFindInSelection));

    CFindReplaceDialog none(nullptr, FindOptFlags());
    EXPECT_FALSE(Child<QRadioButton>(&none, "methodRegEx")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(&none, "methodTextual")->isChecked());
    EXPECT_EQ(none.GenerateOptions().to_ulong(), static_cast<unsigned long>(eFindTextual));
    EXPECT_EQ(none.windowTitle(), QStringLiteral("Find"));
    EXPECT_FALSE(none.windowFlags() & Qt::WindowContextHelpButtonHint);
}

// The radio button's indicator as the shown dialog paints it.
QImage ShownIndicator(CFindReplaceDialog& dialog, const char* name)
{
    QRadioButton* button = Child<QRadioButton>(&dialog, name);
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QRect indicator = button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button);
    return button->grab(indicator).toImage();
}

struct SMethodCase
{
    const char* name;
    unsigned long options;         // as stored
    bool regularExpressionShown;   // otherwise Textual
    int matchesOfAdotC;            // in "a.c abc": 1 found textually, 2 as a pattern
    unsigned long reportedAtClose; // GenerateOptions() when Closed() arrives, nothing edited
};

class ShownMethodTest : public testing::TestWithParam<SMethodCase>
{
};

// The dialog shows the method its searches use, also for a stored option set
// without a method bit (the default 6: backward and in selection); closing it
// unedited reports what the stored set means.
TEST_P(ShownMethodTest, IsTheMethodTheSearchUses)
{
    const SMethodCase& c = GetParam();

    // What an indicator that is on looks like, from a dialog showing Regular
    // Expression, and one that is off.
    QImage on, off;
    {
        CFindReplaceDialog reference(nullptr, FindOptFlags(eFindRegularExpression));
        reference.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&reference));
        on = ShownIndicator(reference, "methodRegEx");
        off = ShownIndicator(reference, "methodTextual");
        reference.close();
    }
    ASSERT_NE(on, off);

    SDialogFixture f(QStringLiteral("a.c abc"), c.options);
    FindOptFlags reported;
    QObject::connect(&f.dialog, &CFindReplaceDialog::Closed, [&] { reported = f.dialog.GenerateOptions(); });
    f.dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.dialog));
    const QImage textual = ShownIndicator(f.dialog, "methodTextual");
    const QImage regularExpression = ShownIndicator(f.dialog, "methodRegEx");
    EXPECT_EQ(textual == on, !c.regularExpressionShown);
    EXPECT_EQ(textual == off, c.regularExpressionShown);
    EXPECT_EQ(regularExpression == on, c.regularExpressionShown);
    EXPECT_EQ(regularExpression == off, !c.regularExpressionShown);

    QTest::keyClicks(f.find, QStringLiteral("a.c"));
    EXPECT_EQ(Child<QLabel>(&f.dialog, "NumMatchesLabel")->text(),
              QStringLiteral("Matches: %1").arg(c.matchesOfAdotC));

    Child<QDialogButtonBox>(&f.dialog, "buttonBox")->button(QDialogButtonBox::Close)->click();
    EXPECT_EQ(reported.to_ulong(), c.reportedAtClose);
}

INSTANTIATE_TEST_SUITE_P(Stored, ShownMethodTest,
                         testing::Values(SMethodCase{"DefaultWithoutMethod", eFindBackward | eFindInSelection,
                                                     false, 1, eFindTextual},
                                         SMethodCase{"Empty", 0, false, 1, eFindTextual},
                                         SMethodCase{"Textual", eFindTextual | eFindWrapAround, false, 1,
                                                     eFindTextual | eFindWrapAround},
                                         SMethodCase{"RegularExpression",
                                                     eFindRegularExpression | eFindMatchCase, true, 2,
                                                     eFindRegularExpression | eFindMatchCase},
                                         SMethodCase{"BothMethodBits", eFindTextual | eFindRegularExpression,
                                                     true, 2, eFindRegularExpression}),
                         [](const testing::TestParamInfo<SMethodCase>& info)
                         { return std::string(info.param.name); });

TEST(FindReplaceDialogTest, ShowingPresetsTheQueryAndHighlightsItsMatches)
{
    SDialogFixture f(QStringLiteral("mix(a, b); mix(c, d);"));
    f.delegate.query = QStringLiteral("mix");
    f.delegate.canReplace = false;
    f.dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.dialog));
    EXPECT_EQ(f.find->text(), QStringLiteral("mix"));
    EXPECT_EQ(f.find->selectedText(), QStringLiteral("mix"));
    EXPECT_EQ(f.delegate.Highlighted(), (std::vector<std::pair<int, int>>{{0, 3}, {11, 14}}));
    EXPECT_EQ(Child<QLabel>(&f.dialog, "NumMatchesLabel")->text(), QStringLiteral("Matches: 2"));
    EXPECT_FALSE(Child<QPushButton>(&f.dialog, "replace")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(&f.dialog, "replaceAll")->isEnabled());
    EXPECT_TRUE(f.find->hasFocus());
    f.dialog.close();
}

// Opened over a selection of several lines (as the editor reports it, lines joined by U+2029 or
// U+2028), or of more characters than the field holds: no match can span lines, so the field
// keeps its text and its count, and In selection searches the selection; a selection within a
// line is taken as before.
TEST(FindReplaceDialogTest, ShowingOverSeveralLinesKeepsTheFieldForTheSelection)
{
    const struct
    {
        const char* name;
        QString query;
        QString field;
        const char* count;
        const char* inSelection;
    } cases[] = {
        {"paragraphs", QStringLiteral("mix(c, d);\u2029mix(e"), QStringLiteral("mix"), "Matches: 3", "Matches: 2"},
        {"line separator", QStringLiteral("mix(c, d);\u2028mix(e"), QStringLiteral("mix"), "Matches: 3", "Matches: 2"},
        {"within a line", QStringLiteral("c, d"), QStringLiteral("c, d"), "Matches: 1", "Matches: 1"},
        // The field holds 32,767 characters: a longer selection would be searched cut short.
        {"longer than the field holds", QString(40000, QLatin1Char('c')), QStringLiteral("mix"), "Matches: 3", "Matches: 2"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SDialogFixture f(QStringLiteral("mix(a, b);\nmix(c, d);\nmix(e, f);"));
        f.find->setText(QStringLiteral("mix"));
        f.delegate.Select(11, 26);
        f.delegate.query = c.query;
        f.dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.dialog));
        f.WaitForCount();
        EXPECT_EQ(f.find->text(), c.field);
        EXPECT_EQ(Child<QLabel>(&f.dialog, "NumMatchesLabel")->text(), QString::fromLatin1(c.count));
        f.Press("optInSelection");
        f.Press("findNext");
        f.WaitForCount();
        EXPECT_EQ(Child<QLabel>(&f.dialog, "NumMatchesLabel")->text(), QString::fromLatin1(c.inSelection));
        f.dialog.close();
    }
}

TEST(FindReplaceDialogTest, ShowingWithoutAQueryLeavesFieldAndCountEmpty)
{
    SDialogFixture f(QStringLiteral("mix(a, b);"));
    f.dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.dialog));
    EXPECT_TRUE(f.find->text().isEmpty());
    EXPECT_TRUE(Child<QLabel>(&f.dialog, "NumMatchesLabel")->text().isEmpty());
    EXPECT_EQ(f.delegate.highlightCalls, 0);
    EXPECT_TRUE(Child<QPushButton>(&f.dialog, "replace")->isEnabled());
    f.dialog.close();
}

// With a receiver of findAll, Find All hands it the search over every target
// and leaves the showing to it.
TEST(FindReplaceDialogTest, ButtonsSearchForwardBackwardAndFindAllGoesToItsReceiver)
{
    SDialogFixture f(QStringLiteral("ab ab ab"));
    f.find->setText(QStringLiteral("ab"));
    f.delegate.Select(3, 3);
    f.Press("findNext");
    EXPECT_EQ(f.delegate.Selection(), std::make_pair(3, 5));
    f.Press("findPrevious");
    EXPECT_EQ(f.delegate.Selection(), std::make_pair(0, 2));

    QSignalSpy findAll(&f.dialog, &CFindReplaceDialog::findAll);
    const int highlightCalls = f.delegate.highlightCalls;
    f.Press("findAll");
    ASSERT_EQ(findAll.count(), 1);
    EXPECT_EQ(findAll[0][0].toString(), QStringLiteral("ab"));
    EXPECT_EQ(findAll[0][1].value<FindOptFlags>().to_ulong(),
              static_cast<unsigned long>(eFindTextual | eFindQuick));
    EXPECT_EQ(f.delegate.highlightCalls, highlightCalls);
}

// Return in a field runs Next once: no default button runs a second search
// or closes the dialog.
TEST(FindReplaceDialogTest, ReturnInAFieldFindsTheNextMatchOnce)
{
    SDialogFixture f(QStringLiteral("ab ab ab ab"));
    QSignalSpy closed(&f.dialog, &CFindReplaceDialog::Closed);
    f.dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.dialog));
    f.find->setText(QStringLiteral("ab"));
    f.delegate.Select(0, 0);
    QTest::keyClick(f.find, Qt::Key_Return);
    EXPECT_EQ(f.delegate.Selection(), std::make_pair(0, 2));
    QTest::keyClick(f.replacement, Qt::Key_Return);
    EXPECT_EQ(f.delegate.Selection(), std::make_pair(3, 5));
    EXPECT_TRUE(f.dialog.isVisible());
    EXPECT_EQ(closed.count(), 0);
    f.dialog.close();
}

struct SCloseCase
{
    const char* name;
    std::function<void(CFindReplaceDialog&)> close;
};

class CloseTest : public testing::TestWithParam<SCloseCase>
{
};

TEST_P(CloseTest, EmitsClosedOnceAndClearsTheHighlights)
{
    SDialogFixture f(QStringLiteral("mix mix"));
    f.delegate.query = QStringLiteral("mix");
    QSignalSpy closed(&f.dialog, &CFindReplaceDialog::Closed);
    f.dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.dialog));
    ASSERT_EQ(f.delegate.highlights.size(), 2);

    GetParam().close(f.dialog);
    QApplication::processEvents();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(f.delegate.clears, 1);
    EXPECT_TRUE(f.delegate.highlights.isEmpty());
    EXPECT_FALSE(f.dialog.isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CloseTest,
    testing::Values(
        SCloseCase{"WindowClose", [](CFindReplaceDialog& d) { d.close(); }},
        SCloseCase{"Escape", [](CFindReplaceDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        SCloseCase{"CloseButton", [](CFindReplaceDialog& d)
                   { Child<QDialogButtonBox>(&d, "buttonBox")->button(QDialogButtonBox::Close)->click(); }}),
    [](const testing::TestParamInfo<SCloseCase>& info) { return std::string(info.param.name); });

// For looking at: the dialog as it shows, saved where MOX_GRAB_DIR names a folder.
TEST(FindReplaceDialogTest, GrabShowsEveryControl)
{
    SDialogFixture f(QStringLiteral("vec4 c = mix(a, b, 0.5); vec4 d;"), eFindTextual | eFindWrapAround);
    f.delegate.query = QStringLiteral("vec4");
    f.dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.dialog));
    const QImage image = f.dialog.grab().toImage();
    EXPECT_GE(image.width(), 300);
    EXPECT_GE(image.height(), 150);
    const QString grabs = qEnvironmentVariable("MOX_GRAB_DIR");
    if (!grabs.isEmpty())
    {
        EXPECT_TRUE(image.save(QDir(grabs).filePath(QStringLiteral("find_replace_dialog.png"))));
    }
    for (const char* name : {"findNext", "findPrevious", "findAll", "replace", "replaceAll", "GroupOptions",
                             "GroupMethod", "NumMatchesLabel", "buttonBox"})
        EXPECT_TRUE(Child<QWidget>(&f.dialog, name)->isVisible()) << name;
    f.dialog.close();
}
} // namespace
