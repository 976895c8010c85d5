// The compiler log dock: its line colouring, the jump targets of a double
// click, the headings and texts of appended results, a flooded log, what the
// user does in the view while a log goes in, the busy spinner and the dock's
// own events.
#include "../support/QtTextPrinting.h"
#include "WidgetEnvironment.h"
#include "compilers/CompileOutput.h"
#include "gui_common/LoadingSpinner.h"
#include "shader_editor/LogTextEdit.h"
#include "shader_editor/OutputHighlighter.h"
#include "shader_editor/ShaderEditController.h"
#include "shader_editor/ShaderEditLogOutput.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <memory>

namespace
{
testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new CWidgetAppEnvironment("test_shader_editor_log_output"));

constexpr unsigned c_shouldFormatBit = 0x40;
constexpr unsigned c_outputWordWrapBit = 0x200;

const QColor c_errorColour(255, 0, 0);
const QColor c_warningColour(226, 90, 0);

void SetShouldFormat(bool on)
{
    CShaderEditController* controller = CShaderEditController::GetController();
    Settings::SCompiler settings = controller->CompilerSettings();
    settings.ShouldFormat = on;
    controller->SetCompilerSettings(settings, c_shouldFormatBit);
}

// The colour of a whole coloured line; invalid when the line has no format.
QColor LineColour(const QTextBlock& block)
{
    const QVector<QTextLayout::FormatRange> ranges = block.layout()->formats();
    if (ranges.isEmpty())
        return QColor();
    EXPECT_EQ(ranges.size(), 1) << block.text().toStdString();
    EXPECT_EQ(ranges.first().start, 0);
    EXPECT_EQ(ranges.first().length, block.length() - 1) << block.text().toStdString();
    return ranges.first().format.foreground().color();
}

struct SLine
{
    const char* text;
    int state;
    QColor colour; // invalid: plain
};

class LogHighlighting : public testing::Test
{
protected:
    void SetUp() override { SetShouldFormat(true); }
    void TearDown() override { SetShouldFormat(true); }

    // Colours the lines in one document and checks each line's state and colour.
    void Check(const std::vector<SLine>& lines)
    {
        QStringList texts;
        for (const SLine& line : lines)
            texts << QString::fromLatin1(line.text);
        QTextDocument document(texts.join(QLatin1Char('\n')));
        COutputHighlighter highlighter(nullptr);
        highlighter.setDocument(&document);
        highlighter.rehighlight();
        QTextBlock block = document.firstBlock();
        for (const SLine& line : lines)
        {
            ASSERT_TRUE(block.isValid());
            EXPECT_EQ(block.userState(), line.state) << line.text;
            EXPECT_EQ(LineColour(block), line.colour) << line.text;
            block = block.next();
        }
    }
};

TEST_F(LogHighlighting, LinesAreColouredByTheirKind)
{
    Check({
        {"ERROR: 0:3: 'x' : undeclared identifier", 1, c_errorColour},
        {"WARNING: 0:4: implicit conversion", 2, c_warningColour},
        // The error test comes first; ERRORS is a word beginning ERROR.
        {"WARNING and ERROR together", 1, c_errorColour},
        {"2 ERRORS found", 1, c_errorColour},
        // Not at a word start, and not upper case: plain.
        {"noERROR here, error: and Warning", 0, QColor()},
        {"Compiled successfully", 0, QColor()},
    });
}

TEST_F(LogHighlighting, ADiagnosticRunsOnToItsMarkerLine)
{
    Check({
        {"a.vsh:12:5: error: foo", 4, c_errorColour},
        {"    gl_Position = x;", 4, c_errorColour},
        {"    ^~~", 0, c_errorColour},
        {"next", 0, QColor()},
        {"b.fsh:3:1: warning: unused", 8, c_warningColour},
        {"  vec3 y;", 8, c_warningColour},
        {"\t~~^", 0, c_warningColour},
        {"after", 0, QColor()},
    });
}

