#pragma once

// Screenshot runs of the real executable under Xvfb, in the test's HOME as the working
// directory: the run's status, standard error and standard output.

#include "HeldDisplay.h"
#include "TestHome.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

namespace
{
class ScreenshotRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(c_holdsDisplay);
        ASSERT_TRUE(m_home.isValid());
    }

    QString Home() const { return QString::fromStdString(m_home.path()); }

    struct SRun
    {
        bool finished = false;
        int status = -1;
        QString errors;
        QString output;

        // The value of a "name=value" line of the output; empty when there is none.
        QString Value(const QString& name) const
        {
            for (const QString& line : output.split(QLatin1Char('\n')))
                if (line.startsWith(name + QLatin1Char('=')))
                    return line.mid(name.size() + 1);
            return QString();
        }
    };

    // The program in the test's HOME as its working directory; `prepare` may change how it is
    // started (its environment, where its standard error goes, the folder it starts in) before
    // it starts.
    SRun Run(const QStringList& arguments, const char* programPath = MOX_PROGRAM,
             const std::function<void(QProcess&, QProcessEnvironment&)>& prepare = {})
    {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", Home());
        env.insert("QT_QPA_PLATFORM", "xcb");
        program.setWorkingDirectory(Home());
        if (prepare)
            prepare(program, env);
        program.setProcessEnvironment(env);
        program.start(QString::fromLocal8Bit(programPath), arguments);
        SRun run;
        run.finished = program.waitForFinished(60000);
        if (!run.finished)
        {
            program.kill();
            program.waitForFinished(5000);
        }
        run.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        run.errors = QString::fromLocal8Bit(program.readAllStandardError());
        run.output = QString::fromLocal8Bit(program.readAllStandardOutput());
        return run;
    }

    TestHome m_home;
};

} // namespace
