#pragma once

// The main window beside a small shell script standing in for the compiler, and the shader
// and effect texts the compile tests share: what the tabs paint of each compile's marks and
// counts, read from the window, and the waits for the compiles a step brings about.

#include "../support/QtTextPrinting.h"
#include "CompileWatch.h"
#include "CompilerBesideProgram.h"
#include "WindowTestSupport.h"

#include "app/MainWindowForm.h"
#include "compilers/CompileOutput.h"
#include "shader_editor/LineNumberArea.h"
#include "shader_editor/LogTextEdit.h"
#include "shader_editor/ShaderEditController.h"
#include "shader_editor/ShaderEditLogOutput.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QThreadPool>

#include <functional>
#include <memory>

inline const char* const c_fragmentShader = "#version 300 es\n"
                                     "precision mediump float;\n"
                                     "out vec4 colour;\n"
                                     "void main()\n"
                                     "{\n"
                                     "    colour = vec4(1.0);\n"
                                     "}\n";

// A vertex shader of 16 lines: line 14 misses its semicolon (BROKEN stands for the fault).
inline QByteArray DayVertexShader(bool broken)
{
    QByteArray text = "attribute vec4 inVertex;\n"
                      "uniform mat4 WVP;\n"
                      "varying vec2 uv;\n"
                      "\n"
                      "// The day's vertex shader.\n"
                      "\n"
                      "\n"
                      "\n"
                      "\n"
                      "\n"
                      "void main()\n"
                      "{\n"
                      "    uv = inVertex.xy;\n";
    text += broken ? "    gl_Position = WVP * inVertex BROKEN\n" : "    gl_Position = WVP * inVertex;\n";
    text += "}\n\n";
    return text;
}

// A fragment shader of 12 lines: line 10 holds a typo.
inline QByteArray DayFragmentShader(bool broken)
{
    QByteArray text = "precision mediump float;\n"
                      "uniform vec4 Tint;\n"
                      "varying vec2 uv;\n"
                      "\n"
                      "\n"
                      "\n"
                      "\n"
                      "void main()\n"
                      "{\n";
    text += broken ? "    gl_FragColour = Tint; // BROKEN\n" : "    gl_FragColor = Tint;\n";
    text += "}\n\n";
    return text;
}

// day.jex: its vertex shader named on line 10, its fragment shader on line 14, "UNIFORM Tint
// TINT" on line 24 (10 + 14 and 14 + 10), the effect's lines 23 to 25 free of shader code.
inline QByteArray DayEffect(const QByteArray& fragmentEntry = "FILE shaders/day.fsh")
{
    return "[HEADER]\n"                     // 1
           "VERSION 01.00.00.00\n"          // 2
           "DESCRIPTION The day\n"          // 3
           "[/HEADER]\n"                    // 4
           "\n"                             // 5
           "// Shaders of their own files.\n" // 6
           "\n"                             // 7
           "[VERTEXSHADER]\n"               // 8
           "NAME DayVertex\n"               // 9
           "FILE shaders/day.vsh\n"         // 10
           "[/VERTEXSHADER]\n"              // 11
           "[FRAGMENTSHADER]\n"             // 12
           "NAME DayFragment\n" +           // 13
           fragmentEntry + "\n"             // 14
           "[/FRAGMENTSHADER]\n"            // 15
           "\n"                             // 16
           "[EFFECT]\n"                     // 17
           "NAME Day\n"                     // 18
           "ATTRIBUTE inVertex POSITION\n"  // 19
           "VERTEXSHADER DayVertex\n"       // 20
           "FRAGMENTSHADER DayFragment\n"   // 21
           "\n"                             // 22
           "UNIFORM WVP WORLDVIEWPROJECTION\n" // 23
           "UNIFORM Tint TINT\n"            // 24
           "\n"                             // 25
           "[/EFFECT]\n";                   // 26
}

