// The validation compiles of a load of the scene's effects: every shader of every effect-file
// material is put to the selected compiler while it answers; once it gives no answer (timed
// out, crashed, could not start) the rest of the load is not held up by it, the task list says
// so once, and it is asked again at the next check (the scene opened, Apply Shaders) or about
// an effect whose files changed, never at a reload for another change of the scene.

#include "support/CompilerTestSupport.h"
#include "support/GLEffectManagerFixture.h"
#include "support/RecordingOutput.h"
#include "support/scene_fixture.h"

#include "compilers/CCompilerSpawner.h"
#include "compilers/TarskCompiler.h"
#include "engine/CEffectEffectFile.h"
#include "engine/CEffectManager.h"
#include "engine/COGLShaderEffect.h"
#include "engine/CShaderValidationLoad.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace scenefixture;

namespace
{

// The newer-architecture compiler run from another executable beside the test (the recording
// fake, or one that does not exist); its copies share the count of compiles asked of it and
// the executable, which a test may change between loads.
class CCountedCompiler : public TarskCompiler
{
public:
    explicit CCountedCompiler(const char* executable, const QString& name = QStringLiteral("Counted"))
        : CCountedCompiler(std::make_shared<SShared>(SShared{QString::fromLatin1(executable), 0, name}))
    {
    }
    ICompilerConfiguration* getInstance() const override { return new CCountedCompiler(m_shared); }
    bool executeCompile(const CompileInputData& input, CompileIntermediates* intermediates) override
    {
        ++m_shared->asked;
        return tarskCompile(input, intermediates);
    }
    bool processOutput(const CompileIntermediates& intermediates, CompileOutput* output) override
    {
        return tarskProcessOutput(intermediates, output);
    }
    int Asked() const { return m_shared->asked; }
    // The copies made from now on run this executable.
    void SetExecutable(const char* executable) { m_shared->executable = QString::fromLatin1(executable); }

private:
    struct SShared
    {
        QString executable;
        int asked;
        QString name;
    };
    explicit CCountedCompiler(std::shared_ptr<SShared> shared)
        : TarskCompiler(shared->name, shared->executable), m_shared(std::move(shared))
    {
    }

    std::shared_ptr<SShared> m_shared;
};

// The effect manager validating with the given compilers in place of the program's.
class CManagerOnCompilers : public CEffectManager
{
public:
    CManagerOnCompilers(const CScene* scene, std::shared_ptr<IEngineSettings> data,
                        std::vector<CRenderPass>* passes, COutputController* output,
                        const CShaderValidationLoad::CCompilerList& compilers)
        : CEffectManager(scene, std::move(data), passes, output, nullptr)
    {
        m_ValidationLoad = CShaderValidationLoad(compilers);
    }
};

// A compiler that could not start is also told where another is chosen.
std::string NoAnswerText(const std::string& reason, const std::string& compiler = "Counted")
{
    const bool notStarted = reason.rfind("could not start", 0) == 0;
    return "Compiler '" + compiler + "' did not answer (" + reason +
           "): the shaders of this and the following effect files were not checked." +
           (notStarted ? " Choose a compiler, or correct its path, in Tools > Preferences." : "");
}

// One way for the compiler to give no answer.
struct SNoAnswer
{
    const char* executable;
    const char* behaviour; // the fake's variable, when the fake runs
    const char* reason;
    // Compiles the fake records per load; -1 where it is killed at a short time limit
    // (so as not to hold the test up), which may come before it has recorded anything.
    int startsPerLoad;
};

// A scene of three materials whose effect file has a vertex and a fragment shader, loaded
// with one compiler: the validation compiles of a load ask each shader of each material
// while the compiler answers, and stop asking it once it does not.
class GLValidationLoad : public GLEffectManager
{
protected:
    void OpenThreeMaterials(const char* executable, const std::string& text = ColourFile("1.0, 0.0, 0.0, 1.0"))
    {
        Open("__sphere.kiv");
        m_file = m_dir.File("colour.jex");
        WriteText(m_file, text);
        SetStamp(m_file, 100);
        m_scene->SetMaterialToUseEffectFile(0, m_file, "Colour");
        for (const char* name : {"Second", "Third"})
            m_scene->SetMaterialToUseEffectFile(static_cast<unsigned>(m_scene->AddMaterial(name)), m_file,
                                                "Colour");
        // The one object draws with the material loaded last.
        m_scene->SetObjectMaterial(0, 2);
        m_compiler = std::make_unique<CCountedCompiler>(executable);
        m_manager =
            std::make_unique<CManagerOnCompilers>(m_scene.get(), m_settings, &m_passes, &m_output,
                                                  CShaderValidationLoad::CCompilerList{m_compiler.get()});
        m_settings->compilerIndex = 0;
    }
    // The manager of a renderer made anew (Anti-Alias), which takes over the answers the one
    // before kept, initialised as the view does.
    void NewRenderer()
    {
        const std::shared_ptr<CShaderAnswers> kept = m_manager->KeptAnswers();
        m_manager.reset();
        m_manager = std::make_unique<CManagerOnCompilers>(m_scene.get(), m_settings, &m_passes, &m_output,
                                                          CShaderValidationLoad::CCompilerList{m_compiler.get()});
        m_manager->Init(&m_context, m_renderer->Get3DCapabilities(), kept);
    }
    // Begins a case afresh (no scene, no record of the fake's runs, no task-list rows); the
    // fake behaves as the case says while what is returned lives.
    std::unique_ptr<moxtest::ScopedEnv> StartCase(const SNoAnswer& c)
    {
        TearDown();
        std::remove(m_record.c_str());
        m_output.items.clear();
        if (!c.behaviour)
            return nullptr;
        return std::make_unique<moxtest::ScopedEnv>(c.behaviour, "1");
    }
    // Saved again: every material's effect reloads at the next load.
    void TouchEffectFile() { SetStamp(m_file, 200); }