TEST_F(LogHighlighting, NothingIsColouredWithFormattingOff)
{
    SetShouldFormat(false);
    Check({
        {"ERROR: 0:3: 'x' : undeclared identifier", -1, QColor()},
        {"a.vsh:12:5: error: foo", -1, QColor()},
        {"plain", -1, QColor()},
    });
}

TEST(LogJumpTargets, DiagnosticLinesNameTheirLineAndColumn)
{
    const struct
    {
        const char* line;
        bool found;
        int lineNumber;
        int column;
    } cases[] = {
        {"ERROR: 0:12: syntax error", true, 12, 0},
        {"WARNING: 3:40: unused variable", true, 40, 0},
        {"shader.fsh:7:5: error: x", true, 7, 4},
        {"f.fsh:12:5: warning: y", true, 12, 4},
        {"f.fsh:12:0: error: z", true, 12, 0},
        // The last position of the line wins, with its whole numbers.
        {"a.vsh:1:2: error: see b.vsh:123:45: warning: here", true, 123, 44},
        {"compiled 12:30: fine", false, 0, 0},
        {"f.fsh:99999999999:1: error: too long", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const auto& c : cases)
    {
        int line = -7;
        int column = -7;
        EXPECT_EQ(LogTextEdit::JumpTarget(QString::fromLatin1(c.line), &line, &column), c.found) << c.line;
        if (c.found)
        {
            EXPECT_EQ(line, c.lineNumber) << c.line;
            EXPECT_EQ(column, c.column) << c.line;
        }
    }
}

// An inline shader's compiler numbers the shader's lines; the log shows the effect's, which
// begin `by` lines further on, wherever a jump would read a line.
TEST(LogFileLines, EachDiagnosticNamesTheLineOfTheFile)
{
    const struct
    {
        const char* log;
        int by;
        const char* shown;
    } cases[] = {
        {"ERROR: 0:5: 'x' : undeclared identifier", 12, "ERROR: 0:17: 'x' : undeclared identifier"},
        {"WARNING: 3:40: unused", 1, "WARNING: 3:41: unused"},
        // Each line on its own; text between, and line ends, as they were.
        {"Compile failed.\r\nERROR: 0:1: a\r\n\nERROR: 0:9: b 0:9\n", 20,
         "Compile failed.\r\nERROR: 0:21: a\r\n\nERROR: 0:29: b 0:9\n"},
        // The compiler's form names one line even where the other form follows it.
        {"ERROR: 0:12: error: x", 3, "ERROR: 0:15: error: x"},
        {"shader.fsh:7:5: error: x", 8, "shader.fsh:15:5: error: x"},
        {"a.vsh:1:2: error: see b.vsh:123:45: warning: here", 100,
         "a.vsh:101:2: error: see b.vsh:223:45: warning: here"},
        // Nothing that names no line of the shader moves.
        {"ERROR: 2 compilation errors.  No code generated.\nERROR: 0:?: unknown\ncompiled 12:30: fine", 7,
         "ERROR: 2 compilation errors.  No code generated.\nERROR: 0:?: unknown\ncompiled 12:30: fine"},
        {"ERROR: 0:99999999999999999999999: too long", 4, "ERROR: 0:99999999999999999999999: too long"},
        {"ERROR: 0:1073741823: large", 2, "ERROR: 0:1073741825: large"},
        // A text that begins the file: as the compiler wrote it.
        {"ERROR: 0:5: x\nf.fsh:7:5: error: y", 0, "ERROR: 0:5: x\nf.fsh:7:5: error: y"},
        {"", 9, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogTextEdit::FileLines(QString::fromLatin1(c.log), c.by), QString::fromLatin1(c.shown)) << c.log;
}

CompileOutput Result(const QString& name, const QString& log)
{
    CompileOutput output;
    output.shaderName = name;
    output.log = log;
    return output;
}

// Where two long texts first differ, line by line; empty when they are the same.
QString FirstDifference(const QString& shown, const QString& expected)
{
    const QStringList a = shown.split(QLatin1Char('\n'));
    const QStringList b = expected.split(QLatin1Char('\n'));
    for (int i = 0; i < std::min(a.size(), b.size()); ++i)
    {
        if (a[i] != b[i])
            return QStringLiteral("line %1 is \"%2\", not \"%3\"").arg(i).arg(a[i], b[i]);
    }
    if (a.size() != b.size())
        return QStringLiteral("%1 lines, not %2").arg(a.size()).arg(b.size());
    return QString();
}

class LogDock : public testing::Test
{
protected:
    void SetUp() override
    {
        SetShouldFormat(true);
        m_dock = std::make_unique<CShaderEditLogOutput>(nullptr);
        m_dock->resize(400, 300);
        m_dock->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dock.get()));
    }
    LogTextEdit* View() const { return m_dock->LogView(); }
    LoadingSpinner* Spinner() const { return View()->Spinner(); }
    // Runs the event loop until the view's last line of text is `line` (a log
    // ending in a line feed leaves an empty line after it): a long log may go in
    // a piece at a time.
    bool ShowsLastLine(const QString& line) const
    {
        return QTest::qWaitFor(
            [&]
            {
                QTextBlock last = View()->document()->lastBlock();
                if (last.text().isEmpty())
                    last = last.previous();
                return last.text().section(QChar(0x2028), -1) == line;
            },
            60000);
    }

    std::unique_ptr<CShaderEditLogOutput> m_dock;
};

