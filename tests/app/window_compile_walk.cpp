// A seeded random walk of ordinary commands on a scene whose two effects (day.jex, dusk.jex)
// read their shaders from files (a.vsh or b.vsh, and f.fsh): edits that break and mend the
// shaders and the effects in their tabs, saves, Save All, a new tab saved over a shader file,
// changes made outside (read again or not), files deleted outside and put back, tabs closed and
// opened again, F5 and Reload KIV.
// After each step, once every compile it brought about has ended, each tab paints the marks and
// counts a fresh compile of the text it shows gives (the stand-in compiler fails each line
// holding BROKEN and counts a cycle on each line with a ';'): a shader tab those of its own
// text; an effect those of its entries whose files held BROKEN when it was compiled, and, after
// a step that wrote a file it reads or F5, when the step ended. After Reload KIV the Task List
// shows what closing the scene and opening it again shows.
//
// MOX_WALK_SEED and MOX_WALK_STEPS choose one long walk; without them a few fixed seeds walk
// briefly. A failing walk prints its seed and its steps; a seed always gives the same steps.

#include "CompileResultsFixture.h"

#include "engine/CScene.h"

#include <QMessageBox>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const char* const c_shaders[] = {"a.vsh", "b.vsh", "f.fsh"};
const char* const c_effects[] = {"day.jex", "dusk.jex"};

// The shader text of a file: broken or not, below `lead` empty lines.
QByteArray ShaderText(const QString& name, bool broken, int lead)
{
    const QByteArray body = name.endsWith(QLatin1String(".fsh")) ? DayFragmentShader(broken) : DayVertexShader(broken);
    return QByteArray(lead, '\n') + body;
}

// An effect reading shaders/<vertex> and shaders/f.fsh, with `notes` comment lines above its
// shader sections (the FILE entries then stand on lines 10 + notes and 14 + notes).
QByteArray EffectText(const QString& name, const QString& vertex, int notes)
{
    QByteArray text = DayEffect();
    text.replace("FILE shaders/day.vsh", "FILE shaders/" + vertex.toUtf8());
    text.replace("FILE shaders/day.fsh", "FILE shaders/f.fsh");
    text.replace("The day", name.toUtf8());
    QByteArray lines;
    for (int i = 0; i < notes; ++i)
        lines += "// a note\n";
    text.replace("// Shaders of their own files.\n", "// Shaders of their own files.\n" + lines);
    return text;
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a fresh compile of a shader text paints: its lines with BROKEN, and those with a ';'.
std::pair<QList<int>, QList<int>> ShaderMarks(const QString& text)
{
    std::pair<QList<int>, QList<int>> shown;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i)
    {
        if (lines[i].contains(QLatin1String("BROKEN")))
            shown.first << i + 1;
        if (lines[i].contains(QLatin1Char(';')))
            shown.second << i + 1;
    }
    // The last line of a text ending in a line feed is empty and marks nothing.
    return shown;
}

class WindowCompileWalkTest : public CompileResultsFixture
{
protected:
    QString Fx(const QString& relative) const { return home() + QStringLiteral("/fx/") + relative; }
    QString ShaderPath(const char* name) const { return Fx(QStringLiteral("shaders/") + QLatin1String(name)); }

    // What an effect's compile paints when it reads its FILE entries from the disk as it is now.
    std::pair<QList<int>, QList<int>> EffectMarks(const QString& text) const
    {
        std::pair<QList<int>, QList<int>> shown;
        const QStringList lines = text.split(QLatin1Char('\n'));
        static const QRegularExpression entry(QStringLiteral("^FILE (\\S+)$"));
        for (int i = 0; i < lines.size(); ++i)
        {
            const QRegularExpressionMatch match = entry.match(lines[i]);
            if (match.hasMatch() && ReadBytes(Fx(match.captured(1))).contains("BROKEN"))
                shown.first << i + 1;
        }
        return shown;
    }

    CShaderEditPanel* TabOf(const QString& path) const
    {
        CShaderEditor* editor = m_window->ShaderEditor();
        for (int i = 0; i < editor->TabCount(); ++i)
            if (editor->GetEditPanelAtIndex(i)->GetFileName() == path)
                return editor->GetEditPanelAtIndex(i);
        return nullptr;
    }

    void MakeCurrent(CShaderEditPanel* tab)
    {
        CShaderEditor* editor = m_window->ShaderEditor();
        for (int i = 0; i < editor->TabCount(); ++i)
            if (editor->GetEditPanelAtIndex(i) == tab)
                editor->onJumpToTab(i, 0, 1);
    }

    static bool IsEffect(const QString& path) { return path.endsWith(QLatin1String(".jex")); }