class CompileResultsFixture : public MainWindowFixture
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

    // Runs the event loop until the window has no compile left to ask for or to finish: no
    // typed text waits out its delay, no effect waits to be compiled again, and every compile
    // started has ended and handed in its results. Waits for events, never for a time; the
    // bound only stops a test whose compile never ends.
    bool SettleCompiles(int boundMs = 120000)
    {
        CShaderEditor* editor = m_window->ShaderEditor();
        const auto idle = [&]
        { return !editor->TypingCompileDue() && !m_window->RecompileDue() && !m_window->CompilesRunning(); };
        // A request's end comes behind its results; what the last end brings about (a deferred
        // compile of the effects) is posted by then, and seen at the next look.
        for (int quiet = 0; quiet < 2;)
        {
            const qint64 before = m_window->LatestCompileRequest();
            if (!QTest::qWaitFor(idle, boundMs))
                return false;
            QCoreApplication::processEvents();
            quiet = idle() && before == m_window->LatestCompileRequest() ? quiet + 1 : 0;
        }
        return true;
    }

    // Opens the file in a tab, or makes its tab current, and waits for the compile the window
    // asks for next (the opening's, or the one `act` brings about) to end.
    CShaderEditPanel* CompileAfter(const std::function<void()>& act)
    {
        const qint64 before = m_window->LatestCompileRequest();
        act();
        const bool asked = QTest::qWaitFor([&] { return m_window->LatestCompileRequest() != before; }, 120000);
        if (!asked)
        {
            ADD_FAILURE() << "no compile came";
            return nullptr;
        }
        // Later requests of the same step may follow, among them the one of text typed before
        // it once the typing delay is over: wait for every one to end.
        EXPECT_TRUE(SettleCompiles()) << "the compiles never ended";
        return m_window->ShaderEditor()->CurrentEditPanel();
    }

    // What the two margins of the tab paint beside line (1-based): an error mark's red, and the
    // ink of a cycle count. The line is brought into view first.
    struct SShown
    {
        bool red = false;
        bool count = false;
    };
    static SShown MarginsAt(CShaderEditPanel* panel, int line)
    {
        panel->SetCursorToLine(line, 0);
        QCoreApplication::processEvents();
        const QRect row = panel->cursorRect();
        // The margins declare no meta-object of their own: told apart by their class.
        QList<CLineNumberArea*> margins;
        for (QWidget* child : panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (auto* margin = dynamic_cast<CLineNumberArea*>(child))
                margins << margin;
        SShown shown;
        if (margins.size() != 2)
        {
            ADD_FAILURE() << "the tab has " << margins.size() << " margins";
            return shown;
        }
        // Made in this order: line numbers with their marks, then cycle counts.
        const QImage numbers = margins[0]->grab().toImage();
        const QImage counts = margins[1]->grab().toImage();
        for (int y = std::max(0, row.top()); y <= row.bottom() && y < numbers.height(); ++y)
        {
            for (int x = 0; x < 10 && x < numbers.width(); ++x)
            {
                const QColor c = numbers.pixelColor(x, y);
                shown.red = shown.red || (c.red() > 200 && c.green() < 90 && c.blue() < 90);
            }
            for (int x = 0; x < counts.width(); ++x)
                shown.count = shown.count || QColor(counts.pixel(x, y)).lightness() < 100;
        }
        return shown;
    }

    // Every line of the tab with a red mark, and every line with a cycle count, as painted.
    static std::pair<QList<int>, QList<int>> PaintedLines(CShaderEditPanel* panel)
    {
        std::pair<QList<int>, QList<int>> lines;
        for (int line = 1; line <= panel->document()->blockCount(); ++line)
        {
            const SShown shown = MarginsAt(panel, line);
            if (shown.red)
                lines.first << line;
            if (shown.count)
                lines.second << line;
        }
        return lines;
    }

    // The tab made current and its painted error marks and cycle counts.
    std::pair<QList<int>, QList<int>> Shown(CShaderEditPanel* tab)
    {
        CShaderEditor* editor = m_window->ShaderEditor();
        for (int i = 0; i < editor->TabCount(); ++i)
            if (editor->GetEditPanelAtIndex(i) == tab)
                editor->onJumpToTab(i, 0, 1);
        return PaintedLines(tab);
    }

    // Opens the file in a tab and waits for every compile that brings.
    CShaderEditPanel* Open(const QString& path)
    {
        EXPECT_TRUE(m_window->ShaderEditor()->OnOpenFile(path));
        EXPECT_TRUE(SettleCompiles());
        return m_window->ShaderEditor()->CurrentEditPanel();
    }

    // What day.vsh broken paints of its own compile: its error mark, and its cycle counts.
    static std::pair<QList<int>, QList<int>> DayVertexMarks()
    {
        return std::make_pair(QList<int>{14}, QList<int>{1, 2, 3, 13});
    }

    // Writes day.vsh broken, good.vsh (the same mended), day.fsh and day.jex, and opens day.vsh
    // and then day.jex in tabs of the shown editor: each paints the marks of its own compile.
    void OpenDayVertexBesideEffect(CShaderEditPanel*& vertexTab, CShaderEditPanel*& effectTab)
    {
        const QString vertex = makeFile(QStringLiteral("fx/shaders/day.vsh"), DayVertexShader(true));
        makeFile(QStringLiteral("fx/shaders/good.vsh"), DayVertexShader(false));
        makeFile(QStringLiteral("fx/shaders/day.fsh"), DayFragmentShader(false));
        const QString effect = makeFile(QStringLiteral("fx/day.jex"), DayEffect());
        m_window->OnShowEditor();
        vertexTab = Open(vertex);
        effectTab = Open(effect);
        ASSERT_TRUE(vertexTab && effectTab);
        ASSERT_EQ(Shown(vertexTab), DayVertexMarks());
        ASSERT_EQ(Shown(effectTab).first, QList<int>{10});
    }

    // A scene with effects (Apply Shaders asks for one), opened and drawn.
    void OpenSceneWithEffects()
    {
        const QString scene = besideprogram::WriteThreeMaterialScene(home());
        ASSERT_FALSE(scene.isEmpty());
        CScenePanel* view = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenAndDraw(scene, view));
    }

    // A compiler that fails each line holding BROKEN and counts 3 cycles on each line with a ';';
    // `first` runs before it marks anything (the source's path is $1).
    void CompileWithMarksAndCounts(const QByteArray& first = QByteArray())
    {
        CompileWith("marking",
                    // A question of its version names no output: nothing is written then.
                    "[ -z \"$2\" ] && exit 0\n" + first +
                    "grep -n ';' \"$1\" | cut -d: -f1 | sed 's/.*/line: &, count: 3/' > \"$2.prof\"\n"
                    "broken=$(grep -n BROKEN \"$1\" | cut -d: -f1)\n"
                    "[ -z \"$broken\" ] && exit 0\n"
                    "for n in $broken; do echo \"ERROR: 0:$n: 'BROKEN' : syntax error\"; done\n"
                    "exit 1\n");
    }

    std::unique_ptr<CCompileWatch> m_watch;
    QList<CompileOutput> m_results;
};

