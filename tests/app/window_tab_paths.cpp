// Paths of the files the real main window opens, under Xvfb. The shader tab that Add Material
// opens for an effect file typed as a bare name, when another folder becomes current while it is
// open (on a built-in scene a material given an effect in another folder makes that folder
// current): the tab holds the file it read; its check before a save finds nothing changed
// outside, and Save writes that file, never the file of the same name in the folder current then.
// A scene, and the effect a scene names, named with "." or "..": one file, one spelling, so one
// entry of Open Recent KIV and one tab, whichever road opened it. Named through a linked folder,
// a link to the file or a hard link's other name: still one entry and one tab, which keeps the
// spelling it was opened by.

#include "WindowTestSupport.h"
#include "WindowWorkEnd.h"
#include "support/JexPieces.h"

#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "dialogs/AddMaterialDialog.h"
#include "engine/CScene.h"
#include "gui_common/RecentFiles.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"

#include "../support/FolderContents.h"
#include "../support/LinkedFolder.h"
#include "../support/QtTextPrinting.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTabWidget>
#include <QTextCursor>
#include <QTreeWidget>

#include <functional>
#include <vector>

namespace
{
enum ESource
{
    eNewEffect,
    eLibraryEffect,
};

class WindowTabPathsTest : public MainWindowFixture
{
protected:
    void TearDown() override
    {
        stopModalWatchers();
        CloseSceneAndTabs();
        MainWindowFixture::TearDown();
    }

    void CloseSceneAndTabs() { moxtest::EndWindowWork(m_window.get()); }

    // File > Open Shader... with path chosen in its file dialog, as a person picks a file.
    void OpenShader(const QString& path)
    {
        whenModal(
            [path](QWidget* w)
            {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                ASSERT_NE(dialog, nullptr);
                chooseFile(dialog, path);
            });
        m_window->Form().actionOpen_Shader->trigger();
        stopModalWatchers();
    }

    // The entries of Open Recent KIV as the menu shows them when it opens, one a line: the file
    // each opens, and its tooltip where that differs.
    QString RecentEntries() const
    {
        QMenu* menu = m_window->Form().menuOpen_Recent_KIV;
        emit menu->aboutToShow();
        QStringList entries;
        for (QAction* action : menu->actions())
        {
            const QVariant file = action->property(g_recentFileProperty);
            if (!file.isValid())
                continue;
            entries << file.toString();
            if (action->toolTip() != file.toString())
                entries << QStringLiteral("tooltip: ") + action->toolTip();
        }
        return entries.join(QLatin1Char('\n'));
    }

    // Add Material through the menu and its dialog: an effect of source into the file typed.
    void AddMaterial(const QString& name, ESource source, const QString& typed)
    {
        whenModal(
            [&](QWidget* w)
            {
                auto* d = qobject_cast<AddMaterialDialog*>(w);
                ASSERT_NE(d, nullptr);
                d->findChild<QLineEdit*>(QStringLiteral("txtName"))->setText(name);
                if (source == eNewEffect)
                {
                    d->findChild<QRadioButton*>(QStringLiteral("rdoCreateEmpty"))->click();
                    d->findChild<QLineEdit*>(QStringLiteral("txtFileEmpty"))->setText(typed);
                }
                else
                {
                    d->findChild<QRadioButton*>(QStringLiteral("rdoFromLibrary"))->click();
                    QTreeWidget* tree = d->findChild<QTreeWidget*>(QStringLiteral("treeLibrary"));
                    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
                    d->findChild<QLineEdit*>(QStringLiteral("txtFileWorking"))->setText(typed);
                }
                d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                EXPECT_FALSE(d->isVisible()) << "the material was added";
                if (d->isVisible())
                    d->reject();
            });
        m_window->Form().actionAdd_Material->trigger();
        stopModalWatchers();
    }