TEST_F(LogDock, IsNamedAndTitledAndStartsIdle)
{
    EXPECT_EQ(m_dock->objectName(), QStringLiteral("ShaderEditLogOutput"));
    EXPECT_EQ(m_dock->windowTitle(), QStringLiteral("Output"));
    EXPECT_EQ(m_dock->widget(), View());
    EXPECT_TRUE(View()->isReadOnly());
    EXPECT_EQ(Spinner()->parentWidget(), m_dock.get());
    EXPECT_TRUE(Spinner()->isHidden());
    EXPECT_EQ(View()->font().family(), QStringLiteral("Menlo"));
    EXPECT_EQ(View()->font().pointSize(), 12);
    EXPECT_EQ(View()->lineWrapMode(), QTextEdit::NoWrap);
}

TEST_F(LogDock, ResultsFollowTheirHeadingsAndTheSpinnerStopsWithTheFirst)
{
    m_dock->clearCompileOutput();
    m_dock->OnCompileStart();
    EXPECT_FALSE(Spinner()->isHidden());
    // The spinner lies exactly over the view.
    EXPECT_EQ(Spinner()->geometry(), View()->geometry());

    m_dock->appendCompileOutput(Result(QStringLiteral("Vertex"), QStringLiteral("Compiled.\n")));
    EXPECT_TRUE(Spinner()->isHidden());
    m_dock->appendCompileOutput(
        Result(QStringLiteral("Fragment"), QStringLiteral("ERROR: 0:3: 'x' : undeclared identifier")));

    // Each heading ends in a line break inside its paragraph: the log follows on the next line.
    const QTextDocument* document = View()->document();
    EXPECT_EQ(document->toPlainText(), QStringLiteral("Vertex\nCompiled.\n\nFragment\n"
                                                      "ERROR: 0:3: 'x' : undeclared identifier"));
    // The headings are bold italics; the log text is neither.
    const QTextBlock last = document->lastBlock();
    ASSERT_TRUE(last.text().startsWith(QStringLiteral("Fragment")));
    const QTextCharFormat headingFormat = last.begin().fragment().charFormat();
    EXPECT_TRUE(headingFormat.fontItalic());
    EXPECT_EQ(headingFormat.fontWeight(), QFont::Bold);
    QTextCursor inLog(last);
    inLog.movePosition(QTextCursor::EndOfBlock);
    EXPECT_FALSE(inLog.charFormat().fontItalic());
    EXPECT_NE(inLog.charFormat().fontWeight(), QFont::Bold);
    // The error colour takes the paragraph with the error line.
    EXPECT_EQ(last.userState(), 1);
    EXPECT_EQ(LineColour(last), c_errorColour);

    m_dock->clearCompileOutput();
    EXPECT_TRUE(document->isEmpty());
}

