// The stand-in offline compilers as the configurations see them: their
// banner, their diagnostics and the files they write.

#include "compilers/CCompilerSpawner.h"

#include "support/CompilerTestSupport.h"
#include "support/TestConfiguration.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace
{

const char* const c_compilers[] = {"ESSLCompiler_Mk1", "ESSLCompiler_Mk1b", "ESSLCompiler_Tarsk"};

const char* const c_es100Vertex = "attribute vec4 position;\n"
                                  "attribute vec2 texCoord;\n"
                                  "uniform mat4 mvp;\n"
                                  "varying vec2 uv;\n"
                                  "void main()\n"
                                  "{\n"
                                  "    uv = texCoord;\n"
                                  "    gl_Position = mvp * position;\n"
                                  "}\n";

const char* const c_es100Fragment = "precision mediump float;\n"
                                    "uniform sampler2D tex;\n"
                                    "varying vec2 uv;\n"
                                    "void main()\n"
                                    "{\n"
                                    "    vec4 c = texture2D(tex, uv);\n"
                                    "    if (c.a < 0.5)\n"
                                    "        discard;\n"
                                    "    gl_FragColor = vec4(pow(c.rgb, vec3(2.2)), c.a);\n"
                                    "}\n";

const char* const c_es300Vertex = "#version 300 es\n"
                                  "in vec4 position;\n"
                                  "uniform mat4 mvp;\n"
                                  "out float depth;\n"
                                  "void main()\n"
                                  "{\n"
                                  "    gl_Position = mvp * position;\n"
                                  "    depth = gl_Position.z;\n"
                                  "}\n";

const char* const c_es300Fragment = "#version 300 es\n"
                                    "precision highp float;\n"
                                    "in float depth;\n"
                                    "uniform sampler2D tex;\n"
                                    "out vec4 colour;\n"
                                    "void main()\n"
                                    "{\n"
                                    "    for (int i = 0; i < 4; ++i)\n"
                                    "        colour += texture(tex, vec2(depth, float(i)));\n"
                                    "}\n";

// Outcome of one compiler run. DoCompile's return value lands in result and the compiler's verdict
// on the shader in exitCode, so a refused shader still gives result 0 with a non-zero exitCode.
// Both start at -1 so that a value nobody filled in cannot pass for success.
struct SRun
{
    int result = -1;
    int exitCode = -1;
    QString output;
};

class StandInTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_scratch.isValid()); }

    // Overwrites the same shader.src on each call and keeps it beside the out folder, not in it,
    // so that the source never appears in outputs(). It does not create out itself; tests that
    // expect a file call clearOutputs() or outputs() first.
    SRun run(const char* compiler, const QString& source, const QString& args)
    {
        const QString path = m_scratch.path(QStringLiteral("shader.src"));
        EXPECT_TRUE(moxtest::writeFile(path, source.toUtf8()));
        // Source and output base are quoted so that a scratch path with spaces stays one argument;
        // args is appended bare because it may hold several options, such as "-f -profile".
        const QString command = getPathToExecutable(QString::fromLatin1(compiler)) + " \"" + path + "\" \"" +
                                base() + "\" " + args;
        SRun r;
        CCompilerSpawner spawner;
        r.result = spawner.DoCompile(command, &r.exitCode, &r.output, nullptr);
        return r;
    }
    QString base() const { return m_scratch.path(QStringLiteral("out/b")); }
    QStringList outputs() const
    {
        QDir(m_scratch.path()).mkpath(QStringLiteral("out"));
        return QDir(m_scratch.path(QStringLiteral("out"))).entryList(QDir::Files);
    }
    // Removes leftovers and then recreates the folder, so that files found afterwards belong to
    // the runs that follow and those runs have a place to write.
    void clearOutputs()
    {
        QDir(m_scratch.path(QStringLiteral("out"))).removeRecursively();
        QDir(m_scratch.path()).mkpath(QStringLiteral("out"));
    }

    moxtest::ScratchArea m_scratch;
};

} // namespace