    // Records every box that shows, up to a few, and answers it Cancel: here none should show.
    void RecordBoxes(QStringList& boxes)
    {
        std::vector<std::function<void(QWidget*)>> recorders(
            4,
            [&boxes](QWidget* w)
            {
                auto* box = qobject_cast<QMessageBox*>(w);
                boxes << (box ? box->text() + QStringLiteral(" | ") + box->informativeText()
                              : QString::fromLatin1(w->metaObject()->className()));
                if (box)
                    box->done(QMessageBox::Cancel);
                else
                    w->close();
            });
        whenModals(recorders);
    }
};

TEST_F(WindowTabPathsTest, AnAddedMaterialsTabSavesItsOwnFileAfterAnotherFolderBecomesCurrent)
{
    const struct
    {
        const char* what;
        ESource source;
        bool otherHasWater; // the folder made current holds a water.jex of its own
    } cases[] = {
        {"a new effect, the other folder with a water.jex", eNewEffect, true},
        {"a new effect, the other folder without one", eNewEffect, false},
        {"a library effect, the other folder with a water.jex", eLibraryEffect, true},
    };
    KalmirController* c = KalmirController::GetController();
    int n = 0;
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        const QString first = home() + QStringLiteral("/case%1/first").arg(++n);
        const QString other = home() + QStringLiteral("/case%1/other").arg(n);
        ASSERT_TRUE(QDir().mkpath(first));
        ASSERT_TRUE(QDir().mkpath(other));
        if (k.otherHasWater)
            makeFile(QStringLiteral("case%1/other/water.jex").arg(n), "the other folder's own water\n");

        ASSERT_TRUE(QDir::setCurrent(first));
        c->OpenBuiltInKiv(QStringLiteral("__teapot.kiv"));
        // The case before left the editor in front of the view.
        m_window->Tabs()->setCurrentIndex(0);
        CScenePanel* view = c->GetMainScenePanel();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        ASSERT_NO_FATAL_FAILURE(DrawOneFrame(view));

        // The effect typed as a bare name: written in the current folder, opened in a tab.
        ASSERT_NO_FATAL_FAILURE(AddMaterial(QStringLiteral("Water"), k.source, QStringLiteral("water.jex")));
        const QString water = first + QStringLiteral("/water.jex");
        const QByteArray written = Bytes(water);
        ASSERT_FALSE(written.isEmpty());
        CShaderEditor* editor = m_window->ShaderEditor();
        ASSERT_EQ(editor->TabCount(), 1);
        CShaderEditPanel* tab = editor->CurrentEditPanel();
        EXPECT_EQ(tab->GetFileName(), water);
        QTabWidget* tabs = editor->findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->tabToolTip(0), water);

        // A second material's effect in the other folder, and that folder made current (the
        // program's own roads no longer move the current folder; the tab must not depend on it).
        const auto otherBefore = moxtest::Tree(other);
        ASSERT_NO_FATAL_FAILURE(AddMaterial(QStringLiteral("Elsewhere"), eNewEffect, other + QStringLiteral("/elsewhere")));
        EXPECT_EQ(QDir::currentPath(), first) << "choosing an effect leaves the built-in scene's folder current";
        ASSERT_TRUE(QDir::setCurrent(other));
        ASSERT_EQ(editor->TabCount(), 2);
        const auto firstBefore = moxtest::Tree(first);

        QStringList boxes;
        RecordBoxes(boxes);
        tabs->setCurrentIndex(0);
        ASSERT_EQ(editor->CurrentEditPanel(), tab);
        QTextCursor(tab->document()).insertText(QStringLiteral("// mine\n"));
        m_window->Form().actionSave_Shader->trigger();
        stopModalWatchers();

        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QStringLiteral("; ")).toStdString();
        EXPECT_FALSE(tab->HasChanges());
        auto firstExpected = firstBefore;
        // The new line takes the file's own line end (the library's are CR LF).
        const std::string lineEnd = written.contains("\r\n") ? "\r\n" : "\n";
        firstExpected["water.jex"] = "// mine" + lineEnd + written.toStdString();
        EXPECT_EQ(moxtest::Tree(first), firstExpected);
        auto otherExpected = otherBefore;
        otherExpected["elsewhere.jex"] = Bytes(other + QStringLiteral("/elsewhere.jex")).toStdString();
        EXPECT_EQ(moxtest::Tree(other), otherExpected);
        // The material keeps the file the tab holds.
        ASSERT_NE(c->GetScene(), nullptr);
        EXPECT_EQ(c->GetScene()->GetMaterialEffectFileName(0), water.toStdString());

        CloseSceneAndTabs();
    }
}
} // namespace

