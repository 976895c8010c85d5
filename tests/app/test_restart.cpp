// Whole runs of the program's start and exit, as separate processes on one
// HOME: the settings probe builds the controller singleton from its arguments,
// may change settings, prints them and exits, so the singleton's destruction
// at process exit writes them back for the next run.

#include "AppTestSupport.h"
#include "TestHome.h"

#include "prefs/MOXPreferences.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace
{
class RestartTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_home.isValid()); }

    QString Home() const { return QString::fromStdString(m_home.path()); }

    // One run of the probe; its printed "name=value" lines.
    std::map<std::string, std::string> Run(const QStringList& arguments = {}, const QString& changes = {})
    {
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", Home());
        env.insert("MOX_PROBE_SET", changes);
        probe.setProcessEnvironment(env);
        probe.setWorkingDirectory(Home());
        probe.start(QStringLiteral(MOX_SETTINGS_PROBE), arguments);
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

    // The printed settings without what only the probe adds.
    static std::map<std::string, std::string> Settings(std::map<std::string, std::string> fields)
    {
        for (const char* key : {"singleton", "screenshot", "screenshotFile", "sceneGeom", "editorGeom"})
            fields.erase(key);
        return fields;
    }

    void MakeFile(const QString& relative)
    {
        QFile file(Home() + "/" + relative);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << relative.toStdString();
    }

    TestHome m_home;
};

TEST_F(RestartTest, FirstStartGivesTheDefaultsAndExitWritesThemBack)
{
    const auto first = Run();
    EXPECT_EQ(first.at("singleton"), "same");
    EXPECT_EQ(first.at("screenshot"), "0");
    EXPECT_EQ(Settings(first), ExpectedDefaults());

    MOXPreferences store("MOXKalmir", MOXPreferences::eUser);
    std::string errors;
    ASSERT_TRUE(store.load(errors, false)) << errors;
    for (const std::string& key : ExitKeys())
        EXPECT_TRUE(store.keyExists(key)) << key;
    EXPECT_FALSE(store.keyExists("FindReplace/Opts"));

    // Nothing changed: the second run reads exactly what the first wrote.
    EXPECT_EQ(Settings(Run()), ExpectedDefaults());
}

TEST_F(RestartTest, ChangedSettingsSurviveARestart)
{
    const QString changes = "depth=0;cullFront=1;aa=0;lighting=0;interval=24;rotateSel=0;invert=1;"
                            "sensitivity=0.25;texTool=/opt/Lumaforge;exporter=/opt/exp;api=DX10;viewMode=2;"
                            "drawLC=0;overrideFps=1;grid=0;axis=0;gridA=ff102030;gridB=7f000000;"
                            "ambient=1,0.5,0;diffuse=0.1,0.2,0.3;specular=0,0,1;shininess=32.5;window=2;"
                            "sceneGeom=10,20,640,480;editorGeom=5,6,700,0";
    auto changed = Run({}, changes);
    auto expected = ExpectedDefaults();
    const std::map<std::string, std::string> set = {
        {"depth", "0"},
        {"cullFront", "1"},
        {"cullBack", "0"},
        {"aa", "0"},
        {"lighting", "0"},
        {"interval", "24"},
        {"rotateSel", "0"},
        {"invert", "1"},
        {"sensitivity", "0.25"},
        {"texTool", "/opt/Lumaforge"},
        {"exporter", "/opt/exp"},
        {"api", "DX10"},
        {"apiType", "5"},
        {"viewMode", "2"},
        {"drawLC", "0"},
        {"overrideFps", "1"},
        {"grid", "0"},
        {"axis", "0"},
        {"gridA", "ff102030"},
        {"gridB", "7f000000"},
        {"ambient", "1,0.5,0"},
        {"diffuse", "0.1,0.2,0.3"},
        {"specular", "0,0,1"},
        {"shininess", "32.5"},
        {"window", "2"},
        {"sceneGeomH", "480"},
        {"editorGeomH", "0"},
    };
    for (const auto& field : set)
        expected[field.first] = field.second;
    EXPECT_EQ(Settings(changed), expected);

    // Colours come back through bytes: 0.5 was stored as 127, 0.1 as 25.
    expected["ambient"] = "1,0.498039,0";
    expected["diffuse"] = "0.0980392,0.2,0.298039";
    // The exporter path is written back but never read.
    expected["exporter"] = "";
    const auto restarted = Run();
    EXPECT_EQ(Settings(restarted), expected);
    EXPECT_EQ(restarted.at("sceneGeom"), "10,20,640,480");
    EXPECT_EQ(restarted.at("editorGeom"), "5,6,700,0");
}

TEST_F(RestartTest, AStoredUnknownApiNameIsWrittenBackAsOGLES2)
{
    {
        MOXPreferences store("MOXKalmir", MOXPreferences::eUser);
        std::string errors;
        store.load(errors, false);
        store.setValue("Rendering/APIName", std::string("ogl"));
        ASSERT_TRUE(store.save(true));
    }
    const auto first = Run();
    EXPECT_EQ(first.at("api"), "OGLES2");
    EXPECT_EQ(first.at("apiType"), "1");
    MOXPreferences store("MOXKalmir", MOXPreferences::eUser);
    std::string errors;
    store.load(errors, false);
    std::string name;
    store.getValue("Rendering/APIName", &name);
    EXPECT_EQ(name, "OGLES2");
}

