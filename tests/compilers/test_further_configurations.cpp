// The configurations the program offers nobody (OpenCL, driver kit, the two
// reference validators): command lines and output files against the recording
// fake, and the validators end to end against the real glslangValidator.

#include "compilers/AvailableCompilers.h"
#include "compilers/CCompiler.h"
#include "compilers/CDdkCompilerFrontend.h"
#include "compilers/CKhronosRayCompiler.h"
#include "compilers/CKhronosReferenceCompiler.h"
#include "compilers/CTarskOclCompiler.h"
#include "compilers/CompilerTempDirectory.h"
#include "compilers/KhronosReference.h"

#include "support/CompilerTestSupport.h"
#include "support/FakeCompilerFixture.h"
#include "support/TestConfiguration.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

using moxtest::FakeCompilerTest;

namespace
{

using Rows = QList<QPair<QString, QString>>;
using Marks = QSet<unsigned int>;
const unsigned int E = CompileOutput::c_errorFlag;
const unsigned int W = CompileOutput::c_warningFlag;

const QString c_fake = QStringLiteral("mox_fake_compiler");

// The full path of the fake beside the tests, for the "customPath" option. The bare name in c_fake
// is what the configurations are constructed with.
QString fakePath()
{
    return moxtest::binDir() + "/mox_fake_compiler";
}

// Opens the refused-kind message to the tests.
struct SKindMessage : ICompilerConfiguration
{
    using ICompilerConfiguration::unsupportedKindMessage;
};

// The kinds each configuration must refuse without a run.
void expectKindsRefused(ICompilerConfiguration& config, std::initializer_list<int> kinds)
{
    // Runs executeCompile directly, without the processing step, because the refusal has to come
    // from that call: it returns false, and its log is the refused-kind message for that same
    // number.
    for (int kind : kinds)
    {
        SCOPED_TRACE(kind);
        CompileInputData input;
        // The number is cast unchecked, so values outside the kinds a configuration knows, such as
        // 0 or 11, reach it as they would from a faulty request.
        input.kind = static_cast<CompilerWisdom::ShaderStage>(kind);
        CompileIntermediates intermediates;
        EXPECT_FALSE(config.executeCompile(input, &intermediates));
        EXPECT_EQ(intermediates.log, SKindMessage::unsupportedKindMessage(kind));
        // Empty compiler output goes with a refusal made before the fake was started.
        EXPECT_TRUE(intermediates.compilerOutput.isEmpty());
        moxtest::removeListed(config);
    }
}

} // namespace

TEST_F(FakeCompilerTest, FurtherConfigurationsStayOutOfTheOfferedList)
{
    const auto& list = CompilerWisdom::availableCompilers();
    // The exact count is asserted as well, so adding an offered configuration means updating this
    // number.
    ASSERT_EQ(list.size(), 3);
    for (const ICompilerConfiguration* entry : list)
    {
        // A dynamic_cast of a pointer gives null for another class instead of throwing, and it
        // also matches classes derived from the one named. Null for each of the four therefore
        // rules out subclasses too.
        EXPECT_EQ(dynamic_cast<const CTarskOclCompiler*>(entry), nullptr);
        EXPECT_EQ(dynamic_cast<const CDdkCompilerFrontend*>(entry), nullptr);
        EXPECT_EQ(dynamic_cast<const CKhronosReferenceCompiler*>(entry), nullptr);
        EXPECT_EQ(dynamic_cast<const CKhronosRayCompiler*>(entry), nullptr);
    }
    // Each copy is of its own class and keeps the constructor's texts.
    const std::unique_ptr<ICompilerConfiguration> configs[] = {
        std::make_unique<CTarskOclCompiler>("ocl", c_fake),
        std::make_unique<CDdkCompilerFrontend>("ddk", c_fake),
        std::make_unique<CKhronosReferenceCompiler>("ref", c_fake),
        std::make_unique<CKhronosRayCompiler>("ray", c_fake)};
    for (const auto& config : configs)
    {
        // getInstance hands over a raw pointer that the caller owns, so the unique_ptr takes it at
        // once and deletes the copy at the end of the round.
        const std::unique_ptr<ICompilerConfiguration> copy(config->getInstance());
        // typeid on the dereferenced pointers compares the dynamic types. A class that merely
        // inherited getInstance from a parent would hand out the parent's type and fail here.
        EXPECT_EQ(typeid(*copy), typeid(*config));
        EXPECT_EQ(copy->getName(), config->getName());
        EXPECT_EQ(copy->getExecutable(), c_fake);
    }
    // Indexes follow the array above: 1 is the driver kit, 2 the reference validator and 0 the
    // OpenCL compiler.
    EXPECT_TRUE(configs[1]->getVersionStr(true).isEmpty());
    EXPECT_TRUE(configs[2]->getVersionStr(false).isEmpty());
    // The version text is made from two pieces of this banner, "Tarsk" and "2.1@77", joined by one
    // blank. The words "Compiler for" and "Version" are dropped.
    setEnv("MOX_FAKE_BANNER", "Compiler for Tarsk. Version 2.1@77");
    EXPECT_EQ(configs[0]->getVersionStr(true), QStringLiteral("Tarsk 2.1@77"));
}

