// The count and highlights of the find and replace dialog, driven through its
// controls: every change that changes what the search finds, and every
// replacement, shows the search now in effect; Find All without a receiver
// collects in the target; a pattern that does not parse says so. In a long
// text the count goes on after the key that started it has been shown, while
// Next, Previous and the replacements stay right.
#include "LongTextSupport.h"
#include "FindReplaceFixture.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Ranges = std::vector<std::pair<int, int>>;
using Action = std::function<void(SDialogFixture&)>;

// The lambda keeps the pointer, not the characters, so the name has to outlive the action. The
// tables pass string literals, which last for the whole run.
Action Press(const char* button)
{
    return [button](SDialogFixture& f) { f.Press(button); };
}

// The selection is made when the action runs, not when the table is built. Select(4, 11) over
// c_abc covers "aXb a.b", so a search limited to it leaves out the match at 0-3.
Action Select(int anchor, int position)
{
    return [anchor, position](SDialogFixture& f) { f.delegate.Select(anchor, position); };
}

// Replace All, its message closed.
const Action c_replaceAll = [](SDialogFixture& f) { f.ReplaceAll(); };

// Joins actions into one and runs them in the order given, on the same fixture. The order carries
// meaning: in Then({Select(4, 11), Press("optInSelection")}) the selection has to exist before the
// option that refers to it is ticked.
Action Then(std::vector<Action> actions)
{
    // Captured by value, since the parameter is gone by the time the returned action runs.
    return [actions](SDialogFixture& f)
    {
        for (const Action& action : actions)
            action(f);
    };
}

// One row of the table: the dialog opens over text with options, before runs, the two fields are
// filled, and change is the step under test. The fields from expectedText on describe the state
// right after change.
struct SRefreshCase
{
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    const char* text;
    unsigned long options; // the controls as the dialog opens
    // May be nullptr, which makes an empty std::function that the test skips.
    Action before;         // before the find text is typed
    const char* find;
    const char* replacement;
    // Called without a check for an empty function, so a row that changes nothing passes a lambda
    // with an empty body instead of nullptr.
    Action change;
    const char* expectedText;
    // Start and end positions in the text as change leaves it, the end exclusive and in the order
    // the delegate reports them. After "a.b" at 0-3 is replaced by "c", the last match moves from
    // 8-11 to 6-9.
    Ranges highlighted;
    const char* label;
    // Zero states that change must not hand over highlights again, as for Wrap Around, which has
    // no effect on what is found.
    int searches; // collecting searches the change showed
};

class RefreshTest : public testing::TestWithParam<SRefreshCase>
{
};

// Runs one row from opening to the final comparison. The test itself does not wait for a count, so
// text, highlights and label have to be up to date as soon as change returns. That holds the short
// texts of this table to a count that is whole at once.
TEST_P(RefreshTest, ShowsTheSearchInEffect)
{
    const SRefreshCase& c = GetParam();
    SDialogFixture f(QString::fromUtf8(c.text), c.options);
    // Runs before the fields are filled, so that the search started by the find text already sees
    // the selection or the option set here.
    if (c.before)
        c.before(f);
    f.replacement->setText(QString::fromUtf8(c.replacement));
    // Set in one go rather than typed, so the field changes once and no search for part of the
    // pattern comes in between. It follows the replacement, which leaves the find text as the last
    // thing set before the change.
    f.find->setText(QString::fromUtf8(c.find));
    // Read after the find text has been set, so that the searches of the setup stay out of the
    // number compared at the end.
    const int searchesBefore = f.delegate.highlightCalls;

    c.change(f);

    EXPECT_EQ(f.Text(), QString::fromUtf8(c.expectedText));
    EXPECT_EQ(f.delegate.Highlighted(), c.highlighted);
    EXPECT_EQ(Child<QLabel>(&f.dialog, "NumMatchesLabel")->text(), QString::fromUtf8(c.label));
    // A difference is compared, not the total: a row with 1 fails both when the change leaves the
    // old search on show and when it searches twice.
    EXPECT_EQ(f.delegate.highlightCalls - searchesBefore, c.searches);
}

// "a.b aXb a.b": a.b at 0-3 and 8-11, aXb at 4-7.
const char* const c_abc = "a.b aXb a.b";

