/*
 * Lets controller tests run without a real compiler and compare settings and stores exactly. The
 * fake configuration turns its input into its output and records its calls and lifetime in a probe
 * that all its copies share. Work on pool threads finishes at its own pace, so a test waits with
 * the event loop running and only then reads the counters. Settings are flattened into maps of
 * text, so that comparing two maps shows which fields differ.
 */
#pragma once

#include "compilers/ICompilerConfiguration.h"
#include "prefs/MOXPreferences.h"
#include "shader_editor/ShaderEditController.h"

#include <gtest/gtest.h>

#include <QBrush>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <functional>
#include <map>
#include <string>

// Counters shared by a fake configuration and all its copies; touched from pool threads.
struct SConfigProbe
{
    // Goes up with each construction, copies included, and down with each destruction, so 0 means
    // that none is left.
    std::atomic<int> alive{0};
    std::atomic<int> deleted{0};
    std::atomic<int> compiles{0};
    std::atomic<int> compilesOnGuiThread{0};
};

// A configuration that runs no process: it echoes the source it was given.
class CFakeConfiguration : public ICompilerConfiguration
{
public:
    // The probe must not be null and must outlive every copy, since the destructors write to it
    // too.
    explicit CFakeConfiguration(SConfigProbe* probe)
        : ICompilerConfiguration(QStringLiteral("Fake"), QStringLiteral("fake")), m_probe(probe)
    {
        ++m_probe->alive;
    }
    // The compiler's own copy constructor would not count the copy: one original and one copy,
    // both destroyed, would leave alive at -1.
    CFakeConfiguration(const CFakeConfiguration& other)
        : ICompilerConfiguration(other), m_probe(other.m_probe)
    {
        ++m_probe->alive;
    }
    ~CFakeConfiguration() override
    {
        // The order matters to a waiting thread: once it sees deleted go up, alive is already down
        // and this object has finished with the probe.
        --m_probe->alive;
        ++m_probe->deleted;
    }
    // The caller owns the new copy, which reports to the same probe.
    ICompilerConfiguration* getInstance() const override { return new CFakeConfiguration(*this); }
    QString getVersionStr(bool) const override { return QStringLiteral("Fake 1.0"); }
    bool executeCompile(const CompileInputData& input, CompileIntermediates* intermediates) override
    {
        ++m_probe->compiles;
        // Needs a living application object, whose thread is taken as the GUI thread.
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            ++m_probe->compilesOnGuiThread;
        // The source goes in last, so a "%1" inside it stays plain text. Kind 1 with source "abc"
        // gives "kind 1: abc".
        intermediates->compilerOutput = QStringLiteral("kind %1: %2").arg(int(input.kind)).arg(input.source);
        return true;
    }
    bool processOutput(const CompileIntermediates& intermediates, CompileOutput* output) override
    {
        output->log = intermediates.compilerOutput;
        return true;
    }

private:
    SConfigProbe* m_probe;
};

// Runs the event loop until done() holds or the time runs out.
inline bool WaitFor(const std::function<bool()>& done, int milliseconds = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds)
    {
        // Delivers events queued for the calling thread, without which a result posted to it would
        // not arrive. The short sleep after it keeps the loop from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    // Asked once more, so a condition met during the last pass still counts; done must therefore
    // bear repeated calls.
    return done();
}

// A fresh handle on the editor's store, loaded, for checking what was written.
struct SStoreReader
{
    MOXPreferences prefs;
    explicit SStoreReader(const std::string& name) : prefs(name, MOXPreferences::eUser)
    {
        std::string error;
        prefs.load(error, true);
    }
};

// Every setting as text, keyed by field name, so tests can see exactly which changed.
inline std::map<std::string, std::string> EditorFields(const Settings::SEditor& s)
{
    // An invalid colour has the same rgba as opaque black, so it needs a text of its own.
    auto colour = [](const QColor& c)
    { return c.isValid() ? std::to_string(c.rgba()) : std::string("invalid"); };
    return {
        {"TreatTabAsSpace", std::to_string(s.TreatTabAsSpace)},
        {"PerformCursorMatch", std::to_string(s.PerformCursorMatch)},
        {"HighlightFindResults", std::to_string(s.HighlightFindResults)},
        {"CloseTabsMiddleMouse", std::to_string(s.CloseTabsMiddleMouse)},
        {"ShowWhitespace", std::to_string(s.ShowWhitespace)},
        {"TabSize", std::to_string(s.TabSize)},
        {"CursorMatchColour", colour(s.CursorMatchColour)},
        {"FindResultColour", colour(s.FindResultColour)},
        {"EnableOutputWordWrap", std::to_string(s.EnableOutputWordWrap)},
    };
}

inline std::map<std::string, std::string> CompilerFields(const Settings::SCompiler& s)
{
    // The style is kept beside the colour because a format with no foreground also reports black:
    // only the style tells it from solid black.
    auto brush = [](const QTextCharFormat& f)
    {
        const QBrush b = f.foreground();
        return std::to_string(b.color().rgba()) + "/" + std::to_string(int(b.style()));
    };
    std::string history;
    // The mark after each entry keeps order and empty entries visible: one empty entry gives ";",
    // an empty history gives nothing.
    for (const std::string& entry : s.CustomCompHistory)
        history += entry + ";";
    return {
        {"ShouldFormat", std::to_string(s.ShouldFormat)},
        {"GLSLES", s.GLSLES},
        {"TempDirectory", s.TempDirectory},
        {"WarningFormat", brush(s.WarningFormat)},
        {"ErrorFormat", brush(s.ErrorFormat)},
        {"CompilerSelection", std::to_string(s.CompilerSelection)},
        {"OutputFontSize", std::to_string(s.OutputFontSize)},
        {"CustomCompHistory", history},
    };
}

// Checks every field against its value for a store that holds none of the keys.
inline void ExpectDefaultSettings(const Settings::SEditor& e, const Settings::SCompiler& c)
{
    EXPECT_FALSE(e.TreatTabAsSpace);
    EXPECT_TRUE(e.PerformCursorMatch);
    EXPECT_TRUE(e.HighlightFindResults);
    EXPECT_TRUE(e.CloseTabsMiddleMouse);
    EXPECT_FALSE(e.ShowWhitespace);
    EXPECT_EQ(e.TabSize, 4);
    EXPECT_EQ(e.CursorMatchColour, QColor(196, 255, 255));
    EXPECT_EQ(e.FindResultColour, QColor(255, 255, 128));
    EXPECT_FALSE(e.EnableOutputWordWrap);

    EXPECT_TRUE(c.ShouldFormat);
    EXPECT_EQ(c.GLSLES, "");
    // Asked for at run time because the temporary folder depends on the environment.
    EXPECT_EQ(c.TempDirectory, QDir::tempPath().toUtf8().toStdString());
    EXPECT_EQ(c.WarningFormat.foreground(), QBrush(QColor(226, 90, 0), Qt::SolidPattern));
    EXPECT_EQ(c.ErrorFormat.foreground(), QBrush(QColor(255, 0, 0), Qt::SolidPattern));
    EXPECT_EQ(c.CompilerSelection, 2);
    EXPECT_EQ(c.OutputFontSize, 12);
    EXPECT_TRUE(c.CustomCompHistory.empty());
}
