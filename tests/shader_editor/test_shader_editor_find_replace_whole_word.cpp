// "Match whole word" in the find and replace dialog, driven through its
// controls, over texts where candidates that are not whole words overlap or
// touch those that are: the count, the highlights, Next and Previous and
// Replace All all find the same occurrences, with the box ticked and not.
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
using Ranges = std::vector<std::pair<int, int>>;

struct SWholeWordCase
{
    const char* name;
    const char* text;
    const char* find;
    unsigned long method; // eFindTextual or eFindRegularExpression
    bool wholeWord;
    Ranges matches;
    const char* replaced; // the text after Replace All with "#"
};

void PrintTo(const SWholeWordCase& c, std::ostream* out)
{
    *out << c.name;
}

class WholeWordTest : public testing::TestWithParam<SWholeWordCase>
{
};

TEST_P(WholeWordTest, EveryRoadFindsTheSameOccurrences)
{
    const SWholeWordCase& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    SDialogFixture f(text, c.method);
    f.dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.dialog));
    if (c.wholeWord)
        f.Press("optMatchWord");
    f.replacement->setText(QStringLiteral("#"));
    f.find->setText(QString::fromUtf8(c.find));

    // The typing search: the count shown and the highlights.
    EXPECT_EQ(Child<QLabel>(&f.dialog, "NumMatchesLabel")->text(),
              QStringLiteral("Matches: %1").arg(c.matches.size()));
    EXPECT_EQ(f.delegate.Highlighted(), c.matches);

    // Next from the start selects each in turn and stays on the last.
    f.delegate.Select(0, 0);
    std::pair<int, int> selected{0, 0};
    for (size_t i = 0; i <= c.matches.size(); ++i)
    {
        f.Press("findNext");
        if (i < c.matches.size())
            selected = c.matches[i];
        EXPECT_EQ(f.delegate.Selection(), selected) << "Next " << i;
    }

    // Previous from the end the same, backwards.
    f.delegate.Select(text.size(), text.size());
    selected = {text.size(), text.size()};
    for (size_t i = 0; i <= c.matches.size(); ++i)
    {
        f.Press("findPrevious");
        if (i < c.matches.size())
            selected = c.matches[c.matches.size() - 1 - i];
        EXPECT_EQ(f.delegate.Selection(), selected) << "Previous " << i;
    }

    EXPECT_EQ(f.ReplaceAll(), QStringLiteral("%1 occurence(s) replaced.").arg(c.matches.size()));
    EXPECT_EQ(f.Text(), QString::fromUtf8(c.replaced));
    f.delegate.editor.undo();
    EXPECT_EQ(f.Text(), text);
    f.dialog.close();
}

const unsigned long c_text = eFindTextual;
const unsigned long c_expression = eFindRegularExpression;

