// Effects and single shaders compiled through the three offered
// configurations and the stand-in compilers, with the system temporary folder
// pointed at an empty folder that must stay empty.

#include "compilers/AvailableCompilers.h"
#include "compilers/CCompiler.h"
#include "compilers/ICompilerConfiguration.h"

#include "support/CompilerTestSupport.h"
#include "support/EffectText.h"

#include <QDir>

#include <gtest/gtest.h>

namespace
{

// Drives CCompiler through the real configurations. One runCompile on an effect emits
// sig_compileFinished once for each shader, so the tests read m_results for effects and can use
// the returned output for a single shader. m_results keeps growing within a test, so a loop has to
// clear it before each compile.
class EndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.isValid());
        // The tests read m_results as soon as runCompile returns, with no event loop in between,
        // so they rely on each signal arriving during the call.
        QObject::connect(&m_compiler, &CCompiler::sig_compileFinished,
                         [this](const CompileOutput& output) { m_results.append(output); });
    }
    void TearDown() override
    {
        // Checked after every test, including those that expect a failed compile; the message
        // lists whatever was left behind.
        EXPECT_TRUE(m_scratch.leftovers().isEmpty()) << m_scratch.leftovers().join(' ').toStdString();
    }

    // configuration indexes availableCompilers(), 0 to 2 here. kind is cast unchecked to
    // ShaderStage: the tests pass 10 for a whole effect, 1 for a vertex shader, 2 for a fragment
    // shader and 0 for a kind that must fail.
    CompileOutput compile(int configuration, int kind, const QString& source,
                          const QHash<QString, QVariant>& options)
    {
        CompileInputData input;
        // An arbitrary number that must come back in each result, which shows that results can be
        // matched to their request.
        input.id = 77;
        input.kind = static_cast<CompilerWisdom::ShaderStage>(kind);
        input.source = source;
        input.options = options;
        return m_compiler.runCompile(CompilerWisdom::availableCompilers().at(configuration)->getInstance(),
                                     input);
    }

    moxtest::ScratchArea m_scratch;
    CCompiler m_compiler;
    QList<CompileOutput> m_results;
};

const QHash<QString, QVariant> c_editorOptions = {{"profile", true}};

// First and last effect-file line of each shader's code.
const int c_codeLines[3][2] = {{9, 16}, {23, 29}, {36, 43}};

} // namespace

TEST_F(EndToEndTest, EffectThroughEveryConfiguration)
{
    // Indexed like availableCompilers(), so the order here must follow that list.
    const char* versions[] = {"HUL rev 1 1.4.0", "HUL rev 2 1.9.0@3512", "Tarsk 2.9.0@1204"};
    for (int c = 0; c < 3; ++c)
    {
        SCOPED_TRACE(versions[c]);
        m_results.clear();
        compile(c, 10, moxtest::effectText(), c_editorOptions);
        // Guards the indexing below: one result for each shader, in the order of the names.
        ASSERT_EQ(m_results.size(), 3);
        const char* names[] = {"VertA", "VertB", "Frag"};
        for (int i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(names[i]);
            const CompileOutput& r = m_results[i];
            EXPECT_TRUE(r.success) << r.log.toStdString();
            EXPECT_EQ(r.id, 77);
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_EQ(r.shaderName, QString::fromLatin1(names[i]));
            EXPECT_TRUE(r.markedLines.isEmpty());
            // Without this an empty lineCycles would pass the loop below unchecked.
            ASSERT_FALSE(r.lineCycles.isEmpty());
            for (auto it = r.lineCycles.begin(); it != r.lineCycles.end(); ++it)
            {
                EXPECT_GE(r.firstLine + it.key(), c_codeLines[i][0]);
                EXPECT_LE(r.firstLine + it.key(), c_codeLines[i][1]);
            }
            ASSERT_FALSE(r.profileRows.isEmpty());
            EXPECT_EQ(r.profileRows[0],
                      qMakePair(QStringLiteral("Compiler version: "), QString::fromLatin1(versions[c])));
            EXPECT_EQ(r.profileRows.last().first, QStringLiteral("Per-line Cycle Estimate Total: "));
        }
        // The older generation adds its figures between version and profile rows.
        if (c < 2)
        {
            EXPECT_EQ(m_results[2].profileRows[1].first, QStringLiteral("Emulated Cycles: "));
        }
    }
}

