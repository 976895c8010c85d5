#pragma once

#include "support/CompilerTestSupport.h"
#include "support/TestConfiguration.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace moxtest
{

/// Runs configurations against the recording fake compiler: the fake records
/// every command line and copies the source it was given; the system
/// temporary folder must be empty again when a test ends.
class FakeCompilerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.isValid());
        setEnv("MOX_FAKE_RECORD", file("record").toLocal8Bit());
        setEnv("MOX_FAKE_SOURCE_COPY", file("source-copy").toLocal8Bit());
        setEnv("MOX_FAKE_BANNER", "Fake compiler for Fake, Version 1.0@2");
    }
    void TearDown() override
    {
        m_env.clear();
        EXPECT_TRUE(m_scratch.leftovers().isEmpty()) << m_scratch.leftovers().join(' ').toStdString();
    }

    // One live setting per variable, so replacing one restores the original first.
    void setEnv(const char* name, const QByteArray& value)
    {
        m_env.erase(name);
        m_env[name] = std::make_unique<ScopedEnv>(name, value);
    }
    void unsetEnv(const char* name) { m_env.erase(name); }

    QString file(const char* name) const { return m_scratch.path(QString::fromLatin1(name)); }
    // Makes the fake print `text` on standard output.
    void fakeStdout(const QByteArray& text)
    {
        moxtest::writeFile(file("stdout"), text);
        setEnv("MOX_FAKE_STDOUT", file("stdout").toLocal8Bit());
    }
    // Makes the fake write `text` as <base>.prof or <base>.disasm.
    void fakeOutputFile(const char* variable, const char* name, const QByteArray& text)
    {
        moxtest::writeFile(file(name), text);
        setEnv(variable, file(name).toLocal8Bit());
    }
    void fakeExit(const QByteArray& code) { setEnv("MOX_FAKE_EXIT", code); }
    QStringList lastRun() const
    {
        // Runs without arguments are version queries.
        QList<QStringList> runs = moxtest::recordedRuns(file("record"));
        while (!runs.isEmpty() && runs.last().isEmpty())
            runs.removeLast();
        return runs.isEmpty() ? QStringList() : runs.last();
    }
    static CompileInputData request(int kind, const QHash<QString, QVariant>& options = {},
                                    const QString& source = QStringLiteral("void main() {}\n"))
    {
        CompileInputData input;
        input.id = 42;
        input.source = source;
        input.kind = static_cast<CompilerWisdom::ShaderStage>(kind);
        input.options = options;
        return input;
    }
    // Checks the three leading arguments against the files of the compile.
    void expectFileArguments(const QStringList& args, const CompileIntermediates& intermediates)
    {
        ASSERT_GE(args.size(), 3);
        const QString base = intermediates.tempDirectory + intermediates.tempBaseName;
        EXPECT_EQ(args[0], base + ".tmp");
        EXPECT_EQ(args[1], base);
        EXPECT_TRUE(intermediates.tempDirectory.startsWith(m_scratch.tempDir() + "/rovuzuv_"));
        EXPECT_TRUE(intermediates.tempBaseName.startsWith("rovuzuv_"));
    }

    // Runs `check` on a fresh configuration of each generation, newer first.
    static void forBothGenerations(const std::function<void(ICompilerConfiguration&)>& check)
    {
        CTestTarsk tarsk;
        CTestHul hul;
        for (ICompilerConfiguration* config :
             {static_cast<ICompilerConfiguration*>(&tarsk), static_cast<ICompilerConfiguration*>(&hul)})
        {
            SCOPED_TRACE(config->getName().toStdString());
            check(*config);
        }
    }

    // A kind the configuration cannot compile: no run, a message naming it, and
    // the private folder and source listed for removal.
    struct KindCase
    {
        int kind;
        const char* log;
    };
    void expectRefusedKind(ICompilerConfiguration& config, const KindCase& c)
    {
        SCOPED_TRACE(c.kind);
        CompileIntermediates intermediates;
        EXPECT_FALSE(config.executeCompile(request(c.kind), &intermediates));
        EXPECT_EQ(intermediates.log, QString::fromLatin1(c.log));
        ASSERT_EQ(config.tempFiles().size(), 2);
        EXPECT_TRUE(config.tempFiles()[1].endsWith(".tmp"));
        moxtest::removeListed(config);
    }

    moxtest::ScratchArea m_scratch;
    std::map<std::string, std::unique_ptr<ScopedEnv>> m_env;
};

} // namespace moxtest