namespace
{
// The scene by each road that gives its name with "." or "..", after a list an older run stored
// with the scene spelled "…/./teapot.kiv": the scene's file, the current folder and the recent
// list hold its one spelling, the list keeps the other scene below it.
TEST_F(WindowTabPathsTest, ASceneNamedWithDotsIsOneEntryOfTheRecentList)
{
    KalmirController* c = KalmirController::GetController();
    const QString work = home() + QStringLiteral("/work");
    const QString other = home() + QStringLiteral("/other");
    ASSERT_TRUE(QDir().mkpath(work));
    ASSERT_TRUE(QDir().mkpath(other));
    const QString scene = work + QStringLiteral("/teapot.kiv");
    const QString another = other + QStringLiteral("/another.kiv");
    CScene("__teapot.kiv").SaveKiv(scene.toStdString());
    CScene("__teapot.kiv").SaveKiv(another.toStdString());
    const QString dotted = work + QStringLiteral("/./teapot.kiv");
    RecentFiles* recent = c->GetRecentFiles();
    recent->clear();
    recent->addFile(another);
    recent->addFile(dotted);
    // The older entry shows as it was stored, and opens.
    ASSERT_EQ(RecentEntries(), dotted + QLatin1Char('\n') + another);

    const auto openRecentFirst = [this]
    {
        QMenu* menu = m_window->Form().menuOpen_Recent_KIV;
        emit menu->aboutToShow();
        for (QAction* action : menu->actions())
            if (action->property(g_recentFileProperty).isValid())
                return action->trigger();
    };
    const auto startWith = [this, c](const QString& given)
    {
        // As the command line hands its scene to the window.
        c->GetKalmirData()->SetKivFilename(given.toStdString(), std::string());
        EXPECT_TRUE(m_window->DoStartupOpenFile());
    };
    const struct
    {
        const char* what;
        const char* current; // the folder current at the open, below home
        std::function<void()> open;
    } cases[] = {
        {"Open Recent KIV, the older entry", "other", openRecentFirst},
        {"the command line, ./teapot.kiv", "work", [&] { startWith(QStringLiteral("./teapot.kiv")); }},
        {"the command line, ../work/teapot.kiv", "other",
         [&] { startWith(QStringLiteral("../work/teapot.kiv")); }},
        {"the command line, the folder's own ..", "work",
         [&] { startWith(QStringLiteral("../work/./teapot.kiv")); }},
        {"Open KIV..., the plain path", "other", [&] { c->OnOpenFile(scene); }},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(QDir::setCurrent(home() + QLatin1Char('/') + QLatin1String(k.current)));
        k.open();
        ASSERT_NE(c->GetScene(), nullptr);
        EXPECT_EQ(QString::fromStdString(c->GetKalmirData()->GetKivFilename()), scene);
        EXPECT_EQ(QDir::currentPath(), work);
        EXPECT_EQ(RecentEntries(), scene + QLatin1Char('\n') + another);
        CloseSceneAndTabs();
    }
    recent->clear();
}

// The effect a scene names "./basic_lighting.jex", opened by a double-click on its row in the KIV
// Explorer and then by File > Open Shader... and by another spelling: one tab, named by the file's
// one spelling, comes forward each time.
TEST_F(WindowTabPathsTest, AnEffectNamedWithADotIsOneTabWhicheverRoadOpensIt)
{
    KalmirController* c = KalmirController::GetController();
    const QString work = home() + QStringLiteral("/work");
    ASSERT_TRUE(QDir().mkpath(work + QStringLiteral("/sub")));
    const QString effect =
        makeFile(QStringLiteral("work/basic_lighting.jex"),
                 QByteArray::fromStdString(
                     std::string(jexpieces::c_header) + jexpieces::c_objectVertexShader +
                     jexpieces::ConstantFragmentShader("FS", "0.0, 1.0, 0.0, 1.0") +
                     "[EFFECT]\n\tNAME Lit\n\tATTRIBUTE inVertex POSITION\n"
                     "\tUNIFORM WVP WORLDVIEWPROJECTION\n\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n"
                     "[/EFFECT]\n"));
    const QString scene = work + QStringLiteral("/teapot.kiv");
    SaveTeapotWithEffect(scene, "Lit", effect, "Lit");
    ASSERT_NO_FATAL_FAILURE(NameEffectFile(scene, "./basic_lighting.jex"));
    CScenePanel* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenAndDraw(scene, view));
    ASSERT_NE(c->GetScene(), nullptr);
    EXPECT_EQ(QString::fromStdString(c->GetScene()->GetMaterialEffectFileName(0)), effect);