TEST_F(FakeCompilerTest, OpenClCommandLineAndOutputFiles)
{
    // Tells the fake to look for the source in its last argument. The OpenCL command line puts the
    // flags first, unlike the driver kit's, which starts with the source.
    setEnv("MOX_FAKE_SOURCE_LAST", "1");
    // A zero instruction count is still listed, unlike the shader compilers' profile.
    fakeOutputFile("MOX_FAKE_PROF", "prof",
                   "line: 3, count: 4\nline: 3, count: 6\nALU generated instructions = 0\n"
                   "Total consumed cycles = 9\nNumber of constant registers used: 2\n"
                   "Number of unified store registers used: 16\n"
                   "Number of local memory registers used (compile time known): 5\n");
    // The length is given because the text holds a NUL: 11 bytes of "mad r0, r1\n", the NUL and 8
    // bytes of "trailing" make 20. Without it the array would end at the NUL, and the test could
    // not show that the disassembly is cut there.
    fakeOutputFile("MOX_FAKE_DISASM", "disasm", QByteArray("mad r0, r1\n\0trailing", 20));
    // The rows are compared as a list, so their order counts as well as their texts. The labels
    // are the configuration's own, not the words of the profile: "Total consumed cycles = 9"
    // becomes the second row.
    const Rows allRows = {{"Global ALU Instructions: ", "0"},
                          {"Per-line Cycle Estimate Total: ", "9"},
                          {"Constant registers:", "2"},
                          {"Spill area size in bytes:", "16"},
                          {"Local memory registers:", "5"}};
    struct Case
    {
        const char* name;
        QHash<QString, QVariant> options;
        QStringList flags;
        bool success;
        QMap<int, int> cycles;
        Rows rows;
        const char* disassembly;
    } cases[] = {
        {"profile_and_disasm_reads_profile_only",
         {{"profile", true}, {"disasm", true}},
         {"-profile", "-disasm"},
         true,
         {{3, 6}},
         allRows,
         ""},
        {"disasm", {{"disasm", true}}, {"-disasm"}, true, {}, {}, "mad r0, r1\n"},
        {"nothing_asked", {{"profile", false}}, {}, true, {}, {}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A configuration is made for each case, so neither options nor listed files of an earlier
        // case can show up in a later one.
        CTarskOclCompiler config(QStringLiteral("ocl"), c_fake);
        const moxtest::SCompileRun run = moxtest::compileOnce(config, request(9, c.options));
        ASSERT_TRUE(run.executed);
        const QString source = run.intermediates.tempDirectory + run.intermediates.tempBaseName + ".tmp";
        // The whole argument list is compared, order included. For the "disasm" case it is
        // "-disasm" followed by the source path, and with nothing asked it is the source path
        // alone.
        EXPECT_EQ(lastRun(), c.flags + QStringList{source});
        // The fake's copy shows that the source was completely written to disk before the compiler
        // started.
        EXPECT_EQ(moxtest::readFile(file("source-copy")), QByteArray("void main() {}\n"));
        EXPECT_EQ(run.output.success, c.success);
        EXPECT_EQ(run.output.lineCycles, c.cycles);
        EXPECT_EQ(run.output.profileRows, c.rows);
        EXPECT_EQ(run.output.disassembly, QString::fromLatin1(c.disassembly));
        // Every file the compiler was asked to write is listed for removal.
        for (const char* extension : {".prof", ".disasm"})
        {
            // The extension is added to the full source name, giving a name ending in ".tmp.prof",
            // not in place of ".tmp". The check for existence is needed because a case that did
            // not ask for a file has none to list.
            if (QFileInfo::exists(source + extension))
            {
                EXPECT_TRUE(config.tempFiles().contains(source + extension)) << extension;
            }
        }
        moxtest::removeListed(config);
    }
}

TEST_F(FakeCompilerTest, OpenClFailures)
{
    setEnv("MOX_FAKE_SOURCE_LAST", "1");
    // One configuration serves the whole test, so the later runs also show that an earlier failure
    // does not stick to it.
    CTarskOclCompiler config(QStringLiteral("ocl"), c_fake);

    // Diagnostics mark the second number of each message; the greedy lead
    // leaves the first one only its last digit, which is not used.
    fakeStdout("k.cl:14:3: error: bad token\nk.cl:20:3: error: again\nk.cl:22:8: warning: unused\n"
               "k.cl:1:9: error: more\n");
    moxtest::SCompileRun run = moxtest::compileOnce(config, request(9));
    EXPECT_EQ(run.output.markedLines, (Marks{3 | E, 9 | E, 8 | W}));
    EXPECT_FALSE(run.output.success) << "a kernel with errors is no success";
    // The log is the compiler's text unchanged, with no status line added, since messages were
    // printed.
    EXPECT_EQ(run.output.log, QString::fromLatin1(moxtest::readFile(file("stdout"))));
    moxtest::removeListed(config);

    // The output file asked for was not written.
    fakeStdout("");
    // This test sets neither MOX_FAKE_PROF nor MOX_FAKE_DISASM, so the option asks for a file that
    // does not appear. That alone has to fail the result, as the fake prints no error here.
    for (const char* option : {"profile", "disasm"})
    {
        SCOPED_TRACE(option);
        run = moxtest::compileOnce(config, request(9, {{option, true}}));
        EXPECT_FALSE(run.output.success);
        EXPECT_TRUE(run.output.disassemblyTitle.isEmpty());
        moxtest::removeListed(config);
    }
    // A non-zero exit without diagnostics.
    fakeExit("3");
    run = moxtest::compileOnce(config, request(9));
    EXPECT_FALSE(run.output.success);
    moxtest::removeListed(config);

    // An empty custom path leaves nothing to run; the kind is never consulted.
    CompileIntermediates intermediates;
    // The configuration was made with an executable name, but a custom path that is present and
    // empty takes precedence over it, so there is no falling back to c_fake.
    EXPECT_FALSE(config.executeCompile(request(9, {{"customPath", QString()}}), &intermediates));
    EXPECT_EQ(intermediates.log, QStringLiteral("No path to execute"));
    moxtest::removeListed(config);
    // The status 3 set above stays in force until replaced, and the successful run below needs a
    // clean exit.
    fakeExit("0");
    // Kind 1 is a vertex shader, which the driver kit and validators treat as a stage of its own.
    // The OpenCL configuration runs it like any other request, and the full path in "customPath"
    // is what gets executed.
    run = moxtest::compileOnce(config, request(1, {{"customPath", fakePath()}}));
    EXPECT_TRUE(run.output.success) << run.output.log.toStdString();
    moxtest::removeListed(config);
}

TEST_F(FakeCompilerTest, DriverKitCommandLines)
{
    // The profile is supplied for the whole loop because "-profile" is on every driver kit command
    // line in it, whatever the options say.
    fakeOutputFile("MOX_FAKE_PROF", "prof", "line: 1, count: 2\nTotal consumed cycles = 2\n");
    // Indexed by kind - 1, so kind 1 takes "-v" and kind 4 takes "-g". The order of this table has
    // to follow the numbering of the kinds.
    const char* flags[] = {"-v", "-f", "-c", "-g", "-te", "-tc"};
    CDdkCompilerFrontend config(QStringLiteral("ddk"), c_fake);
    for (int kind = 1; kind <= 6; ++kind)
    {
        SCOPED_TRACE(kind);
        // Options are neither read nor kept.
        const moxtest::SCompileRun run =
            moxtest::compileOnce(config, request(kind, {{"profile", false}, {"customPath", "/nowhere"}}));
        const QString base = run.intermediates.tempDirectory + run.intermediates.tempBaseName;
        // The source comes first here, then the output name, which is the same path without
        // ".tmp", then the stage flag. Had the options been read, "-profile" would be missing and
        // the path "/nowhere" would have kept the fake from running.
        EXPECT_EQ(lastRun(),
                  (QStringList{base + ".tmp", base, flags[kind - 1], "-profile", "-corecfg", "1.82.4.5"}));
        EXPECT_TRUE(run.output.success);
        EXPECT_EQ(run.output.lineCycles, (QMap<int, int>{{1, 2}}));
        moxtest::removeListed(config);
    }
    // Together with the loop above this covers kinds 0 to 10: 1 to 6 have a stage flag, the rest
    // are refused.
    expectKindsRefused(config, {0, 7, 8, 9, 10});

    // Diagnostics as the shader compilers print them; a missing profile fails.
    fakeStdout("ERROR: 0:4: 'x' : undeclared identifier\nWARNING: 0:2: unused\n");
    moxtest::SCompileRun run = moxtest::compileOnce(config, request(5));
    // The second number of "0:4" is the line, the first is not part of the mark. The run fails
    // although the profile file is still being written, so the error message alone decides it.
    EXPECT_EQ(run.output.markedLines, (Marks{4 | E, 2 | W}));
    EXPECT_FALSE(run.output.success);
    moxtest::removeListed(config);
    fakeStdout("");
    // The variable set at the top would otherwise still make the fake write a profile, and the run
    // below would succeed.
    unsetEnv("MOX_FAKE_PROF");
    run = moxtest::compileOnce(config, request(5));
    EXPECT_FALSE(run.output.success);
    moxtest::removeListed(config);

    // An empty executable name is caught when compiling, not when constructing, and gives the same
    // message as an empty custom path does for OpenCL.
    CDdkCompilerFrontend unnamed(QStringLiteral("ddk"), QString());
    CompileIntermediates intermediates;
    EXPECT_FALSE(unnamed.executeCompile(request(1), &intermediates));
    EXPECT_EQ(intermediates.log, QStringLiteral("No path to execute"));
    moxtest::removeListed(unnamed);
}

TEST_F(FakeCompilerTest, ValidatorCommandLines)
{
    setEnv("MOX_FAKE_SOURCE_LAST", "1");
    // The options steer two independent parts of the command line: "-H -o BIN" appears when
    // "asSpirv" is true, and "-D" appears unless "asGlsl" is true. An option set to false counts
    // as one left out, as "glsl_only" shows with "asSpirv".
    struct Case
    {
        const char* name;
        int kind;
        QHash<QString, QVariant> options;
        QStringList before; // arguments before the stage; "BIN" stands for the module path
        const char* word;
    } cases[] = {
        {"ray_without_options", 7, {}, {"-D"}, "ray"},
        {"spirv_reads_hlsl", 1, {{"asSpirv", true}}, {"-H", "-o", "BIN", "-D"}, "vert"},
        {"spirv_and_glsl", 2, {{"asSpirv", true}, {"asGlsl", true}}, {"-H", "-o", "BIN"}, "frag"},
        {"glsl_only", 3, {{"asGlsl", true}, {"asSpirv", false}}, {}, "comp"},
        {"geometry", 4, {}, {"-D"}, "geom"},
        {"tessellation_evaluation", 5, {}, {"-D"}, "tese"},
        {"tessellation_control", 6, {}, {"-D"}, "tesc"},
        {"frame", 8, {}, {"-D"}, "frame"},
    };
    CKhronosReferenceCompiler reference(QStringLiteral("ref"), c_fake);
    CKhronosRayCompiler ray(QStringLiteral("ray"), c_fake);
    // Both pointers are cast to the base class because the braced list needs a single element
    // type. The same table is run for both configurations, which are expected to build identical
    // command lines.
    for (ICompilerConfiguration* config :
         {static_cast<ICompilerConfiguration*>(&reference), static_cast<ICompilerConfiguration*>(&ray)})
    {
        SCOPED_TRACE(config->getName().toStdString());
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            CompileIntermediates intermediates;
            // Only the compile step is run, so the command line is judged apart from how the
            // output is read. That part is covered by KhronosReferenceOutput.
            ASSERT_TRUE(config->executeCompile(request(c.kind, c.options), &intermediates));
            // The source name ends in a full stop; the module goes beside it.
            EXPECT_TRUE(intermediates.tempBaseName.endsWith('.'));
            EXPECT_FALSE(intermediates.tempBaseName.endsWith(".."));
            const QString source = intermediates.tempDirectory + intermediates.tempBaseName;
            QStringList expected = c.before;
            // The source name already ends in a full stop, so the module's name has two of them,
            // as in "name..bin". The replacement works on substrings, so no other expected
            // argument may contain "BIN".
            expected.replaceInStrings(QStringLiteral("BIN"), source + ".bin");
            // The stage word and the source close the list in that order. "spirv_and_glsl" thus
            // becomes -H -o with the module path, then -S frag and the source.
            expected << "-S" << c.word << source;
            EXPECT_EQ(lastRun(), expected);
            EXPECT_EQ(moxtest::readFile(file("source-copy")), QByteArray("void main() {}\n"));
            moxtest::removeListed(*config);
        }
        // Kinds 7 and 8 are missing from this list because the validators do pass them on, as
        // "ray" and "frame". The driver kit refuses both.
        expectKindsRefused(*config, {0, 9, 10, 11});
    }

    CKhronosReferenceCompiler unnamed(QStringLiteral("ref"), QString());
    CompileIntermediates intermediates;
    EXPECT_FALSE(unnamed.executeCompile(request(1), &intermediates));
    EXPECT_EQ(intermediates.log, QStringLiteral("No path to execute"));
    moxtest::removeListed(unnamed);

    // The temporary directory is a setting shared by the whole program, not by one configuration,
    // so it has to be put back at the end of this test or later tests would fail to create their
    // files.
    CompilerWisdom::setTempDirectory(m_scratch.path(QStringLiteral("no/such/folder")));
    EXPECT_FALSE(reference.executeCompile(request(1), &intermediates));
    // The intermediates still carry "No path to execute" from the run before. Comparing the whole
    // text shows that the log is replaced, not appended to.
    EXPECT_EQ(intermediates.log, QStringLiteral("Failed to create temporary file for compile\n"
                                                "Please check the temporary file path in preferences"));
    // A source that could not be created must not be listed, and nothing from the runs in the loop
    // may be left in the list either.
    EXPECT_TRUE(reference.tempFiles().isEmpty());
    CompilerWisdom::setTempDirectory(QString());
}