INSTANTIATE_TEST_SUITE_P(
    Table, WholeWordTest,
    testing::Values(
        // "1," at 3 follows a digit; the one at 5 follows the comma that ends it.
        SWholeWordCase{"CallArguments", "f(11,1, 2);", "1,", c_text, true, {{5, 7}}, "f(11,# 2);"},
        SWholeWordCase{
            "CallArgumentsAnyPart", "f(11,1, 2);", "1,", c_text, false, {{3, 5}, {5, 7}}, "f(1## 2);"},
        SWholeWordCase{"MixArguments", "mix(ax,x, t);", "x,", c_text, true, {{7, 9}}, "mix(ax,# t);"},
        SWholeWordCase{
            "MixArgumentsAnyPart", "mix(ax,x, t);", "x,", c_text, false, {{5, 7}, {7, 9}}, "mix(a## t);"},
        SWholeWordCase{"LetterInsideAWord", "aa a", "a", c_text, true, {{3, 4}}, "aa #"},
        SWholeWordCase{"LetterAnyPart", "aa a", "a", c_text, false, {{0, 1}, {1, 2}, {3, 4}}, "## #"},
        SWholeWordCase{"RightAfterARejectedOne", "a,a,", "a,", c_text, true, {{2, 4}}, "a,#"},
        SWholeWordCase{"RightAfterAnyPart", "a,a,", "a,", c_text, false, {{0, 2}, {2, 4}}, "##"},
        SWholeWordCase{"AfterTwoRejectedOnes", "1,1,1,", "1,", c_text, true, {{4, 6}}, "1,1,#"},
        SWholeWordCase{"StartingInsideARejectedOne", "xx,x,", "x,", c_text, true, {{3, 5}}, "xx,#"},
        SWholeWordCase{"StartingInsideAnyPart", "xx,x,", "x,", c_text, false, {{1, 3}, {3, 5}}, "x##"},
        SWholeWordCase{
            "ExpressionRightAfterARejectedOne", "11,1,", "\\d,", c_expression, true, {{3, 5}}, "11,#"},
        SWholeWordCase{"ExpressionAnyPart", "11,1,", "\\d,", c_expression, false, {{1, 3}, {3, 5}}, "1##"},
        // The longest match at 0 is rejected; the one starting inside it at 3 is whole.
        SWholeWordCase{
            "ExpressionStartingInsideARejectedOne", "11,1,", "\\d*,", c_expression, true, {{3, 5}}, "11,#"},
        SWholeWordCase{"AtTheLineStart", "x,x, y\nx,x", "x,", c_text, true, {{2, 4}}, "x,# y\nx,x"},
        SWholeWordCase{"AtTheLineEnd", "ax,x,\nx,", "x,", c_text, true, {{3, 5}, {6, 8}}, "ax,#\n#"},
        // A line's end ends a word; the next line's start starts one.
        SWholeWordCase{"AcrossLines", "b1,\n1,b\n1,", "1,", c_text, true, {{8, 10}}, "b1,\n1,b\n#"},
        // Put in before it, the replacement's "#" would make the candidate at 2 a whole word:
        // what is replaced is what was shown.
        SWholeWordCase{"ReplacementMakesNoNewWord", ",a,a", ",a", c_text, true, {{0, 2}}, "#,a"},
        SWholeWordCase{"NoWholeWordAtAll", "xx,xx,", "x,", c_text, true, {}, "xx,xx,"},
        // The longest match at 0, "1.", runs into the f; the shorter "1" there is a whole word.
        SWholeWordCase{"ExpressionShorterAtTheSameStart", "1.f 2.", "\\d+\\.?", c_expression, true,
                       {{0, 1}, {4, 6}}, "#.f #"},
        SWholeWordCase{"ExpressionShorterAnyPart", "1.f 2.", "\\d+\\.?", c_expression, false,
                       {{0, 2}, {4, 6}}, "#f #"},
        SWholeWordCase{"ExpressionBacksOffToAWholeWord", "x x xy", ".*x", c_expression, true, {{0, 3}}, "# xy"},
        // An accent put after the e is part of the word "café", so "cafe" there is not one.
        SWholeWordCase{"AccentAfter", "cafe\u0301 cafe", "cafe", c_text, true, {{6, 10}}, "cafe\u0301 #"},
        SWholeWordCase{
            "ExpressionAccentAfter", "cafe\u0301 cafe", "caf.", c_expression, true, {{6, 10}}, "cafe\u0301 #"},
        SWholeWordCase{"AccentAnyPart", "cafe\u0301 cafe", "cafe", c_text, false, {{0, 4}, {6, 10}}, "#\u0301 #"},
        // An ideograph written as two UTF-16 units is one letter, just before or just after.
        SWholeWordCase{"LetterPairBefore", "\U00020000a a", "a", c_text, true, {{4, 5}}, "\U00020000a #"},
        SWholeWordCase{"LetterPairAfter", "a\U00020000 a", "a", c_text, true, {{4, 5}}, "a\U00020000 #"},
        SWholeWordCase{
            "ExpressionLetterPairBefore", "\U00020000a a", "a", c_expression, true, {{4, 5}}, "\U00020000a #"},
        SWholeWordCase{
            "ExpressionLetterPairAfter", "a\U00020000 a", "a", c_expression, true, {{4, 5}}, "a\U00020000 #"},
        // An accent of two units joins the letter before it.
        SWholeWordCase{"AccentPairAfter", "a\U0001D167 a", "a", c_text, true, {{4, 5}}, "a\U0001D167 #"},
        // A pair that is no letter (an emoji) ends a word as a blank does.
        SWholeWordCase{"NoLetterPair", "a\U0001F600a a", "a", c_text, true, {{0, 1}, {3, 4}, {5, 6}},
                       "#\U0001F600# #"},
        SWholeWordCase{"ExpressionNoLetterPair", "a\U0001F600a a", "a", c_expression, true,
                       {{0, 1}, {3, 4}, {5, 6}}, "#\U0001F600# #"},
        // The longest match at 0 runs into the ideograph; the shorter one there is a whole word.
        SWholeWordCase{"ExpressionShorterBeforeALetterPair", "1.\U00020000 2.", "\\d+\\.?", c_expression,
                       true, {{0, 1}, {5, 7}}, "#.\U00020000 #"},
        // The groups of the pattern keep their numbers.
        SWholeWordCase{"ExpressionBackReference", "abab abab1 cdcd", "(\\w\\w)\\1", c_expression, true,
                       {{0, 4}, {11, 15}}, "# abab1 #"},
        // The engine takes a UTF-16 unit for a character: a match beginning or ending between the
        // two units of an emoji is none, or Replace All would leave half of it standing alone.
        SWholeWordCase{"ExpressionDotReachesIntoAPair", "a\U0001F600 ab", "a.", c_expression, false, {{4, 6}},
                       "a\U0001F600 #"},
        SWholeWordCase{"ExpressionDotFromInsideAPair", "\U0001F600b", ".b", c_expression, false, {},
                       "\U0001F600b"},
        SWholeWordCase{"ExpressionWholeWordIntoAPair", "x\U0001F600 x", "x.", c_expression, true, {},
                       "x\U0001F600 x"},
        SWholeWordCase{"ExpressionTwoDotsOverAPair", "a\U0001F600 ab", "a..", c_expression, false, {{0, 3}},
                       "# ab"}),
    [](const testing::TestParamInfo<SWholeWordCase>& info) { return std::string(info.param.name); });

