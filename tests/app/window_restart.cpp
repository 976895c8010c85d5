// Whole runs of the program on one HOME under Xvfb: the real executable starts
// and shows its window; the window probe (the same start, scripted) sees the
// title, the docks and the splash, rearranges the layout and closes, and the
// next run finds the layout restored.

#include "HeldDisplay.h"
#include "TestHome.h"

#include "prefs/MOXPreferences.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <map>
#include <string>

namespace
{
class WindowRestartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(c_holdsDisplay);
        ASSERT_TRUE(m_home.isValid());
    }

    QString Home() const { return QString::fromStdString(m_home.path()); }

    QProcessEnvironment Environment(bool move, const std::map<QString, QString>& extra) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", Home());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("MOX_PROBE_MOVE", move ? "1" : "0");
        for (const auto& [name, value] : extra)
            env.insert(name, value);
        return env;
    }

    std::map<std::string, std::string> Run(bool move, const std::map<QString, QString>& extra = {})
    {
        QProcess probe;
        probe.setProcessEnvironment(Environment(move, extra));
        probe.setWorkingDirectory(Home());
        probe.start(QStringLiteral(MOX_WINDOW_PROBE), QStringList());
        EXPECT_TRUE(probe.waitForFinished(60000));
        EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
        std::map<std::string, std::string> fields;
        for (const QByteArray& line : probe.readAllStandardOutput().split('\n'))
        {
            const int eq = line.indexOf('=');
            if (eq > 0)
                fields[line.left(eq).toStdString()] = line.mid(eq + 1).toStdString();
        }
        return fields;
    }

    TestHome m_home;
};

// Dock areas as Qt numbers them: left 1, right 2, bottom 8.
TEST_F(WindowRestartTest, ASecondStartRestoresTheLayout)
{
    const auto first = Run(true);
    EXPECT_EQ(first.at("title"), "MOXKalmir 2.9");
    EXPECT_EQ(first.at("visible"), "1");
    // A first start shows the about box as the splash.
    EXPECT_EQ(first.at("splash"), "1");
    EXPECT_EQ(first.at("size"), "1099x893");
    EXPECT_EQ(first.at("dock.Task ListDockWidget"), "8,1");
    EXPECT_EQ(first.at("dock.ShaderEditLogOutput"), "8,1");
    EXPECT_EQ(first.at("dock.Scene ExplorerDockWidget"), "1,1");
    EXPECT_EQ(first.at("dock.KIV ExplorerDockWidget"), "1,1");

    const auto second = Run(false);
    EXPECT_EQ(second.at("title"), "MOXKalmir 2.9");
    EXPECT_EQ(second.at("size"), "1010x700");
    EXPECT_EQ(second.at("dock.KIV ExplorerDockWidget"), "2,1");
    EXPECT_EQ(second.at("dock.Task ListDockWidget"), "8,0");
    EXPECT_EQ(second.at("dock.Scene ExplorerDockWidget"), "1,1");
    EXPECT_EQ(second.at("dock.ShaderEditLogOutput"), "8,1");

    // Nothing moved this time: the layout stays as it was saved.
    const auto third = Run(false);
    EXPECT_EQ(third.at("size"), "1010x700");
    EXPECT_EQ(third.at("dock.KIV ExplorerDockWidget"), "2,1");
    EXPECT_EQ(third.at("dock.Task ListDockWidget"), "8,0");
}

TEST_F(WindowRestartTest, ADamagedSavedLayoutLeavesTheBuiltInOne)
{
    Run(true);
    {
        // The saved blocks cut short: Qt cannot read them.
        MOXPreferences store("MOXKalmir", MOXPreferences::eUser);
        std::string errors;
        ASSERT_TRUE(store.load(errors, false)) << errors;
        unsigned char* state = nullptr;
        unsigned length = 0;
        ASSERT_EQ(store.getValue("GeneralState", &state, length), MOXPreferences::eSuccess);
        ASSERT_GT(length, 20u);
        store.setValue("GeneralState", state, 20);
        store.setValue("GeneralGeometry", state, 7);
        delete[] state;
        ASSERT_TRUE(store.save(true));
    }
    const auto restarted = Run(false);
    EXPECT_EQ(restarted.at("title"), "MOXKalmir 2.9");
    EXPECT_EQ(restarted.at("size"), "1099x893");
    EXPECT_EQ(restarted.at("dock.KIV ExplorerDockWidget"), "1,1");
    EXPECT_EQ(restarted.at("dock.Task ListDockWidget"), "8,1");
}

