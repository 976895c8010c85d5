// What the main window shows of a compile whose compiler is a small script chosen as the custom
// compiler path: a compiler that ends with a non-zero status without a word has its status said
// in the Output, where a clean compile leaves it empty, and the errors of a file far longer than
// 65536 lines mark their own lines and no others. Each test waits for the end of the compile
// request that opening its file made, by its id.

#include "../support/QtTextPrinting.h"
#include "CompileWatch.h"
#include "WindowTestSupport.h"

#include "compilers/CompileOutput.h"
#include "shader_editor/LogTextEdit.h"
#include "shader_editor/ShaderEditController.h"
#include "shader_editor/ShaderEditLogOutput.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTest>
#include <QThreadPool>

#include <memory>

namespace
{
const char* const c_fragmentShader = "#version 300 es\n"
                                     "precision mediump float;\n"
                                     "out vec4 colour;\n"
                                     "void main()\n"
                                     "{\n"
                                     "    colour = vec4(1.0);\n"
                                     "}\n";

class WindowCompileResultsTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        m_watch = std::make_unique<CCompileWatch>();
    }
    void TearDown() override
    {
        if (m_window)
            m_window->ShaderEditor()->OnCloseAllTabs(false);
        CShaderEditController::GetController()->m_compilerPath.clear();
        // Compiles still running end here, not in the next test.
        QThreadPool::globalInstance()->waitForDone();
        m_watch.reset();
        MainWindowFixture::TearDown();
    }

    // Makes the compiles run a shell script of the given body (the source and output paths,
    // the stage and the options come as its arguments).
    void CompileWith(const char* name, const QByteArray& body)
    {
        const QString script = makeFile(QStringLiteral("compilers/") + name, "#!/bin/sh\n" + body);
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        CShaderEditController::GetController()->m_compilerPath = QLatin1Char('"') + script + QLatin1Char('"');
    }

    // Opens the file in the editor and waits for the end of the compile its opening asks for;
    // the tab, or null when no compile came.
    CShaderEditPanel* OpenAndCompile(const QString& path)
    {
        const qint64 before = m_window->LatestCompileRequest();
        EXPECT_TRUE(m_window->ShaderEditor()->OnOpenFile(path));
        CShaderEditPanel* panel = m_window->ShaderEditor()->CurrentEditPanel();
        const bool asked =
            QTest::qWaitFor([&] { return m_window->LatestCompileRequest() != before; }, 120000);
        if (!panel || !asked)
        {
            ADD_FAILURE() << "no compile for " << path.toStdString();
            return nullptr;
        }
        const qint64 id = m_window->LatestCompileRequest();
        EXPECT_TRUE(m_watch->WaitForEnd(id)) << "request " << id << " never ended";
        m_results = m_watch->ResultsOf(id);
        return panel;
    }

    QString LogText() const { return m_window->LogDock()->LogView()->toPlainText(); }

    std::unique_ptr<CCompileWatch> m_watch;
    QList<CompileOutput> m_results;
};

TEST_F(WindowCompileResultsTest, AStatusWithoutMessagesIsSaidWhereACleanCompileSaysNothing)
{
    const struct
    {
        const char* name;
        const char* script;
        const char* log;
    } cases[] = {
        {"silent_3", "exit 3\n", "The compiler ended with status 3 and gave no messages.\n"},
        {"clean", "exit 0\n", ""},
        {"message_2", "echo \"ERROR: 0:6: 'colour' : bad\"\nexit 2\n", "ERROR: 0:6: 'colour' : bad\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CompileWith(c.name, c.script);
        const QString path =
            makeFile(QStringLiteral("shaders/%1.frag").arg(QString::fromLatin1(c.name)), c_fragmentShader);
        CShaderEditPanel* panel = OpenAndCompile(path);
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(m_results.size(), 1);
        EXPECT_EQ(m_results.first().log, QString::fromLatin1(c.log));
        // The Output shows it, and only an error the compiler named marks a line.
        EXPECT_EQ(LogText().trimmed(), QString::fromLatin1(c.log).trimmed());
        const QSet<unsigned int> marks =
            c.log[0] == 'E' ? QSet<unsigned int>{6 | CompileOutput::c_errorFlag} : QSet<unsigned int>();
        EXPECT_EQ(panel->markedLines(), marks);
        const QByteArray folder = qgetenv("MOX_GRAB_DIR");
        if (!folder.isEmpty())
            m_window->grab().save(QString::fromLocal8Bit(folder) +
                                  QStringLiteral("/compile_%1.png").arg(c.name));
        m_window->ShaderEditor()->OnCloseAllTabs(false);
    }
}

TEST_F(WindowCompileResultsTest, ErrorsOfAFileLongerThan65536LinesMarkTheirOwnLines)
{
    const int lineCount = 70010;
    QByteArray text;
    for (int line = 1; line <= lineCount; ++line)
        text += "float v" + QByteArray::number(line) + (line < lineCount ? ";\n" : ";");
    const QString path = makeFile(QStringLiteral("shaders/long.frag"), text);
    // Errors on the first line, on 65537 and 70000, and on a line the file does not have.
    CompileWith("long",
                "printf 'ERROR: 0:1: a\\nERROR: 0:65537: b\\nERROR: 0:70000: c\\nERROR: 0:80000: d\\n'\n"
                "exit 1\n");
    CShaderEditPanel* panel = OpenAndCompile(path);
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->document()->blockCount(), lineCount);
    ASSERT_EQ(m_results.size(), 1);
    EXPECT_TRUE(LogText().contains(QStringLiteral("ERROR: 0:80000: d"))) << LogText().toStdString();

    // The lines the margin marks, asked as it asks while painting.
    QList<int> marked;
    for (int line = 1; line <= lineCount; ++line)
        if (panel->markedLines().contains(unsigned(line) | CompileOutput::c_errorFlag) ||
            panel->markedLines().contains(unsigned(line) | CompileOutput::c_warningFlag))
            marked << line;
    EXPECT_EQ(marked, (QList<int>{1, 65537, 70000}));
    EXPECT_EQ(panel->markedLines().size(), 3);
}
} // namespace