// A session left open all day keeps only the newest lines of the log.
TEST_F(LogDock, KeepsTheNewestLinesUpToItsCap)
{
    m_dock->clearCompileOutput();
    const int total = LogTextEdit::c_maxLines + 2500;
    for (int chunk = 0; chunk < total; chunk += 500)
    {
        QString log;
        for (int i = chunk; i < chunk + 500; ++i)
            log += QStringLiteral("line %1\n").arg(i);
        m_dock->appendCompileOutput(Result(QString(), log));
    }
    ASSERT_TRUE(ShowsLastLine(QStringLiteral("line %1").arg(total - 1)));
    const QTextDocument* document = View()->document();
    EXPECT_LE(document->blockCount(), LogTextEdit::c_maxLines);
    EXPECT_GE(document->blockCount(), LogTextEdit::c_maxLines - 1);
    // The newest line is the last one written; the oldest ones went first.
    const QStringList lines = View()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), QStringLiteral("line %1").arg(total - 1));
    EXPECT_EQ(lines.first(), QStringLiteral("line %1").arg(total - lines.size()));
}

// A log far longer than the view holds (not cut by a compiler run before) shows
// its first 9,000 and its last 800 lines, with a line saying exactly how much
// lies between them, and its lines cut after 8,192 bytes; the next result
// follows it, and clearing the view drops whatever of a log had not gone in.
TEST_F(LogDock, AFloodedLogShowsItsFirstAndLastLinesAndWhatWasLeftOut)
{
    QStringList lines;
    for (int i = 0; i < 40000; ++i)
        lines << QStringLiteral("ERROR: 0:%1: 'flood%2' : undeclared identifier").arg(i % 1000 + 1).arg(i);
    const QString flood = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    qint64 leftOutBytes = 0;
    for (int i = 9000; i < 40000 - 800; ++i)
        leftOutBytes += lines[i].size() + 1;
    const QString leftOut = QStringLiteral("... %1 lines (%2 bytes) of the compiler's output left out ...")
                                .arg(40000 - 9000 - 800)
                                .arg(leftOutBytes);
    const QString cutLine = QString(8192, QLatin1Char('x')) +
                            QStringLiteral(" ... (%1 bytes of this line left out)").arg(100000 - 8192);

    m_dock->clearCompileOutput();
    m_dock->OnCompileStart();
    m_dock->appendCompileOutput(Result(QStringLiteral("Frag"), flood));
    EXPECT_TRUE(Spinner()->isHidden());
    m_dock->appendCompileOutput(Result(QStringLiteral("Next"), QString(100000, QLatin1Char('x'))));
    ASSERT_TRUE(ShowsLastLine(cutLine)) << "the last line has "
                                        << View()->document()->lastBlock().text().size() << " characters";

    const QTextDocument* document = View()->document();
    EXPECT_LE(document->blockCount(), LogTextEdit::c_maxLines);
    QStringList shown = View()->toPlainText().split(QLatin1Char('\n'));
    QStringList expected = QStringList{QStringLiteral("Frag")} + lines.mid(0, 9000) + QStringList{leftOut} +
                           lines.mid(40000 - 800) + QStringList{QString(), QStringLiteral("Next"), cutLine};
    ASSERT_EQ(shown.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        ASSERT_EQ(shown[i], expected[i]) << "line " << i;
    // Every line, the "left out" one too, is coloured as what it is.
    EXPECT_EQ(document->findBlockByNumber(9000).text(), leftOut);
    EXPECT_EQ(document->findBlockByNumber(9000).userState(), 0);
    EXPECT_EQ(document->findBlockByNumber(9001).userState(), 1);

    // A view cleared while a log goes in takes nothing more of it.
    m_dock->appendCompileOutput(Result(QStringLiteral("Frag"), flood));
    m_dock->clearCompileOutput();
    m_dock->appendCompileOutput(Result(QString(), QStringLiteral("ok\n")));
    const QString after = lines.mid(0, 1500).join(QLatin1Char('\n'));
    m_dock->appendCompileOutput(Result(QStringLiteral("After"), after));
    ASSERT_TRUE(ShowsLastLine(lines[1499]));
    EXPECT_EQ(View()->toPlainText(), QStringLiteral("ok\n\nAfter\n") + after);
}

// What the user does in the view while a long log goes in slice by slice: the
// log still goes in whole at its end, the user's cursor or selection and the
// place they read stay, and a double click on a diagnostic asks for its line.
TEST_F(LogDock, WhatTheUserDoesInTheViewWhileALogGoesInLeavesTheLogWhole)
{
    QStringList lines;
    for (int i = 0; i < 4000; ++i)
        lines << QStringLiteral("ERROR: 0:%1: 'x%2' : undeclared identifier").arg(i + 1).arg(i);
    const QString log = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    const CompileOutput result = Result(QStringLiteral("Frag"), log);
    // A second result, whose heading goes in after the user acted.
    const CompileOutput next = Result(QStringLiteral("Vert"), QStringLiteral("WARNING: 0:2: unused\n"));
    // Block n holds log line n (the heading shares block 0 with the first line),
    // whose diagnostic names line n + 1.
    const QString whole = QStringLiteral("Frag\n") + log + QStringLiteral("\nVert\nWARNING: 0:2: unused\n");

    // The same results filled in with nobody touching the view.
    CShaderEditLogOutput undisturbed(nullptr);
    undisturbed.appendCompileOutput(result);
    undisturbed.appendCompileOutput(next);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !undisturbed.IsFilling(); }, 60000));
    const QTextDocument* reference = undisturbed.LogView()->document();
    ASSERT_EQ(reference->toPlainText(), whole);

    QTextDocument* document = View()->document();
    QScrollBar* scroll = View()->verticalScrollBar();
    auto at = [&](int block, int column)
    {
        QTextCursor cursor(document->findBlockByNumber(block));
        cursor.setPosition(cursor.position() + column);
        return View()->cursorRect(cursor).center();
    };
    auto drag = [&](const QPoint& from, const QPoint& to)
    {
        QTest::mousePress(View()->viewport(), Qt::LeftButton, Qt::NoModifier, from);
        QMouseEvent move(QEvent::MouseMove, to, View()->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(View()->viewport(), &move);
        QTest::mouseRelease(View()->viewport(), Qt::LeftButton, Qt::NoModifier, to);
    };
    // A real double click starts with a click that puts the cursor on the line under the pointer.
    auto doubleClick = [&](const QPoint& point)
    {
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, Qt::NoModifier, point);
        QTest::mouseDClick(View()->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    };
    QSignalSpy jumps(m_dock.get(), &CShaderEditLogOutput::JumpToLine);

    const struct
    {
        const char* action;
        std::function<void()> act;
        bool selects;
        int jumpTo; // the line a double click during the fill asked for; 0: none
    } cases[] = {
        {"a click in the middle of a line",
         [&] { QTest::mouseClick(View()->viewport(), Qt::LeftButton, Qt::NoModifier, at(3, 3)); }, false, 0},
        {"a click on the heading",
         [&] { QTest::mouseClick(View()->viewport(), Qt::LeftButton, Qt::NoModifier, at(0, 2)); }, false, 0},
        {"a double click on a diagnostic with a slice going in between its clicks",
         [&]
         {
             const QPoint point = at(5, 3);
             QTest::mouseClick(View()->viewport(), Qt::LeftButton, Qt::NoModifier, point);
             const int before = document->blockCount();
             EXPECT_TRUE(QTest::qWaitFor([&] { return document->blockCount() > before; }, 60000));
             EXPECT_TRUE(m_dock->IsFilling());
             QTest::mouseDClick(View()->viewport(), Qt::LeftButton, Qt::NoModifier, point);
         },
         false, 6},
        {"Select All, then reading from the top",
         [&]
         {
             QTest::keyClick(View(), Qt::Key_A, Qt::ControlModifier);
             scroll->setValue(0);
         },
         true, 0},
        {"a drag over lines in the middle", [&] { drag(at(2, 2), at(6, 7)); }, true, 0},
        {"a drag from the log's end upwards, reading at the end",
         [&]
         {
             scroll->setValue(scroll->maximum());
             const int last = document->blockCount() - 1;
             drag(at(last, 0), at(last - 3, 5));
         },
         true, 0},
    };
    // Each case runs whole, whatever the one before it did.
    auto run = [&](const auto& c)
    {
        m_dock->clearCompileOutput();
        jumps.clear();
        m_dock->appendCompileOutput(result);
        ASSERT_TRUE(m_dock->IsFilling());
        c.act();
        m_dock->appendCompileOutput(next);
        const int anchor = View()->textCursor().anchor();
        const int position = View()->textCursor().position();
        ASSERT_EQ(View()->textCursor().hasSelection(), c.selects);
        const int top = scroll->value();
        ASSERT_TRUE(m_dock->IsFilling());

        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_dock->IsFilling(); }, 60000));
        EXPECT_EQ(FirstDifference(document->toPlainText(), whole), QString());
        // Written and coloured as if nobody had touched the view.
        EXPECT_EQ(FirstDifference(document->toHtml(), reference->toHtml()), QString());
        QTextBlock block = document->firstBlock();
        QTextBlock expected = reference->firstBlock();
        while (block.isValid() && expected.isValid() && block.userState() == expected.userState())
        {
            block = block.next();
            expected = expected.next();
        }
        EXPECT_FALSE(block.isValid() || expected.isValid()) << "colours differ from block " << block.blockNumber();
        // The user's cursor and selection, and the place they read.
        EXPECT_EQ(View()->textCursor().anchor(), anchor);
        EXPECT_EQ(View()->textCursor().position(), position);
        EXPECT_EQ(scroll->value(), top);
        if (c.jumpTo != 0)
        {
            ASSERT_EQ(jumps.count(), 1);
            EXPECT_EQ(jumps.at(0).at(0).toInt(), c.jumpTo);
            EXPECT_EQ(jumps.at(0).at(1).toInt(), 0);
        }
        else
        {
            EXPECT_EQ(jumps.count(), 0);
        }

        // After the fill, a double click on a line in view asks for that line.
        const int shown = View()->cursorForPosition(View()->viewport()->rect().center()).blockNumber();
        jumps.clear();
        doubleClick(at(shown, 3));
        ASSERT_EQ(jumps.count(), 1);
        EXPECT_EQ(jumps.at(0).at(0).toInt(), shown + 1);
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.action);
        run(c);
    }
}

