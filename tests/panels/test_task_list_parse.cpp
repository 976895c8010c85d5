// Splitting compiler and effect-parser logs into task-list rows, and path shortening.
#include "panels/TaskListParse.h"

#include <gtest/gtest.h>

#include <QDir>

namespace
{
// One line of compiler or effect-parser output and the row it must become. The table further down
// feeds these to ParseJEXLog one at a time, so a case never depends on the lines around it, while
// blank lines, banners and line ends are left to the log tests below.
struct SJexCase
{
    const char* line;
    // The expected line number, with -1 for a row that names no line.
    int lineNumber;
    TaskListType::EType kind;
    // What is left of the line once the parser has taken off the prefix that gave the kind.
    // "WARNING: 0:7: unused variable" leaves "0:7: unused variable", and "(14) : warning unused"
    // leaves just "unused".
    const char* description;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a case
// is printed as the raw bytes of the struct, pointers included, which tell the reader nothing and
// can change between runs.
std::ostream& operator<<(std::ostream& os, const SJexCase& c) { return os << c.line; }

class JexLine : public ::testing::TestWithParam<SJexCase>
{
};

TEST_P(JexLine, GivesKindLineAndDescription)
{
    const SJexCase& c = GetParam();
    const QVector<TaskListItem> rows = TaskListParse::ParseJEXLog(QString::fromUtf8(c.line), "a.jex");
    // A fatal check, because the lines after it read rows[0], which must not be done on an empty
    // vector.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].lineNumber, c.lineNumber);
    EXPECT_EQ(rows[0].kind, c.kind);
    EXPECT_EQ(rows[0].description.toStdString(), c.description);
    // The row keeps the whole trimmed line next to the shortened description. For "(14) : error
    // missing semicolon" the description is "missing semicolon" while sourceText still has the
    // "(14) : error" in front.
    EXPECT_EQ(rows[0].sourceText.toStdString(), QString::fromUtf8(c.line).trimmed().toStdString());
    EXPECT_EQ(rows[0].filePath, QStringLiteral("a.jex"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JexLine,
    ::testing::Values(
        SJexCase{"ERROR: 0:12: 'x' : undeclared identifier", 12, TaskListType::eError,
                 "0:12: 'x' : undeclared identifier"},
        SJexCase{"WARNING: 0:7: unused variable", 7, TaskListType::eWarning, "0:7: unused variable"},
        SJexCase{"ERROR: 0:0: no line", -1, TaskListType::eError, "0:0: no line"},
        SJexCase{"something at line 23 went wrong", 23, TaskListType::eError,
                 "something at line 23 went wrong"},
        SJexCase{"(14) : error missing semicolon", 14, TaskListType::eError, "missing semicolon"},
        SJexCase{"(14) : warning unused", 14, TaskListType::eWarning, "unused"},
        SJexCase{"(0) : error zero", -1, TaskListType::eError, "zero"},
        SJexCase{"(abc) : no digits", -1, TaskListType::eError, "(abc) : no digits"},
        SJexCase{"(3): no blank before colon", 3, TaskListType::eError, "(3): no blank before colon"},
        SJexCase{"error bad thing", -1, TaskListType::eError, "bad thing"},
        SJexCase{"warning odd thing", -1, TaskListType::eWarning, "odd thing"},
        SJexCase{"plain text", -1, TaskListType::eError, "plain text"},
        SJexCase{"ERROR: 0:99999999999999999999: overflowing number", -1, TaskListType::eError,
                 "0:99999999999999999999: overflowing number"},
        SJexCase{"ERROR: [EFFECT] on line 5: bad", 5, TaskListType::eError, "[EFFECT] on line 5: bad"},
        // A file's name holding "line" inside a word: its digits, and those of a refused file's
        // size, are no line of the effect file.
        SJexCase{"Unable to open file /data/offline shaders/big.jex: too large to open: the file is 4.00 MiB "
                 "(4194305 bytes)",
                 -1, TaskListType::eError,
                 "Unable to open file /data/offline shaders/big.jex: too large to open: the file is 4.00 MiB "
                 "(4194305 bytes)"},
        SJexCase{"Error loading file '/data/pipeline 2/blue.fsh' in [FRAGMENTSHADER] on line 9: too large to "
                 "open: the file is 2.00 MiB (2097153 bytes)",
                 9, TaskListType::eError,
                 "Error loading file '/data/pipeline 2/blue.fsh' in [FRAGMENTSHADER] on line 9: too large to "
                 "open: the file is 2.00 MiB (2097153 bytes)"},
        SJexCase{"at line  7 and more", 7, TaskListType::eError, "at line  7 and more"},
        // A quoted file name or quoted text says "line" and a number of its own before the
        // message's own line; an effect file that could not be opened is named unquoted and the
        // message names no line at all.
        SJexCase{"Error loading file '/data/scan line 2/blue.fsh' in [FRAGMENTSHADER] on line 9: too large "
                 "to open: the file is 2.00 MiB (2097153 bytes)",
                 9, TaskListType::eError,
                 "Error loading file '/data/scan line 2/blue.fsh' in [FRAGMENTSHADER] on line 9: too large "
                 "to open: the file is 2.00 MiB (2097153 bytes)"},
        SJexCase{"Unable to open file /data/line 3/big.jex: too large to open: the file is 4.00 MiB "
                 "(4194305 bytes)",
                 -1, TaskListType::eError,
                 "Unable to open file /data/line 3/big.jex: too large to open: the file is 4.00 MiB "
                 "(4194305 bytes)"},
        SJexCase{"Unable to open file /data/line 3/big.jex: Cannot allocate memory", -1, TaskListType::eError,
                 "Unable to open file /data/line 3/big.jex: Cannot allocate memory"},
        SJexCase{"'fix line 2 later' unexpected on line 14", 14, TaskListType::eError,
                 "'fix line 2 later' unexpected on line 14"},
        SJexCase{"Invalid RESOLUTION argument \"line 4\" in [TEXTURE] on line 6", 6, TaskListType::eError,
                 "Invalid RESOLUTION argument \"line 4\" in [TEXTURE] on line 6"},
        // Text after the message's own line is the effect file's line as it stands.
        SJexCase{"Texture name missing in [TEXTURES] on line 5: line 3 x", 5, TaskListType::eError,
                 "Texture name missing in [TEXTURES] on line 5: line 3 x"},
        // The effect file's line quoted after the message's own may hold quotes and "line" with
        // a number of its own: the name before the message's line is the quoted word alone.
        SJexCase{"Unknown keyword 'FAST' in [TEXTURES] on line 3: FILE t t.mox FAST 'a' line 2", 3,
                 TaskListType::eError, "Unknown keyword 'FAST' in [TEXTURES] on line 3: FILE t t.mox FAST 'a' line 2"},
        SJexCase{"Unknown keyword 'FAST' in [TEXTURES] on line 3: FILE t t.mox FAST 'a' b line 2.", 3,
                 TaskListType::eError,
                 "Unknown keyword 'FAST' in [TEXTURES] on line 3: FILE t t.mox FAST 'a' b line 2."},
        // An apostrophe inside a word quotes nothing; a quote never closed hides no line.
        SJexCase{"can't read at line 8", 8, TaskListType::eError, "can't read at line 8"},
        SJexCase{"'unclosed at line 4", 4, TaskListType::eError, "'unclosed at line 4"},
        SJexCase{"ERROR: 0:5: 'line 2' : syntax error", 5, TaskListType::eError,
                 "0:5: 'line 2' : syntax error"}));

TEST(JexLog, DropsBlankAndBannerLinesAndTreatsCrlfAsLf)
{
    // Of the lines in this log two carry a message. The others are empty, hold blanks alone, or
    // are a compiler's heading or closing line, and must leave no row behind.
    const QString lf = "\n\nERROR: 0:3: a\n   \nVertex Shader compile error in file x\nWARNING: 0:4: b\n"
                       "Compile failed.\n\n";
    QString crlf = lf;
    // Works on a copy, so lf keeps its plain line ends and the loop runs the same text in both
    // forms. A "\r" left at the end of a line would show in the exact comparison of the first
    // description, as "0:3: a\r".
    crlf.replace("\n", "\r\n");
    for (const QString& log : {lf, crlf})
    {
        const QVector<TaskListItem> rows = TaskListParse::ParseJEXLog(log, "f");
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows[0].lineNumber, 3);
        EXPECT_EQ(rows[0].description, QStringLiteral("0:3: a"));
        EXPECT_EQ(rows[1].lineNumber, 4);
        EXPECT_EQ(rows[1].kind, TaskListType::eWarning);
    }
}

// The blank middle line keeps its row here, whereas ParseJEXLog drops such a line. Three lines in
// must give three rows out, and the two blanks of the middle one are trimmed away to an empty
// description.
TEST(MsfxLog, KeepsBlankLinesAsEmptyErrorRows)
{
    const QVector<TaskListItem> rows = TaskListParse::ParseMSFXLog("a\n  \nb", "f.fx");
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows[1].description.isEmpty());
    EXPECT_EQ(rows[1].kind, TaskListType::eError);
}

// Like SJexCase, but run in a plain loop under one test, so it needs no printer. The effect file's
// name is "shader.fx" for the whole table, and the lines that start with "other.fx" show what
// happens when a line names a different file.
struct SMsfxCase
{
    const char* line;
    int lineNumber;
    TaskListType::EType kind;
    const char* description;
};

// Descriptions are compared to the character, so a blank or colon the parser leaves in front
// belongs to the expected text, as in ": plain". With "shader.fx(12): error X3000: syntax" the
// file name, the 12 and the word "error" are taken off and "X3000: syntax" remains; "(x)" holds no
// number, so that row gets -1.
TEST(MsfxLog, Lines)
{
    const SMsfxCase cases[] = {
        {"shader.fx(12): error X3000: syntax", 12, TaskListType::eError, "X3000: syntax"},
        {"shader.fx(7): warning X1: odd", 7, TaskListType::eError, "warning X1: odd"},
        {"shader.fx(x) error here", -1, TaskListType::eError, "here"},
        {"shader.fx: plain", -1, TaskListType::eError, ": plain"},
        {"other.fx warning thing", -1, TaskListType::eWarning, " warning thing"},
        {"other.fx error thing", -1, TaskListType::eError, "fx error thing"},
        {"unrelated", -1, TaskListType::eError, "unrelated"},
    };
    for (const SMsfxCase& c : cases)
    {
        // The cases share the same checks, so a failure needs the input line beside it to tell
        // which case broke.
        SCOPED_TRACE(c.line);
        const QVector<TaskListItem> rows = TaskListParse::ParseMSFXLog(c.line, "shader.fx");
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].lineNumber, c.lineNumber);
        EXPECT_EQ(rows[0].kind, c.kind);
        EXPECT_EQ(rows[0].description.toStdString(), c.description);
    }
}

