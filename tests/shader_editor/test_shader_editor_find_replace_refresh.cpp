// The count and highlights of the find and replace dialog, driven through its
// controls: every change that changes what the search finds, and every
// replacement, shows the search now in effect; Find All without a receiver
// collects in the target; a pattern that does not parse says so.
#include "FindReplaceFixture.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Ranges = std::vector<std::pair<int, int>>;
using Action = std::function<void(SDialogFixture&)>;

Action Press(const char* button)
{
    return [button](SDialogFixture& f) { f.Press(button); };
}

Action Select(int anchor, int position)
{
    return [anchor, position](SDialogFixture& f) { f.delegate.Select(anchor, position); };
}

// Replace All, its message closed.
const Action c_replaceAll = [](SDialogFixture& f) { f.ReplaceAll(); };

Action Then(std::vector<Action> actions)
{
    return [actions](SDialogFixture& f)
    {
        for (const Action& action : actions)
            action(f);
    };
}

struct SRefreshCase
{
    const char* name;
    const char* text;
    unsigned long options; // the controls as the dialog opens
    Action before;         // before the find text is typed
    const char* find;
    const char* replacement;
    Action change;
    const char* expectedText;
    Ranges highlighted;
    const char* label;
    int searches; // collecting searches the change showed
};

class RefreshTest : public testing::TestWithParam<SRefreshCase>
{
};

TEST_P(RefreshTest, ShowsTheSearchInEffect)
{
    const SRefreshCase& c = GetParam();
    SDialogFixture f(QString::fromUtf8(c.text), c.options);
    if (c.before)
        c.before(f);
    f.replacement->setText(QString::fromUtf8(c.replacement));
    f.find->setText(QString::fromUtf8(c.find));
    const int searchesBefore = f.delegate.highlightCalls;

    c.change(f);

    EXPECT_EQ(f.Text(), QString::fromUtf8(c.expectedText));
    EXPECT_EQ(f.delegate.Highlighted(), c.highlighted);
    EXPECT_EQ(Child<QLabel>(&f.dialog, "NumMatchesLabel")->text(), QString::fromUtf8(c.label));
    EXPECT_EQ(f.delegate.highlightCalls - searchesBefore, c.searches);
}

// "a.b aXb a.b": a.b at 0-3 and 8-11, aXb at 4-7.
const char* const c_abc = "a.b aXb a.b";

INSTANTIATE_TEST_SUITE_P(Table, RefreshTest,
                         testing::Values(SRefreshCase{"RegularExpressionToTextual",
                                                      c_abc,
                                                      eFindRegularExpression,
                                                      nullptr,
                                                      "a.b",
                                                      "",
                                                      Press("methodTextual"),
                                                      c_abc,
                                                      {{0, 3}, {8, 11}},
                                                      "Matches: 2",
                                                      1},
                                         SRefreshCase{"TextualToRegularExpression",
                                                      c_abc,
                                                      eFindTextual,
                                                      nullptr,
                                                      "a.b",
                                                      "",
                                                      Press("methodRegEx"),
                                                      c_abc,
                                                      {{0, 3}, {4, 7}, {8, 11}},
                                                      "Matches: 3",
                                                      1},
                                         SRefreshCase{"InSelectionTicked",
                                                      c_abc,
                                                      eFindRegularExpression,
                                                      Select(4, 11),
                                                      "a.b",
                                                      "",
                                                      Press("optInSelection"),
                                                      c_abc,
                                                      {{4, 7}, {8, 11}},
                                                      "Matches: 2",
                                                      1},
                                         SRefreshCase{"InSelectionUnticked",
                                                      c_abc,
                                                      eFindRegularExpression,
                                                      Then({Select(4, 11), Press("optInSelection")}),
                                                      "a.b",
                                                      "",
                                                      Press("optInSelection"),
                                                      c_abc,
                                                      {{0, 3}, {4, 7}, {8, 11}},
                                                      "Matches: 3",
                                                      1},
                                         SRefreshCase{"MatchCaseTicked",
                                                      "Vec vec vector",
                                                      eFindTextual,
                                                      nullptr,
                                                      "vec",
                                                      "",
                                                      Press("optMatchCase"),
                                                      "Vec vec vector",
                                                      {{4, 7}, {8, 11}},
                                                      "Matches: 2",
                                                      1},
                                         SRefreshCase{"WholeWordTicked",
                                                      "Vec vec vector",
                                                      eFindTextual,
                                                      nullptr,
                                                      "vec",
                                                      "",
                                                      Press("optMatchWord"),
                                                      "Vec vec vector",
                                                      {{0, 3}, {4, 7}},
                                                      "Matches: 2",
                                                      1},
                                         SRefreshCase{"WrapAroundFindsTheSame",
                                                      c_abc,
                                                      eFindTextual,
                                                      nullptr,
                                                      "a.b",
                                                      "",
                                                      Press("optWrapAround"),
                                                      c_abc,
                                                      {{0, 3}, {8, 11}},
                                                      "Matches: 2",
                                                      0},
                                         SRefreshCase{"RegularExpressionIgnoresCaseUnlessMatchCase",
                                                      "VEC4 vec4 Vec4",
                                                      eFindRegularExpression,
                                                      nullptr,
                                                      "VEC4",
                                                      "",
                                                      [](SDialogFixture&) {},
                                                      "VEC4 vec4 Vec4",
                                                      {{0, 4}, {5, 9}, {10, 14}},
                                                      "Matches: 3",
                                                      0},
                                         SRefreshCase{"RegularExpressionMatchCaseTicked",
                                                      "VEC4 vec4 Vec4",
                                                      eFindRegularExpression,
                                                      nullptr,
                                                      "VEC4",
                                                      "",
                                                      Press("optMatchCase"),
                                                      "VEC4 vec4 Vec4",
                                                      {{0, 4}},
                                                      "Matches: 1",
                                                      1},
                                         SRefreshCase{"Replace",
                                                      c_abc,
                                                      eFindTextual,
                                                      Select(0, 3),
                                                      "a.b",
                                                      "c",
                                                      Press("replace"),
                                                      "c aXb a.b",
                                                      {{6, 9}},
                                                      "Matches: 1",
                                                      1},
                                         SRefreshCase{"ReplaceWithNothing",
                                                      c_abc,
                                                      eFindTextual,
                                                      Select(0, 3),
                                                      "a.b",
                                                      "",
                                                      Press("replace"),
                                                      " aXb a.b",
                                                      {{5, 8}},
                                                      "Matches: 1",
                                                      1},
                                         SRefreshCase{"ReplaceNothingSelectedOnlyFinds",
                                                      c_abc,
                                                      eFindTextual,
                                                      Select(0, 0),
                                                      "a.b",
                                                      "c",
                                                      Press("replace"),
                                                      c_abc,
                                                      {{0, 3}, {8, 11}},
                                                      "Matches: 2",
                                                      0},
                                         SRefreshCase{"ReplaceAll",
                                                      c_abc,
                                                      eFindRegularExpression,
                                                      nullptr,
                                                      "a.b",
                                                      "q",
                                                      c_replaceAll,
                                                      "q q q",
                                                      {},
                                                      "Matches: 0",
                                                      1},
                                         SRefreshCase{"ReplaceAllMakingNewMatches",
                                                      "aab",
                                                      eFindTextual,
                                                      nullptr,
                                                      "ab",
                                                      "b",
                                                      c_replaceAll,
                                                      "ab",
                                                      {{0, 2}},
                                                      "Matches: 1",
                                                      1},
                                         SRefreshCase{"FindAllWithoutAReceiverCollectsInTheTarget",
                                                      c_abc,
                                                      eFindTextual,
                                                      nullptr,
                                                      "a.b",
                                                      "",
                                                      Press("findAll"),
                                                      c_abc,
                                                      {{0, 3}, {8, 11}},
                                                      "Matches: 2",
                                                      1},
                                         SRefreshCase{"FindAllInSelectionAfterNext",
                                                      c_abc,
                                                      eFindRegularExpression,
                                                      Then({Select(4, 11), Press("optInSelection")}),
                                                      "a.b",
                                                      "",
                                                      Then({Press("findNext"), Press("findAll")}),
                                                      c_abc,
                                                      {{4, 7}, {8, 11}},
                                                      "Matches: 2",
                                                      1}),
                         [](const testing::TestParamInfo<SRefreshCase>& info)
                         { return std::string(info.param.name); });