TEST_F(EndToEndTest, PlantedErrorLandsOnItsEffectLine)
{
    QStringList lines = moxtest::effectLines();
    lines[13] = QStringLiteral("    uv = inVertex.xyz;"); // effect-file line 14
    for (int c = 0; c < 3; ++c)
    {
        SCOPED_TRACE(c);
        m_results.clear();
        compile(c, 10, moxtest::effectText(lines), c_editorOptions);
        ASSERT_EQ(m_results.size(), 3);
        const CompileOutput& broken = m_results[0];
        // A broken shader is no success: the newer compiler ends with a non-zero
        // status, and the older ones write no profile for it.
        EXPECT_FALSE(broken.success);
        EXPECT_NE(broken.exitCode, 0);
        EXPECT_EQ(broken.firstLine, 8);
        ASSERT_FALSE(broken.markedLines.isEmpty()) << broken.log.toStdString();
        for (unsigned int mark : broken.markedLines)
        {
            // A mark packs flag bits and a line number into one value. With the line bits cleared
            // exactly the error flag must remain, so a mark carrying another flag fails.
            EXPECT_EQ(mark & ~CompileOutput::c_lineMask, CompileOutput::c_errorFlag);
            // With firstLine 8, the mark's line has to be 6.
            EXPECT_EQ(broken.firstLine + static_cast<int>(mark & CompileOutput::c_lineMask), 14);
        }
        EXPECT_TRUE(broken.lineCycles.isEmpty());
        // One broken shader must not stop or spoil the others in the effect.
        EXPECT_TRUE(m_results[1].success);
        EXPECT_TRUE(m_results[2].success);
    }
}

TEST_F(EndToEndTest, ValidationCompilesWithoutOptions)
{
    const QStringList lines = moxtest::effectLines();
    const QString vertex = lines.mid(8, 8).join('\n');
    const QString fragment = lines.mid(35, 8).join('\n');
    for (int c = 0; c < 3; ++c)
    {
        SCOPED_TRACE(c);
        m_results.clear();
        const CompileOutput v = compile(c, 1, vertex, {});
        const CompileOutput f = compile(c, 2, fragment, {});
        ASSERT_EQ(m_results.size(), 2);
        // Without profiling the older compilers write no profile, so only the
        // newer one's results are successes; every one of them compiled cleanly.
        EXPECT_EQ(v.success, c == 2) << v.log.toStdString();
        EXPECT_EQ(f.success, c == 2) << f.log.toStdString();
        EXPECT_EQ(v.exitCode, 0) << v.log.toStdString();
        EXPECT_EQ(f.exitCode, 0) << f.log.toStdString();
        EXPECT_TRUE(v.markedLines.isEmpty());
        // A shader compiled alone has no effect text before it, so its line numbers need no shift.
        EXPECT_EQ(v.firstLine, 0);
        EXPECT_TRUE(v.lineCycles.isEmpty());
        if (c == 2)
        {
            EXPECT_EQ(f.profileRows.size(), 1);
        }
    }
    // A kind no configuration compiles.
    const CompileOutput plain = compile(2, 0, vertex, {});
    EXPECT_FALSE(plain.success);
}

TEST_F(EndToEndTest, DisassemblyThroughTarsk)
{
    const CompileOutput r =
        compile(2, 2, moxtest::longFragmentShader(), {{"disasm", true}, {"profile", true}});
    EXPECT_TRUE(r.success) << r.log.toStdString();
    EXPECT_EQ(r.disassemblyTitle, QStringLiteral("Disassembly"));
    EXPECT_FALSE(r.disassembly.contains(QStringLiteral("Constant Calculations")));
    EXPECT_TRUE(r.disassembly.contains(QStringLiteral("sample")));
    QStringList labels;
    for (const auto& row : r.profileRows)
        labels.append(row.first);
    // Compares the whole list, so an added, missing or reordered row fails.
    EXPECT_EQ(labels, (QStringList{"Compiler version: ", "Global ALU Instructions: ",
                                   "Per-line Cycle Estimate Total: ", "Performance estimate (Best)",
                                   "Performance estimate (Worst)", "Ratio between cycles and instructions"}));
    EXPECT_GT(r.lineCycles.size(), 50);
}

TEST_F(EndToEndTest, CompilerThatCannotRunFails)
{
    // Nothing creates this file, so the process cannot start.
    const CompileOutput r = compile(2, 1, QStringLiteral("void main() {}"),
                                    {{"customPath", m_scratch.path(QStringLiteral("absent"))}});
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.processResult, 1);
    // The reason in this text is looked up from the path when called; the path is still absent
    // here, so it matches the one in the log.
    EXPECT_EQ(r.log, QStringLiteral("Process failed to execute\n") +
                         compilerCannotStartText(m_scratch.path(QStringLiteral("absent"))) + '\n');
    EXPECT_EQ(r.noAnswer(), CompileOutput::ENoAnswer::FailedToStart);
}
