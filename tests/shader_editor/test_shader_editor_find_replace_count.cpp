// The count of the find and replace dialog over the largest text a tab opens (4 MiB), checked
// against an independent search of the same text: the count found in slices between events
// comes out exact for each method and option, "In selection" cutting through matches, and when
// the search changes while a count is still under way.
#include "FindReplaceFixture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QRegularExpression>
#include <QTest>

#include <string>

namespace
{
// Shader lines up to chars characters, with decomposed accents, letters of two UTF-16 units and
// an emoji (no letter) beside an "e".
QString LargestText(int chars)
{
    static const char* const body[] = {
        "    vec4 c = texture2D(s, v);",
        "    c.rgb *= fog; // caf\xcc\x81"
        "e e\xcc\x81",
        "    gl_FragColor = c;",
        "",
        "    float e = 0.5; // \xf0\xa0\x80\x80"
        "e e\xf0\xa0\x80\x80 \xf0\x9f\x98\x80"
        "e",
    };
    QStringList lines;
    int size = 0;
    for (int i = 0; size < chars; ++i)
    {
        lines << QString::fromUtf8(body[i % 5]);
        size += lines.back().size() + 1;
    }
    return lines.join(QLatin1Char('\n'));
}

// The matches of pattern lying wholly inside from..to, found line by line by another engine; a
// whole word has no letter, digit or accent (of one or two units) beside it.
int Reference(const QString& text, const QString& pattern, const FindOptFlags& options, int from, int to)
{
    QString wrapped = QStringLiteral("(?:") + pattern + QLatin1Char(')');
    if (HasOption(options, eFindWholeWord))
        wrapped = QStringLiteral("(?<![\\p{L}\\p{N}\\p{M}])") + wrapped + QStringLiteral("(?![\\p{L}\\p{N}\\p{M}])");
    QRegularExpression::PatternOptions flags =
        QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::MultilineOption;
    if (!HasOption(options, eFindMatchCase))
        flags |= QRegularExpression::CaseInsensitiveOption;
    const QRegularExpression expression(wrapped, flags);
    EXPECT_TRUE(expression.isValid()) << expression.errorString().toStdString();
    int count = 0;
    for (QRegularExpressionMatchIterator it = expression.globalMatch(text); it.hasNext();)
    {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedLength() > 0 && match.capturedStart() >= from && match.capturedEnd() <= to)
            ++count;
    }
    return count;
}

struct SCountCase
{
    const char* name;
    unsigned long options;
    const char* typed;     // typed key by key into the find field
    const char* during;    // a control pressed while the count of the typing goes on, or none
    const char* reference; // the same search for the other engine
    bool inSelection;
};

class LargestTextCountTest : public testing::TestWithParam<SCountCase>
{
};

TEST_P(LargestTextCountTest, IsExact)
{
    const SCountCase& c = GetParam();
    SDialogFixture f(LargestText(4 * 1024 * 1024), c.options);
    f.delegate.editor.resize(500, 300);
    f.delegate.editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.delegate.editor));
    f.dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.dialog));
    QLabel* label = Child<QLabel>(&f.dialog, "NumMatchesLabel");
    const QString text = f.Text();
    // Cuts through a line, and through a match at each end.
    int from = 0;
    int to = text.size();
    if (c.inSelection)
    {
        from = text.indexOf(QStringLiteral("texture2D"), 1000000) + 3;
        to = text.indexOf(QStringLiteral("texture2D"), 3000000) + 3;
        f.delegate.Select(from, to);
        f.Press("optInSelection");
    }

    QTest::keyClicks(f.find, QString::fromUtf8(c.typed));
    EXPECT_TRUE(f.dialog.IsCounting());
    EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
    if (c.during)
    {
        f.Press(c.during);
        EXPECT_TRUE(f.dialog.IsCounting());
    }
    f.WaitForCount();

    const FindOptFlags options = f.dialog.GenerateOptions();
    if (!HasOption(options, eFindInSelection))
    {
        from = 0;
        to = text.size();
    }
    const int expected = Reference(text, QString::fromUtf8(c.reference), options, from, to);
    ASSERT_GT(expected, 0);
    EXPECT_EQ(label->text(), QStringLiteral("Matches: %1").arg(expected));
}

const unsigned long c_text = eFindTextual;
const unsigned long c_expression = eFindRegularExpression;

INSTANTIATE_TEST_SUITE_P(
    Table, LargestTextCountTest,
    testing::Values(SCountCase{"Textual", c_text, "e", nullptr, "e", false},
                    SCountCase{"TextualMatchCase", c_text | eFindMatchCase, "gl_F", nullptr, "gl_F", false},
                    SCountCase{"TextualWholeWord", c_text | eFindWholeWord, "e", nullptr, "e", false},
                    SCountCase{"Expression", c_expression, "c\\.\\w+", nullptr, "c\\.\\w+", false},
                    SCountCase{"ExpressionLineStart", c_expression, "^ +\\w", nullptr, "^ +\\w", false},
                    SCountCase{"ExpressionLineEnd", c_expression, "\\S$", nullptr, "\\S$", false},
                    SCountCase{"ExpressionEmptyMatches", c_expression, "x*", nullptr, "x*", false},
                    SCountCase{"ExpressionWholeWord", c_expression | eFindWholeWord, "[a-z]+", nullptr,
                               "[a-z]+", false},
                    SCountCase{"InSelection", c_text, "tex", nullptr, "tex", true},
                    SCountCase{"InSelectionWholeWord", c_text | eFindWholeWord, "e", nullptr, "e", true},
                    // The search changed while the count of the letters typed goes on.
                    SCountCase{"WholeWordTicked", c_text, "e", "optMatchWord", "e", false},
                    SCountCase{"MatchCaseTicked", c_text, "C", "optMatchCase", "C", false},
                    SCountCase{"ToExpression", c_text, "e\\b", "methodRegEx", "e\\b", false},
                    SCountCase{"InSelectionUnticked", c_text, "tex", "optInSelection", "tex", true}),
    [](const testing::TestParamInfo<SCountCase>& info) { return std::string(info.param.name); });

// Opened over the largest text a tab opens with a word selected, the dialog shows with that
// word as its find text and the highlights in view while the count is still under way; the
// count then comes out exact.
TEST(FindDialogOpening, ShowsItsFindTextBeforeTheCountIsWhole)
{
    SDialogFixture f(LargestText(4 * 1024 * 1024));
    f.delegate.query = QStringLiteral("e");
    f.delegate.editor.resize(500, 300);
    f.delegate.editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.delegate.editor));
    QLabel* label = Child<QLabel>(&f.dialog, "NumMatchesLabel");

    f.dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.dialog));
    EXPECT_EQ(f.find->text(), QStringLiteral("e"));
    EXPECT_TRUE(f.dialog.IsCounting());
    EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
    // Only what the view shows is highlighted, the first line's "e"s among them.
    ASSERT_FALSE(f.delegate.Highlighted().empty());
    EXPECT_LT(f.delegate.Highlighted().back().second, 20000);

    f.WaitForCount();
    const int expected = Reference(f.Text(), QStringLiteral("e"), f.dialog.GenerateOptions(), 0, f.Text().size());
    ASSERT_GT(expected, 0);
    EXPECT_EQ(label->text(), QStringLiteral("Matches: %1").arg(expected));
}
} // namespace