// What is chosen in Tools > Preferences (a font size and a colour on the Editor Colours page, a
// tab size on the Editor Settings page) is in the settings file written at quit and shown by the
// next start, also where the settings folder was removed while the program ran: the file made
// again holds every setting of the run, not only those the quit itself writes.
TEST_F(WindowRestartTest, PreferencesChosenInARunAreShownByTheNextStart)
{
    for (const char* road : {"set", "set-remove"})
    {
        SCOPED_TRACE(road);
        ASSERT_TRUE(QDir(Home() + "/.moxconfig").removeRecursively());
        const auto first = Run(true, {{"MOX_PROBE_PREFERENCES", road}});
        EXPECT_EQ(first.at("prefs.fontSize"), "10");
        EXPECT_EQ(first.at("prefs.tabSize"), "4");
        EXPECT_EQ(first.at("prefs.keywords"), "#0000ff");

        MOXPreferences store("MOXKalmir", MOXPreferences::eUser);
        std::string errors;
        ASSERT_TRUE(store.load(errors, false)) << errors;
        int fontSize = 0, tabSize = 0, keywords = 0;
        EXPECT_EQ(store.getValue("Editor/FontSize", &fontSize), MOXPreferences::eSuccess);
        EXPECT_EQ(store.getValue("Editor/TabSize", &tabSize), MOXPreferences::eSuccess);
        EXPECT_EQ(store.getValue("Colours/GLSLKeywords/Foreground", &keywords), MOXPreferences::eSuccess);
        EXPECT_EQ(fontSize, 14);
        EXPECT_EQ(tabSize, 6);
        EXPECT_EQ(unsigned(keywords), 0xFFC03060u);
        // What the quit itself writes is there too.
        bool depthTest = false;
        EXPECT_EQ(store.getValue("Rendering/DepthTest", &depthTest), MOXPreferences::eSuccess);
        EXPECT_TRUE(store.keyExists("GeneralState"));

        const auto second = Run(false, {{"MOX_PROBE_PREFERENCES", "show"}});
        EXPECT_EQ(second.at("prefs.fontSize"), "14");
        EXPECT_EQ(second.at("prefs.tabSize"), "6");
        EXPECT_EQ(second.at("prefs.keywords"), "#c03060");
        // The layout of the first run, saved at its quit, is restored.
        EXPECT_EQ(second.at("size"), "1010x700");
        EXPECT_EQ(second.at("dock.KIV ExplorerDockWidget"), "2,1");
    }
}

// The real executable, as `make run` starts it: it keeps running with its
// window mapped under the title the window gives itself.
TEST_F(WindowRestartTest, TheProgramStartsAndShowsItsWindow)
{
    QProcess program;
    program.setProcessEnvironment(Environment(false, {}));
    program.setWorkingDirectory(Home());
    program.start(QStringLiteral(MOX_PROGRAM), QStringList());
    ASSERT_TRUE(program.waitForStarted(10000));

    bool found = false;
    QString tree;
    const QDeadlineTimer deadline(60000);
    while (!found && !deadline.hasExpired() && program.state() == QProcess::Running)
    {
        QProcess info;
        info.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
        info.waitForFinished(10000);
        tree = QString::fromUtf8(info.readAllStandardOutput());
        found = tree.contains(QStringLiteral("\"MOXKalmir 2.9\": (\"moxkalmir\" \"MOXKalmir\")"));
        // Waiting on the program keeps its state and its output current.
        if (!found)
            program.waitForFinished(100);
    }
    EXPECT_TRUE(found) << tree.toStdString() << "\nstate " << int(program.state()) << ", exit code "
                       << program.exitCode() << ", status " << int(program.exitStatus()) << "\n"
                       << program.readAllStandardError().toStdString();
    EXPECT_EQ(program.state(), QProcess::Running);
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(20000));
}

// Each mode chosen in one run is the mode of the next; a floating window comes back with the
// size it had when the program closed, centred over the main window.
TEST_F(WindowRestartTest, TheWindowModeAndTheFloatingSizeSurviveARestart)
{
    const auto first = Run(false, {{"MOX_PROBE_MODE", "2"}, {"MOX_PROBE_FLOAT_SIZE", "900x410"}});
    EXPECT_EQ(first.at("mode"), "3");
    EXPECT_EQ(first.at("floating.scene"), "none");

    const auto second = Run(false, {{"MOX_PROBE_MODE", "1"}, {"MOX_PROBE_FLOAT_SIZE", "530x300"}});
    EXPECT_EQ(second.at("mode"), "2");
    EXPECT_EQ(second.at("floating.scene"), "900x410,1");
    EXPECT_EQ(second.at("floating.editor"), "none");
    EXPECT_EQ(second.at("floating.centred"), "1");

    const auto third = Run(false, {{"MOX_PROBE_MODE", "3"}});
    EXPECT_EQ(third.at("mode"), "1");
    EXPECT_EQ(third.at("floating.editor"), "530x300,1");
    EXPECT_EQ(third.at("floating.scene"), "none");
    EXPECT_EQ(third.at("floating.centred"), "1");

    const auto fourth = Run(false, {{"MOX_PROBE_MODE", "2"}});
    EXPECT_EQ(fourth.at("mode"), "3");
    EXPECT_EQ(fourth.at("floating.scene"), "none");
    EXPECT_EQ(fourth.at("floating.editor"), "none");

    // The scene window's size is still the one of the first run.
    const auto fifth = Run(false);
    EXPECT_EQ(fifth.at("mode"), "2");
    EXPECT_EQ(fifth.at("floating.scene"), "900x410,1");
}
} // namespace