    // The text a step writes into a file: a shader broken or not below `lead` empty lines, or an
    // effect reading a.vsh (broken) or b.vsh with lead % 3 notes.
    static QByteArray TextFor(const QString& file, bool broken, int lead)
    {
        if (!IsEffect(file))
            return ShaderText(file, broken, lead);
        return EffectText(file.contains(QLatin1String("day")) ? QStringLiteral("The day") : QStringLiteral("The dusk"),
                          broken ? QStringLiteral("a.vsh") : QStringLiteral("b.vsh"), lead % 3);
    }

    // Answers every box a step shows: `m_answer` where the box has it, else the first of Save,
    // Yes and OK it has; a file dialog gets `m_saveAs` and Yes to replace. Each box is logged.
    void AnswerBoxes()
    {
        std::vector<std::function<void(QWidget*)>> answers;
        for (int i = 0; i < 6; ++i)
            answers.push_back(
                [this](QWidget* w)
                {
                    if (auto* dialog = qobject_cast<QFileDialog*>(w))
                    {
                        m_steps.back() += " [file dialog]";
                        if (m_saveAs.isEmpty())
                        {
                            dialog->reject();
                            return;
                        }
                        // The dialog's own question (the file is there: replace it), asked
                        // from within its accept while this watcher is busy.
                        whenModal(
                            [](QWidget* question)
                            {
                                if (auto* replace = qobject_cast<QMessageBox*>(question))
                                    replace->button(QMessageBox::Yes)->click();
                            },
                            3000);
                        chooseFile(dialog, m_saveAs);
                        return;
                    }
                    auto* box = qobject_cast<QMessageBox*>(w);
                    if (!box)
                    {
                        w->close();
                        return;
                    }
                    m_steps.back() += " [" + QFileInfo(box->text()).fileName().toStdString() + ": " +
                                      box->informativeText().left(40).toStdString() + "]";
                    for (QMessageBox::StandardButton b :
                         {m_answer, QMessageBox::Save, QMessageBox::Yes, QMessageBox::Ok})
                        if (box->button(b))
                        {
                            box->button(b)->click();
                            return;
                        }
                    box->reject();
                });
        whenModals(answers, 3000);
    }

    QString WriteScene()
    {
        const QString scene = Fx(QStringLiteral("walk.kiv"));
        CScene source("__teapot.kiv");
        for (const char* effect : c_effects)
        {
            const int added = source.AddMaterial(effect);
            source.SetMaterialToUseEffectFile(static_cast<unsigned>(added), Fx(QLatin1String(effect)).toStdString(),
                                              "Day");
            for (int object = 0; object < source.NumberOfObjects(); ++object)
                source.SetObjectMaterial(object, added);
        }
        source.SaveKiv(scene.toStdString());
        return scene;
    }

    // One walk; false once a step's check failed.
    bool Walk(unsigned seed, int steps);

    QMessageBox::StandardButton m_answer = QMessageBox::Yes;
    QString m_saveAs;
    std::vector<std::string> m_steps;
    // For each effect tab, what its latest compile request paints, the disk read as the
    // request was made.
    std::map<uint, std::pair<QList<int>, QList<int>>> m_requested;
    std::set<uint> m_askedThisStep;
};