TEST_F(StandInTest, BannersParse)
{
    struct Case
    {
        const char* compiler;
        const char* version;
    } cases[] = {{"ESSLCompiler_Mk1", "HUL rev 1 1.4.0"},
                 {"ESSLCompiler_Mk1b", "HUL rev 2 1.9.0@3512"},
                 {"ESSLCompiler_Tarsk", "Tarsk 2.9.0@1204"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.compiler);
        moxtest::CTestConfiguration config(QStringLiteral("banner ") + c.compiler,
                                           QString::fromLatin1(c.compiler));
        EXPECT_EQ(config.getVersionStr(true), QString::fromLatin1(c.version));
    }
}

TEST_F(StandInTest, ValidShadersCompileCleanly)
{
    struct Case
    {
        const char* name;
        const char* source;
        const char* flag;
    } cases[] = {{"es100_vertex", c_es100Vertex, "-v"},
                 {"es100_fragment", c_es100Fragment, "-f"},
                 {"es300_vertex", c_es300Vertex, "-v"},
                 {"es300_fragment", c_es300Fragment, "-f"}};
    for (const char* compiler : c_compilers)
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(compiler) + " " + c.name);
            const SRun r = run(compiler, QString::fromLatin1(c.source), QString::fromLatin1(c.flag));
            EXPECT_EQ(r.result, 0);
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_FALSE(r.output.contains(QStringLiteral("ERROR"))) << r.output.toStdString();
        }
    }
}

TEST_F(StandInTest, PlantedErrorsAreReportedAtTheirLine)
{
    struct Case
    {
        const char* name;
        QString source;
        const char* flag;
        unsigned int line;
    } cases[] = {
        {"es100_undeclared",
         QString::fromLatin1(c_es100Fragment).replace("gl_FragColor = vec4", "gl_FragColor = vec5"), "-f", 9},
        {"es100_missing_semicolon",
         QString::fromLatin1(c_es100Vertex).replace("uv = texCoord;", "uv = texCoord"), "-v", 8},
        {"es300_type_mismatch",
         QString::fromLatin1(c_es300Vertex).replace("depth = gl_Position.z", "depth = 1"), "-v", 8},
        {"first_line", QStringLiteral("void main() { x; }\n"), "-v", 1},
    };
    moxtest::CTestConfiguration config;
    for (const char* compiler : c_compilers)
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(compiler) + " " + c.name);
            const SRun r = run(compiler, c.source, QString::fromLatin1(c.flag) + " -profile");
            EXPECT_EQ(r.result, 0);
            EXPECT_NE(r.exitCode, 0);
            CompileIntermediates intermediates;
            intermediates.compilerOutput = r.output;
            CompileOutput output;
            config.parseMoxOutput(intermediates, &output);
            EXPECT_TRUE(output.markedLines.contains(c.line | CompileOutput::c_errorFlag))
                << r.output.toStdString();
            // Masking off the flag leaves the line number. Each mark must be on the planted line,
            // so an error that sets off follow-on messages elsewhere fails the case.
            for (unsigned int mark : output.markedLines)
                EXPECT_EQ(mark & CompileOutput::c_lineMask, c.line) << r.output.toStdString();
            EXPECT_TRUE(outputs().isEmpty()) << "no output files after a failed compile";
        }
    }
}

TEST_F(StandInTest, WarningsDoNotFail)
{
    const QString source = QStringLiteral("#extension GL_OES_standard_derivatives : warn\n"
                                          "precision mediump float;\n"
                                          "varying vec2 uv;\n"
                                          "void main()\n"
                                          "{\n"
                                          "    gl_FragColor = vec4(dFdx(uv.x));\n"
                                          "}\n");
    for (const char* compiler : c_compilers)
    {
        SCOPED_TRACE(compiler);
        const SRun r = run(compiler, source, QStringLiteral("-f"));
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.output.contains(QStringLiteral("WARNING: 0:6: "))) << r.output.toStdString();
    }
}

