#pragma once

#include "compilers/CompileOutput.h"
#include "shader_editor/ShaderEditController.h"

#include <QList>
#include <QSignalSpy>
#include <QTest>

// Watches the editor controller's compile results and request ends from its
// construction on, so that a test waits for the end of the very request it
// made and counts only that request's results. Other requests (one still
// running from before, or a newer one the typing timer started) may end
// meanwhile without changing what the test sees.
class CCompileWatch
{
public:
    CCompileWatch()
        : m_results(CShaderEditController::GetController(), &CShaderEditController::sig_compileFinished),
          m_ends(CShaderEditController::GetController(), &CShaderEditController::sig_compileRequestDone)
    {
    }

    /** Whether request id has ended; all its results have come by then. */
    bool Ended(qint64 id) const
    {
        for (const QList<QVariant>& arguments : m_ends)
            if (arguments.at(0).toLongLong() == id)
                return true;
        return false;
    }

    /** Runs the event loop until request id has ended. The bound only stops a test whose
     *  request never ends; false then. */
    bool WaitForEnd(qint64 id, int boundMs = 120000) { return WaitForEnds({id}, boundMs); }

    /** Runs the event loop until every request in ids has ended. */
    bool WaitForEnds(const QList<qint64>& ids, int boundMs = 120000)
    {
        return QTest::qWaitFor(
            [&]
            {
                for (qint64 id : ids)
                    if (!Ended(id))
                        return false;
                return true;
            },
            boundMs);
    }

    /** The results of request id that have come so far, in their order. */
    QList<CompileOutput> ResultsOf(qint64 id) const
    {
        QList<CompileOutput> results;
        for (const QList<QVariant>& arguments : m_results)
        {
            const CompileOutput output = arguments.at(0).value<CompileOutput>();
            if (output.id == id)
                results.append(output);
        }
        return results;
    }

private:
    QSignalSpy m_results;
    QSignalSpy m_ends;
};