    // Compiles the fake compiler started (its runs without arguments ask its version).
    int Started() const { return moxtest::recordedCompiles(QString::fromStdString(m_record)); }
    std::vector<CRecordingOutput::SItem> NoAnswerRows() const
    {
        std::vector<CRecordingOutput::SItem> rows;
        for (const auto& item : m_output.items)
            if (item.text.find("did not answer") != std::string::npos)
                rows.push_back(item);
        return rows;
    }
    // Every material drawn with its own effect file's effect, none with a fallback.
    void ExpectEveryMaterialLoaded()
    {
        ASSERT_EQ(m_manager->GetMaterialEffects().size(), 3u);
        for (CEffect* effect : m_manager->GetMaterialEffects())
        {
            auto* loaded = dynamic_cast<CEffectEffectFile<COGLShaderEffect>*>(effect);
            ASSERT_NE(loaded, nullptr) << Describe();
            EXPECT_TRUE(loaded->IsLoaded());
        }
        EXPECT_EQ(Rows(TaskListType::eMaterial).size(), 3u) << Describe();
        EXPECT_EQ(Centre(Frame()), (CPixel{255, 0, 0, 255}));
    }

    // The task list says once that the compiler gave no answer, and why.
    void ExpectOneNoAnswerRow(const char* reason) const
    {
        const auto rows = NoAnswerRows();
        EXPECT_EQ(rows.size(), 1u) << Describe();
        if (!rows.empty())
        {
            EXPECT_EQ(rows[0].text, NoAnswerText(reason));
        }
    }
    // The outcome each effect-file material's row gives, in load order.
    std::vector<std::string> MaterialOutcomes() const
    {
        std::vector<std::string> outcomes;
        for (const auto& row : Rows(TaskListType::eMaterial))
        {
            if (row.text.find("using effect file") == std::string::npos)
                continue;
            const size_t dots = row.text.rfind(" ... ");
            outcomes.push_back(dots == std::string::npos ? row.text : row.text.substr(dots + 5));
        }
        return outcomes;
    }

    std::string m_file;
    const std::string m_record = m_dir.File("record");
    moxtest::ScopedEnv m_recordEnv{"MOX_FAKE_RECORD", QByteArray::fromStdString(m_record)};
    std::unique_ptr<CCountedCompiler> m_compiler;
};

} // namespace

// The compiler is killed at its time limit once; the other five shaders are not put to it,
// and the task list says why they were not checked.
TEST_F(GLValidationLoad, ACompilerThatNeverAnswersHoldsUpALoadOnce)
{
    moxtest::ScopedEnv hang("MOX_FAKE_HANG", "1");
    OpenThreeMaterials("mox_fake_compiler");
    Init();
    EXPECT_EQ(m_compiler->Asked(), 1);
    EXPECT_EQ(Started(), 1);
    const auto rows = NoAnswerRows();
    ASSERT_EQ(rows.size(), 1u) << Describe();
    EXPECT_EQ(rows[0].text, NoAnswerText("timed out"));
    EXPECT_EQ(rows[0].file, m_file);
    EXPECT_EQ(rows[0].type, TaskListType::eWarning);
    ExpectEveryMaterialLoaded();
}

TEST_F(GLValidationLoad, ACompilerThatFailsIsAskedOncePerLoadAndAgainAtTheNextLoad)
{
    const SNoAnswer cases[] = {
        {"mox_fake_compiler", "MOX_FAKE_CRASH", "crashed", 1},
        {"mox_no_such_compiler", nullptr, "could not start: there is no such file", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.reason);
        const auto behaviour = StartCase(c);
        OpenThreeMaterials(c.executable);
        Init();
        EXPECT_EQ(m_compiler->Asked(), 1);
        EXPECT_EQ(Started(), c.startsPerLoad);
        auto rows = NoAnswerRows();
        ASSERT_EQ(rows.size(), 1u) << Describe();
        EXPECT_EQ(rows[0].text, NoAnswerText(c.reason));
        ExpectEveryMaterialLoaded();

        // The next load asks the compiler again, once.
        TouchEffectFile();
        m_manager->LoadEffects();
        EXPECT_EQ(m_compiler->Asked(), 2);
        EXPECT_EQ(Started(), 2 * c.startsPerLoad);
        rows = NoAnswerRows();
        ASSERT_EQ(rows.size(), 1u) << Describe();
        EXPECT_EQ(rows[0].text, NoAnswerText(c.reason));
        ExpectEveryMaterialLoaded();
    }
}