TEST_F(StandInTest, ProfileIsDeterministicAndConsistent)
{
    moxtest::CTestConfiguration config;
    for (const char* compiler : c_compilers)
    {
        SCOPED_TRACE(compiler);
        clearOutputs();
        const SRun r = run(compiler, QString::fromLatin1(c_es100Fragment), QStringLiteral("-f -profile"));
        ASSERT_EQ(r.exitCode, 0);
        EXPECT_EQ(outputs(), QStringList{QStringLiteral("b.prof")});
        const QByteArray first = moxtest::readFile(base() + ".prof");
        // The second run replaces the first file using the same input, so a time stamp or random
        // value in the profile would show as a difference.
        run(compiler, QString::fromLatin1(c_es100Fragment), QStringLiteral("-f -profile"));
        EXPECT_EQ(moxtest::readFile(base() + ".prof"), first);

        CompileIntermediates intermediates;
        // Together with the base name b this points at the out/b prefix given to run(), so the
        // parser is directed to the profile just written.
        intermediates.tempDirectory = m_scratch.path(QStringLiteral("out/"));
        intermediates.tempBaseName = QStringLiteral("b");
        CompileOutput output;
        ASSERT_TRUE(config.parseMoxProfile(intermediates, &output));
        int sum = 0;
        for (auto it = output.lineCycles.begin(); it != output.lineCycles.end(); ++it)
        {
            EXPECT_GE(it.key(), 6); // code starts on line 6
            EXPECT_LE(it.key(), 9);
            // Added up here from the parsed lines and compared with the summary row below, so
            // per-line values and printed total cannot drift apart.
            sum += it.value();
        }
        EXPECT_GT(sum, 0);
        // The texture read on line 6 costs more than the branch on line 7.
        EXPECT_GT(output.lineCycles.value(6), output.lineCycles.value(7));
        ASSERT_EQ(output.profileRows.size(), 2);
        EXPECT_EQ(output.profileRows[1].first, QStringLiteral("Per-line Cycle Estimate Total: "));
        EXPECT_EQ(output.profileRows[1].second, QString::number(sum));
    }
}