    auto* kiv = m_window->findChild<CContainerTreePanel*>(QStringLiteral("KIVExplorer"));
    ASSERT_NE(kiv, nullptr);
    kiv->OnUpdate(TreePanel::eMaterial);
    QTreeWidgetItem* row = FindRow(kiv->MaterialsItem(), TreePanel::eJexFile);
    ASSERT_NE(row, nullptr);
    CShaderEditor* editor = m_window->ShaderEditor();
    QTabWidget* tabs = editor->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);

    const struct
    {
        const char* what;
        std::function<void()> open;
    } roads[] = {
        {"the KIV Explorer's effect row", [&] { DoubleClickRow(kiv, row); }},
        {"File > Open Shader..., the plain path", [&] { OpenShader(effect); }},
        {"a name through a folder and ..",
         [&] { c->OpenInEditor(work + QStringLiteral("/sub/../basic_lighting.jex")); }},
    };
    for (const auto& road : roads)
    {
        SCOPED_TRACE(road.what);
        // Another tab in front, so the file's tab has to come forward.
        editor->onNewFileWithPathtoTemplate(QString(), QStringLiteral("txt"));
        road.open();
        ASSERT_EQ(editor->TabCount(), 2);
        CShaderEditPanel* tab = editor->CurrentEditPanel();
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->GetFileName(), effect);
        EXPECT_EQ(tabs->tabToolTip(tabs->currentIndex()), effect);
        EXPECT_EQ(m_window->Tabs()->currentWidget()->objectName(), QStringLiteral("EditorPage"));
        // The untitled tab goes unasked; the file's tabs stay for the next road.
        for (int i = editor->TabCount() - 1; i >= 0; --i)
        {
            const auto* panel = tabs->widget(i)->findChild<CShaderEditPanel*>();
            if (panel && panel->GetFileName().isEmpty())
            {
                ASSERT_TRUE(editor->OnCloseTabRequest(i, true));
            }
        }
    }
    CloseSceneAndTabs();
}
} // namespace