// Calls the output functions directly with made-up intermediates, so no process runs and no file
// is needed. The exit code decides between success and failure, and the text decides the log, the
// disassembly and the marks.
TEST(KhronosReferenceOutput, ByExitCode)
{
    const QString folder = QStringLiteral("/tmp/rovuzuv_ab/");
    const QString name = QStringLiteral("rovuzuv_0x.");
    // Stands for the source path that the validator prints as its first line. In the expected logs
    // the path is gone but its line feed remains, hence the empty line after the verdict.
    const QString banner = folder + name + "\n";
    struct Case
    {
        const char* name;
        int exitCode;
        bool asSpirv;
        QString output;
        bool success;
        QString log;
        QString disassembly;
        Marks marked;
    } cases[] = {
        {"success_with_module",
         0,
         true,
         banner + "warning text\n// Module Version 10000\n; code\n",
         true,
         "Compile success.\n\nwarning text\n",
         "// Module Version 10000\n; code\n",
         {}},
        {"success_module_not_asked",
         0,
         false,
         banner + "// Module Version 10000\n",
         true,
         "Compile success.\n\n",
         "",
         {}},
        {"success_without_marker",
         0,
         true,
         banner + "done\n",
         true,
         "Compile success.\n\ndone\n",
         banner + "done\n",
         {}},
        {"success_single_line", 0, false, "no line feed", true, "Compile success.\nno line feed", "", {}},
        // The path of the temporary file goes from every message.
        {"errors",
         2,
         true,
         banner + "ERROR: " + folder + name +
             ":3: 'location' : missing\nERROR: 0:7: 'x' : undeclared\n"
             "ERROR: 0:7: '' : compilation terminated\nERROR: 3 compilation errors.\n",
         false,
         "Compile failed.\n\nERROR:3: 'location' : missing\nERROR: 0:7: 'x' : undeclared\n"
         "ERROR: 0:7: '' : compilation terminated\nERROR: 3 compilation errors.\n",
         "",
         {3 | E, 7 | E}},
        // A refused command line: the reason is the first line, kept.
        {"refused",
         1,
         true,
         "glslangValidator: Error: unable to open input file\n",
         false,
         "Compile failed.\nglslangValidator: Error: unable to open input file\n",
         "",
         {}},
        {"link_failure",
         3,
         false,
         banner + "ERROR: Linking fragment stage: Missing entry point\n",
         false,
         "Compile failed.\n\nERROR: Linking fragment stage: Missing entry point\n",
         "",
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CompileIntermediates intermediates;
        intermediates.exitCode = c.exitCode;
        intermediates.tempDirectory = folder;
        intermediates.tempBaseName = name;
        intermediates.compilerOutput = c.output;
        CompileOutput output;
        khronosReferenceProcessOutput({{"asSpirv", c.asSpirv}}, intermediates, &output);
        EXPECT_EQ(khronosReferenceSucceeded(intermediates), c.success);
        EXPECT_EQ(output.log, c.log);
        EXPECT_EQ(output.disassembly, c.disassembly);
        // The title and the disassembly come together: one is empty exactly when the other is.
        EXPECT_EQ(output.disassemblyTitle.isEmpty(), c.disassembly.isEmpty());
        EXPECT_EQ(output.markedLines, c.marked);
        // The exit code in the intermediates is not copied to the output, which keeps 0 even where
        // the case ends with 1, 2 or 3.
        EXPECT_EQ(output.exitCode, 0);
        EXPECT_TRUE(output.profileRows.isEmpty());
    }
}

// The reference validator against Debian's glslangValidator, linked beside the
// tests. It reads HLSL unless told "asGlsl", and -H needs Vulkan-style GLSL.
class ValidatorEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so a machine without the validator
        // reports a skip and not a failure. TearDown still runs after it.
        if (!QFileInfo(moxtest::binDir() + "/glslangValidator").isExecutable())
            GTEST_SKIP() << "glslangValidator is not linked beside the tests";
        ASSERT_TRUE(m_scratch.isValid());
    }
    void TearDown() override
    {
        EXPECT_TRUE(m_scratch.leftovers().isEmpty()) << m_scratch.leftovers().join(' ').toStdString();
    }
    // Passes a copy to runCompile, which takes ownership of what it gets and deletes it. The
    // caller's configuration stays const and can serve the next case.
    CompileOutput compile(const ICompilerConfiguration& config, int kind, const char* source,
                          const QHash<QString, QVariant>& options)
    {
        CompileInputData input;
        input.kind = static_cast<CompilerWisdom::ShaderStage>(kind);
        input.source = QString::fromLatin1(source);
        input.options = options;
        return m_compiler.runCompile(config.getInstance(), input);
    }

    moxtest::ScratchArea m_scratch;
    CCompiler m_compiler;
};