// A long line of candidates that are all rejected but the last: found at once, and found.
TEST(WholeWordLongLineTest, FindsTheOneWholeWordAfterThousandsRejected)
{
    const QString text = QStringLiteral("1,").repeated(200000);
    SDialogFixture f(text);
    f.Press("optMatchWord");
    f.find->setText(QStringLiteral("1,"));
    f.WaitForCount();
    EXPECT_EQ(f.delegate.Highlighted(), (Ranges{{text.size() - 2, text.size()}}));
    f.delegate.Select(0, 0);
    f.Press("findNext");
    EXPECT_EQ(f.delegate.Selection(), std::make_pair(text.size() - 2, text.size()));
}
// Whole words only, a pattern that does not parse still matches nothing and is named, though
// put inside the group that asks for a whole word it would parse.
TEST(WholeWordExpressionTest, PatternThatDoesNotParseMatchesNothing)
{
    SDialogFixture f(QStringLiteral("a)(b a)(b"), eFindRegularExpression);
    f.Press("optMatchWord");
    f.find->setText(QStringLiteral("a)(b"));
    EXPECT_TRUE(Child<QLabel>(&f.dialog, "NumMatchesLabel")->text().startsWith(QStringLiteral("Invalid")));
    EXPECT_EQ(f.delegate.Highlighted(), Ranges{});
    f.delegate.Select(0, 0);
    f.Press("findNext");
    EXPECT_EQ(f.delegate.Selection(), std::make_pair(0, 0));
}

// A line of thousands of calls, each parenthesis right after a name: an expression asked for
// whole words only is never tried again at every rejected start for the length of the line.
// Each of these searches took minutes that way, past the test's time limit; now milliseconds.
TEST(WholeWordLongLineTest, ExpressionRejectedAtEveryCallIsSearchedAtOnce)
{
    const QString text = QStringLiteral("f(a)").repeated(40000) + QStringLiteral(" (b)");
    SDialogFixture f(text, eFindRegularExpression);
    f.Press("optMatchWord");
    f.find->setText(QStringLiteral("\\(.*\\)"));
    f.WaitForCount();
    EXPECT_EQ(f.delegate.Highlighted(), (Ranges{{text.size() - 3, text.size()}}));
    f.delegate.Select(0, 0);
    f.Press("findNext");
    EXPECT_EQ(f.delegate.Selection(), std::make_pair(text.size() - 3, text.size()));
    f.delegate.Select(text.size(), text.size());
    f.Press("findPrevious");
    EXPECT_EQ(f.delegate.Selection(), std::make_pair(text.size() - 3, text.size()));
}

// In a selection, Replace and Find All take the same rule: the "a" joined to the ideograph (two
// UTF-16 units) on either side is no whole word.
TEST(WholeWordPairTest, InSelectionReplaceAndFindAllSkipTheJoinedLetter)
{
    // The whole words "a" are at 4, 10 and 16; those at 2, 6 and 14 are joined to an ideograph.
    const QString text = QString::fromUtf8("\U00020000a a a\U00020000 a \U00020000a a");
    SDialogFixture f(text);
    f.Press("optMatchWord");
    f.delegate.Select(5, text.size());
    f.Press("optInSelection");
    f.find->setText(QStringLiteral("a"));
    EXPECT_EQ(Child<QLabel>(&f.dialog, "NumMatchesLabel")->text(), QStringLiteral("Matches: 2"));
    EXPECT_EQ(f.delegate.Highlighted(), (Ranges{{10, 11}, {16, 17}}));
    f.Press("findNext");
    EXPECT_EQ(f.delegate.Selection(), std::make_pair(10, 11));
    f.replacement->setText(QStringLiteral("#"));
    f.Press("replace");
    EXPECT_EQ(f.Text(), QString::fromUtf8("\U00020000a a a\U00020000 # \U00020000a a"));
    EXPECT_EQ(f.delegate.Selection(), std::make_pair(16, 17));
    f.Press("optInSelection");
    f.Press("findAll");
    EXPECT_EQ(f.delegate.Highlighted(), (Ranges{{4, 5}, {16, 17}}));
}
// Halves of a pair standing alone are no letters; a pair at a line's start or end, a pair that is
// itself the word, an accent on a pair and letters and digits of the mathematical alphabets beside
// a match: the count, the highlights and Next agree, textual and regular expression alike.
struct SUnitCase
{
    const char* name;
    QString text;
    QString find;
    unsigned long method;
    Ranges matches;
};