namespace
{
// The effect file of the tests below: a lit teapot's.
QByteArray LitEffect()
{
    return QByteArray::fromStdString(
        std::string(jexpieces::c_header) + jexpieces::c_objectVertexShader +
        jexpieces::ConstantFragmentShader("FS", "0.0, 1.0, 0.0, 1.0") +
        "[EFFECT]\n\tNAME Lit\n\tATTRIBUTE inVertex POSITION\n"
        "\tUNIFORM WVP WORLDVIEWPROJECTION\n\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n"
        "[/EFFECT]\n");
}

// <target>/{teapot.kiv, lit.jex}, the scene naming its effect "lit.jex", and <link> -> the folder
// (folders named as people name them). The scene opened by the link's ".." and then by Ctrl+O
// through the link is one entry of Open Recent KIV. Its effect, opened by a double-click on its
// row and then by File > Open Shader... and the other roads by other spellings, is one tab, which
// keeps the name and tooltip of the spelling that opened it and comes forward each time; typed in
// and saved (the save puts a new file in place), it is found again, and its file holds the text.
TEST_F(WindowTabPathsTest, ASceneAndItsEffectThroughALinkedFolderAreOneEntryAndOneTab)
{
    KalmirController* c = KalmirController::GetController();
    RecentFiles* recent = c->GetRecentFiles();
    CShaderEditor* editor = m_window->ShaderEditor();
    QTabWidget* tabs = editor->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    int n = 0;
    for (const moxtest::LinkedFolderNames& names : moxtest::LinkedFolderNameCases())
    {
        SCOPED_TRACE(names.what);
        moxtest::LinkedFolder folder;
        ASSERT_NO_FATAL_FAILURE(
            moxtest::MakeLinkedFolder(home() + QStringLiteral("/case%1").arg(++n), names, folder));
        const QString beside = QFileInfo(folder.link).path();
        const QString effect = folder.Plain(QStringLiteral("lit.jex"));
        {
            QFile file(effect);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(LitEffect());
        }
        const QString scene = folder.Plain(QStringLiteral("teapot.kiv"));
        SaveTeapotWithEffect(scene, "Lit", effect, "Lit");
        ASSERT_NO_FATAL_FAILURE(NameEffectFile(scene, "lit.jex"));
        recent->clear();

        // The scene: by the link's "..", then with Ctrl+O through the link.
        c->OnOpenFile(folder.Back(QStringLiteral("teapot.kiv")));
        EXPECT_EQ(QString::fromStdString(c->GetKalmirData()->GetKivFilename()), scene);
        EXPECT_EQ(RecentEntries(), scene);
        const QString linkedScene = folder.Linked(QStringLiteral("teapot.kiv"));
        whenModal(
            [linkedScene](QWidget* w)
            {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                ASSERT_NE(dialog, nullptr);
                chooseFile(dialog, linkedScene);
            });
        m_window->Form().actionOpen_KIV->trigger();
        stopModalWatchers();
        ASSERT_EQ(QString::fromStdString(c->GetKalmirData()->GetKivFilename()), linkedScene);
        EXPECT_EQ(RecentEntries(), linkedScene);

        // The effect: first by its row, which names it as the scene's folder is named.
        m_window->Tabs()->setCurrentIndex(0);
        CScenePanel* view = c->GetMainScenePanel();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        auto* kiv = m_window->findChild<CContainerTreePanel*>(QStringLiteral("KIVExplorer"));
        ASSERT_NE(kiv, nullptr);
        kiv->OnUpdate(TreePanel::eMaterial);
        QTreeWidgetItem* row = FindRow(kiv->MaterialsItem(), TreePanel::eJexFile);
        ASSERT_NE(row, nullptr);
        ASSERT_NO_FATAL_FAILURE(DoubleClickRow(kiv, row));
        ASSERT_EQ(editor->TabCount(), 1);
        const QString first = editor->CurrentEditPanel()->GetFileName();
        EXPECT_EQ(first, folder.Linked(QStringLiteral("lit.jex")));

        // A link to the file, and a hard link's other name, beside the link.
        const QString fileLink = beside + QStringLiteral("/lit-link.jex");
        ASSERT_EQ(::symlink(QFile::encodeName(effect).constData(), QFile::encodeName(fileLink).constData()),
                  0);
        const QString hard = beside + QStringLiteral("/hard.jex");
        const struct
        {
            const char* what;
            std::function<void()> open;
        } roads[] = {
            {"File > Open Shader..., the folder's own path", [&] { OpenShader(effect); }},
            {"the link and its ..", [&] { c->OpenInEditor(folder.Back(QStringLiteral("lit.jex"))); }},
            {"a link to the file", [&] { c->OpenInEditor(fileLink); }},
            {"the effect's row again", [&] { DoubleClickRow(kiv, row); }},
            {"after the tab's own save",
             [&]
             {
                 ASSERT_TRUE(c->OpenInEditor(first));
                 CShaderEditPanel* tab = editor->CurrentEditPanel();
                 ASSERT_EQ(tab->GetFileName(), first);
                 QStringList boxes;
                 RecordBoxes(boxes);
                 QTextCursor(tab->document()).insertText(QStringLiteral("// mine\n"));
                 m_window->Form().actionSave_Shader->trigger();
                 stopModalWatchers();
                 EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QStringLiteral("; ")).toStdString();
                 EXPECT_EQ(Bytes(effect), QByteArray("// mine\n") + LitEffect());
                 EXPECT_TRUE(QFileInfo(folder.link).isSymLink());
                 OpenShader(effect);
             }},
            {"removed and made again, its bytes and time as they were",
             [&]
             {
                 const QDateTime time = QFileInfo(effect).lastModified();
                 const QByteArray bytes = Bytes(effect);
                 ASSERT_TRUE(QFile::remove(effect));
                 QFile file(effect);
                 ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                 ASSERT_EQ(file.write(bytes), bytes.size());
                 ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
                 file.close();
                 OpenShader(effect);
             }},
            {"a hard link's other name",
             [&]
             {
                 ASSERT_EQ(::link(QFile::encodeName(effect).constData(), QFile::encodeName(hard).constData()),
                           0);
                 c->OpenInEditor(hard);
             }},
        };
        for (const auto& road : roads)
        {
            SCOPED_TRACE(road.what);
            // Another tab in front, so the file's tab has to come forward.
            editor->onNewFileWithPathtoTemplate(QString(), QStringLiteral("txt"));
            ASSERT_EQ(editor->TabCount(), 2);
            m_window->Tabs()->setCurrentIndex(0);
            road.open();
            EXPECT_EQ(editor->TabCount(), 2);
            const int shown = tabs->currentIndex();
            ASSERT_NE(editor->CurrentEditPanel(), nullptr);
            EXPECT_EQ(editor->CurrentEditPanel()->GetFileName(), first);
            EXPECT_EQ(tabs->tabText(shown), QStringLiteral("lit.jex"));
            EXPECT_EQ(tabs->tabToolTip(shown), first);
            EXPECT_EQ(m_window->Tabs()->currentWidget()->objectName(), QStringLiteral("EditorPage"));
            // The untitled tab, and any other tab, goes unasked; the file's first tab stays for
            // the next road.
            for (int i = editor->TabCount() - 1; i >= 0; --i)
            {
                const auto* panel = tabs->widget(i)->findChild<CShaderEditPanel*>();
                if (panel && panel->GetFileName() != first)
                {
                    ASSERT_TRUE(editor->OnCloseTabRequest(i, true));
                }
            }
            ASSERT_EQ(editor->TabCount(), 1);
        }
        EXPECT_EQ(RecentEntries(), linkedScene);
        CloseSceneAndTabs();
    }
    recent->clear();
}
} // namespace

