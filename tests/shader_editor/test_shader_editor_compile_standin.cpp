// An editor compile request, built the way the main window builds it, run
// through the controller with an offered configuration and the stand-in
// compiler beside the test.
#include "AppEnvironment.h"
#include "compilers/AvailableCompilers.h"
#include "compilers/ICompilerConfiguration.h"
#include "shader_editor/ShaderEditController.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The initialiser runs before main, so the environment is registered by the time the tests start.
// Googletest takes ownership of the object and deletes it, so nothing here may.
testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new CAppEnvironment("test_shader_editor_compile_standin"));

// One vertex and one fragment shader; line 18 of the file holds an undeclared name.
const char c_effect[] = "[HEADER]\n"                             // 1
                        "VERSION 01.00.00.00\n"                  // 2
                        "[/HEADER]\n"                            // 3
                        "[VERTEXSHADER]\n"                       // 4
                        "NAME Vert\n"                            // 5
                        "[GLSL_CODE]\n"                          // 6
                        "attribute vec4 inVertex;\n"             // 7
                        "void main()\n"                          // 8
                        "{\n"                                    // 9
                        "    gl_Position = inVertex;\n"          // 10
                        "}\n"                                    // 11
                        "[/GLSL_CODE]\n"                         // 12
                        "[/VERTEXSHADER]\n"                      // 13
                        "[FRAGMENTSHADER]\n"                     // 14
                        "NAME Frag\n"                            // 15
                        "[GLSL_CODE]\n"                          // 16
                        "precision mediump float;\n"             // 17
                        "void main() { gl_FragColor = oops; }\n" // 18
                        "[/GLSL_CODE]\n"                         // 19
                        "[/FRAGMENTSHADER]\n"                    // 20
                        "[EFFECT]\n"                             // 21
                        "NAME Main\n"                            // 22
                        "ATTRIBUTE inVertex POSITION\n"          // 23
                        "VERTEXSHADER Vert\n"                    // 24
                        "FRAGMENTSHADER Frag\n"                  // 25
                        "[/EFFECT]\n";                           // 26

// The request runs from settings to clean-up: the controller gets a scratch folder, a request goes
// in through OnCompilePanel, results arrive by signal while the loop below pumps events, and a
// second signal carrying the request's id ends the wait. Only then are the results and the emptied
// folder checked.
TEST(ShaderEditCompile, EditorRequestThroughTheControllerWithTheStandIn)
{
    CShaderEditController* controller = CShaderEditController::GetController();
    // Removes its folder when it goes out of scope, so the check for leftover files has to run
    // inside this test.
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    // A copy of the current settings, so that only the temporary folder differs when they are
    // handed back.
    Settings::SCompiler settings = controller->CompilerSettings();
    settings.TempDirectory = scratch.path().toUtf8().toStdString();
    controller->SetCompilerSettings(settings, 0x8);

    std::vector<CompileOutput> results;
    std::vector<bool> onGuiThread;
    // Context object for both connections: the lambdas run in its thread, and its destruction
    // disconnects them from the controller, which matters because they hold references to locals
    // of this test.
    QObject receiver;
    QObject::connect(controller, &CShaderEditController::sig_compileFinished, &receiver,
                     [&](CompileOutput output)
                     {
                         // Both vectors grow together, so index i means the same result in each.
                         results.push_back(output);
                         onGuiThread.push_back(QThread::currentThread() == qApp->thread());
                     });

    const QList<const ICompilerConfiguration*>& offered = CompilerWisdom::availableCompilers();
    // Stops the test before at(2) below could go out of range.
    ASSERT_EQ(offered.size(), 3);
    CompileInputData input;
    input.id = QDateTime::currentMSecsSinceEpoch();
    input.source = QString::fromUtf8(c_effect);
    input.kind = CompilerWisdom::JexText;
    input.directory = scratch.path() + QLatin1Char('/');
    input.options.insert(QStringLiteral("profile"), true);
    bool ended = false;
    // Connected before the request starts, so its end can't be missed. Once set, the flag stays
    // set, and the end of a request with another id doesn't raise it.
    QObject::connect(controller, &CShaderEditController::sig_compileRequestDone, &receiver,
                     [&](qint64 id) { ended = ended || id == input.id; });
    controller->OnCompilePanel(offered.at(2)->getInstance(), input);

    // The request's end comes after all its results; the bound only stops a test whose
    // request never ends.
    QElapsedTimer timer;
    timer.start();
    // Signals queued from another thread reach the lambdas only while events are processed here.
    while (!ended && timer.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(ended) << "the request never ended";

    // An assertion that ends the test, since the checks below index both entries: one per shader,
    // in the order of the blocks in the source.
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].shaderName, QStringLiteral("Vert"));
    EXPECT_EQ(results[1].shaderName, QStringLiteral("Frag"));
    for (size_t i = 0; i < results.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(results[i].id, input.id);
        EXPECT_TRUE(onGuiThread[i]);
    }
    EXPECT_TRUE(results[0].success) << results[0].log.toStdString();
    // The error shows in the exit code, the result and the marked line.
    EXPECT_NE(results[1].exitCode, 0);
    EXPECT_FALSE(results[1].success);
    bool errorOnLine18 = false;
    for (unsigned int marked : results[1].markedLines)
    {
        if ((marked & CompileOutput::c_errorFlag) &&
            results[1].firstLine + int(marked & CompileOutput::c_lineMask) == 18)
            errorOnLine18 = true;
    }
    EXPECT_TRUE(errorOnLine18) << results[1].log.toStdString();
    // Everything the compile wrote into the folder from the settings is gone again.
    EXPECT_TRUE(
        QDir(scratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}
} // namespace