TEST_F(StandInTest, OlderArchitectureFigures)
{
    struct Case
    {
        const char* compiler;
        // Labels are padded to 28 characters, so the numbers start in the same column: "Temporary
        // registers used:" is 25 characters plus 3 spaces, and "Non-dependent texture reads:"
        // fills all 28 with no space before its value.
        QStringList patterns;
    } cases[] = {
        {"ESSLCompiler_Mk1",
         {"^Cycle count:                \\d+$", "^Temporary registers used:   1$",
          "^Primary attributes used:    1$", "^Non-dependent texture reads:1$"}},
        {"ESSLCompiler_Mk1b",
         {"^Average cycle count:        \\d+$", "^Worst   cycle count:        \\d+$",
          "^Temporary registers used:   1$", "^Primary attributes used:    1$",
          "^Non-dependent texture reads:1$"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.compiler);
        clearOutputs();
        // The two older compilers print their figures for -perfsim. Tarsk refuses that option, so
        // its run at the end goes without it.
        const SRun r = run(c.compiler, QString::fromLatin1(c_es100Fragment), QStringLiteral("-f -perfsim"));
        EXPECT_EQ(r.exitCode, 0);
        for (const QString& pattern : c.patterns)
        {
            // With MultilineOption ^ and $ also match at line breaks, so a pattern has to fit one
            // whole line, not the whole output.
            const QRegularExpression rx(pattern, QRegularExpression::MultilineOption);
            EXPECT_TRUE(rx.match(r.output).hasMatch()) << pattern.toStdString() << "\n"
                                                       << r.output.toStdString();
        }
        EXPECT_TRUE(outputs().isEmpty());
    }
    // The newer architecture prints no figures.
    const SRun tarsk = run("ESSLCompiler_Tarsk", QString::fromLatin1(c_es100Fragment), QStringLiteral("-f"));
    EXPECT_FALSE(tarsk.output.contains(QStringLiteral("cycle count")));
}

// The same shader is compiled twice with only -disasm differing, so the new file can be put down
// to that option. The first outputs() call also makes sure the out folder exists before the second
// run needs it.
TEST_F(StandInTest, DisassemblyOnlyWhenAsked)
{
    const SRun plain = run("ESSLCompiler_Tarsk", QString::fromLatin1(c_es300Fragment), QStringLiteral("-f"));
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_TRUE(outputs().isEmpty());

    const SRun r =
        run("ESSLCompiler_Tarsk", QString::fromLatin1(c_es300Fragment), QStringLiteral("-f -disasm"));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(outputs(), QStringList{QStringLiteral("b.disasm")});
    const QString text = QString::fromUtf8(moxtest::readFile(base() + ".disasm"));
    for (const char* pattern : {"Ratio between cycles and instructions: (.+)f", "Average: (([0-9.]+)f?)",
                                "Worst: (([0-9.]+)f?)", "(-+) Constant Calculations"})
    {
        EXPECT_TRUE(QRegularExpression(QString::fromLatin1(pattern)).match(text).hasMatch()) << pattern;
    }
}

// The sources themselves are acceptable: compute passes on Tarsk with -c in the first case, and
// c_es100Vertex passes with plain -v in ValidShadersCompileCleanly. A refusal therefore comes from
// the compiler, stage or option chosen.
TEST_F(StandInTest, StagesAndOptionsEachCompilerAccepts)
{
    const QString compute = QStringLiteral("#version 310 es\nlayout(local_size_x = 8) in;\nvoid main() {}\n");
    struct Case
    {
        const char* compiler;
        QString source;
        const char* args;
        bool accepted;
    } cases[] = {
        {"ESSLCompiler_Tarsk", compute, "-c", true},
        {"ESSLCompiler_Mk1", compute, "-c", false},
        {"ESSLCompiler_Tarsk", compute, "-rs", false},
        {"ESSLCompiler_Tarsk", compute, "-fs", false},
        {"ESSLCompiler_Mk1b", QString::fromLatin1(c_es100Vertex), "-v -disasm", false},
        {"ESSLCompiler_Tarsk", QString::fromLatin1(c_es100Vertex), "-v -perfsim", false},
        {"ESSLCompiler_Tarsk", QString::fromLatin1(c_es100Vertex), "-x", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.compiler) + " " + c.args);
        clearOutputs();
        const SRun r = run(c.compiler, c.source, QString::fromLatin1(c.args));
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.exitCode == 0, c.accepted) << r.output.toStdString();
        EXPECT_TRUE(outputs().isEmpty());
    }
}

// The command is built by hand because run() would create the source file first. With no file
// there is no position to report, so the message keeps its ERROR: prefix but must not carry a
// location such as 0:6 after it.
TEST_F(StandInTest, MissingSourceIsAnErrorWithoutLine)
{
    const QString command = getPathToExecutable(QStringLiteral("ESSLCompiler_Tarsk")) + " \"" +
                            m_scratch.path(QStringLiteral("absent.tmp")) + "\" \"" + base() +
                            "\" -v -profile";
    CCompilerSpawner spawner;
    // Starts at 0, so the check for a non-zero code below also proves that DoCompile filled it in.
    int exitCode = 0;
    QString output;
    EXPECT_EQ(spawner.DoCompile(command, &exitCode, &output, nullptr), 0);
    EXPECT_NE(exitCode, 0);
    EXPECT_TRUE(output.startsWith(QStringLiteral("ERROR: ")));
    EXPECT_FALSE(QRegularExpression(QStringLiteral("ERROR: (\\d+):(\\d+)")).match(output).hasMatch());
}