// Each result is the input of the next call, the way a caller shortens a name until it fits.
TEST(ReduceLength, StepsDownToTheShortestFormAndStops)
{
    // The first call replaces two folders at once, "/aa/bb" by "/...", since swapping "aa" alone
    // for three dots would make the path longer. Later calls drop one folder each, and the last
    // one drops the leading slash.
    const char* const steps[] = {"/aa/bb/c/d/f.x", "/.../c/d/f.x", "/.../d/f.x", "/.../f.x", ".../f.x"};
    QString path = steps[0];
    for (size_t i = 1; i < sizeof(steps) / sizeof(steps[0]); ++i)
    {
        path = ReduceLength(path);
        EXPECT_EQ(path.toStdString(), steps[i]);
    }
    // The shortest form comes back unchanged. Loops that call ReduceLength until nothing changes
    // rely on this to end.
    EXPECT_EQ(ReduceLength(".../f.x"), QStringLiteral(".../f.x"));
}

// Every form keeps the file's whole name, dots and all: a name cut at a dot names another file
// of the folder ("main.night.fsh" is not "main.fsh"), and one without a dot gains none.
TEST(ReduceLength, EveryFormKeepsTheWholeFileName)
{
    // firstStep is the result of one call and shortest is where repeated calls settle. The three
    // are equal for a path that cannot be shortened.
    const struct
    {
        const char* path;
        const char* firstStep;
        const char* shortest;
    } cases[] = {
        {"/home/ann/fx/shaders/main.night.fsh", "/.../fx/shaders/main.night.fsh", ".../main.night.fsh"},
        {"/home/ann/fx/glow.v2.jex", "/.../fx/glow.v2.jex", ".../glow.v2.jex"},
        {"/home/ann/fx/w/water.frag.txt", "/.../fx/w/water.frag.txt", ".../water.frag.txt"},
        {"/home/ann/fx/docs/README", "/.../fx/docs/README", ".../README"},
        {"/home/ann/fx/.hidden.fsh", "/.../fx/.hidden.fsh", ".../.hidden.fsh"},
        {"/aa/bb/c/d/name.tar.gz", "/.../c/d/name.tar.gz", ".../name.tar.gz"},
        // Nothing shorter keeps the name: the path is its own shortest form.
        {"a/f.x", "a/f.x", "a/f.x"},
        {"averyveryverylongname.with.dots", "averyveryverylongname.with.dots", "averyveryverylongname.with.dots"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        const QString whole = QString::fromUtf8(c.path);
        // Without a slash lastIndexOf gives -1, so mid starts at 0 and the whole path is taken as
        // the name.
        const QString name = whole.mid(whole.lastIndexOf(QLatin1Char('/')) + 1);
        EXPECT_EQ(ReduceLength(whole).toStdString(), c.firstStep);
        QString form = whole;
        for (QString next = ReduceLength(form); next != form; next = ReduceLength(form))
        {
            // Requiring each new form to be strictly shorter also bounds the loop: a function that
            // swapped between two forms would otherwise keep it running forever.
            ASSERT_LT(next.size(), form.size()) << next.toStdString();
            form = next;
            // The slash in front of the name makes sure that it is a complete last component and
            // not the tail of some longer name.
            EXPECT_TRUE(form == name || form.endsWith(QLatin1Char('/') + name)) << form.toStdString();
        }
        // For a path that is already its own shortest form the loop body never runs, and this
        // compares the path with itself as given.
        EXPECT_EQ(form.toStdString(), c.shortest);
    }
}
} // namespace