// Once it answers again, the compiler checks every shader of the materials' file, once each:
// the next load is not held to what the last one found.
TEST_F(GLValidationLoad, ACompilerThatAnswersAtTheNextLoadChecksEveryShader)
{
    {
        moxtest::ScopedEnv crash("MOX_FAKE_CRASH", "1");
        OpenThreeMaterials("mox_fake_compiler");
        Init();
    }
    EXPECT_EQ(m_compiler->Asked(), 1);
    EXPECT_EQ(NoAnswerRows().size(), 1u) << Describe();

    TouchEffectFile();
    m_manager->LoadEffects();
    EXPECT_EQ(m_compiler->Asked(), 1 + 2);
    EXPECT_EQ(Started(), 1 + 2);
    EXPECT_TRUE(NoAnswerRows().empty()) << Describe();
    ExpectEveryMaterialLoaded();
}

// Shaders the compiler gave no answer for are put to it again at Apply Shaders with the effect
// files unchanged, and when their file changed, rather than taken for checked: the task list
// says again that they were not checked, and no material whose shaders went unchecked is
// listed as passed. A reload for another change of the scene keeps them unchecked without
// asking. Once the compiler answers, every shader is checked and passes; after that,
// unchanged effects are not put to it again.
TEST_F(GLValidationLoad, ShadersTheCompilerDidNotAnswerForAreCheckedAtTheNextCheckOrChange)
{
    const SNoAnswer cases[] = {
        {"mox_fake_compiler", "MOX_FAKE_HANG", "timed out", -1},
        {"mox_fake_compiler", "MOX_FAKE_CRASH", "crashed", 1},
        {"mox_no_such_compiler", nullptr, "could not start: there is no such file", 0},
    };
    const std::vector<std::string> unchecked(3, "not checked.");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.reason);
        {
            const auto behaviour = StartCase(c);
            // Only a compiler that never answers is held to the short limit: a busy machine
            // may take longer than that to start one that crashes.
            std::unique_ptr<CCompilerSpawner::ScopedTimeLimit> shortLimit;
            if (c.startsPerLoad < 0)
                shortLimit = std::make_unique<CCompilerSpawner::ScopedTimeLimit>(300);
            OpenThreeMaterials(c.executable);
            Init();
            EXPECT_EQ(m_compiler->Asked(), 1);
            if (c.startsPerLoad >= 0)
            {
                EXPECT_EQ(Started(), c.startsPerLoad);
            }
            ExpectOneNoAnswerRow(c.reason);
            EXPECT_EQ(MaterialOutcomes(), unchecked) << Describe();
            ExpectEveryMaterialLoaded();

            // A reload for another change of the scene: nothing is put to the compiler, and
            // the rows say again that the shaders were not checked.
            const int startedAtOpen = Started();
            m_manager->LoadEffects();
            EXPECT_EQ(m_compiler->Asked(), 1);
            EXPECT_EQ(Started(), startedAtOpen);
            EXPECT_TRUE(NoAnswerRows().empty()) << Describe();
            EXPECT_EQ(MaterialOutcomes(), unchecked) << Describe();
            ExpectEveryMaterialLoaded();

            // As Apply Shaders does: the files are as they were.
            m_manager->LoadEffects(CEffectManager::ELoad::Check);
            EXPECT_EQ(m_compiler->Asked(), 2);
            if (c.startsPerLoad >= 0)
            {
                EXPECT_EQ(Started(), 2 * c.startsPerLoad);
            }
            ExpectOneNoAnswerRow(c.reason);
            EXPECT_EQ(MaterialOutcomes(), unchecked) << Describe();
            ExpectEveryMaterialLoaded();

            // The effect file saved again: a reload puts its shaders to the compiler, once.
            TouchEffectFile();
            m_manager->LoadEffects();
            EXPECT_EQ(m_compiler->Asked(), 3);
            if (c.startsPerLoad >= 0)
            {
                EXPECT_EQ(Started(), 3 * c.startsPerLoad);
            }
            ExpectOneNoAnswerRow(c.reason);
            EXPECT_EQ(MaterialOutcomes(), unchecked) << Describe();
            ExpectEveryMaterialLoaded();
        }

        // The compiler answers now: at Apply Shaders every shader is checked, once for the
        // three materials, and every material passes.
        m_compiler->SetExecutable("mox_fake_compiler");
        std::remove(m_record.c_str());
        m_manager->LoadEffects(CEffectManager::ELoad::Check);
        EXPECT_EQ(m_compiler->Asked(), 3 + 2);
        EXPECT_EQ(Started(), 2);
        EXPECT_TRUE(NoAnswerRows().empty()) << Describe();
        EXPECT_EQ(MaterialOutcomes(), std::vector<std::string>(3, "passed.")) << Describe();
        ExpectEveryMaterialLoaded();

        // Checked, passed and unchanged: nothing is put to the compiler again, and every
        // material is listed as it was.
        m_manager->LoadEffects();
        EXPECT_EQ(m_compiler->Asked(), 3 + 2);
        EXPECT_TRUE(NoAnswerRows().empty()) << Describe();
        EXPECT_EQ(MaterialOutcomes(), std::vector<std::string>(3, "passed.")) << Describe();
    }
}