// In c_abc the dot decides the count: as an expression "a.b" also matches "aXb" and gives 3, as
// text it gives 2. In "Vec vec vector", Match Case drops 0-3 but keeps the start of "vector" at
// 8-11, while Whole Word keeps 0-3 and drops 8-11. In "aab", replacing "ab" at 1-3 by "b" leaves
// "ab", a new match at 0-2; the row expects it to be counted but not replaced in the same run.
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

// A pattern with the label it should give. Rows with valid patterns stand beside the invalid ones
// to show that the same checks do tell the two apart.
struct SInvalidCase
{
    const char* name;
    unsigned long options;
    const char* find;
    // Also decides what else the test expects: a label starting with "Invalid" means no highlight
    // and no selection, any other label means both.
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
    // An empty selection at the start gives a known state, so that any other selection at the end
    // must come from Find Next.
    f.delegate.Select(0, 0);
    f.find->setText(QString::fromUtf8(c.find));
    EXPECT_EQ(Child<QLabel>(&f.dialog, "NumMatchesLabel")->text(), QString::fromUtf8(c.label));
    // Both buttons are pressed with the pattern in place, because they could start a search of
    // their own. The label is then compared again to show that neither replaced the reason by a
    // count.
    f.Press("findNext");
    f.Press("findAll");
    EXPECT_EQ(Child<QLabel>(&f.dialog, "NumMatchesLabel")->text(), QString::fromUtf8(c.label));
    // Derived from the expected label, so a new row needs no separate flag, but its label has to
    // start with "Invalid" exactly when the pattern does not parse.
    const bool found = !QString::fromUtf8(c.label).startsWith(QStringLiteral("Invalid"));
    EXPECT_EQ(f.delegate.highlights.isEmpty(), !found);
    // The valid rows match "a(b" at 0-3, which differs from the caret left at 0. A match of no
    // length at 0 would not be told apart from no match here.
    EXPECT_EQ(f.delegate.Selection() != std::make_pair(0, 0), found);
}

// "a(b" appears under both methods: as an expression its group is never closed, as text it is
// found once in "a(b a[b". "a\\(b" reaches the dialog as a\(b and finds the same place. In
// "a{3,1}" the lower bound is above the upper one.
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
    // The text holds "a(b" at 0-3 and "ab" at 4-6, so the highlighted range tells whether the
    // pattern was taken as text or as an expression.
    SDialogFixture f(QStringLiteral("a(b ab"), eFindRegularExpression);
    QLabel* label = Child<QLabel>(&f.dialog, "NumMatchesLabel");
    f.find->setText(QStringLiteral("a(b"));
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("Invalid regular expression: ")))
        << label->text().toStdString();
    // The parentheses now form a group around b, so the expression matches "ab" at 4-6 and not the
    // literal "a(b".
    f.find->setText(QStringLiteral("a(b)"));
    EXPECT_EQ(label->text(), QStringLiteral("Matches: 1"));
    EXPECT_EQ(f.delegate.Highlighted(), (Ranges{{4, 6}}));
    // Made invalid again, so that the switch to the textual method starts from the message and not
    // from a count. The same characters then match literally at 0-3.
    f.find->setText(QStringLiteral("a(b"));
    f.Press("methodTextual");
    EXPECT_EQ(label->text(), QStringLiteral("Matches: 1"));
    EXPECT_EQ(f.delegate.Highlighted(), (Ranges{{0, 3}}));
}


// Each "e" of text, as highlights are kept.
Ranges Es(const QString& text, int from = 0, int to = -1)
{
    // Works out the expected ranges without the dialog. It takes the small letter only, while the
    // dialog without Match Case also finds "E", so the comparisons rely on a text with no capital
    // E. The range is from up to but not including to, and a negative to means up to the end of
    // the text.
    Ranges es;
    for (int at = text.indexOf(QLatin1Char('e'), from); at >= 0 && (to < 0 || at < to);
         at = text.indexOf(QLatin1Char('e'), at + 1))
        es.emplace_back(at, at + 1);
    return es;
}