// A start takes the compiler choice from the one record Preferences saves, whatever another key
// an older run's exit left; the exit writes neither back.
TEST_F(RestartTest, AStartTakesTheCompilerChoiceFromItsOneRecordAndTheExitLeavesIt)
{
    {
        MOXPreferences store("MOXKalmir", MOXPreferences::eUser);
        std::string errors;
        store.load(errors, false);
        store.setValue("Compiler/CompilerSelection", 3);
        store.setValue("Rendering/selectedCompilerIdx", 1);
        ASSERT_TRUE(store.save(true));
    }
    EXPECT_EQ(Run().at("compilerIdx"), "3");
    MOXPreferences store("MOXKalmir", MOXPreferences::eUser);
    std::string errors;
    store.load(errors, false);
    int index = 0;
    store.getValue("Compiler/CompilerSelection", &index);
    EXPECT_EQ(index, 3);
    store.getValue("Rendering/selectedCompilerIdx", &index);
    EXPECT_EQ(index, 1);
}

// A store kept by a run from before the choice had one record holds the choice only under the
// key that run's compiles read: a start keeps running and showing it, and the exit writes nothing
// of it, until Preferences' OK saves the one record. A store with the record takes the record.
TEST_F(RestartTest, AStartKeepsTheChoiceAnEarlierRunKeptUnderItsOwnKey)
{
    const struct
    {
        const char* what;
        int record;  // -1: not in the store
        int earlier; // -1: not in the store
        const char* started;
    } cases[] = {
        {"Mk1 chosen before", -1, 0, "0"},    {"Mk1b chosen before", -1, 1, "1"},
        {"custom chosen before", -1, 3, "3"}, {"nothing kept", -1, -1, "2"},
        {"the record beside it", 0, 1, "0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        {
            MOXPreferences store("MOXKalmir", MOXPreferences::eUser);
            std::string errors;
            store.load(errors, false);
            store.clearKey("Compiler/CompilerSelection");
            store.clearKey("Rendering/selectedCompilerIdx");
            if (c.record >= 0)
                store.setValue("Compiler/CompilerSelection", c.record);
            if (c.earlier >= 0)
                store.setValue("Rendering/selectedCompilerIdx", c.earlier);
            ASSERT_TRUE(store.save(true));
        }
        EXPECT_EQ(Run().at("compilerIdx"), c.started);
        // The next start, after that exit, runs the same.
        EXPECT_EQ(Run().at("compilerIdx"), c.started);
        MOXPreferences store("MOXKalmir", MOXPreferences::eUser);
        std::string errors;
        ASSERT_TRUE(store.load(errors, false)) << errors;
        EXPECT_EQ(store.keyExists("Compiler/CompilerSelection"), c.record >= 0);
    }
}

TEST_F(RestartTest, CommandLineSetsTheStartupFileAndTheScreenshotMode)
{
    MakeFile("scene.kiv");
    MakeFile("other.KIV");
    MakeFile("model.dae");
    struct SCase
    {
        QStringList arguments;
        std::string kiv;
        std::string screenshot;
        std::string screenshotFile;
    };
    const SCase cases[] = {
        {{"--screenshot=shot.bmp", "scene.kiv"}, "scene.kiv", "1", "shot.bmp"},
        {{"--screenshot="}, "", "1", ""},
        {{"--SCREENSHOT=a.bmp"}, "", "0", ""},
        {{"scene.kiv", "other.KIV", "missing.kiv"}, "other.KIV", "0", ""},
        {{"model.dae"}, "model.dae", "0", ""},
        {{"notes.txt", "kiv"}, "", "0", ""},
        // One file, one spelling: "." and ".." go as the kernel takes them.
        {{"./scene.kiv"}, "scene.kiv", "0", ""},
        {{"../" + QFileInfo(Home()).fileName() + "/./scene.kiv"}, "scene.kiv", "0", ""},
    };
    for (const SCase& c : cases)
    {
        const auto fields = Run(c.arguments);
        const std::string name = c.arguments.join(' ').toStdString();
        // The scene is taken in the directory the run starts in, as a relative screenshot file is.
        const std::string kiv = c.kiv.empty() ? std::string() : Home().toStdString() + "/" + c.kiv;
        EXPECT_EQ(fields.at("kiv"), kiv) << name;
        EXPECT_EQ(fields.at("screenshot"), c.screenshot) << name;
        // A relative screenshot file is taken against the directory the run starts in.
        const std::string file =
            c.screenshotFile.empty() ? std::string() : Home().toStdString() + "/" + c.screenshotFile;
        EXPECT_EQ(fields.at("screenshotFile"), file) << name;
    }
}

TEST_F(RestartTest, TheKivDirectoryOfTheRunIsWrittenAtExit)
{
    ASSERT_TRUE(QDir(Home()).mkpath("scenes"));
    MakeFile("scenes/teapot.kiv");
    Run({Home() + "/scenes/teapot.kiv"});
    MOXPreferences store("MOXKalmir", MOXPreferences::eUser);
    std::string errors;
    store.load(errors, false);
    std::string directory;
    EXPECT_EQ(store.getValue("Rendering/KIVDirectory", &directory), MOXPreferences::eSuccess);
    EXPECT_EQ(directory, (Home() + "/scenes").toStdString());
}
} // namespace