// Shaders left unchecked and found wrong at Apply Shaders once the compiler answers fail their
// materials like any other: the compiler's verdict is not lost for the file being unchanged.
TEST_F(GLValidationLoad, UncheckedShadersThatTheCompilerRefusesAtTheNextLoadFail)
{
    {
        moxtest::ScopedEnv crash("MOX_FAKE_CRASH", "1");
        OpenThreeMaterials("mox_fake_compiler");
        Init();
    }
    EXPECT_EQ(MaterialOutcomes(), std::vector<std::string>(3, "not checked.")) << Describe();

    moxtest::ScopedEnv refuse("MOX_FAKE_EXIT", "1");
    m_manager->LoadEffects(CEffectManager::ELoad::Check);
    EXPECT_EQ(m_compiler->Asked(), 1 + 2);
    EXPECT_TRUE(NoAnswerRows().empty()) << Describe();
    EXPECT_EQ(MaterialOutcomes(), std::vector<std::string>(3, "failed.")) << Describe();
    for (CEffect* effect : m_manager->GetMaterialEffects())
        EXPECT_EQ(dynamic_cast<CEffectEffectFile<COGLShaderEffect>*>(effect), nullptr);
}

namespace
{
// The effect file of the scene with another effect, drawing blue, and a post-process of its
// own: one effect draws the quad into the target Out.
std::string FileWithOtherEffectAndPostProcess()
{
    using namespace jexpieces;
    return ColourFile("1.0, 0.0, 0.0, 1.0") + ConstantFragmentShader("OtherFS", "0.0, 0.0, 1.0, 1.0") +
           "[EFFECT]\n\tNAME Other\n\tATTRIBUTE inVertex POSITION\n\tUNIFORM WVP WORLDVIEWPROJECTION\n"
           "\tVERTEXSHADER VS\n\tFRAGMENTSHADER OtherFS\n[/EFFECT]\n"
           "[TARGET]\n\tNAME Out\n\tRESOLUTION 32 32\n[/TARGET]\n" +
           c_quadVertexShader + ConstantFragmentShader("Flat", "0.0, 1.0, 0.0, 1.0") +
           QuadEffect("DrawOut", "Flat", "Out", "");
}
} // namespace

// A reload for any other change of the scene, and a renderer made anew, keep the shaders the
// compiler gave no answer for unchecked: nothing is put to it, whether the effects stay (a
// material deleted or added without an effect), load another effect of their file, or are
// made anew (the post-process chain's, every effect of a new renderer), and each remaining
// material says "not checked." again, never "passed.". Apply Shaders asks the compiler again
// afterwards.
TEST_F(GLValidationLoad, AReloadForAnotherChangeKeepsUncheckedShadersWithoutAskingTheCompiler)
{
    const SEffectNameInfo postProcess = {CMOXTString("colour.jex"), CMOXTString("Out")};
    const CPixel red = {255, 0, 0, 255}, blue = {0, 0, 255, 255}, unlooked = {};
    const struct
    {
        const char* name;
        std::function<void()> change;
        size_t effectFileMaterials; // after the change
        CPixel drawn;               // the object's centre after it, unless unlooked
    } cases[] = {
        {"a material no object uses deleted",
         [&]
         {
             m_scene->DeleteMaterial(0);
             m_manager->LoadEffects();
         },
         2, red},
        {"a material added without an effect",
         [&]
         {
             m_scene->AddMaterial("Added");
             m_manager->LoadEffects();
         },
         3, red},
        {"another effect of the file for the drawn material",
         [&]
         {
             m_scene->SetMaterialToUseEffectFile(2, m_file, "Other");
             m_manager->LoadEffects();
         },
         3, blue},
        {"the post-process chosen",
         [&]
         {
             m_manager->SetActivePostProcess(&postProcess);
             m_manager->LoadEffects();
             EXPECT_FALSE(m_manager->GetPassEffects().empty()) << Describe();
         },
         3, unlooked},
        {"a new renderer",
         [&] { NewRenderer(); },
         3, red},
    };
    const SNoAnswer crash = {"mox_fake_compiler", "MOX_FAKE_CRASH", "crashed", 1};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto behaviour = StartCase(crash);
        OpenThreeMaterials(crash.executable, FileWithOtherEffectAndPostProcess());
        Init();
        ASSERT_EQ(m_compiler->Asked(), 1);
        ASSERT_EQ(MaterialOutcomes(), std::vector<std::string>(3, "not checked.")) << Describe();

        c.change();
        EXPECT_EQ(m_compiler->Asked(), 1);
        EXPECT_EQ(Started(), 1);
        EXPECT_TRUE(NoAnswerRows().empty()) << Describe();
        EXPECT_EQ(MaterialOutcomes(), std::vector<std::string>(c.effectFileMaterials, "not checked."))
            << Describe();
        EXPECT_EQ(Rows(TaskListType::eError).size(), 0u) << Describe();
        if (c.drawn != unlooked)
        {
            EXPECT_EQ(Centre(Frame()), c.drawn);
        }

        // Apply Shaders: the compiler is asked again, and still gives no answer.
        m_manager->LoadEffects(CEffectManager::ELoad::Check);
        EXPECT_EQ(m_compiler->Asked(), 2);
        EXPECT_EQ(Started(), 2);
        ExpectOneNoAnswerRow(crash.reason);
        EXPECT_EQ(MaterialOutcomes(), std::vector<std::string>(c.effectFileMaterials, "not checked."))
            << Describe();
        SetActivePostProcessTmp(nullptr);
    }
}