// The dialog over a shown editor of a long text, its count going on in slices of a fixed stretch
// of text: the clock it is given has always run past a slice's time.
struct SLongText
{
    // Declared before text, which is initialised from it: members are initialised in the order of
    // their declaration.
    SDialogFixture f;
    // Its address is handed to ShowCountingInSlices, and the counting goes on after the
    // constructor has returned, so it has to be a member and not a local there.
    qint64 tick = 0;
    // A copy of the editor's text, not a view of it. A test that edits the document has to assign
    // it again before calling ShownEs, which applies positions of the live document to this copy.
    QString text;
    QLabel* label;

    explicit SLongText(int lines) : f(LargeShader(lines)), text(f.Text())
    {
        f.ShowCountingInSlices(&tick);
        label = Child<QLabel>(&f.dialog, "NumMatchesLabel");
    }
    // The matches in the lines the editor shows.
    Ranges ShownEs() const
    {
        // Takes the lines under the first and the last pixel row of the viewport, hence height
        // minus 1. A line that is only partly visible counts as a whole.
        const QPlainTextEdit& editor = f.delegate.editor;
        const QTextBlock first = editor.cursorForPosition(QPoint(0, 0)).block();
        const QTextBlock last = editor.cursorForPosition(QPoint(0, editor.viewport()->height() - 1)).block();
        // Block positions index the plain text directly, as each line break is one character in
        // both. A block's length includes its separator, so for the last line the end lies one
        // past the text, which does no harm because the search stops at the text's end.
        return Es(text, first.position(), last.position() + last.length());
    }
};

// What the find field, the count and the search were when the field was painted first after
// the watch began.
struct SFieldPaint : QObject
{
    QLineEdit* field;
    const CFindReplaceDialog& dialog;
    QLabel* label;
    // Set at the first paint and not reset, so later paints cannot overwrite the record. The test
    // also waits on it.
    bool painted = false;
    QString text;
    QString count;
    bool counting = false;

    SFieldPaint(QLineEdit* field, const CFindReplaceDialog& dialog, QLabel* label)
        : field(field), dialog(dialog), label(label)
    {
        field->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == field && event->type() == QEvent::Paint && !painted)
        {
            painted = true;
            text = field->text();
            count = label->text();
            counting = dialog.IsCounting();
            // One paint is enough. Qt allows a filter to be removed while it is being called.
            field->removeEventFilter(this);
        }
        // Lets the event go on to the field. Returning true would swallow the paint and the field
        // would not be drawn.
        return false;
    }
};

class LongTextTest : public testing::TestWithParam<int>
{
};