struct SInvalidCase
{
    const char* name;
    unsigned long options;
    const char* find;
    const char* label;
};

class InvalidExpressionTest : public testing::TestWithParam<SInvalidCase>
{
};

// A regular expression that does not parse is never searched for: the label
// says why instead of a count, and nothing is highlighted or selected.
TEST_P(InvalidExpressionTest, SaysWhyNothingIsFound)
{
    const SInvalidCase& c = GetParam();
    SDialogFixture f(QStringLiteral("a(b a[b"), c.options);
    f.delegate.Select(0, 0);
    f.find->setText(QString::fromUtf8(c.find));
    EXPECT_EQ(Child<QLabel>(&f.dialog, "NumMatchesLabel")->text(), QString::fromUtf8(c.label));
    f.Press("findNext");
    f.Press("findAll");
    EXPECT_EQ(Child<QLabel>(&f.dialog, "NumMatchesLabel")->text(), QString::fromUtf8(c.label));
    const bool found = !QString::fromUtf8(c.label).startsWith(QStringLiteral("Invalid"));
    EXPECT_EQ(f.delegate.highlights.isEmpty(), !found);
    EXPECT_EQ(f.delegate.Selection() != std::make_pair(0, 0), found);
}

INSTANTIATE_TEST_SUITE_P(
    Table, InvalidExpressionTest,
    testing::Values(SInvalidCase{"OpenGroup", eFindRegularExpression, "a(b",
                                 "Invalid regular expression: unexpected end"},
                    SInvalidCase{"OpenClass", eFindRegularExpression, "a[b",
                                 "Invalid regular expression: unexpected end"},
                    SInvalidCase{"Interval", eFindRegularExpression, "a{3,1}",
                                 "Invalid regular expression: invalid interval"},
                    SInvalidCase{"TextualTakesItLiterally", eFindTextual, "a(b", "Matches: 1"},
                    SInvalidCase{"ValidExpression", eFindRegularExpression, "a\\(b", "Matches: 1"}),
    [](const testing::TestParamInfo<SInvalidCase>& info) { return std::string(info.param.name); });

// Typing a valid pattern again, or switching to the textual method, brings the count back.
TEST(FindReplaceRefreshTest, TheCountComesBackOnceThePatternParses)
{
    SDialogFixture f(QStringLiteral("a(b ab"), eFindRegularExpression);
    QLabel* label = Child<QLabel>(&f.dialog, "NumMatchesLabel");
    f.find->setText(QStringLiteral("a(b"));
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("Invalid regular expression: ")))
        << label->text().toStdString();
    f.find->setText(QStringLiteral("a(b)"));
    EXPECT_EQ(label->text(), QStringLiteral("Matches: 1"));
    EXPECT_EQ(f.delegate.Highlighted(), (Ranges{{4, 6}}));
    f.find->setText(QStringLiteral("a(b"));
    f.Press("methodTextual");
    EXPECT_EQ(label->text(), QStringLiteral("Matches: 1"));
    EXPECT_EQ(f.delegate.Highlighted(), (Ranges{{0, 3}}));
}
} // namespace
