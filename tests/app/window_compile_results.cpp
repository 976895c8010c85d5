// What the main window shows of a compile whose compiler is a small script chosen as the custom
// compiler path: a compiler that ends with a non-zero status without a word has its status said
// in the Output, where a clean compile leaves it empty, and the errors of a file far longer than
// 65536 lines mark their own lines and no others; the errors and cycle counts of a shader an
// effect reads from a file (FILE) stand in that file's tab, on its lines, and as a mark on the
// effect's line naming the file, and go at the next compile that no longer finds them, also one
// that saving the file or Apply Shaders makes. Each test waits for the end of the compile
// request it made, by its id.

#include "CompileResultsFixture.h"

namespace
{
class WindowCompileResultsTest : public CompileResultsFixture
{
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

// The day: both shader files broken, then mended in their tabs, saved, and Apply
// Shaders pressed. Each mark and count stands in the file it is about, on its line; the
// effect's tab marks the FILE lines and counts nothing of the files' lines.
TEST_F(WindowCompileResultsTest, AShaderFilesMarksAndCountsStandInItsOwnTabAndOnTheLineNamingIt)
{
    CompileWithMarksAndCounts();
    const QString vertex = makeFile(QStringLiteral("fx/shaders/day.vsh"), DayVertexShader(true));
    const QString fragment = makeFile(QStringLiteral("fx/shaders/day.fsh"), DayFragmentShader(true));
    const QString effect = makeFile(QStringLiteral("fx/day.jex"), DayEffect());
    ASSERT_NO_FATAL_FAILURE(OpenSceneWithEffects());

    CShaderEditor* editor = m_window->ShaderEditor();
    CShaderEditPanel* vertexTab = CompileAfter([&] { editor->OnOpenFile(vertex); });
    CShaderEditPanel* fragmentTab = CompileAfter([&] { editor->OnOpenFile(fragment); });
    CShaderEditPanel* effectTab = CompileAfter([&] { editor->OnOpenFile(effect); });
    ASSERT_TRUE(vertexTab && fragmentTab && effectTab);
    m_window->OnShowEditor();

    const QList<int> none;
    const auto check = [&](const char* step, bool broken)
    {
        SCOPED_TRACE(step);
        editor->onJumpToTab(2, 0, 1);
        const auto effectShows = PaintedLines(effectTab);
        EXPECT_EQ(effectShows.first, broken ? (QList<int>{10, 14}) : none);
        EXPECT_EQ(effectShows.second, none);
        editor->onJumpToTab(0, 0, 1);
        const auto vertexShows = PaintedLines(vertexTab);
        EXPECT_EQ(vertexShows.first, broken ? QList<int>{14} : none);
        EXPECT_EQ(vertexShows.second, broken ? (QList<int>{1, 2, 3, 13}) : (QList<int>{1, 2, 3, 13, 14}));
        editor->onJumpToTab(1, 0, 1);
        const auto fragmentShows = PaintedLines(fragmentTab);
        EXPECT_EQ(fragmentShows.first, broken ? QList<int>{10} : none);
        EXPECT_EQ(fragmentShows.second, broken ? (QList<int>{1, 2, 3, 10}) : (QList<int>{1, 2, 3, 10}));
    };
    check("broken", true);

    // Mended in the tabs and saved, then Apply Shaders: the effect's compile that follows finds
    // no error, and every mark goes.
    CompileAfter(
        [&]
        {
            vertexTab->ReplaceContent(DayVertexShader(false).constData());
            fragmentTab->ReplaceContent(DayFragmentShader(false).constData());
        });
    CompileAfter([&] { ASSERT_TRUE(editor->OnSaveAllTabs()); });
    CompileAfter([&] { m_window->Form().actionApply_Shaders->trigger(); });
    check("mended", false);
    CloseTabsAndSceneUnsaved();
}

// An effect opened in the editor through a link to its file (links/day.jex -> ../fx/day.jex)
// compiles the shader files beside the file the link leads to, as the effect's load reads them:
// their errors mark the FILE lines and the results name them, while mended files of the same
// names beside the link are not read.
TEST_F(WindowCompileResultsTest, AnEffectOpenedThroughALinkCompilesTheFilesBesideItsFile)
{
    CompileWithMarksAndCounts();
    const QString vertex = makeFile(QStringLiteral("fx/shaders/day.vsh"), DayVertexShader(true));
    const QString fragment = makeFile(QStringLiteral("fx/shaders/day.fsh"), DayFragmentShader(true));
    makeFile(QStringLiteral("fx/day.jex"), DayEffect());
    makeFile(QStringLiteral("links/shaders/day.vsh"), DayVertexShader(false));
    makeFile(QStringLiteral("links/shaders/day.fsh"), DayFragmentShader(false));
    const QString link = home() + QStringLiteral("/links/day.jex");
    ASSERT_TRUE(QFile::link(QStringLiteral("../fx/day.jex"), link));

    CShaderEditPanel* tab = OpenAndCompile(link);
    ASSERT_NE(tab, nullptr);
    QStringList read;
    for (const CompileOutput& result : m_results)
        read << QFileInfo(result.sourceFile).canonicalFilePath();
    read.sort();
    EXPECT_EQ(read.join('\n').toStdString(),
              (QFileInfo(fragment).canonicalFilePath() + '\n' + QFileInfo(vertex).canonicalFilePath()).toStdString());
    m_window->OnShowEditor();
    EXPECT_EQ(PaintedLines(tab).first, (QList<int>{10, 14})) << "the broken files' FILE lines";
}

// A shader file the effect names in a tab that compiles nothing of its own (.glsl): its marks
// come from the effect's compile alone. A file mended outside the editor is found mended by
// the compile Apply Shaders makes; a FILE entry changed to name another file takes the marks
// from the file no longer read.
TEST_F(WindowCompileResultsTest, TheMarksOfAFileGoWhenTheEffectsNextCompileNoLongerFindsThem)
{
    CompileWithMarksAndCounts();
    const QString vertex = makeFile(QStringLiteral("fx/shaders/day.vsh"), DayVertexShader(true));
    makeFile(QStringLiteral("fx/shaders/day.fsh"), DayFragmentShader(false));
    const QString tint = makeFile(QStringLiteral("fx/shaders/tint.glsl"), DayFragmentShader(true));
    const QString effect = makeFile(QStringLiteral("fx/day.jex"), DayEffect("FILE shaders/tint.glsl"));
    ASSERT_NO_FATAL_FAILURE(OpenSceneWithEffects());

    CShaderEditor* editor = m_window->ShaderEditor();
    ASSERT_TRUE(editor->OnOpenFile(tint));
    CShaderEditPanel* tintTab = editor->CurrentEditPanel();
    CShaderEditPanel* effectTab = CompileAfter([&] { editor->OnOpenFile(effect); });
    ASSERT_TRUE(tintTab && effectTab && tintTab != effectTab);
    m_window->OnShowEditor();

    const QList<int> none;
    const auto marks = [&](CShaderEditPanel* tab, int index)
    {
        editor->onJumpToTab(index, 0, 1);
        return PaintedLines(tab);
    };
    EXPECT_EQ(marks(effectTab, 1).first, (QList<int>{10, 14}));
    const auto tintShows = marks(tintTab, 0);
    EXPECT_EQ(tintShows.first, QList<int>{10});
    EXPECT_EQ(tintShows.second, (QList<int>{1, 2, 3, 10}));

    // day.vsh mended by another program: Apply Shaders compiles the effect again.
    ASSERT_EQ(makeFile(QStringLiteral("fx/shaders/day.vsh"), DayVertexShader(false)), vertex);
    CompileAfter([&] { m_window->Form().actionApply_Shaders->trigger(); });
    EXPECT_EQ(marks(effectTab, 1).first, QList<int>{14});
    EXPECT_EQ(marks(tintTab, 0).first, QList<int>{10});

    // The entry now names the mended day.fsh: tint.glsl is no longer read, and keeps no mark.
    CompileAfter([&] { effectTab->ReplaceContent(DayEffect().constData()); });
    EXPECT_EQ(marks(effectTab, 1).first, none);
    EXPECT_EQ(marks(tintTab, 0), std::make_pair(none, none));
    CloseTabsAndSceneUnsaved();
}
// An effect whose shaders are written in it: the compiler numbers each shader's own lines, and
// the Output names the effect's, the lines its tab marks.
TEST_F(WindowCompileResultsTest, TheOutputNamesTheEffectsLinesOfAnInlineShader)
{
    CompileWithMarksAndCounts();
    const QString effect = makeFile(QStringLiteral("fx/inline.jex"),
                                    "[HEADER]\n"                        // 1
                                    "VERSION 01.00.00.00\n"             // 2
                                    "[/HEADER]\n"                       // 3
                                    "[VERTEXSHADER]\n"                  // 4
                                    "NAME V\n"                          // 5
                                    "[GLSL_CODE]\n"                     // 6: the code's line 0
                                    "attribute vec4 inVertex;\n"        // 7
                                    "void main()\n"                     // 8
                                    "{\n"                               // 9
                                    "gl_Position = inVertex BROKEN\n"   // 10: the code's line 4
                                    "}\n"                               // 11
                                    "[/GLSL_CODE]\n"                    // 12
                                    "[/VERTEXSHADER]\n"                 // 13
                                    "[FRAGMENTSHADER]\n"                // 14
                                    "NAME F\n"                          // 15
                                    "[GLSL_CODE]\n"                     // 16
                                    "void main()\n"                     // 17
                                    "{\n"                               // 18
                                    "gl_FragColor = vec4(1.0) BROKEN\n" // 19: the code's line 3
                                    "}\n"                               // 20
                                    "[/GLSL_CODE]\n"                    // 21
                                    "[/FRAGMENTSHADER]\n"               // 22
                                    "[EFFECT]\n"                        // 23
                                    "NAME E\n"                          // 24
                                    "VERTEXSHADER V\n"                  // 25
                                    "FRAGMENTSHADER F\n"                // 26
                                    "[/EFFECT]\n");                     // 27
    CShaderEditor* editor = m_window->ShaderEditor();
    CShaderEditPanel* tab = CompileAfter([&] { editor->OnOpenFile(effect); });
    ASSERT_TRUE(tab);
    m_window->OnShowEditor();

    EXPECT_EQ(PaintedLines(tab).first, (QList<int>{10, 19}));
    EXPECT_EQ(LogText(), QStringLiteral("V\nERROR: 0:10: 'BROKEN' : syntax error\n\n"
                                        "F\nERROR: 0:19: 'BROKEN' : syntax error\n"));
    CloseTabsAndSceneUnsaved();
}
// A new tab saved under a shader's or an effect's name is that file from then on, as if it had
// been opened: its save compiles it as the kind the name says, from its folder (the effect
// finds its FILE shaders beside it), and every later edit compiles it again, each result
// marked in the tab and said in the Output, without closing and opening it.
TEST_F(WindowCompileResultsTest, ANewTabSavedUnderAShadersNameCompilesAsThatFile)
{
    CompileWithMarksAndCounts();
    makeFile(QStringLiteral("fx/shaders/day.vsh"), DayVertexShader(true));
    makeFile(QStringLiteral("fx/shaders/good.vsh"), DayVertexShader(false));
    makeFile(QStringLiteral("fx/shaders/day.fsh"), DayFragmentShader(false));
    QByteArray mendedEffect = DayEffect();
    mendedEffect.replace("FILE shaders/day.vsh", "FILE shaders/good.vsh");
    const struct
    {
        const char* name;
        QByteArray broken;
        QByteArray mended;
        QList<int> marks;
    } cases[] = {
        {"new/day.vsh", DayVertexShader(true), DayVertexShader(false), {14}},
        {"new/day.fsh", DayFragmentShader(true), DayFragmentShader(false), {10}},
        // Its FILE shaders are read from the effect's folder: the vertex shader there is broken.
        {"fx/day.jex", DayEffect(), mendedEffect, {10}},
    };
    CShaderEditor* editor = m_window->ShaderEditor();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString path = home() + QLatin1Char('/') + QString::fromLatin1(c.name);
        QDir().mkpath(QFileInfo(path).path());
        QFile::remove(path);
        m_window->Form().actionNew_Shader->trigger();
        CShaderEditPanel* tab = editor->CurrentEditPanel();
        ASSERT_NE(tab, nullptr);
        tab->ReplaceContent(c.broken.constData());

        bool named = false;
        whenModal(
            [&](QWidget* w)
            {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                ASSERT_NE(dialog, nullptr);
                chooseFile(dialog, path);
                named = true;
            });
        ASSERT_EQ(CompileAfter([&] { editor->OnSaveCurrentTab(); }), tab);
        stopModalWatchers();
        ASSERT_TRUE(named);
        ASSERT_EQ(tab->GetFileName(), path);
        EXPECT_EQ(PaintedLines(tab).first, c.marks);
        EXPECT_TRUE(LogText().contains(QStringLiteral("'BROKEN' : syntax error"))) << LogText().toStdString();

        // Mended by typing: the tab compiles again and the marks go.
        ASSERT_EQ(CompileAfter([&] { tab->ReplaceContent(c.mended.constData()); }), tab);
        EXPECT_EQ(PaintedLines(tab).first, QList<int>());
        EXPECT_FALSE(LogText().contains(QStringLiteral("ERROR"))) << LogText().toStdString();
        editor->OnCloseAllTabs(false);
    }
}
// A shader file's tab with edits not yet saved shows another text than the effect's compile
// read from the file: the marks of the file's lines would stand on other lines of the tab. The
// tab keeps those of its own text until it is saved; the effect's tab marks what it compiled.
TEST_F(WindowCompileResultsTest, AShaderTabWithUnsavedEditsKeepsTheMarksOfItsOwnText)
{
    CompileWithMarksAndCounts();
    const QString vertex = makeFile(QStringLiteral("fx/shaders/day.vsh"), DayVertexShader(true));
    makeFile(QStringLiteral("fx/shaders/day.fsh"), DayFragmentShader(false));
    const QString effect = makeFile(QStringLiteral("fx/day.jex"), DayEffect());

    CShaderEditor* editor = m_window->ShaderEditor();
    CShaderEditPanel* vertexTab = CompileAfter([&] { editor->OnOpenFile(vertex); });
    CShaderEditPanel* effectTab = CompileAfter([&] { editor->OnOpenFile(effect); });
    ASSERT_TRUE(vertexTab && effectTab && vertexTab != effectTab);
    m_window->OnShowEditor();
    const auto marks = [&](CShaderEditPanel* tab, int index)
    {
        editor->onJumpToTab(index, 0, 1);
        return PaintedLines(tab).first;
    };
    EXPECT_EQ(marks(vertexTab, 0), QList<int>{14});

    // Three lines put above, not saved: the tab's own compile marks the broken line, now 17.
    editor->onJumpToTab(0, 0, 1);
    CompileAfter([&] { vertexTab->ReplaceContent(("\n\n\n" + DayVertexShader(true)).constData()); });
    ASSERT_TRUE(vertexTab->HasChanges());
    EXPECT_EQ(marks(vertexTab, 0), QList<int>{17});

    // The effect compiled again reads the file as saved, broken on its line 14.
    editor->onJumpToTab(1, 0, 1);
    CompileAfter([&] { effectTab->ReplaceContent((DayEffect() + "\n").constData()); });
    EXPECT_EQ(marks(effectTab, 1), QList<int>{10});
    EXPECT_EQ(marks(vertexTab, 0), QList<int>{17});

    // Saved: the effect reads the tab's text and marks it where it is broken.
    CompileAfter([&] { ASSERT_TRUE(editor->OnSaveAllTabs()); });
    EXPECT_EQ(marks(vertexTab, 0), QList<int>{17});
    EXPECT_EQ(marks(effectTab, 1), QList<int>{10});
    CloseTabsAndSceneUnsaved();
}
// An effect whose FILE leads nowhere read no file: Apply Shaders, which reads every shader file
// again, still compiles it again, and finds the file made meanwhile.
TEST_F(WindowCompileResultsTest, ApplyShadersFindsAShaderFileMadeAfterTheEffectsCompile)
{
    CompileWithMarksAndCounts();
    makeFile(QStringLiteral("fx/shaders/day.vsh"), DayVertexShader(false));
    const QString effect = makeFile(QStringLiteral("fx/day.jex"), DayEffect());
    ASSERT_NO_FATAL_FAILURE(OpenSceneWithEffects());

    CShaderEditor* editor = m_window->ShaderEditor();
    CShaderEditPanel* effectTab = CompileAfter([&] { editor->OnOpenFile(effect); });
    ASSERT_TRUE(effectTab);
    m_window->OnShowEditor();
    EXPECT_TRUE(LogText().contains(QStringLiteral("shaders/day.fsh"))) << LogText().toStdString();

    const QString fragment = makeFile(QStringLiteral("fx/shaders/day.fsh"), DayFragmentShader(true));
    CompileAfter([&] { m_window->Form().actionApply_Shaders->trigger(); });
    EXPECT_EQ(PaintedLines(effectTab).first, QList<int>{14});
    EXPECT_TRUE(LogText().contains(QStringLiteral("DayFragment (") + fragment + QLatin1Char(')')))
        << LogText().toStdString();
    CloseTabsAndSceneUnsaved();
}
} // namespace