// The lines a result speaks of are those of the file: the shader's moved on by its firstLine.
TEST_F(LogDock, AnInlineShadersDiagnosticsNameTheEffectsLines)
{
    CompileOutput vertex = Result(QStringLiteral("Vertex"), QStringLiteral("ERROR: 0:3: 'x' : undeclared\n"));
    vertex.firstLine = 12;
    m_dock->appendCompileOutput(vertex);
    CompileOutput file = Result(QStringLiteral("Fragment"), QStringLiteral("WARNING: 0:3: unused\n"));
    file.sourceFile = QStringLiteral("/fx/shaders/day.fsh");
    m_dock->appendCompileOutput(file);
    EXPECT_EQ(View()->toPlainText(), QStringLiteral("Vertex\nERROR: 0:15: 'x' : undeclared\n\n"
                                                    "Fragment (/fx/shaders/day.fsh)\nWARNING: 0:3: unused\n"));
}

TEST_F(LogDock, AResultWithoutANameShowsOnlyItsLog)
{
    m_dock->appendCompileOutput(Result(QString(), QStringLiteral("Effect text could not be parsed.")));
    EXPECT_EQ(View()->toPlainText(), QStringLiteral("Effect text could not be parsed."));
}

TEST_F(LogDock, TheShaderNameIsShownAsWrittenNotAsMarkup)
{
    const QString name = QStringLiteral("<b>Frag</b> & <img src=x>");
    m_dock->appendCompileOutput(Result(name, QStringLiteral("ok")));
    EXPECT_EQ(View()->document()->firstBlock().text().section(QChar(0x2028), 0, 0), name);
    EXPECT_TRUE(View()->toPlainText().endsWith(QStringLiteral("ok")));
}