namespace
{
// The task list's rows and the compiler logs it was given, as one text to compare.
std::string Listed(const CRecordingOutput& output)
{
    std::string listed;
    for (const auto& item : output.items)
        listed += std::to_string(item.type) + " " + item.text + " | " + item.file + "\n";
    for (const auto& log : output.parsed)
        listed += "log " + log.text + " | " + log.file + "\n";
    return listed;
}
// The fake refuses every shader with one error line, for as long as this lives.
class CRefusingFake
{
public:
    explicit CRefusingFake(const std::string& log)
        : m_refuse("MOX_FAKE_EXIT", "1"), m_printed("MOX_FAKE_STDOUT", QByteArray::fromStdString(log))
    {
        WriteText(log, "ERROR: 0:4: 'colour' : undeclared identifier\n");
    }

private:
    moxtest::ScopedEnv m_refuse;
    moxtest::ScopedEnv m_printed;
};
} // namespace

// A shader is put to the compiler once for the three materials that share its file, and its
// answer, a refusal here, gives each of them, and a renderer made anew, the rows and logs a
// compile of its own would give; Apply Shaders asks again, once.
TEST_F(GLValidationLoad, EachShaderIsAskedOnceAndItsAnswerGivesEveryMaterialAndLoadItsRows)
{
    const CRefusingFake refusing(m_dir.File("log"));
    OpenThreeMaterials("mox_fake_compiler");
    Init();
    EXPECT_EQ(m_compiler->Asked(), 2);
    EXPECT_EQ(Started(), 2);
    EXPECT_EQ(MaterialOutcomes(), std::vector<std::string>(3, "failed.")) << Describe();
    // Each material's load gave the task list both shaders' logs.
    ASSERT_EQ(m_output.parsed.size(), 6u) << Describe();
    for (size_t i = 2; i < 6; ++i)
        EXPECT_EQ(m_output.parsed[i].text, m_output.parsed[i % 2].text);
    const std::string opened = Listed(m_output);

    // A new renderer (Anti-Alias) asks nothing and lists the same.
    NewRenderer();
    EXPECT_EQ(m_compiler->Asked(), 2);
    EXPECT_EQ(Listed(m_output), opened);

    // Apply Shaders drops the answers: each shader is asked again, once.
    m_manager->LoadEffects(CEffectManager::ELoad::Check);
    EXPECT_EQ(m_compiler->Asked(), 4);
    EXPECT_EQ(MaterialOutcomes(), std::vector<std::string>(3, "failed.")) << Describe();
}

// Apply Shaders checks with the compiler chosen since the scene opened, effect files unchanged,
// and lists every material; "Custom Compiler", the index past the list, runs the fallback entry
// with the custom path, and the task list names that path when it gives no answer.
TEST_F(GLValidationLoad, ACheckAsksTheCompilerChosenNowAndCustomCompilerRunsItsPath)
{
    OpenThreeMaterials("mox_fake_compiler");
    CCountedCompiler other("mox_no_such_compiler", QStringLiteral("Other"));
    m_manager = std::make_unique<CManagerOnCompilers>(
        m_scene.get(), m_settings, &m_passes, &m_output,
        CShaderValidationLoad::CCompilerList{m_compiler.get(), &other});
    const std::vector<std::string> passed(3, "passed.");
    Init();
    EXPECT_EQ(m_compiler->Asked(), 2);
    EXPECT_EQ(MaterialOutcomes(), passed) << Describe();

    // The other entry, which could not start without a custom path.
    m_settings->compilerIndex = 1;
    other.SetExecutable("mox_fake_compiler");
    m_manager->LoadEffects(CEffectManager::ELoad::Check);
    EXPECT_EQ(m_compiler->Asked(), 2);
    EXPECT_EQ(other.Asked(), 2);
    EXPECT_EQ(Started(), 4);
    EXPECT_EQ(MaterialOutcomes(), passed) << Describe();

    // "Custom Compiler": the fallback entry (the last of this short list) with the path.
    other.SetExecutable("mox_no_such_compiler");
    m_settings->compilerIndex = 2;
    m_settings->customCompilerPath = executableFilePath(QStringLiteral("mox_fake_compiler")).toStdString();
    m_manager->LoadEffects(CEffectManager::ELoad::Check);
    EXPECT_EQ(other.Asked(), 4);
    EXPECT_EQ(Started(), 6);
    EXPECT_TRUE(NoAnswerRows().empty()) << Describe();
    EXPECT_EQ(MaterialOutcomes(), passed) << Describe();

    // A custom path that never answers is named as what did not answer.
    moxtest::ScopedEnv hang("MOX_FAKE_HANG", "1");
    const CCompilerSpawner::ScopedTimeLimit shortLimit(300);
    m_manager->LoadEffects(CEffectManager::ELoad::Check);
    EXPECT_EQ(other.Asked(), 5);
    const auto rows = NoAnswerRows();
    ASSERT_EQ(rows.size(), 1u) << Describe();
    EXPECT_EQ(rows[0].text, "Compiler '" + m_settings->customCompilerPath +
                                "' did not answer (timed out): the shaders of this and the following effect "
                                "files were not checked.");
    EXPECT_EQ(MaterialOutcomes(), std::vector<std::string>(3, "not checked.")) << Describe();
}