TEST_F(ValidatorEndToEnd, ExitCodesOfTheRealValidator)
{
    const char* vulkanFragment = "#version 310 es\nprecision mediump float;\n"
                                 "layout(location = 0) out vec4 c;\nvoid main() { c = vec4(1.0); }\n";
    const char* esFragment =
        "#version 310 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
    const char* brokenFragment = "#version 310 es\nvoid main() { x = 1; }\n";
    const QHash<QString, QVariant> glsl = {{"asGlsl", true}};
    const QHash<QString, QVariant> spirv = {{"asGlsl", true}, {"asSpirv", true}};
    struct Case
    {
        const char* name;
        int kind;
        const char* source;
        QHash<QString, QVariant> options;
        bool success;
        const char* logStart;
        Marks marked;
    } cases[] = {
        {"glsl_compiles", 2, esFragment, glsl, true, "Compile success.\n", {}},
        {"glsl_error", 2, brokenFragment, glsl, false, "Compile failed.\n", {2 | E}},
        {"module_listed", 2, vulkanFragment, spirv, true, "Compile success.\n", {}},
        // Under -H the messages name the source file, which the log drops.
        {"module_error_names_file", 2, esFragment, spirv, false, "Compile failed.\n", {3 | E}},
        // No stage "ray" and no HLSL without SPIR-V: the validator refuses.
        {"ray_refused", 7, esFragment, {}, false, "Compile failed.\n", {}},
        {"hlsl_without_spirv_refused", 2, esFragment, {}, false, "Compile failed.\n", {}},
    };
    // Made with a bare program name, so these cases also cover finding the validator beside the
    // tests.
    const CKhronosReferenceCompiler reference(QStringLiteral("Reference"),
                                              QStringLiteral("glslangValidator"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CompileOutput r = compile(reference, c.kind, c.source, c.options);
        EXPECT_EQ(r.success, c.success) << r.log.toStdString();
        // Only the first line is fixed, since what follows is the real validator's wording and may
        // differ between its releases.
        EXPECT_TRUE(r.log.startsWith(QString::fromLatin1(c.logStart))) << r.log.toStdString();
        EXPECT_EQ(r.markedLines, c.marked) << r.log.toStdString();
        // "rovuzuv_" begins the names of the temporary files, so its absence shows that the path
        // was removed from every message. The module text belongs in the disassembly and not in
        // the log.
        EXPECT_FALSE(r.log.contains(QStringLiteral("rovuzuv_"))) << r.log.toStdString();
        EXPECT_FALSE(r.log.contains(QStringLiteral("// Module Version")));
        // The names are wrapped in QByteArray so that the text is compared and not the address of
        // the literal. Renaming a case in the table would silently switch these extra checks off.
        if (QByteArray(c.name) == "module_listed")
        {
            EXPECT_TRUE(r.disassembly.startsWith(QStringLiteral("// Module Version"))) << r.log.toStdString();
            EXPECT_EQ(r.disassemblyTitle, QStringLiteral("Human-readable SPIR-V output"));
        }
        if (QByteArray(c.name) == "module_error_names_file")
        {
            EXPECT_TRUE(r.log.contains(QStringLiteral("ERROR:3: 'location'"))) << r.log.toStdString();
        }
    }
}