TEST_F(LogDock, ADoubleClickOnADiagnosticAsksForItsLine)
{
    QSignalSpy jumps(m_dock.get(), &CShaderEditLogOutput::JumpToLine);
    m_dock->appendCompileOutput(Result(QString(), QStringLiteral("shader.fsh:7:5: error: x\nplain line")));
    // A real double click starts with a click, which puts the cursor on the line under the
    // pointer; QTest's double click on a widget sends only the double-click event.
    auto doubleClick = [this](const QPoint& at)
    {
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(View()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };
    const QTextBlock first = View()->document()->firstBlock();
    const QPoint onFirst = View()->cursorRect(QTextCursor(first)).center() + QPoint(4, 0);
    doubleClick(onFirst);
    ASSERT_EQ(jumps.count(), 1);
    EXPECT_EQ(jumps.at(0).at(0).toInt(), 7);
    EXPECT_EQ(jumps.at(0).at(1).toInt(), 4);

    const QPoint onSecond = View()->cursorRect(QTextCursor(first.next())).center() + QPoint(4, 0);
    doubleClick(onSecond);
    EXPECT_EQ(jumps.count(), 1);
    // The view's own double-click handling (selecting a word) does not run.
    EXPECT_FALSE(View()->textCursor().hasSelection());
}

TEST_F(LogDock, WordWrapFollowsTheEditorSetting)
{
    CShaderEditController* controller = CShaderEditController::GetController();
    Settings::SEditor settings = controller->EditorSettings();
    settings.EnableOutputWordWrap = true;
    controller->SetEditorSettings(settings, c_outputWordWrapBit);
    EXPECT_EQ(View()->lineWrapMode(), QTextEdit::WidgetWidth);
    // A view built now starts wrapped.
    CShaderEditLogOutput second(nullptr);
    EXPECT_EQ(second.LogView()->lineWrapMode(), QTextEdit::WidgetWidth);
    settings.EnableOutputWordWrap = false;
    controller->SetEditorSettings(settings, c_outputWordWrapBit);
    EXPECT_EQ(View()->lineWrapMode(), QTextEdit::NoWrap);
}

TEST(LogDockEvents, WheelOverTheDockGoesNoFurtherAndClosingIsAnnounced)
{
    CShaderEditLogOutput dock(nullptr);
    QSignalSpy closed(&dock, &CShaderEditLogOutput::closed);

    // An accepted wheel event is not handed on to the parent; a plain widget's is.
    auto wheelAccepted = [](QWidget* target)
    {
        QWheelEvent wheel(QPointF(2, 2), QPointF(2, 2), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
        return wheel.isAccepted();
    };
    EXPECT_TRUE(wheelAccepted(&dock));
    QWidget plain;
    EXPECT_FALSE(wheelAccepted(&plain));

    dock.close();
    EXPECT_EQ(closed.count(), 1);
}
} // namespace