void PrintTo(const SUnitCase& c, std::ostream* out)
{
    *out << c.name;
}

class WholeWordUnitTest : public testing::TestWithParam<SUnitCase>
{
};

TEST_P(WholeWordUnitTest, CountHighlightsAndNextAgree)
{
    const SUnitCase& c = GetParam();
    SDialogFixture f(c.text, c.method);
    f.Press("optMatchWord");
    f.find->setText(c.find);
    EXPECT_EQ(Child<QLabel>(&f.dialog, "NumMatchesLabel")->text(),
              QStringLiteral("Matches: %1").arg(c.matches.size()));
    EXPECT_EQ(f.delegate.Highlighted(), c.matches);
    f.delegate.Select(0, 0);
    Ranges stepped;
    for (size_t i = 0; i < c.matches.size(); ++i)
    {
        f.Press("findNext");
        stepped.push_back(f.delegate.Selection());
    }
    EXPECT_EQ(stepped, c.matches);
}

const QString c_pair = QString::fromUtf8("\U00020000");
const QString c_high = QString(QChar(0xD840));
const QString c_low = QString(QChar(0xDC00));

INSTANTIATE_TEST_SUITE_P(
    Table, WholeWordUnitTest,
    testing::Values(
        SUnitCase{"LoneHighBefore", c_high + "a a", "a", c_text, {{1, 2}, {3, 4}}},
        SUnitCase{"LoneLowBefore", c_low + "a a", "a", c_text, {{1, 2}, {3, 4}}},
        SUnitCase{"LoneHighAfter", "a" + c_high + " a", "a", c_text, {{0, 1}, {3, 4}}},
        SUnitCase{"LoneLowAfter", "a" + c_low + " a", "a", c_text, {{0, 1}, {3, 4}}},
        SUnitCase{"ExpressionLoneHighBefore", c_high + "a a", "a", c_expression, {{1, 2}, {3, 4}}},
        SUnitCase{"ExpressionLoneHighAfter", "a" + c_high + " a", "a", c_expression, {{0, 1}, {3, 4}}},
        SUnitCase{"ExpressionLoneLowAfter", "a" + c_low + " a", "a", c_expression, {{0, 1}, {3, 4}}},
        SUnitCase{"PairAtLineStart", c_pair + "a\na " + c_pair, "a", c_text, {{4, 5}}},
        SUnitCase{"ExpressionPairAtLineStart", c_pair + "a\na " + c_pair, "a", c_expression, {{4, 5}}},
        SUnitCase{"PairAtLineEnd", "x a" + c_pair + "\na", "a", c_text, {{6, 7}}},
        SUnitCase{"ExpressionPairAtLineEnd", "x a" + c_pair + "\na", "a", c_expression, {{6, 7}}},
        SUnitCase{"PairIsTheWord", c_pair + " x" + c_pair + " " + c_pair, c_pair, c_text, {{0, 2}, {7, 9}}},
        SUnitCase{"ExpressionPairIsTheWord", c_pair + " x" + c_pair + " " + c_pair, c_pair, c_expression,
                  {{0, 2}, {7, 9}}},
        // The accent joins the emoji, which is no letter.
        SUnitCase{"AccentOnEmoji", QString::fromUtf8("a\U0001F600\u0301 a"), "a", c_text, {{0, 1}, {5, 6}}},
        SUnitCase{"AccentAfterPairBefore", QString::fromUtf8("\U00020000\u0301a a"), "a", c_text, {{5, 6}}},
        SUnitCase{"ExpressionAccentAfterPairBefore", QString::fromUtf8("\U00020000\u0301a a"), "a",
                  c_expression, {{5, 6}}},
        SUnitCase{"ExpressionShorterBeforePair", QString::fromUtf8("ab\U00020000 ab"), "ab?", c_expression,
                  {{5, 7}}},
        SUnitCase{"ExpressionMathLetterBefore", QString::fromUtf8("\U0001D400a a"), "a", c_expression, {{4, 5}}},
        SUnitCase{"MathDigitBefore", QString::fromUtf8("\U0001D7CE1 1"), "1", c_text, {{4, 5}}}),
    [](const testing::TestParamInfo<SUnitCase>& info) { return std::string(info.param.name); });
} // namespace