// "Custom Compiler" is the only program a check asks, its version too: the entry's own program,
// which here never answers a run without arguments, is never started. A custom path that stops
// naming a program (deleted, a folder put there, the execute bit taken away) is named in the
// task list with why and where another is chosen.
TEST_F(GLValidationLoad, ACustomCompilerIsTheOnlyProgramACheckAsksAndOneThatCannotStartIsNamed)
{
    OpenThreeMaterials("mox_fake_compiler");
    // The index past this one-entry list.
    m_settings->compilerIndex = 1;
    const std::string custom = m_dir.File("custom");
    const std::string customRecord = m_dir.File("custom-record");
    const std::string script = "#!/bin/sh\nunset MOX_FAKE_BARE_HANG\nMOX_FAKE_RECORD='" + customRecord +
                               "' exec '" + executableFilePath(QStringLiteral("mox_fake_compiler")).toStdString() +
                               "' \"$@\"\n";
    WriteText(custom, script);
    ASSERT_EQ(chmod(custom.c_str(), 0755), 0);
    m_settings->customCompilerPath = custom;
    const moxtest::ScopedEnv bareHang("MOX_FAKE_BARE_HANG", "1");
    // Far past the custom compiler's answers: a question to the entry's program would be killed
    // at it, after recording its start.
    const CCompilerSpawner::ScopedTimeLimit limit(20000);
    Init();
    EXPECT_EQ(moxtest::recordedCompiles(QString::fromStdString(customRecord)), 2);
    EXPECT_EQ(moxtest::recordedRuns(QString::fromStdString(m_record)).size(), 0) << "the entry's program ran";
    EXPECT_TRUE(NoAnswerRows().empty()) << Describe();
    EXPECT_EQ(MaterialOutcomes(), std::vector<std::string>(3, "passed.")) << Describe();

    const struct
    {
        const char* name;
        std::function<bool()> change;
        const char* why;
    } cases[] = {
        {"deleted", [&] { return std::remove(custom.c_str()) == 0; }, "there is no such file"},
        {"a folder", [&] { return QDir().mkpath(QString::fromStdString(custom)); }, "it is a folder"},
        {"not executable",
         [&]
         {
             if (!QDir().rmdir(QString::fromStdString(custom)))
                 return false;
             WriteText(custom, script);
             return chmod(custom.c_str(), 0644) == 0;
         },
         "it is not executable"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_output.items.clear();
        ASSERT_TRUE(c.change());
        m_manager->LoadEffects(CEffectManager::ELoad::Check);
        const auto rows = NoAnswerRows();
        ASSERT_EQ(rows.size(), 1u) << Describe();
        EXPECT_EQ(rows[0].text, NoAnswerText(std::string("could not start: ") + c.why, custom));
        EXPECT_EQ(MaterialOutcomes(), std::vector<std::string>(3, "not checked.")) << Describe();
    }
    EXPECT_EQ(moxtest::recordedRuns(QString::fromStdString(m_record)).size(), 0) << "the entry's program ran";
}

namespace
{
// A compiler run as the custom path: the recording fake, refusing (with the log given) any
// shader whose text holds "BROKEN" and passing the others, so that one shader's answer can
// change while another's stays.
std::string WriteRefusingBrokenCompiler(const scenefixture::TempDir& dir, const std::string& log)
{
    const std::string script = dir.File("refuse_broken.sh");
    WriteText(script, "#!/bin/sh\n"
                      "if grep -q BROKEN \"$1\"; then\n"
                      "  MOX_FAKE_EXIT=1; MOX_FAKE_STDOUT='" + log + "'; export MOX_FAKE_EXIT MOX_FAKE_STDOUT\n"
                      "fi\n"
                      "exec '" + executableFilePath(QStringLiteral("mox_fake_compiler")).toStdString() +
                      "' \"$@\"\n");
    EXPECT_EQ(chmod(script.c_str(), 0755), 0) << script;
    return script;
}

// A fragment shader drawing red, with a marker of the same length whatever it says.
std::string MarkedFragmentShader(const char* marker)
{
    return std::string("precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n/*") +
           marker + "*/\n";
}
} // namespace

// A shader file saved again in the same second at the same size, between two reloads that are
// not checks: the reload asks the compiler about that file's shader alone, and every material
// of the file is listed with its new answer, a refusal with its log naming the shader file, and
// then a pass again when the file is put back.
TEST_F(GLValidationLoad, AShaderFileSavedAgainIsAskedAloneAndEveryMaterialTakesItsNewAnswer)
{
    const std::string log = m_dir.File("log");
    WriteText(log, "ERROR: 0:3: 'x' : broken\n");
    const std::string shader = m_dir.File("frag.fsh");
    WriteText(shader, MarkedFragmentShader("OKAYED"));
    SetStamp(shader, 100);
    OpenThreeMaterials(
        "mox_fake_compiler",
        std::string(jexpieces::c_header) + "[TEXTURES]\n[/TEXTURES]\n" + jexpieces::c_objectVertexShader +
            "[FRAGMENTSHADER]\n\tNAME FS\n\tFILE " + shader + "\n[/FRAGMENTSHADER]\n"
            "[EFFECT]\n\tNAME Colour\n\tATTRIBUTE inVertex POSITION\n\tUNIFORM WVP WORLDVIEWPROJECTION\n"
            "\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n[/EFFECT]\n");
    m_settings->compilerIndex = 1;
    m_settings->customCompilerPath = WriteRefusingBrokenCompiler(m_dir, log);
    Init();
    EXPECT_EQ(Started(), 2);
    EXPECT_EQ(MaterialOutcomes(), std::vector<std::string>(3, "passed.")) << Describe();
    EXPECT_TRUE(m_output.parsed.empty()) << Describe();

    const struct
    {
        const char* marker;
        long stamp;
        const char* outcome;
        size_t logs; // of the shader file, one per material
    } saves[] = {
        {"BROKEN", 101, "failed.", 3},
        {"OKAYED", 102, "passed.", 0},
        {"BROKEN", 103, "failed.", 3},
    };
    int started = 2;
    for (const auto& save : saves)
    {
        SCOPED_TRACE(save.marker);
        WriteText(shader, MarkedFragmentShader(save.marker));
        SetStamp(shader, save.stamp);
        m_output.parsed.clear();
        m_manager->LoadEffects();
        EXPECT_EQ(Started(), ++started);
        EXPECT_EQ(MaterialOutcomes(), std::vector<std::string>(3, save.outcome)) << Describe();
        ASSERT_EQ(m_output.parsed.size(), save.logs) << Describe();
        for (const auto& parsed : m_output.parsed)
        {
            EXPECT_EQ(parsed.file, shader);
            EXPECT_NE(parsed.text.find("'x' : broken"), std::string::npos) << parsed.text;
        }

        // A renderer made anew asks nothing and lists the same.
        m_output.parsed.clear();
        NewRenderer();
        EXPECT_EQ(Started(), started);
        EXPECT_EQ(MaterialOutcomes(), std::vector<std::string>(3, save.outcome)) << Describe();
        EXPECT_EQ(m_output.parsed.size(), save.logs) << Describe();
    }
}

// The same shader text in two effect files: every material of each file is listed with the
// compiler's refusal, and each log row names the material's own file.
TEST_F(GLValidationLoad, TheSameShaderInTwoFilesGivesEachFileItsOwnRows)
{
    const CRefusingFake refusing(m_dir.File("log"));
    OpenThreeMaterials("mox_fake_compiler");
    const std::string second = m_dir.File("copy.jex");
    WriteText(second, ReadBytes(m_file));
    SetStamp(second, 100);
    m_scene->SetMaterialToUseEffectFile(1, second, "Colour");
    Init();
    EXPECT_EQ(MaterialOutcomes(), std::vector<std::string>(3, "failed.")) << Describe();
    // Materials load in order: the first and last use the first file, the second the copy.
    ASSERT_EQ(m_output.parsed.size(), 6u) << Describe();
    const std::string files[] = {m_file, m_file, second, second, m_file, m_file};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(m_output.parsed[i].file, files[i]) << i;
    const int opened = Started();

    // A reload that changes nothing asks nothing and lists the same.
    m_output.parsed.clear();
    NewRenderer();
    EXPECT_EQ(Started(), opened);
    EXPECT_EQ(MaterialOutcomes(), std::vector<std::string>(3, "failed.")) << Describe();
    ASSERT_EQ(m_output.parsed.size(), 6u) << Describe();
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(m_output.parsed[i].file, files[i]) << i;
}

namespace
{
// A program that refuses every shader with one error line, through the recording fake.
std::string RefusingProgramText(const std::string& log)
{
    return "#!/bin/sh\nMOX_FAKE_EXIT=1; MOX_FAKE_STDOUT='" + log +
           "'; export MOX_FAKE_EXIT MOX_FAKE_STDOUT\nexec '" +
           executableFilePath(QStringLiteral("mox_fake_compiler")).toStdString() + "' \"$@\"\n";
}
} // namespace

// A compiler's program replaced at the same path (another file renamed over it) between two
// reloads that are not checks: the next reload asks the new program about every shader and
// lists its refusals; a reload with the program unchanged asks nothing. So for the custom path
// and for a listed entry's own program alike.
TEST_F(GLValidationLoad, AProgramReplacedAtItsPathIsAskedAtTheNextReload)
{
    const std::string log = m_dir.File("log");
    WriteText(log, "ERROR: 0:4: 'colour' : undeclared identifier\n");
    const std::string folder = m_dir.File("my compilers");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string program = folder + "/compiler";
    const QString bin = QFileInfo(executableFilePath(QStringLiteral("mox_fake_compiler"))).absolutePath();
    const std::string fromBin = QDir(bin).relativeFilePath(QString::fromStdString(program)).toStdString();
    const struct
    {
        const char* name;
        bool custom;
    } cases[] = {{"custom path", true}, {"listed entry", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        m_output.items.clear();
        m_output.parsed.clear();
        std::remove(m_record.c_str());
        std::remove(program.c_str());
        ASSERT_TRUE(QFile::copy(executableFilePath(QStringLiteral("mox_fake_compiler")), QString::fromStdString(program)));
        // The listed entry runs its program beside the test's own executable, by a relative name.
        OpenThreeMaterials(c.custom ? "mox_no_such_compiler" : fromBin.c_str());
        if (c.custom)
        {
            m_settings->compilerIndex = 1;
            m_settings->customCompilerPath = program;
        }
        Init();
        EXPECT_EQ(Started(), 2);
        EXPECT_EQ(MaterialOutcomes(), std::vector<std::string>(3, "passed.")) << Describe();

        NewRenderer();
        EXPECT_EQ(Started(), 2);

        const std::string replacement = folder + "/replacement";
        WriteText(replacement, RefusingProgramText(log));
        ASSERT_EQ(chmod(replacement.c_str(), 0755), 0);
        ASSERT_EQ(std::rename(replacement.c_str(), program.c_str()), 0);
        m_output.parsed.clear();
        NewRenderer();
        EXPECT_EQ(Started(), 4);
        EXPECT_EQ(MaterialOutcomes(), std::vector<std::string>(3, "failed.")) << Describe();
        ASSERT_EQ(m_output.parsed.size(), 6u) << Describe();
        for (const auto& parsed : m_output.parsed)
            EXPECT_NE(parsed.text.find("undeclared identifier"), std::string::npos) << parsed.text;

        // Unchanged since: asked nothing, the refusals listed again.
        m_manager->LoadEffects();
        EXPECT_EQ(Started(), 4);
        EXPECT_EQ(MaterialOutcomes(), std::vector<std::string>(3, "failed.")) << Describe();
    }
}

// Forty saves of a shader file, each followed by a reload that is not a check: the answers
// kept are those about the file as it stands, whether the effect file names it with '/' or
// with '\' as a file written on another system does, so they do not grow with the saves.
TEST_F(GLValidationLoad, AnswersAboutASavedShaderFileAreDroppedWhateverSeparatorsNameIt)
{
    const std::string log = m_dir.File("log");
    // A long log, as a compiler that says much about every shader gives.
    WriteText(log, "ERROR: 0:3: 'x' : broken\n" + std::string(64 * 1024, '#') + "\n");
    const std::string folder = m_dir.File("shaders");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string shader = folder + "/frag.fsh";
    for (const char* separator : {"/", "\\"})
    {
        SCOPED_TRACE(separator);
        TearDown();
        m_output.items.clear();
        WriteText(shader, MarkedFragmentShader("BROKEN"));
        SetStamp(shader, 100);
        OpenThreeMaterials(
            "mox_fake_compiler",
            std::string(jexpieces::c_header) + "[TEXTURES]\n[/TEXTURES]\n" + jexpieces::c_objectVertexShader +
                "[FRAGMENTSHADER]\n\tNAME FS\n\tFILE " + folder + separator + "frag.fsh\n[/FRAGMENTSHADER]\n"
                "[EFFECT]\n\tNAME Colour\n\tATTRIBUTE inVertex POSITION\n\tUNIFORM WVP WORLDVIEWPROJECTION\n"
                "\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n[/EFFECT]\n");
        m_settings->compilerIndex = 1;
        m_settings->customCompilerPath = WriteRefusingBrokenCompiler(m_dir, log);
        Init();
        EXPECT_EQ(MaterialOutcomes(), std::vector<std::string>(3, "failed.")) << Describe();
        for (int save = 1; save <= 40; ++save)
        {
            WriteText(shader, MarkedFragmentShader(QByteArray::number(1000000 + save).constData()));
            SetStamp(shader, 100 + save);
            m_manager->LoadEffects();
        }
        EXPECT_EQ(MaterialOutcomes(), std::vector<std::string>(3, "passed.")) << Describe();
        // The vertex shader's answer and the fragment shader's latest.
        EXPECT_EQ(m_manager->KeptAnswers()->Count(), 2);
    }
}
