// What every compiler configuration makes of a compiler's exit status, against the recording
// fake: a compiler that ends with a non-zero status and prints nothing has its status said in
// the log, where a clean compile has none; one that prints messages shows them as they are.

#include "compilers/CDdkCompilerFrontend.h"
#include "compilers/CKhronosRayCompiler.h"
#include "compilers/CKhronosReferenceCompiler.h"
#include "compilers/CTarskOclCompiler.h"
#include "compilers/Mk1Compiler.h"
#include "compilers/Mk1bCompiler.h"
#include "compilers/Mk2Compiler.h"

#include "support/CompilerTestSupport.h"
#include "support/FakeCompilerFixture.h"
#include "support/TestConfiguration.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using moxtest::FakeCompilerTest;

namespace
{

const QString c_fake = QStringLiteral("mox_fake_compiler");

// One configuration as the pipeline drives it: how it is made, the kind of request it
// compiles, whether it names the source last, and a message in its compiler's own words that
// marks line 4 as an error. The offered configurations (made without a name) run the fake
// through the custom path; the others are made with it as their executable.
struct SConfigurationCase
{
    const char* name;
    std::function<std::unique_ptr<ICompilerConfiguration>()> make;
    int kind;
    bool sourceLast;
    const char* errorOnLine4;
    bool offered = false;
};

QHash<QString, QVariant> Options(const SConfigurationCase& c)
{
    if (c.offered)
        return {{QStringLiteral("customPath"), moxtest::binDir() + "/mox_fake_compiler"}};
    return {};
}

const SConfigurationCase c_configurations[] = {
    {"Mk1", [] { return std::make_unique<Mk1Compiler>(); }, 2, false,
     "ERROR: 0:4: 'x' : undeclared identifier\n", true},
    {"Mk1b", [] { return std::make_unique<Mk1bCompiler>(); }, 1, false,
     "ERROR: 0:4: 'x' : undeclared identifier\n", true},
    {"Mk2", [] { return std::make_unique<Mk2Compiler>(); }, 2, false,
     "ERROR: 0:4: 'x' : undeclared identifier\n", true},
    {"OpenCL", [] { return std::make_unique<CTarskOclCompiler>(QStringLiteral("ocl"), c_fake); }, 9, true,
     "k.cl:4:4: error: 'x' : undeclared identifier\n"},
    {"DriverKit", [] { return std::make_unique<CDdkCompilerFrontend>(QStringLiteral("ddk"), c_fake); }, 2,
     false, "ERROR: 0:4: 'x' : undeclared identifier\n"},
    {"Reference", [] { return std::make_unique<CKhronosReferenceCompiler>(QStringLiteral("ref"), c_fake); },
     2, true, "shader.frag\nERROR: shader.frag:4: 'x' : undeclared identifier\n"},
    {"Ray", [] { return std::make_unique<CKhronosRayCompiler>(QStringLiteral("ray"), c_fake); }, 7, true,
     "shader.ray\nERROR: shader.ray:4: 'x' : undeclared identifier\n"},
};

} // namespace

TEST_F(FakeCompilerTest, EveryConfigurationSaysAStatusThatCameWithoutMessages)
{
    const QString noMessages = QStringLiteral(" and gave no messages.\n");
    struct SRunCase
    {
        const char* name;
        bool withMessage;
        const char* exitCode;
    } runs[] = {
        {"silent_status_3", false, "3"},     {"silent_status_1", false, "1"},
        {"silent_status_255", false, "255"}, {"message_status_3", true, "3"},
        {"silent_status_0", false, "0"},     {"blank_lines_status_2", false, "2"},
    };
    for (const SConfigurationCase& config : c_configurations)
    {
        SCOPED_TRACE(config.name);
        if (config.sourceLast)
            setEnv("MOX_FAKE_SOURCE_LAST", "1");
        else
            unsetEnv("MOX_FAKE_SOURCE_LAST");
        for (const SRunCase& run : runs)
        {
            SCOPED_TRACE(run.name);
            const QByteArray message = run.withMessage ? QByteArray(config.errorOnLine4) : QByteArray();
            fakeStdout(run.name == std::string("blank_lines_status_2") ? QByteArray("\n \n") : message);
            fakeExit(run.exitCode);
            const std::unique_ptr<ICompilerConfiguration> configuration = config.make();
            const moxtest::SCompileRun result =
                moxtest::compileOnce(*configuration, request(config.kind, Options(config)));
            ASSERT_TRUE(result.executed) << result.intermediates.log.toStdString();
            ASSERT_EQ(result.intermediates.processResult, 0) << result.intermediates.log.toStdString();
            const QString log = result.output.log;
            const QString status =
                QStringLiteral("The compiler ended with status %1").arg(QString::fromLatin1(run.exitCode));
            const bool failed = run.exitCode != std::string("0");
            if (failed && !run.withMessage)
            {
                // Said once, as the log's last line, and with nothing marked.
                EXPECT_TRUE(log.endsWith(status + noMessages)) << log.toStdString();
                EXPECT_EQ(log.count(noMessages), 1) << log.toStdString();
                EXPECT_TRUE(result.output.markedLines.isEmpty());
            }
            else
            {
                EXPECT_FALSE(log.contains(noMessages)) << log.toStdString();
            }
            if (run.withMessage)
            {
                // The compiler's own words, and the mark on its line, as ever.
                EXPECT_TRUE(log.contains(QStringLiteral("'x' : undeclared identifier"))) << log.toStdString();
                EXPECT_EQ(result.output.markedLines, QSet<unsigned int>{4 | CompileOutput::c_errorFlag});
            }
            if (failed)
            {
                EXPECT_FALSE(result.output.success);
            }
            moxtest::removeListed(*configuration);
        }
    }
}
