// The line a task-list row takes from the effect parser's own messages, made by the parser itself
// from effect files whose names and text hold "line", quotes and apostrophes: the row goes to the
// line the message names, never to one inside a quoted name or quoted text.
#include "panels/TaskListParse.h"
#include "toolkit/MOXTJEXParser.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace
{
class TaskListParserLines : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // The path of a file written under name (folders made as needed).
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }

    // The parser's message about the effect file, as one task-list row.
    TaskListItem RowOf(const QString& path)
    {
        CMOXTJEXParser parser;
        CMOXTString message;
        EXPECT_NE(parser.ParseFromFile(QFile::encodeName(path).constData(), &message), 0u);
        const QVector<TaskListItem> rows =
            TaskListParse::ParseJEXLog(QString::fromUtf8(message.c_str()), path);
        EXPECT_EQ(rows.size(), 1) << message.c_str();
        return rows.isEmpty() ? TaskListItem() : rows[0];
    }

    QTemporaryDir m_dir;
};

// An effect whose fragment shader's FILE, on line 9, names a file that is not there.
QByteArray EffectNaming(const QByteArray& shaderFile)
{
    return "[VERTEXSHADER]\n"
           "\tNAME VS\n"
           "\t[GLSL_CODE]\n"
           "\tvoid main(){}\n"
           "\t[/GLSL_CODE]\n"
           "[/VERTEXSHADER]\n"
           "[FRAGMENTSHADER]\n"
           "\tNAME FS\n"
           "\tFILE " +
           shaderFile +
           "\n"
           "[/FRAGMENTSHADER]\n";
}

TEST_F(TaskListParserLines, AMissingShaderFileTakesTheLineThatNamesIt)
{
    // Names as users give them: a plural's apostrophe ends a word and is followed by a blank, as
    // the closing quote of the name is, and what follows may end as the message's own line does,
    // or read as the message's line with the text it quotes after it ("on line 2: b").
    const char* const names[] = {
        "scan line 2/blue.fsh",
        "o'brien line 2/blue.fsh",
        "artists' line 2/blue.fsh",
        "the artists' line 2 'best'/blue.fsh",
        "can't line 2/blue.fsh",
        "\"line 2\"/blue.fsh",
        "C:\\data\\line 2/blue.fsh",
        "'line 2/blue.fsh",
        "line 2' draft/blue.fsh",
        "rock 'n' line 2/blue.fsh",
        "Kids' line 2.0/blue.fsh",
        "artists' line 2.fsh",
        "clients' line 3, old/blue.fsh",
        "clients' line 3; old/blue.fsh",
        "clients' line 3: old/blue.fsh",
        "clients' line 3. old/blue.fsh",
        "artists' old line 2. new/blue.fsh",
        "artists' old line 2, new/blue.fsh",
        "artists' old line 2.fsh",
        "a' on line 2: b/blue.fsh",
        "a' in [X] on line 2/blue.fsh",
        "a' in [X] on line 2: b/blue.fsh",
        "it's 'line 2: x'/blue.fsh",
    };
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        const QByteArray shader = m_dir.filePath(QString::fromUtf8(name)).toUtf8();
        const QString effect = Write(QStringLiteral("effect.jex"), EffectNaming(shader));
        const TaskListItem row = RowOf(effect);
        ASSERT_TRUE(row.sourceText.startsWith(QStringLiteral("Error loading file '")))
            << row.sourceText.toStdString();
        EXPECT_EQ(row.lineNumber, 9) << row.sourceText.toStdString();
    }
}

TEST_F(TaskListParserLines, UnexpectedTextTakesTheLineItStandsOn)
{
    // The parser quotes the offending text whole, whatever quotes it holds itself.
    const char* const texts[] = {
        "fix line 2 later", "fix ' line 2 later", "it's line 2", "say 'hi' line 2", "\"line 2",
        "line 2'",          "' line 2 '",
    };
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        QByteArray bytes;
        for (int i = 1; i < 14; ++i)
            bytes += "\n";
        const QString effect = Write(QStringLiteral("stray.jex"), bytes + text + "\n");
        const TaskListItem row = RowOf(effect);
        ASSERT_TRUE(row.sourceText.endsWith(QStringLiteral("unexpected on line 14")))
            << row.sourceText.toStdString();
        EXPECT_EQ(row.lineNumber, 14) << row.sourceText.toStdString();
    }
}

TEST_F(TaskListParserLines, AnEffectFileThatCannotBeOpenedGivesNoLine)
{
    for (const char* folder : {"line 3", "artists' line 3", "'line 3'", "a line 3 b"})
    {
        SCOPED_TRACE(folder);
        const QString missing = m_dir.filePath(QString::fromUtf8(folder) + "/missing.jex");
        const TaskListItem row = RowOf(missing);
        ASSERT_TRUE(row.sourceText.startsWith(QStringLiteral("Unable to open file ")))
            << row.sourceText.toStdString();
        EXPECT_EQ(row.lineNumber, -1) << row.sourceText.toStdString();
    }
}
} // namespace