// The letter typed is painted while the count still goes on; Next and Previous meanwhile land
// on the first and the last match; then the count comes whole and the highlights are those of
// the lines in view, wherever the view goes.
TEST_P(LongTextTest, TheLetterShowsBeforeTheCountEnds)
{
    SLongText t(GetParam());
    const Ranges all = Es(t.text);
    // Makes sure that there is a long count to watch, and that the first and the last match used
    // below exist.
    ASSERT_GT(all.size(), 10000u);

    // Installed before the key is sent, so that the first paint after the key cannot be missed.
    SFieldPaint paint(t.f.find, t.f.dialog, t.label);
    QTest::keyClick(t.f.find, Qt::Key_E);
    // Painting and the slices of the count both run from here, so the order in which they happen
    // is the one a user would get.
    while (!paint.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(paint.text, QStringLiteral("e"));
    EXPECT_TRUE(paint.counting);
    // While the count goes on, the label shows the usual words with an ellipsis at the end. The
    // number between them is left open, as it depends on how many slices have run by the time of
    // the paint.
    EXPECT_TRUE(paint.count.startsWith(QStringLiteral("Matches: "))) << paint.count.toStdString();
    EXPECT_TRUE(paint.count.endsWith(QChar(0x2026))) << paint.count.toStdString();

    // Checked again because slices may have run since the paint. The two searches below are meant
    // to meet an unfinished count, whose matches so far need not reach the end of the text.
    ASSERT_TRUE(t.f.dialog.IsCounting());
    t.f.delegate.Select(0, 0);
    t.f.Press("findNext");
    EXPECT_EQ(t.f.delegate.Selection(), all.front());
    // From the very end, Previous has to give the last match of the whole text, not the last one
    // counted so far.
    t.f.delegate.Select(t.text.size(), t.text.size());
    t.f.Press("findPrevious");
    EXPECT_EQ(t.f.delegate.Selection(), all.back());

    t.f.WaitForCount();
    EXPECT_EQ(t.label->text(), QStringLiteral("Matches: %1").arg(all.size()));
    // The view is at the end, where Previous went.
    const Ranges atTheEnd = t.ShownEs();
    ASSERT_FALSE(atTheEnd.empty());
    // Confirms that the view really is at the end, so the highlights are not compared with those
    // of some other place.
    EXPECT_EQ(atTheEnd.back(), all.back());
    EXPECT_EQ(t.f.delegate.Highlighted(), atTheEnd);
    // No count is started by this step. The highlights for the new lines are expected as soon as
    // the scroll bar has moved, since the test handles no events before it compares them.
    t.f.delegate.editor.verticalScrollBar()->setValue(0);
    const Ranges atTheStart = t.ShownEs();
    ASSERT_FALSE(atTheStart.empty());
    EXPECT_EQ(atTheStart.front(), all.front());
    EXPECT_EQ(t.f.delegate.Highlighted(), atTheStart);
}

// The second text is ten times as long. A count done in one go before the field is painted would
// fail on either.
INSTANTIATE_TEST_SUITE_P(Lines, LongTextTest, testing::Values(20000, 200000));

// Replace All while the count goes on replaces every match; the count then shows none is left.
TEST(LongTextReplaceTest, ReplaceAllWhileCountingReplacesEveryMatch)
{
    SLongText t(20000);
    // Taken before anything is replaced. The copy in t.text stays as it was, which is what the
    // expected text below is built from.
    const size_t all = Es(t.text).size();
    QTest::keyClick(t.f.find, Qt::Key_E);
    ASSERT_TRUE(t.f.dialog.IsCounting());
    t.f.replacement->setText(QStringLiteral("E"));
    // The message has to name the number of all matches, not the part counted when the button was
    // pressed.
    EXPECT_EQ(t.f.ReplaceAll(), QStringLiteral("%1 occurence(s) replaced.").arg(all));
    // The replacement is made on a temporary copy, since QString::replace changes the string it is
    // called on.
    EXPECT_EQ(t.f.Text(), QString(t.text).replace(QLatin1Char('e'), QLatin1Char('E')));
    t.f.WaitForCount();
    // "E" matches "e" unless the case is to match.
    EXPECT_EQ(t.label->text(), QStringLiteral("Matches: %1").arg(all));
    // The find text is still the small "e", and the text now holds capitals in its place, so with
    // the case respected nothing is left to match.
    t.f.Press("optMatchCase");
    t.f.WaitForCount();
    EXPECT_EQ(t.label->text(), QStringLiteral("Matches: 0"));
    EXPECT_TRUE(t.f.delegate.highlights.isEmpty());
}

// The text edited while the count goes on is counted as it is now.
TEST(LongTextEditTest, AnEditDuringTheCountIsCounted)
{
    SLongText t(20000);
    QTest::keyClick(t.f.find, Qt::Key_E);
    ASSERT_TRUE(t.f.dialog.IsCounting());
    // A cursor made from the document stands at position 0 and edits it directly, without a key
    // press or the dialog's controls.
    QTextCursor start(t.f.delegate.editor.document());
    // Adds three matches at a place the count may already have passed and moves all later ones by
    // four characters. A count that simply went on from where it was would miss the first and
    // misplace the others.
    start.insertText(QStringLiteral("eee "));
    t.text = t.f.Text();
    t.f.WaitForCount();
    EXPECT_EQ(t.label->text(), QStringLiteral("Matches: %1").arg(Es(t.text).size()));
    t.f.delegate.editor.verticalScrollBar()->setValue(0);
    const Ranges shown = t.ShownEs();
    // Has to hold before the next line builds a range from the first three elements.
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(Ranges(shown.begin(), shown.begin() + 3), (Ranges{{0, 1}, {1, 2}, {2, 3}}));
    EXPECT_EQ(t.f.delegate.Highlighted(), shown);
}

// The text changed under matches already found: no highlight handed over, not even for the one
// moment before the count starts over, selects anything but a match of the text as it is then.
// Each change below also moves the view, which hands the highlights over again.
struct SChangeUnderMatchesCase
{
    const char* name;
    // Gets the text from before the change in t.text and leaves it alone, because the test reads
    // it again afterwards.
    std::function<void(SLongText&)> change;
};

class ChangeUnderMatchesTest : public testing::TestWithParam<SChangeUnderMatchesCase>
{
};

TEST_P(ChangeUnderMatchesTest, EveryHighlightHandedOverIsAMatch)
{
    SLongText t(20000);
    QPlainTextEdit& editor = t.f.delegate.editor;
    // Puts the view at the end before the search, so that the highlights on show are ones an
    // insertion at the start will move.
    editor.verticalScrollBar()->setValue(editor.verticalScrollBar()->maximum());
    QTest::keyClick(t.f.find, Qt::Key_E);
    // The count is finished first, so the change meets a full set of matches found in the old
    // text.
    t.f.WaitForCount();
    ASSERT_FALSE(t.f.delegate.highlights.isEmpty());
    std::vector<std::string> wrong;
    // Set only once the count is whole, so it sees what the change and the new count hand over.
    // The text is checked at the moment of the call: a QTextCursor follows later edits, so looking
    // at it afterwards could hide a wrong one.
    t.f.delegate.onHighlights = [&](const QList<QTextEdit::ExtraSelection>& highlights)
    {
        for (const QTextEdit::ExtraSelection& highlight : highlights)
        {
            if (highlight.cursor.selectedText() != QStringLiteral("e"))
                wrong.push_back(std::to_string(highlight.cursor.selectionStart()) + " \"" +
                                highlight.cursor.selectedText().toStdString() + "\"");
        }
    };

    GetParam().change(t);
    t.text = t.f.Text();
    t.f.WaitForCount();

    // wrong.front() is evaluated only when the check fails, and the list then has an element.
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " highlights, the first at " << wrong.front();
    EXPECT_EQ(t.label->text(), QStringLiteral("Matches: %1").arg(Es(t.text).size()));
    EXPECT_EQ(t.f.delegate.Highlighted(), t.ShownEs());
}

// Both rows shift the matches. With "//" in front, an "e" found at 100 stands at 102, and with
// "//" and a line break it stands at 103, one line further down. A highlight built from the old
// position would select some other character.
INSTANTIATE_TEST_SUITE_P(
    Table, ChangeUnderMatchesTest,
    testing::Values(
        // The file read again after a change outside: two characters more at its start, and the
        // view back at the top.
        SChangeUnderMatchesCase{"TextReadAgain",
                                [](SLongText& t)
                                { t.f.delegate.editor.setPlainText(QStringLiteral("//") + t.text); }},
        // A line typed at the start, which the view then leaves for the caret at the end.
        SChangeUnderMatchesCase{"LineTypedThenViewMoved",
                                [](SLongText& t)
                                {
                                    QPlainTextEdit& editor = t.f.delegate.editor;
                                    // Back to the top first, so that placing the caret at the end
                                    // afterwards has to move the view across the whole text.
                                    editor.verticalScrollBar()->setValue(0);
                                    QTextCursor caret(editor.document());
                                    caret.insertText(QStringLiteral("//\n"));
                                    caret.movePosition(QTextCursor::End);
                                    // Moving the cursor object alone does not touch the editor.
                                    // Handing it over sets the caret, and the editor scrolls to
                                    // show it.
                                    editor.setTextCursor(caret);
                                }}),
    [](const testing::TestParamInfo<SChangeUnderMatchesCase>& info) { return std::string(info.param.name); });

// Closed while it counts, the dialog leaves no highlight and counts no more.
TEST(LongTextCloseTest, ClosingWhileCountingStopsIt)
{
    SLongText t(20000);
    QTest::keyClick(t.f.find, Qt::Key_E);
    ASSERT_TRUE(t.f.dialog.IsCounting());
    t.f.dialog.close();
    EXPECT_FALSE(t.f.dialog.IsCounting());
    EXPECT_TRUE(t.f.delegate.highlights.isEmpty());
    // Read after closing, as taking the highlights away may itself be a call to the delegate.
    const int calls = t.f.delegate.highlightCalls;
    // Gives a slice that was still queued the chance to run. If one did and showed its matches,
    // the number of calls would grow.
    QCoreApplication::processEvents();
    EXPECT_EQ(t.f.delegate.highlightCalls, calls);
}
} // namespace