namespace
{
// An untitled tab saved, through File > Save Shader and its Save As dialog, over a file another
// tab holds, by that tab's own path or another spelling of it (confirmed in the dialog): one
// file stays one tab. The other tab without changes held only the text the save replaces, and
// goes; with unsaved changes it keeps them and the file its bytes, the save refused and said.
TEST_F(WindowTabPathsTest, SavedAsAFileAnotherTabHoldsIsStillOneTab)
{
    CShaderEditor* editor = m_window->ShaderEditor();
    QTabWidget* tabs = editor->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    const struct
    {
        const char* what;
        bool otherChanged; // the file's tab holds unsaved changes
        bool linked;       // chosen through the linked folder, not by the tab's own path
    } cases[] = {
        {"the tab's own path, the tab unchanged", false, false},
        {"through the linked folder, the tab unchanged", false, true},
        {"the tab's own path, the tab changed", true, false},
        {"through the linked folder, the tab changed", true, true},
    };
    int n = 0;
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        moxtest::LinkedFolder folder;
        ASSERT_NO_FATAL_FAILURE(moxtest::MakeLinkedFolder(home() + QStringLiteral("/case%1").arg(++n),
                                                          moxtest::LinkedFolderNameCases().front(), folder));
        const QString effect = folder.Plain(QStringLiteral("lit.jex"));
        {
            QFile file(effect);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(LitEffect());
        }
        ASSERT_TRUE(editor->OnOpenFile(effect));
        CShaderEditPanel* held = editor->CurrentEditPanel();
        ASSERT_NE(held, nullptr);
        if (k.otherChanged)
            QTextCursor(held->document()).insertText(QStringLiteral("// kept\n"));
        const QString heldText = held->toPlainText();

        editor->onNewFileWithPathtoTemplate(QString(), QStringLiteral("jex"));
        ASSERT_EQ(editor->TabCount(), 2);
        CShaderEditPanel* untitled = editor->CurrentEditPanel();
        ASSERT_NE(untitled, held);
        QTextCursor(untitled->document()).insertText(QStringLiteral("// new\n"));
        const QString newText = untitled->toPlainText();

        const QString chosen = k.linked ? folder.Linked(QStringLiteral("lit.jex")) : effect;
        QStringList boxes;
        // The dialog's own question (the file is there: replace it), then every box that
        // shows, up to a few, recorded and closed, also while the tabs close at the end.
        std::vector<std::function<void(QWidget*)>> answers = {
            [&](QWidget* w)
            {
                // Asked from within the file dialog's accept, while this watcher is busy.
                whenModal(
                    [](QWidget* question)
                    {
                        auto* box = qobject_cast<QMessageBox*>(question);
                        ASSERT_NE(box, nullptr);
                        box->button(QMessageBox::Yes)->click();
                    });
                chooseFile(qobject_cast<QFileDialog*>(w), chosen);
            }};
        for (int i = 0; i < 4; ++i)
            answers.push_back(
                [&](QWidget* w)
                {
                    auto* box = qobject_cast<QMessageBox*>(w);
                    boxes << (box ? box->text() + QStringLiteral(" | ") + box->informativeText()
                                  : QString::fromLatin1(w->metaObject()->className()));
                    if (box)
                        box->done(QMessageBox::No);
                    else
                        w->close();
                });
        whenModals(answers);
        m_window->Form().actionSave_Shader->trigger();

        QStringList named;
        for (int i = 0; i < editor->TabCount(); ++i)
            named << editor->GetEditPanelAtIndex(i)->GetFileName();
        const bool tabShown = editor->CurrentEditPanel() == untitled;
        const QString title = tabs->tabText(tabs->currentIndex());
        const bool untitledChanged = untitled->HasChanges();
        const QString untitledText = untitled->toPlainText();
        const bool heldThere = named.size() == 2;
        const bool heldChanged = heldThere && held->HasChanges();
        const QString heldNow = heldThere ? held->toPlainText() : QString();
        const QByteArray onDisk = Bytes(effect);
        CloseSceneAndTabs();
        stopModalWatchers();
        ASSERT_EQ(editor->TabCount(), 0);

        if (!k.otherChanged)
        {
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QStringLiteral("; ")).toStdString();
            EXPECT_EQ(named.join(QLatin1Char('\n')), chosen);
            EXPECT_TRUE(tabShown);
            EXPECT_FALSE(untitledChanged);
            EXPECT_EQ(title, QStringLiteral("lit.jex"));
            EXPECT_EQ(QString::fromUtf8(onDisk), newText);
        }
        else
        {
            ASSERT_EQ(boxes.size(), 1) << boxes.join(QStringLiteral("; ")).toStdString();
            EXPECT_TRUE(boxes.first().contains(chosen)) << boxes.first().toStdString();
            EXPECT_TRUE(boxes.first().contains(QStringLiteral("another tab"))) << boxes.first().toStdString();
            EXPECT_EQ(named.join(QLatin1Char('\n')), effect + QLatin1Char('\n'));
            EXPECT_EQ(heldNow, heldText);
            EXPECT_TRUE(heldChanged);
            EXPECT_TRUE(untitledChanged);
            EXPECT_EQ(untitledText, newText);
            EXPECT_EQ(onDisk, LitEffect());
        }
    }
}
} // namespace