bool WindowCompileWalkTest::Walk(unsigned seed, int steps)
{
    CompileWithMarksAndCounts();
    for (const char* name : c_shaders)
        makeFile(QStringLiteral("fx/shaders/") + QLatin1String(name), ShaderText(QLatin1String(name), false, 0));
    makeFile(QStringLiteral("fx/day.jex"), EffectText(QStringLiteral("The day"), QStringLiteral("a.vsh"), 0));
    makeFile(QStringLiteral("fx/dusk.jex"), EffectText(QStringLiteral("The dusk"), QStringLiteral("b.vsh"), 0));
    const QString scene = WriteScene();
    CScenePanel* view = nullptr;
    OpenAndDraw(scene, view);
    if (::testing::Test::HasFatalFailure())
        return false;
    m_window->OnShowEditor();
    CShaderEditor* editor = m_window->ShaderEditor();

    const QMetaObject::Connection spy = QObject::connect(
        editor, &CShaderEditor::sig_panelRequestCompileContents, m_window.get(),
        [this, editor](uint id, const QString& text, const QString&, ESyntaxMode::Type)
        {
            for (int i = 0; i < editor->TabCount(); ++i)
                if (editor->GetEditPanelAtIndex(i)->GetIdentifier().GetHash() == id &&
                    IsEffect(editor->GetEditPanelAtIndex(i)->GetFileName()))
                {
                    m_requested[id] = EffectMarks(text);
                    m_askedThisStep.insert(id);
                }
        },
        Qt::DirectConnection);

    std::mt19937 random(seed);
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    QStringList files;
    for (const char* name : c_shaders)
        files << ShaderPath(name);
    for (const char* name : c_effects)
        files << Fx(QLatin1String(name));

    bool ok = true;
    while (int(m_steps.size()) < steps && ok)
    {
        std::map<QString, QByteArray> before;
        for (const QString& file : files)
            before[file] = ReadBytes(file);
        m_askedThisStep.clear();
        m_answer = QMessageBox::Yes;
        m_saveAs.clear();
        std::set<QString> reread;
        bool everyEffect = false;
        bool outside = false;
        bool reloadScene = false;

        const int kind = pick(12);
        // A new tab is saved over a shader file only: an effect's tab holds an effect.
        const QString file = files[pick(kind == 8 ? 3 : files.size())];
        CShaderEditPanel* tab = TabOf(file);
        // Edits, saves and closes go to the file's tab, opened first when it is not open.
        const bool opens = !tab && kind >= 2 && kind <= 5;
        if (opens)
        {
            m_steps.push_back("open " + QFileInfo(file).fileName().toStdString());
            AnswerBoxes();
            editor->OnOpenFile(file);
            ok = SettleCompiles();
            stopModalWatchers();
            tab = TabOf(file);
        }
        std::ostringstream what;
        const bool broken = pick(2) == 0;
        const int lead = pick(4);
        const QString shown = QFileInfo(file).fileName();
        switch (kind)
        {
        case 0:
        case 1:
            what << "open " << shown.toStdString();
            break;
        case 2:
            what << "edit " << shown.toStdString();
            if (IsEffect(file))
                what << " reading " << (broken ? "a.vsh" : "b.vsh") << ", " << lead % 3 << " notes";
            else
                what << (broken ? " broken" : " mended") << ", " << lead << " lines above";
            break;
        case 3:
            what << "save " << shown.toStdString();
            break;
        case 4:
            what << "Save All";
            break;
        case 5:
            m_answer = pick(2) ? QMessageBox::Save : QMessageBox::Discard;
            what << "close " << shown.toStdString() << (m_answer == QMessageBox::Save ? " (Save)" : " (Discard)");
            break;
        case 6:
        case 7:
            m_answer = pick(2) ? QMessageBox::Yes : QMessageBox::No;
            what << "outside: " << shown.toStdString();
            if (IsEffect(file))
                what << " reading " << (broken ? "a.vsh" : "b.vsh") << ", " << lead % 3 << " notes";
            else
                what << (broken ? " broken" : " mended") << ", " << lead << " lines above";
            if (tab && tab->HasChanges())
                what << " (its tab changed: nothing done)";
            else if (tab)
                what << ", reload " << (m_answer == QMessageBox::Yes ? "Yes" : "No");
            break;
        case 8:
            what << "new tab" << (broken ? " broken" : " mended") << ", " << lead << " lines above, saved over "
                 << shown.toStdString();
            if (tab && tab->HasChanges())
                what << " (its tab changed: nothing done)";
            break;
        case 9:
            what << "F5";
            break;
        case 10:
            what << "Reload KIV";
            break;
        default:
            m_answer = pick(2) ? QMessageBox::Yes : QMessageBox::No;
            what << "outside: " << shown.toStdString() << " deleted";
            if (tab && tab->HasChanges())
                what << " (its tab changed: nothing done)";
            else
            {
                if (tab)
                    what << (m_answer == QMessageBox::Yes ? ", its tab kept" : ", its tab closed");
                what << ", put back";
                if (IsEffect(file))
                    what << " reading " << (broken ? "a.vsh" : "b.vsh") << ", " << lead % 3 << " notes";
                else
                    what << (broken ? " broken" : " mended") << ", " << lead << " lines above";
                if (tab && m_answer == QMessageBox::Yes)
                    what << ", reload Yes";
            }
            break;
        }
        m_steps.push_back(what.str());
        AnswerBoxes();
        switch (kind)
        {
        case 0:
        case 1:
            editor->OnOpenFile(file);
            break;
        case 2:
            if (!tab)
                break;
            MakeCurrent(tab);
            tab->ReplaceContent(TextFor(file, broken, lead).constData());
            break;
        case 3:
            if (tab)
            {
                MakeCurrent(tab);
                editor->OnSaveCurrentTab();
            }
            break;
        case 4:
            editor->OnSaveAllTabs();
            break;
        case 5:
            if (tab)
            {
                MakeCurrent(tab);
                editor->OnCloseCurrentTab();
            }
            break;
        case 6:
        case 7:
            if (tab && tab->HasChanges())
                break;
            outside = true;
            makeFile(file.mid(home().size() + 1), TextFor(file, broken, lead));
            if (tab)
            {
                tab->CheckFileOnDisk();
                if (m_answer == QMessageBox::Yes)
                    reread.insert(file);
            }
            break;
        case 8:
            if (IsEffect(file) || (tab && tab->HasChanges()))
                break;
            m_window->Form().actionNew_Shader->trigger();
            editor->CurrentEditPanel()->ReplaceContent(ShaderText(file, broken, lead).constData());
            m_saveAs = file;
            editor->OnSaveCurrentTab();
            break;
        case 9:
            everyEffect = true;
            m_window->Form().actionApply_Shaders->trigger();
            break;
        case 10:
            reloadScene = true;
            m_window->Form().actionReload_KIV->trigger();
            break;
        default:
            if (tab && tab->HasChanges())
                break;
            outside = true;
            QFile::remove(file);
            // Kept (Yes), the tab holds a text in no file; No closes it.
            if (tab)
                tab->CheckFileOnDisk();
            if (!SettleCompiles())
                break;
            makeFile(file.mid(home().size() + 1), TextFor(file, broken, lead));
            if (CShaderEditPanel* kept = TabOf(file))
            {
                kept->CheckFileOnDisk();
                reread.insert(file);
            }
            break;
        }
        if (!SettleCompiles())
        {
            ADD_FAILURE() << "the compiles never ended";
            ok = false;
        }

        // The files the program itself wrote, or read again into a tab, in this step.
        std::set<QString> written = reread;
        for (const QString& f : files)
            if (!outside && ReadBytes(f) != before[f])
                written.insert(f);

        for (int i = 0; i < editor->TabCount() && ok; ++i)
        {
            CShaderEditPanel* open = editor->GetEditPanelAtIndex(i);
            const QString name = open->GetFileName();
            SCOPED_TRACE(name.toStdString());
            MakeCurrent(open);
            const auto painted = PaintedLines(open);
            std::pair<QList<int>, QList<int>> expected;
            if (!IsEffect(name))
                expected = ShaderMarks(open->toPlainText());
            else
            {
                const uint id = open->GetIdentifier().GetHash();
                bool readsWritten = everyEffect;
                for (const QString& w : written)
                    readsWritten = readsWritten || open->toPlainText().contains(
                                                       QStringLiteral("FILE shaders/") + QFileInfo(w).fileName());
                if (readsWritten)
                {
                    EXPECT_TRUE(m_askedThisStep.count(id)) << "the effect was not compiled again";
                    expected = EffectMarks(open->toPlainText());
                }
                else
                    expected = m_requested[id];
            }
            EXPECT_EQ(painted, expected) << "tab " << name.toStdString();
            ok = !::testing::Test::HasFailure();
        }
        stopModalWatchers();
        if (ok && reloadScene && KalmirController::GetController()->GetScene())
        {
            // The scene closed and opened again, as a fresh start loads the files as they are
            // now, shows the same rows.
            const QStringList rows = TaskListRows(m_window.get());
            AnswerBoxes();
            CloseSceneUnsaved();
            OpenAndDraw(scene, view);
            SettleCompiles();
            stopModalWatchers();
            EXPECT_EQ(TaskListRows(m_window.get()), rows) << "after Reload KIV, against a fresh load";
            ok = !::testing::Test::HasFailure();
        }
    }
    QObject::disconnect(spy);
    // A long walk says what it did, so that a run by hand can be told from one that did nothing.
    if (std::getenv("MOX_WALK_STEPS"))
    {
        std::ostringstream out;
        for (size_t i = 0; i < m_steps.size(); ++i)
            out << "  " << i + 1 << ". " << m_steps[i] << "\n";
        std::printf("walk of seed %u: %zu steps\n%s", seed, m_steps.size(), out.str().c_str());
    }
    if (!ok)
    {
        std::ostringstream out;
        out << "MOX_WALK_SEED=" << seed << " MOX_WALK_STEPS=" << m_steps.size() << ", steps:\n";
        for (size_t i = 0; i < m_steps.size(); ++i)
            out << "  " << i + 1 << ". " << m_steps[i] << "\n";
        ADD_FAILURE() << out.str();
    }
    CloseTabsAndSceneUnsaved();
    return ok;
}

TEST_F(WindowCompileWalkTest, EveryTabPaintsAFreshCompileOfItsTextAfterEachStep)
{
    const char* seedText = std::getenv("MOX_WALK_SEED");
    const char* stepsText = std::getenv("MOX_WALK_STEPS");
    if (seedText || stepsText)
    {
        const unsigned seed = seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : 1u;
        const int steps = stepsText ? std::atoi(stepsText) : 200;
        EXPECT_TRUE(Walk(seed, steps));
        return;
    }
    for (const unsigned seed : {1u, 2u})
    {
        SCOPED_TRACE(seed);
        m_steps.clear();
        m_requested.clear();
        if (!Walk(seed, 10))
            break;
    }
}
} // namespace
