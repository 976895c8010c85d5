// A seeded random walk of ordinary commands in the main window, each taken by one of its user's
// roads drawn at random (its key sent to the widget with the focus, its menu action, the mouse
// on the tab bar, a tab's close button, the Scene Explorer or the Find dialog), on scenes whose effects read their shaders from files:
// day.jex and dusk.jex read a.vsh or b.vsh, and f.fsh; chain.jex's post-process draws through
// p.fsh. The steps: typing (so the typing compile runs), a whole text pasted over a selection,
// Undo back to the saved text, saves, Save All, New Shader saved over a file or under a new
// name, Close with Save, Discard or Cancel, Close All, switching tabs, changes made outside
// (read again or not), files deleted outside and put back, F5, Rebuild Shaders, Reload KIV,
// Close KIV and another scene opened, a floating mode, a post-process or None chosen; and the
// editor's commands that touch compiles: Comment and Uncomment over whole lines, Undo and Redo
// of one step, Replace All from the Find dialog. The walk favours early what it has not taken
// yet, and builds early the chain an effect's compile makes: the tab of a file it reads painted
// with its marks, then the effect turned to another file, so the tab's own marks come back.
//
// After each step, once every compile it brought about has ended, the window is checked
// against an exact model: the tab in front, its caret, the selection's anchor and the caret in
// view (Undo puts them back where the undone step was taken, Redo where it left them); each
// tab's file, text and title (" *" while changed), each file on
// disk, the post-process the Scene Explorer names, the menu checks, the Dependency Chain lists
// and the view draws; and each tab paints the marks and counts a fresh compile of its text
// gives (the stand-in compiler fails each line holding BROKEN and counts a cycle on each line
// with a ';'): a shader tab those of its own text; an effect those of its entries whose files
// held BROKEN when it was compiled, and, after a step that wrote a file it reads or F5, when
// the step ended. After Reload KIV the Task List shows what closing the scene and opening it
// again shows.
//
// MOX_WALK_SEED (the first seed), MOX_WALK_SEEDS (how many from it) and MOX_WALK_STEPS choose
// long walks; without them a few fixed seeds walk briefly. MOX_WALK_TRACE=1 prints each step
// as it starts, so a crash keeps its steps; MOX_WALK_ROADS=1 prints how many times the walks
// took each command by each road. A failing walk prints its seed and its steps; a seed always gives the same
// steps.

#include "CompileResultsFixture.h"
#include "ViewPixels.h"
#include "WindowWalkEdits.h"
#include "WindowWalkTexts.h"

#include "engine/CScene.h"
#include "panels/CContainerTreePanel.h"
#include "panels/CSceneTreePanel.h"

#include <QApplication>
#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace walktexts;
using walkedits::SPlace;

namespace
{
const char* const c_shaders[] = {"a.vsh", "b.vsh", "f.fsh", "p.fsh"};
const char* const c_effects[] = {"day.jex", "dusk.jex"};
// The name Save As gives a new tab where no file stands yet.
const char* const c_newName = "c.vsh";

// A tab as the walk expects it: its file, the texts its undo steps lead through, the step the
// file was saved at (-1 once no undo step reaches it), and whether it keeps a text its file no
// longer holds (a change outside declined).
struct STab
{
    QPointer<CShaderEditPanel> panel;
    QString file;
    std::vector<QString> history;
    int index = 0;
    int clean = 0;
    bool keptOff = false;
    // Where letters typed next join the last undo step, as the text's own undo merges a run of
    // letters typed in a row; -1 where they start a step of their own.
    int typedEnd = -1;
    // The caret and the selection's anchor now, and for each undo step where they stood when it
    // was taken and where it left them: Undo puts them back where the step was taken, Redo
    // where it left them.
    SPlace place;
    std::vector<std::pair<SPlace, SPlace>> places{{}};

    const QString& Text() const { return history[static_cast<size_t>(index)]; }
    bool Modified() const { return index != clean || keptOff; }
    void Edit(const QString& text, int typedAt, SPlace before, SPlace after)
    {
        history.resize(static_cast<size_t>(index) + 1);
        places.resize(static_cast<size_t>(index) + 1);
        if (clean > index)
            clean = -1;
        history.push_back(text);
        places.push_back({before, after});
        ++index;
        typedEnd = typedAt;
        place = after;
    }
    void Undo()
    {
        place = places[static_cast<size_t>(index)].first;
        --index;
        typedEnd = -1;
    }
    void Redo()
    {
        ++index;
        place = places[static_cast<size_t>(index)].second;
        typedEnd = -1;
    }
    void Saved()
    {
        clean = index;
        keptOff = false;
    }
    void Read(const QString& text)
    {
        history = {text};
        places = {{}};
        place = {};
        index = clean = 0;
        keptOff = false;
        typedEnd = -1;
    }
};

class WindowCompileWalkTest : public CompileResultsFixture
{
protected:
    void TearDown() override
    {
        // A walk a failure stopped leaves its scene and tabs: they go, unasked, before the
        // window does.
        if (m_window)
        {
            stopModalWatchers();
            CloseTabsAndSceneUnsaved();
        }
        CompileResultsFixture::TearDown();
    }

    QString Fx(const QString& relative) const { return home() + QStringLiteral("/fx/") + relative; }
    QString ShaderPath(const char* name) const { return Fx(QStringLiteral("shaders/") + QLatin1String(name)); }
    static bool IsEffect(const QString& path) { return path.endsWith(QLatin1String(".jex")); }
    CShaderEditor* Editor() const { return m_window->ShaderEditor(); }

    STab* ModelOf(const QString& file)
    {
        for (STab& tab : m_tabs)
            if (tab.file == file)
                return &tab;
        return nullptr;
    }
    // A tab closed: where it was in front, the tab right of it comes in front, or the one left
    // of it where it was the last.
    void Closed(size_t at)
    {
        const bool wasFront = m_tabs[at].panel == m_front;
        m_tabs.erase(m_tabs.begin() + static_cast<std::ptrdiff_t>(at));
        if (wasFront)
            m_front = m_tabs.empty() ? nullptr : m_tabs[std::min(at, m_tabs.size() - 1)].panel;
    }
    STab* ModelOf(const CShaderEditPanel* panel)
    {
        for (STab& tab : m_tabs)
            if (tab.panel == panel)
                return &tab;
        return nullptr;
    }
    int EffectTabs() const
    {
        int n = 0;
        for (const STab& tab : m_tabs)
            n += IsEffect(tab.file) ? 1 : 0;
        return n;
    }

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
    // Yes and OK it has; a file dialog gets `m_fileChoice` (Yes to replace a file there), or is
    // cancelled without one. Each box is logged with the step.
    void AnswerBoxes()
    {
        std::vector<std::function<void(QWidget*)>> answers;
        for (int i = 0; i < 12; ++i)
            answers.push_back(
                [this](QWidget* w)
                {
                    if (auto* dialog = qobject_cast<QFileDialog*>(w))
                    {
                        m_steps.back() += " [file dialog]";
                        if (m_fileChoice.isEmpty())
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
                            c_waitBoundMs);
                        chooseFile(dialog, m_fileChoice);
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
        whenModals(answers, c_waitBoundMs);
    }

    QString WriteScene(const QString& name, const std::vector<QString>& effects)
    {
        const QString scene = Fx(name);
        CScene source("__teapot.kiv");
        for (const QString& effect : effects)
        {
            const int added = source.AddMaterial(effect.toUtf8().constData());
            const bool chain = effect == QLatin1String("chain.jex");
            source.SetMaterialToUseEffectFile(static_cast<unsigned>(added), Fx(effect).toStdString(),
                                              chain ? "Material" : "Day");
            for (int object = 0; object < source.NumberOfObjects(); ++object)
                source.SetObjectMaterial(object, added);
        }
        source.SaveKiv(scene.toStdString());
        return scene;
    }

    // Gives the focus to the widget as a click does, its window made the active one.
    static bool Focus(QWidget* widget)
    {
        QWidget* window = widget->window();
        window->raise();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window) ||
            !QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }))
            return false;
        widget->setFocus(Qt::MouseFocusReason);
        return QApplication::focusWidget() == widget;
    }
    // The key as the user presses it: to the widget with the focus, so shortcuts resolve.
    static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget();
        if (!target)
            target = QApplication::activeWindow();
        QTest::keyClick(target, key, modifiers);
    }

    QTabBar* TabBar() const { return Editor()->findChild<QTabBar*>(); }
    CSceneTreePanel* SceneTree() const { return m_window->findChild<CSceneTreePanel*>(QStringLiteral("SceneExplorer")); }

    // The Scene Explorer's post-process row opened by a right click, or the menu asked for as
    // the row's own click does; chooses `entry` (none: only looks) and returns the entries
    // offered, "*" after the checked one.
    QStringList PostProcessMenu(const QString& entry, bool mouse)
    {
        CSceneTreePanel* tree = SceneTree();
        QTreeWidgetItem* row = tree ? tree->topLevelItem(1) : nullptr;
        if (!mouse || !row || !tree->isVisible())
            return ChoosePostProcess(entry);
        tree->scrollToItem(row);
        const QRect rect = tree->visualItemRect(row);
        return ChooseFromPostProcessMenu(entry,
                                         [&]
                                         {
                                             QTest::mousePress(tree->viewport(), Qt::RightButton, Qt::NoModifier,
                                                               rect.center());
                                             QTest::mouseRelease(tree->viewport(), Qt::RightButton, Qt::NoModifier,
                                                                 rect.center());
                                         });
    }

    // `earlier` walks as the walk did before it took the editor's commands, closed tabs by their
    // close buttons and built its chains: a replay of a seed found then takes the same steps.
    bool Walk(unsigned seed, int steps, bool earlier = false);
    bool ReplaceAllByFind(QWidget* dialog, const QString& what, const QString& with, bool matchCase, bool whole,
                          int expected);
    bool Check(const std::set<QString>& written, bool everyEffect, bool lookAtView);
    void Say(const std::string& what);

    QMessageBox::StandardButton m_answer = QMessageBox::Yes;
    QString m_fileChoice;
    std::vector<std::string> m_steps;
    bool m_trace = false;
    unsigned m_seed = 0;
    // For each effect tab, what its latest compile request paints, the disk read as the
    // request was made.
    std::map<uint, std::pair<QList<int>, QList<int>>> m_requested;
    std::set<uint> m_askedThisStep;

    // The model.
    std::vector<STab> m_tabs;
    // The tab in front.
    QPointer<CShaderEditPanel> m_front;
    // The times an effect in front with a.vsh and b.vsh open and unchanged was made to read the
    // other one.
    int m_chainToggles = 0;
    // The kinds of step this walk took, and whether it closed a tab behind by its close button.
    std::set<int> m_kindsTaken;
    bool m_buttonBehindTaken = false;
    bool m_middleBehindTaken = false;
    walkedits::CRoads m_roads;
    std::map<QString, std::optional<QByteArray>> m_disk;
    QString m_scene;
    bool m_finalChosen = false;
    bool m_postLoadedBroken = false;
    // chain.jex's last target renamed on disk, and as the effects' last load read it.
    bool m_finalRenamed = false;
    bool m_finalRenamedLoaded = false;
};

void WindowCompileWalkTest::Say(const std::string& what)
{
    m_steps.push_back(what);
    if (m_trace)
    {
        std::printf("seed %u step %zu: %s\n", m_seed, m_steps.size(), what.c_str());
        std::fflush(stdout);
    }
}

// Compares the window with the model; false once a check failed.
bool WindowCompileWalkTest::Check(const std::set<QString>& written, bool everyEffect, bool lookAtView)
{
    CShaderEditor* editor = Editor();
    m_window->OnShowEditor();
    EXPECT_EQ(editor->TabCount(), int(m_tabs.size())) << "tabs open";
    for (int i = 0; i < editor->TabCount() && i < int(m_tabs.size()); ++i)
    {
        const STab& tab = m_tabs[static_cast<size_t>(i)];
        CShaderEditPanel* open = editor->GetEditPanelAtIndex(i);
        SCOPED_TRACE("tab " + std::to_string(i) + ", " + tab.file.toStdString());
        EXPECT_EQ(open, tab.panel.data()) << "the tab in that place";
        if (!open)
            continue;
        EXPECT_EQ(open->GetFileName(), tab.file);
        EXPECT_EQ(open->toPlainText(), tab.Text()) << "the tab's text";
        const bool gone = !m_disk[tab.file].has_value();
        EXPECT_EQ(editor->GetEditPanelTextAtIndex(i),
                  QFileInfo(tab.file).fileName() + (tab.Modified() || gone ? QStringLiteral(" *") : QString()))
            << "the tab's title";
    }
    for (const auto& [file, bytes] : m_disk)
    {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(QFileInfo::exists(file), bytes.has_value()) << "the file is there";
        if (bytes)
        {
            EXPECT_EQ(ReadBytes(file).toStdString(), bytes->toStdString()) << "the file's bytes";
        }
    }
    // The tab in front, and in it the caret, the selection's anchor and the caret in view.
    CShaderEditPanel* shown = editor->CurrentEditPanel();
    EXPECT_EQ(shown, m_front.data()) << "the tab in front: "
                                     << (shown ? QFileInfo(shown->GetFileName()).fileName().toStdString() : "none")
                                     << ", expected "
                                     << (ModelOf(m_front.data()) ? QFileInfo(ModelOf(m_front.data())->file).fileName().toStdString()
                                                                 : "none");
    if (const STab* tab = shown && shown == m_front ? ModelOf(shown) : nullptr)
    {
        const QTextCursor caret = shown->textCursor();
        EXPECT_EQ(caret.position(), tab->place.caret) << "the caret in " << tab->file.toStdString();
        EXPECT_EQ(caret.anchor(), tab->place.anchor) << "the selection's anchor in " << tab->file.toStdString();
        const QRect box = shown->cursorRect();
        EXPECT_TRUE(box.top() >= 0 && box.bottom() <= shown->viewport()->height())
            << "the caret in view: its box " << box.top() << ".." << box.bottom() << " in a view "
            << shown->viewport()->height() << " high, first line shown "
            << shown->cursorForPosition(QPoint(0, 0)).blockNumber() + 1;
    }
    if (::testing::Test::HasFailure())
        return false;

    // Marks and counts, each tab brought to the front in turn; the tab in front before goes
    // back there.
    CShaderEditPanel* front = editor->CurrentEditPanel();
    for (int i = 0; i < editor->TabCount(); ++i)
    {
        CShaderEditPanel* open = editor->GetEditPanelAtIndex(i);
        const QString name = open->GetFileName();
        SCOPED_TRACE(name.toStdString());
        editor->ChangePanel(i);
        // The margins are read line by line, the caret taken to each: the caret, the selection
        // and the view go back to where the user left them.
        const QTextCursor left = open->textCursor();
        const int scrolled = open->verticalScrollBar()->value();
        const int across = open->horizontalScrollBar()->value();
        const auto painted = PaintedLines(open);
        QTextCursor back(open->document());
        back.setPosition(left.anchor());
        back.setPosition(left.position(), QTextCursor::KeepAnchor);
        open->setTextCursor(back);
        open->verticalScrollBar()->setValue(scrolled);
        open->horizontalScrollBar()->setValue(across);
        std::pair<QList<int>, QList<int>> expected;
        if (!IsEffect(name))
            expected = ShaderMarks(open->toPlainText());
        else
        {
            const uint id = open->GetIdentifier().GetHash();
            bool readsWritten = everyEffect;
            for (const QString& w : written)
                readsWritten = readsWritten ||
                               open->toPlainText().contains(QStringLiteral("FILE shaders/") + QFileInfo(w).fileName());
            if (readsWritten)
            {
                EXPECT_TRUE(m_askedThisStep.count(id)) << "the effect was not compiled again";
                expected = EffectMarks(open->toPlainText(), home() + QStringLiteral("/fx"));
            }
            else
                expected = m_requested[id];
        }
        EXPECT_EQ(painted, expected) << "marks and counts of tab " << name.toStdString();
        if (::testing::Test::HasFailure())
            return false;
    }
    for (int i = 0; i < editor->TabCount(); ++i)
        if (editor->GetEditPanelAtIndex(i) == front)
            editor->ChangePanel(i);

    // The post-process: drawn while chosen and its shader compiled at the effects' last load.
    KalmirController* c = KalmirController::GetController();
    EXPECT_EQ(c->GetScene() != nullptr, !m_scene.isEmpty()) << "a scene is open";
    if (!c->GetScene())
        return !::testing::Test::HasFailure();
    const bool drawn = m_finalChosen && !m_postLoadedBroken && !m_finalRenamedLoaded;
    const std::string state = std::string(m_finalChosen ? "Final chosen" : "None chosen") +
                              (m_postLoadedBroken ? ", p.fsh broken at the effects' last load" : "") +
                              (m_finalRenamedLoaded ? ", Final renamed at the effects' last load" : "");
    const std::string row = drawn ? "Post Processing (Final)" : "Post Processing (None)";
    EXPECT_EQ(SceneTree()->topLevelItem(1)->text(0).toStdString(), row) << state;
    const QStringList checked = ChoosePostProcess(QString()).filter(QRegularExpression(QStringLiteral("\\*$")));
    EXPECT_EQ(checked.join(QLatin1Char('|')).toStdString(), drawn ? "chain.jex > Final*" : "None*")
        << "the post-process menu's check, " << state;
    auto* kiv = m_window->findChild<CContainerTreePanel*>(QStringLiteral("KIVExplorer"));
    QStringList chain;
    for (int i = 0; kiv && kiv->DependencyChainItem() && i < kiv->DependencyChainItem()->childCount(); ++i)
        chain << kiv->DependencyChainItem()->child(i)->text(0);
    EXPECT_EQ(chain.join(QLatin1Char('|')).toStdString(), drawn ? "Scene" : "") << "the Dependency Chain, " << state;
    if (lookAtView)
    {
        CScenePanel* view = c->GetMainScenePanel();
        // In the main window the scene has a page of its own.
        if (view && view->window() == m_window.get())
            m_window->findChild<QTabWidget*>(QStringLiteral("SceneEditorTabs"))->setCurrentIndex(0);
        const QString frame = home() + QStringLiteral("/frame.png");
        if (view)
        {
            DrawOneFrame(view);
            EXPECT_TRUE(view->SaveScreenshot(frame));
        }
        const QImage image(frame);
        const bool covered = PixelsNear(image, PostColour()) > image.width() * image.height() / 2;
        EXPECT_EQ(covered, drawn) << "the view " << (covered ? "is" : "is not") << " covered by the post-process, "
                                  << state;
    }
    return !::testing::Test::HasFailure();
}

// In the Find dialog shown: the search and its replacement typed, the boxes set by clicks, Replace
// All pressed and its count read, the dialog closed by its Close button.
bool WindowCompileWalkTest::ReplaceAllByFind(QWidget* dialog, const QString& what, const QString& with,
                                             bool matchCase, bool whole, int expected)
{
    const auto press = [](QAbstractButton* button)
    {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        QPoint at = button->rect().center();
        if (qobject_cast<QCheckBox*>(button))
            at = button->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, button).center();
        else if (qobject_cast<QRadioButton*>(button))
            at = button->style()->subElementRect(QStyle::SE_RadioButtonClickRect, &option, button).center();
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
    };
    const auto type = [](QLineEdit* field, const QString& text)
    {
        field->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    };
    auto* find = dialog->findChild<QLineEdit*>(QStringLiteral("findLineEdit"));
    auto* replacement = dialog->findChild<QLineEdit*>(QStringLiteral("replaceLineEdit"));
    auto* all = dialog->findChild<QAbstractButton*>(QStringLiteral("replaceAll"));
    auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (!find || !replacement || !all || !box || !box->button(QDialogButtonBox::Close))
    {
        ADD_FAILURE() << "the Find dialog lacks its fields or buttons";
        dialog->close();
        return false;
    }
    type(find, what);
    type(replacement, with);
    const std::pair<const char*, bool> boxes[] = {
        {"methodTextual", true}, {"optMatchCase", matchCase}, {"optMatchWord", whole}, {"optInSelection", false}};
    for (const auto& [name, on] : boxes)
        if (auto* option = dialog->findChild<QAbstractButton*>(QLatin1String(name)))
            if (option->isChecked() != on)
                press(option);
    for (const auto& [name, on] : boxes)
    {
        auto* option = dialog->findChild<QAbstractButton*>(QLatin1String(name));
        EXPECT_TRUE(option && option->isChecked() == on) << name << " set by a click";
    }
    QString told;
    whenModal(
        [&told](QWidget* w)
        {
            if (auto* said = qobject_cast<QMessageBox*>(w))
            {
                told = said->text();
                said->button(QMessageBox::Ok) ? said->button(QMessageBox::Ok)->click() : said->accept();
            }
            else
                w->close();
        },
        c_waitBoundMs);
    EXPECT_TRUE(all->isEnabled()) << "Replace All offered";
    press(all);
    EXPECT_EQ(told.section(QLatin1Char(' '), 0, 0).toStdString(), std::to_string(expected))
        << "the count Replace All tells: " << told.toStdString();
    QTest::mouseClick(box->button(QDialogButtonBox::Close), Qt::LeftButton);
    return !::testing::Test::HasFailure();
}

bool WindowCompileWalkTest::Walk(unsigned seed, int steps, bool earlier)
{
    m_front = nullptr;
    m_chainToggles = 0;
    m_kindsTaken.clear();
    m_buttonBehindTaken = false;
    m_middleBehindTaken = false;
    m_seed = seed;
    m_steps.clear();
    m_requested.clear();
    m_tabs.clear();
    m_disk.clear();
    m_finalChosen = false;
    m_finalRenamed = m_finalRenamedLoaded = false;
    CompileWithMarksAndCounts();
    QStringList files;
    for (const char* name : c_shaders)
    {
        const QString path = ShaderPath(name);
        const QByteArray text = ShaderText(QLatin1String(name), false, 0);
        makeFile(path.mid(home().size() + 1), text);
        files << path;
    }
    for (const char* name : c_effects)
        files << Fx(QLatin1String(name));
    makeFile(QStringLiteral("fx/day.jex"), EffectText(QStringLiteral("The day"), QStringLiteral("a.vsh"), 0));
    makeFile(QStringLiteral("fx/dusk.jex"), EffectText(QStringLiteral("The dusk"), QStringLiteral("b.vsh"), 0));
    makeFile(QStringLiteral("fx/chain.jex"), ChainEffect());
    QFile::remove(ShaderPath(c_newName));
    for (const QString& file : files)
        m_disk[file] = ReadBytes(file);
    m_disk[ShaderPath(c_newName)] = std::nullopt;
    const QString scenes[] = {WriteScene(QStringLiteral("walk.kiv"), {"day.jex", "dusk.jex", "chain.jex"}),
                              WriteScene(QStringLiteral("other.kiv"), {"chain.jex", "dusk.jex"})};
    CScenePanel* view = nullptr;
    OpenAndDraw(scenes[0], view);
    if (::testing::Test::HasFatalFailure())
        return false;
    m_scene = scenes[0];
    m_postLoadedBroken = false;
    m_window->OnShowEditor();
    CShaderEditor* editor = Editor();
    const Ui_MainWindow& ui = m_window->Form();

    const QMetaObject::Connection spy = QObject::connect(
        editor, &CShaderEditor::sig_panelRequestCompileContents, m_window.get(),
        [this, editor](uint id, const QString& text, const QString&, ESyntaxMode::Type)
        {
            for (int i = 0; i < editor->TabCount(); ++i)
                if (editor->GetEditPanelAtIndex(i)->GetIdentifier().GetHash() == id &&
                    IsEffect(editor->GetEditPanelAtIndex(i)->GetFileName()))
                {
                    m_requested[id] = EffectMarks(text, home() + QStringLiteral("/fx"));
                    m_askedThisStep.insert(id);
                }
        },
        Qt::DirectConnection);

    std::mt19937 random(seed);
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    QStringList shaderFiles = files.mid(0, 4);

    // Saving a tab as the program does: its text written, the tab unchanged after.
    const auto saveModel = [this](STab& tab)
    {
        m_disk[tab.file] = tab.Text().toUtf8();
        tab.Saved();
    };
    // Closing every tab from the first, each changed one behind a question answered `answer`;
    // Cancel stops there. Whether they all went.
    // Close All goes from the first tab; a scene's close from the tab in front, the one right
    // of it (or left, at the end) coming in front as each goes.
    const auto closeAllModel = [&](QMessageBox::StandardButton answer, int from)
    {
        size_t at = static_cast<size_t>(std::max(0, from));
        while (!m_tabs.empty())
        {
            at = std::min(at, m_tabs.size() - 1);
            STab& tab = m_tabs[at];
            if (tab.Modified() || !m_disk[tab.file])
            {
                // Asked about, the tab comes in front.
                m_front = tab.panel;
                if (answer == QMessageBox::Cancel)
                    return false;
                if (answer == QMessageBox::Save)
                    saveModel(tab);
            }
            Closed(at);
        }
        return true;
    };
    // Saving each changed tab; one whose file changed outside since it was read, to other
    // bytes than its text, is asked about, and comes in front for that.
    const auto saveAllModel = [&]
    {
        for (STab& tab : m_tabs)
            if (tab.Modified())
            {
                if (tab.keptOff && m_disk[tab.file] != std::optional<QByteArray>(tab.Text().toUtf8()))
                    m_front = tab.panel;
                saveModel(tab);
            }
    };
    const auto effectsLoaded = [&]
    {
        m_postLoadedBroken = FailsToDraw(QString::fromUtf8(m_disk[shaderFiles[3]].value_or(QByteArray())));
        m_finalRenamedLoaded = m_finalRenamed;
    };
    const auto sceneClosed = [&]
    {
        m_scene.clear();
        m_finalChosen = false;
    };

    bool ok = true;
    while (int(m_steps.size()) < steps && ok)
    {
        std::map<QString, QByteArray> before;
        for (const auto& [file, bytes] : m_disk)
            before[file] = ReadBytes(file);
        m_askedThisStep.clear();
        m_answer = QMessageBox::Yes;
        m_fileChoice.clear();
        std::set<QString> reread;
        bool everyEffect = false;
        bool outside = false;
        bool lookAtView = false;
        bool reloadScene = false;
        // The scene a step opens once the one open has closed.
        QString opens;
        // The user looks at the editor, its page in front where it shares the window with the scene.
        m_window->OnShowEditor();

        STab* front = m_front ? ModelOf(m_front.data()) : nullptr;
        const int inFront = front ? int(front - m_tabs.data()) : 0;
        // Comment and Uncomment are taken in a shader's tab, not the post-process's.
        const bool commentable = front && !IsEffect(front->file) && front->file != shaderFiles[3];
        // The steps a walk favours early: two effects open, a tab behind, a file changed outside,
        // each of the editor's commands, a tab behind closed by its close button.
        const int weights[] = {
            /* open */ EffectTabs() < 2 ? 10 : 3,
            /* type */ 6,
            /* paste over all */ 3,
            /* undo to saved */ 3,
            /* save */ 4,
            /* Save All */ 2,
            /* close */ !earlier && (!m_buttonBehindTaken || !m_middleBehindTaken) && m_tabs.size() >= 2 ? 6 : 2,
            /* Close All */ 1,
            /* switch tabs */ m_tabs.size() > 1 ? 4 : 0,
            /* outside change */ 4,
            /* outside delete */ 2,
            /* new tab saved as */ 2,
            /* F5 */ 3,
            /* Rebuild Shaders */ 1,
            /* Reload KIV */ 1,
            /* Close KIV, open a scene */ 1,
            /* floating mode */ 1,
            /* post-process */ 3,
            /* post-process's target renamed outside */ 1,
            /* Comment Selection */ earlier || !commentable ? 0 : m_kindsTaken.count(19) ? 3 : 10,
            /* Uncomment Selection */ earlier || !commentable ? 0
            : m_kindsTaken.count(19) && !m_kindsTaken.count(20)                ? 10
                                                                               : 3,
            /* Undo one step */ earlier || !front || front->index == 0 ? 0 : m_kindsTaken.count(21) ? 3 : 8,
            /* Redo one step */ earlier || !front || front->index + 1 >= int(front->history.size()) ? 0
            : m_kindsTaken.count(22)                                                               ? 3
                                                                                                   : 12,
            /* Replace All */ earlier ? 0 : 2,
        };
        int total = 0;
        for (int w : weights)
            total += w;
        int kind = 0;
        for (int drawn = pick(total); drawn >= weights[kind]; ++kind)
            drawn -= weights[kind];

        const bool broken = pick(2) == 0;
        const int lead = pick(4);
        const int roadDrawn = pick(3);
        const int road = roadDrawn;
        QString file = files[pick(files.size())];
        // The chain the own marks' check needs, built early: a.vsh and b.vsh open, an effect
        // opened after them (its compile paints the tab of the file it reads), then in front and
        // made to read the other file by Replace All, twice, so that each tab's marks go to the
        // effect's compile and come back to its own.
        int chainTo = -1;
        const char* chainSwap = nullptr;
        if (!earlier && m_chainToggles < 2 && m_steps.size() < 16 && pick(3) != 0)
        {
            const QString vertices[] = {ShaderPath("a.vsh"), ShaderPath("b.vsh")};
            STab* effect = nullptr;
            for (STab& tab : m_tabs)
                if (IsEffect(tab.file) && !effect)
                    effect = &tab;
            if (!ModelOf(vertices[0]) && m_disk[vertices[0]])
                kind = 0, file = vertices[0];
            else if (!ModelOf(vertices[1]) && m_disk[vertices[1]])
                kind = 0, file = vertices[1];
            else if (!effect && m_disk[Fx(QStringLiteral("day.jex"))])
                kind = 0, file = Fx(QStringLiteral("day.jex"));
            else if (effect && effect != front)
                kind = 8, chainTo = int(effect - m_tabs.data());
            else if (effect)
            {
                kind = 23;
                chainSwap = effect->Text().contains(QLatin1String("shaders/a.vsh")) ? "a" : "b";
            }
        }
        const QString shown = QFileInfo(file).fileName();
        std::ostringstream what;
        const auto textWords = [&](const QString& f)
        {
            std::ostringstream t;
            if (IsEffect(f))
                t << " reading " << (broken ? "a.vsh" : "b.vsh") << ", " << lead % 3 << " notes";
            else
                t << (broken ? " broken" : " mended") << ", " << lead << " lines above";
            return t.str();
        };
        const char* roadName[] = {"key", "menu", "mouse"};

        switch (kind)
        {
        case 0:
        {
            // Opening a file made since (c.vsh) or deleted is not a step of this walk.
            if (!m_disk[file])
                continue;
            Say("open " + shown.toStdString() + (road == 0 ? " (Open Shader)" : ""));
            m_roads.Took("open", road == 0 ? "Open Shader's dialog" : "the editor's open");
            AnswerBoxes();
            if (road == 0)
            {
                m_fileChoice = file;
                ui.actionOpen_Shader->trigger();
            }
            else
                editor->OnOpenFile(file);
            if (STab* open = ModelOf(file))
                m_front = open->panel;
            else
            {
                STab tab;
                tab.panel = editor->CurrentEditPanel();
                if (ModelOf(tab.panel.data()))
                    tab.panel = nullptr;
                m_front = tab.panel;
                tab.file = file;
                tab.Read(QString::fromUtf8(*m_disk[file]));
                m_tabs.push_back(tab);
            }
            break;
        }
        case 1:
        {
            if (!front)
                continue;
            // Letters typed at the end of a line, or a line break and a comment after a line
            // without indentation: a shader may be broken, or gain a count, or its lines move.
            const QStringList lines = front->Text().split(QLatin1Char('\n'));
            int line = IsEffect(front->file) ? 4 + pick(2) : pick(lines.size());
            const int variant = IsEffect(front->file) ? 2 : pick(3);
            const QString& at = lines[line];
            if (variant == 2 && (at.startsWith(QLatin1Char(' ')) || at.startsWith(QLatin1Char('\t'))))
                continue;
            const QString typed = variant == 0 ? QStringLiteral(" BROKEN")
                                  : variant == 1 ? QStringLiteral(" // note;")
                                                 : QStringLiteral("// typed");
            what << "type " << (variant == 2 ? "a line break and \"// typed\"" : "\"" + typed.toStdString() + "\"")
                 << " at the end of line " << line + 1 << " of " << QFileInfo(front->file).fileName().toStdString()
                 << ", the caret placed by " << (road == 2 ? "a click" : "Ctrl+Home, Down and End");
            Say(what.str());
            m_roads.Took(variant == 2 ? "type a line break and a comment" : "type at a line's end",
                         road == 2 ? "the caret placed by a click" : "the caret placed by keys");
            CShaderEditPanel* panel = front->panel;
            if (!Focus(panel))
            {
                ADD_FAILURE() << "the tab takes no focus";
                ok = false;
                break;
            }
            bool placed = false;
            if (road == 2)
            {
                const QRect box = panel->cursorRect(QTextCursor(panel->document()->findBlockByNumber(line)));
                if (box.top() >= 0 && box.bottom() <= panel->viewport()->height())
                {
                    QTest::mouseClick(panel->viewport(), Qt::LeftButton, Qt::NoModifier,
                                      QPoint(panel->viewport()->width() - 4, int(box.center().y())));
                    placed = true;
                }
                else
                    m_steps.back() += " (not in view: by keys)";
            }
            if (!placed)
            {
                Key(Qt::Key_Home, Qt::ControlModifier);
                for (int i = 0; i < line; ++i)
                    Key(Qt::Key_Down);
                Key(Qt::Key_End);
            }
            int position = 0;
            for (int i = 0; i < line; ++i)
                position += lines[i].size() + 1;
            position += at.size();
            QString text = front->Text();
            if (variant == 2)
            {
                Key(Qt::Key_Return);
                text.insert(position, QLatin1Char('\n'));
                front->Edit(text, -1, {position, position}, {position + 1, position + 1});
                ++position;
            }
            QTest::keyClicks(QApplication::focusWidget(), typed);
            text.insert(position, typed);
            const SPlace after{position + int(typed.size()), position + int(typed.size())};
            if (front->typedEnd == position && front->index != front->clean)
            {
                front->history[static_cast<size_t>(front->index)] = text;
                front->places[static_cast<size_t>(front->index)].second = after;
                front->place = after;
            }
            else
                front->Edit(text, -1, {position, position}, after);
            front->typedEnd = position + typed.size();
            break;
        }
        case 2:
        {
            if (!front)
                continue;
            const QByteArray text = TextFor(front->file, broken, lead);
            what << "paste over all of " << QFileInfo(front->file).fileName().toStdString() << textWords(front->file)
                 << " (Select All and Paste by " << roadName[road % 2] << ")";
            Say(what.str());
            m_roads.Took("paste over all", roadName[road % 2]);
            QApplication::clipboard()->setText(QString::fromUtf8(text));
            if (road % 2 == 0)
            {
                if (!Focus(front->panel))
                {
                    ADD_FAILURE() << "the tab takes no focus";
                    ok = false;
                    break;
                }
                Key(Qt::Key_A, Qt::ControlModifier);
                Key(Qt::Key_V, Qt::ControlModifier);
            }
            else
            {
                ui.actionSelect_All->trigger();
                ui.actionPaste->trigger();
            }
            // A text pasted whole is one undo step; letters typed right at its end would join it
            // where it ends in letters, not in a line break.
            // Pasted over the whole text, Undo gives back that selection, the caret at its end.
            const int was = front->Text().size();
            const int now = QString::fromUtf8(text).size();
            front->Edit(QString::fromUtf8(text), text.endsWith('\n') ? -1 : now, {was, 0}, {now, now});
            break;
        }
        case 3:
        {
            if (!front || front->clean < 0 || front->clean >= front->index)
                continue;
            what << "undo " << QFileInfo(front->file).fileName().toStdString() << " back to its saved text, "
                 << front->index - front->clean << " steps by " << roadName[road % 2];
            Say(what.str());
            m_roads.Took("Undo back to the saved text", road % 2 == 0 ? "Ctrl+Z" : "menu");
            if (road % 2 == 0 && !Focus(front->panel))
            {
                ADD_FAILURE() << "the tab takes no focus";
                ok = false;
                break;
            }
            while (front->index > front->clean && ok)
            {
                if (road % 2 == 0)
                    Key(Qt::Key_Z, Qt::ControlModifier);
                else
                    ui.actionUndo->trigger();
                front->Undo();
                EXPECT_EQ(front->panel->toPlainText(), front->Text())
                    << "Undo gives back the text before the step, " << front->index << " steps from the start";
                ok = !::testing::Test::HasFailure();
            }
            // Unchanged again, the file's text is what its readers compile.
            if (!front->keptOff)
                reread.insert(front->file);
            break;
        }
        case 4:
        {
            if (!front)
                continue;
            what << "save " << QFileInfo(front->file).fileName().toStdString() << " by "
                 << (road % 2 == 0 ? "Ctrl+S" : "Save Shader");
            Say(what.str());
            m_roads.Took("save", road % 2 == 0 ? "Ctrl+S" : "Save Shader");
            AnswerBoxes();
            if (road % 2 == 0)
            {
                if (!Focus(front->panel))
                {
                    ADD_FAILURE() << "the tab takes no focus";
                    ok = false;
                    break;
                }
                Key(Qt::Key_S, Qt::ControlModifier);
            }
            else
                ui.actionSave_Shader->trigger();
            if (front->Modified())
                saveModel(*front);
            break;
        }
        case 5:
            Say("Save All");
            m_roads.Took("Save All", "menu");
            AnswerBoxes();
            ui.actionSave_All_Shaders->trigger();
            saveAllModel();
            break;
        case 6:
        {
            if (!front)
                continue;
            // The mouse closes any tab, one behind the tab in front too, by its close button or
            // a middle click; a walk closes a tab behind by its close button early.
            // A walk closes a tab behind early by its close button, then by a middle click.
            const bool behindFirst = !earlier && (!m_buttonBehindTaken || !m_middleBehindTaken) && m_tabs.size() >= 2;
            const bool behindByButton = behindFirst && !m_buttonBehindTaken;
            const int road = behindFirst ? 2 : roadDrawn;
            STab* closing = road != 2     ? front
                            : behindFirst ? &m_tabs[front == &m_tabs[0] ? 1 : 0]
                                          : &m_tabs[static_cast<size_t>(lead) % m_tabs.size()];
            const bool button = road == 2 && !earlier && (behindByButton || (!behindFirst && pick(2) == 0));
            m_buttonBehindTaken = m_buttonBehindTaken || (button && closing != front);
            m_middleBehindTaken = m_middleBehindTaken || (road == 2 && !button && closing != front);
            const int answer = pick(3);
            m_answer = answer == 0 ? QMessageBox::Save : answer == 1 ? QMessageBox::Discard : QMessageBox::Cancel;
            what << "close " << QFileInfo(closing->file).fileName().toStdString() << " by "
                 << (road == 0   ? "Ctrl+W"
                     : road == 1 ? "Close Shader"
                     : button    ? (closing == front ? "its tab's close button" : "its tab's close button, behind")
                                 : (closing == front ? "a middle click on its tab" : "a middle click on its tab behind"))
                 << " (" << (answer == 0 ? "Save" : answer == 1 ? "Discard" : "Cancel") << ")";
            Say(what.str());
            m_roads.Took("close a tab", road == 0   ? "Ctrl+W"
                                        : road == 1 ? "Close Shader"
                                        : button    ? (closing == front ? "close button" : "close button, tab behind")
                                                    : (closing == front ? "middle click" : "middle click, tab behind"));
            AnswerBoxes();
            if (road == 0)
            {
                if (!Focus(front->panel))
                {
                    ADD_FAILURE() << "the tab takes no focus";
                    ok = false;
                    break;
                }
                Key(Qt::Key_W, Qt::ControlModifier);
            }
            else if (road == 1)
                ui.actionClose_Shader->trigger();
            else
            {
                QTabBar* bar = TabBar();
                const int index = int(closing - m_tabs.data());
                QWidget* close = bar->tabButton(index, QTabBar::RightSide);
                if (!close)
                    close = bar->tabButton(index, QTabBar::LeftSide);
                if (button && !close)
                {
                    ADD_FAILURE() << "the tab has no close button";
                    ok = false;
                    break;
                }
                if (button)
                    QTest::mouseClick(close, Qt::LeftButton, Qt::NoModifier, close->rect().center());
                else
                    QTest::mouseClick(bar, Qt::MiddleButton, Qt::NoModifier, bar->tabRect(index).center());
            }
            if (closing->Modified() || !m_disk[closing->file])
            {
                // Asked about, the tab comes in front, and stays there after Cancel.
                m_front = closing->panel;
                if (m_answer == QMessageBox::Cancel)
                    break;
                if (m_answer == QMessageBox::Save)
                    saveModel(*closing);
            }
            Closed(static_cast<size_t>(closing - m_tabs.data()));
            break;
        }
        case 7:
        {
            const int answer = pick(3);
            m_answer = answer == 0 ? QMessageBox::Save : answer == 1 ? QMessageBox::Discard : QMessageBox::Cancel;
            Say(std::string("Close All (") + (answer == 0 ? "Save" : answer == 1 ? "Discard" : "Cancel") + ")");
            m_roads.Took("Close All", "menu");
            AnswerBoxes();
            ui.actionClose_All_Shaders->trigger();
            closeAllModel(m_answer, 0);
            break;
        }
        case 8:
        {
            if (m_tabs.size() < 2 || !front)
                continue;
            const int from = int(front - m_tabs.data());
            const int count = int(m_tabs.size());
            int to = chainTo >= 0 ? chainTo : pick(count);
            if (road == 2 || chainTo >= 0)
                what << "switch to tab " << to + 1 << " by a click on the tab bar";
            else
            {
                to = road == 0 ? (from + 1) % count : (from + count - 1) % count;
                what << "switch to tab " << to + 1 << " by " << (road == 0 ? "Ctrl+Tab" : "Ctrl+Shift+Tab");
            }
            Say(what.str());
            m_roads.Took("switch tabs", road == 2 || chainTo >= 0 ? "a click on the tab bar"
                                        : road == 0                ? "Ctrl+Tab"
                                                                   : "Ctrl+Shift+Tab");
            if (road == 2 || chainTo >= 0)
            {
                QTabBar* bar = TabBar();
                QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(to).center());
            }
            else
            {
                if (!Focus(front->panel))
                {
                    ADD_FAILURE() << "the tab takes no focus";
                    ok = false;
                    break;
                }
                Key(Qt::Key_Tab, road == 0 ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
            }
            m_front = m_tabs[static_cast<size_t>(to)].panel;
            ok = !::testing::Test::HasFailure();
            break;
        }
        case 9:
        {
            STab* tab = ModelOf(file);
            m_answer = pick(2) ? QMessageBox::Yes : QMessageBox::No;
            what << "outside: " << shown.toStdString() << textWords(file);
            if (tab && tab->Modified())
                what << " (its tab changed: nothing done)";
            else if (tab)
                what << ", reload " << (m_answer == QMessageBox::Yes ? "Yes" : "No");
            Say(what.str());
            AnswerBoxes();
            if (tab && tab->Modified())
                break;
            outside = true;
            const QByteArray text = TextFor(file, broken, lead);
            makeFile(file.mid(home().size() + 1), text);
            m_disk[file] = text;
            if (tab)
            {
                tab->panel->CheckFileOnDisk();
                if (m_answer == QMessageBox::Yes)
                {
                    reread.insert(file);
                    tab->Read(QString::fromUtf8(text));
                }
                else
                    tab->keptOff = true;
            }
            break;
        }
        case 10:
        {
            STab* tab = ModelOf(file);
            m_answer = pick(2) ? QMessageBox::Yes : QMessageBox::No;
            what << "outside: " << shown.toStdString() << " deleted";
            if (tab && tab->Modified())
                what << " (its tab changed: nothing done)";
            else
            {
                if (tab)
                    what << (m_answer == QMessageBox::Yes ? ", its tab kept" : ", its tab closed");
                what << ", put back" << textWords(file);
                if (tab && m_answer == QMessageBox::Yes)
                    what << ", reload Yes";
            }
            Say(what.str());
            AnswerBoxes();
            if (tab && tab->Modified())
                break;
            if (!m_disk[file])
                break;
            outside = true;
            QFile::remove(file);
            m_disk[file] = std::nullopt;
            // Kept (Yes), the tab holds a text in no file; No closes it.
            if (tab)
            {
                tab->panel->CheckFileOnDisk();
                if (m_answer == QMessageBox::No)
                {
                    Closed(static_cast<size_t>(tab - m_tabs.data()));
                    tab = nullptr;
                }
            }
            if (!SettleCompiles(30000))
                break;
            const QByteArray text = TextFor(file, broken, lead);
            makeFile(file.mid(home().size() + 1), text);
            m_disk[file] = text;
            if (tab)
            {
                tab->panel->CheckFileOnDisk();
                reread.insert(file);
                tab->Read(QString::fromUtf8(text));
            }
            break;
        }
        case 11:
        {
            // Saved over a shader file, or under a new name.
            const QString target = pick(3) == 0 ? ShaderPath(c_newName) : shaderFiles[pick(3)];
            STab* holder = ModelOf(target);
            what << "New Shader, pasted" << (broken ? " broken" : " mended") << ", " << lead << " lines above, saved as "
                 << QFileInfo(target).fileName().toStdString() << " by " << (road % 2 == 0 ? "Ctrl+S" : "Save Shader");
            if (holder && holder->Modified())
                what << " (its tab changed: nothing done)";
            Say(what.str());
            if (holder && holder->Modified())
                break;
            ui.actionNew_Shader->trigger();
            m_window->OnShowEditor();
            CShaderEditPanel* fresh = editor->CurrentEditPanel();
            // A new tab holds the program's starting effect, which Undo of the paste gives back.
            const QString start = fresh ? fresh->toPlainText() : QString();
            const QByteArray text = ShaderText(target, broken, lead);
            QApplication::clipboard()->setText(QString::fromUtf8(text));
            if (!fresh || !Focus(fresh))
            {
                ADD_FAILURE() << "the new tab takes no focus";
                ok = false;
                break;
            }
            Key(Qt::Key_A, Qt::ControlModifier);
            Key(Qt::Key_V, Qt::ControlModifier);
            m_fileChoice = target;
            AnswerBoxes();
            if (road % 2 == 0)
                Key(Qt::Key_S, Qt::ControlModifier);
            else
                ui.actionSave_Shader->trigger();
            // The tab that held the file goes: one file, one tab.
            if (holder)
                Closed(static_cast<size_t>(holder - m_tabs.data()));
            STab tab;
            tab.panel = fresh;
            tab.file = target;
            tab.history = {start, QString::fromUtf8(text)};
            tab.index = 1;
            // Pasted over the whole starting effect: Undo gives back that selection, the caret at its end.
            tab.places.push_back({{int(start.size()), 0}, {int(text.size()), int(text.size())}});
            tab.place = tab.places.back().second;
            tab.Saved();
            m_disk[target] = text;
            m_tabs.push_back(tab);
            m_front = fresh;
            if (target.endsWith(QLatin1String(c_newName)) && !files.contains(target))
                files << target;
            break;
        }
        case 12:
            Say(std::string("F5 by ") + (road % 2 == 0 ? "its key" : "Apply Shaders"));
            m_roads.Took("Apply Shaders", road % 2 == 0 ? "F5" : "menu");
            AnswerBoxes();
            if (road % 2 == 0 && Focus(m_window.get()))
                Key(Qt::Key_F5);
            else
                ui.actionApply_Shaders->trigger();
            if (m_scene.isEmpty())
                break;
            everyEffect = true;
            lookAtView = true;
            saveAllModel();
            effectsLoaded();
            break;
        case 13:
            Say("Rebuild Shaders");
            AnswerBoxes();
            ui.actionRebuild_Shaders->trigger();
            break;
        case 14:
        case 15:
        {
            const int answer = pick(3);
            m_answer = answer == 0 ? QMessageBox::Save : answer == 1 ? QMessageBox::Discard : QMessageBox::Cancel;
            const QString next = scenes[pick(2)];
            const char* said = answer == 0 ? "Save" : answer == 1 ? "Discard" : "Cancel";
            if (kind == 14)
                what << "Reload KIV by " << (road % 2 == 0 ? "Ctrl+R" : "its menu entry") << ", the tabs' questions "
                     << said;
            else
                what << (road % 2 == 0 ? "Close KIV, then open " : "open ")
                     << QFileInfo(next).fileName().toStdString() << ", the tabs' questions " << said;
            Say(what.str());
            AnswerBoxes();
            KalmirController* c = KalmirController::GetController();
            if (kind == 14)
            {
                if (m_scene.isEmpty())
                    break;
                if (road % 2 == 0 && Focus(m_window.get()))
                    Key(Qt::Key_R, Qt::ControlModifier);
                else
                    ui.actionReload_KIV->trigger();
                if (!closeAllModel(m_answer, inFront))
                    break;
                reloadScene = true;
                opens = m_scene;
                sceneClosed();
            }
            else
            {
                bool closed = true;
                if (road % 2 == 0 && !m_scene.isEmpty())
                {
                    ui.actionClose_KIV->trigger();
                    closed = closeAllModel(m_answer, inFront);
                    if (closed)
                        sceneClosed();
                }
                if (!closed)
                    break;
                c->OnOpenFile(next);
                if (!m_scene.isEmpty() && !closeAllModel(m_answer, inFront))
                    break;
                sceneClosed();
                opens = next;
            }
            break;
        }
        case 16:
        {
            QAction* modes[] = {ui.actionTabbed, ui.actionFloating_Scene, ui.actionFloating_Editor};
            const char* names[] = {"Tabbed", "Floating Scene", "Floating Editor"};
            Say(std::string("View > ") + names[road]);
            m_roads.Took("View mode", names[road]);
            AnswerBoxes();
            modes[road]->trigger();
            Settle();
            m_window->OnShowEditor();
            break;
        }
        case 18:
            // Renamed and F5, the post-process chosen is not drawn and None is checked; None
            // chosen then is the user's choice, which F5 after the name is back keeps.
            m_finalRenamed = !m_finalRenamed;
            Say(std::string("outside: chain.jex's target ") + (m_finalRenamed ? "renamed" : "named Final again"));
            makeFile(QStringLiteral("fx/chain.jex"), ChainEffect(m_finalRenamed ? "Renamed" : "Final"));
            break;
        case 19:
        case 20:
        {
            // Comment or Uncomment over whole lines of a shader, selected by Shift with Down
            // from the first line's start, or with Up from the start of the line after the last.
            // Not in the post-process's shader: the view's compile of a shader whose main went
            // into comments fails, as the model of the view does not tell.
            if (!front || IsEffect(front->file) || front->file == shaderFiles[3])
                continue;
            const QString text = front->Text();
            const QStringList lines = text.split(QLatin1Char('\n'));
            if (lines.size() < 3)
                continue;
            const int first = pick(lines.size() - 2);
            const int last = std::min(first + 1 + pick(3), int(lines.size()) - 2);
            const bool backwards = pick(2) == 0;
            const bool comment = kind == 19;
            const char* command = comment ? "Comment Selection" : "Uncomment Selection";
            what << command << " over lines " << first + 1 << " to " << last + 1 << " of "
                 << QFileInfo(front->file).fileName().toStdString() << ", selected "
                 << (backwards ? "upwards" : "downwards") << ", by "
                 << (road % 2 == 0 ? (comment ? "Ctrl+K" : "Ctrl+U") : "its menu entry");
            Say(what.str());
            m_roads.Took(command, road % 2 == 0 ? (comment ? "Ctrl+K" : "Ctrl+U") : "menu");
            if (!Focus(front->panel))
            {
                ADD_FAILURE() << "the tab takes no focus";
                ok = false;
                break;
            }
            int start = 0;
            for (int i = 0; i < first; ++i)
                start += lines[i].size() + 1;
            int end = start;
            for (int i = first; i <= last; ++i)
                end += lines[i].size() + 1;
            Key(Qt::Key_Home, Qt::ControlModifier);
            for (int i = 0; i < (backwards ? last + 1 : first); ++i)
                Key(Qt::Key_Down);
            for (int i = first; i <= last; ++i)
                Key(backwards ? Qt::Key_Up : Qt::Key_Down, Qt::ShiftModifier);
            const SPlace given = backwards ? SPlace{start, end} : SPlace{end, start};
            front->place = given;
            if (road % 2 == 0)
                Key(comment ? Qt::Key_K : Qt::Key_U, Qt::ControlModifier);
            else
                (comment ? ui.actionComment_Selection : ui.actionUncomment_Selection)->trigger();
            const walkedits::SEdited edited = comment ? walkedits::CommentLines(text, start, end)
                                                      : walkedits::UncommentLines(text, start, end);
            if (edited.text != text)
                front->Edit(edited.text, -1, given, edited.Moved(given));
            break;
        }
        case 21:
        case 22:
        {
            // One step undone or redone, by its key or Edit Shader's entry.
            const bool undo = kind == 21;
            if (!front || (undo ? front->index == 0 : front->index + 1 >= int(front->history.size())))
                continue;
            what << (undo ? "Undo" : "Redo") << " one step in " << QFileInfo(front->file).fileName().toStdString()
                 << " by " << (road % 2 == 0 ? (undo ? "Ctrl+Z" : "Ctrl+Shift+Z") : "its menu entry");
            Say(what.str());
            m_roads.Took(undo ? "Undo" : "Redo", road % 2 == 0 ? (undo ? "Ctrl+Z" : "Ctrl+Shift+Z") : "menu");
            if (road % 2 == 0)
            {
                if (!Focus(front->panel))
                {
                    ADD_FAILURE() << "the tab takes no focus";
                    ok = false;
                    break;
                }
                Key(Qt::Key_Z, undo ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
            }
            else
                (undo ? ui.actionUndo : ui.actionRedo)->trigger();
            if (undo)
                front->Undo();
            else
                front->Redo();
            if (!front->Modified() && !front->keptOff)
                reread.insert(front->file);
            break;
        }
        case 23:
        {
            // Replace All from the Find dialog, opened by Ctrl+F or its menu entry, the caret at
            // the end of the text (Ctrl+End).
            if (!front)
                continue;
            struct SSearch
            {
                const char* what;
                const char* with;
                bool wordEdges;
            };
            const SSearch searches[] = {{"shaders/a.vsh", "shaders/b.vsh", false},
                                        {"shaders/b.vsh", "shaders/a.vsh", false},
                                        {"BROKEN", "/*B*/", true},
                                        {"/*B*/", "BROKEN", false}};
            const SSearch& search = chainSwap ? searches[chainSwap[0] == 'a' ? 0 : 1] : searches[pick(4)];
            const bool matchCase = pick(2) == 0;
            const bool whole = search.wordEdges && pick(2) == 0;
            const QString text = front->Text();
            const walkedits::SEdited edited = walkedits::ReplaceAll(text, QLatin1String(search.what),
                                                                    QLatin1String(search.with), matchCase, whole);
            const int count = int(edited.removed.size());
            what << "Replace All \"" << search.what << "\" by \"" << search.with << "\" in "
                 << QFileInfo(front->file).fileName().toStdString() << (matchCase ? ", Match case" : "")
                 << (whole ? ", Match whole word" : "") << ", Find opened by "
                 << (road % 2 == 0 ? "Ctrl+F" : "its menu entry") << " (" << count << " replaced)";
            Say(what.str());
            m_roads.Took("Replace All", std::string(road % 2 == 0 ? "Find by Ctrl+F" : "Find by its menu entry") +
                                            (matchCase ? ", Match case" : "") + (whole ? ", Match whole word" : ""));
            if (!Focus(front->panel))
            {
                ADD_FAILURE() << "the tab takes no focus";
                ok = false;
                break;
            }
            Key(Qt::Key_End, Qt::ControlModifier);
            const SPlace given{int(text.size()), int(text.size())};
            front->place = given;
            const bool vertices = ModelOf(ShaderPath("a.vsh")) && !ModelOf(ShaderPath("a.vsh"))->Modified() &&
                                  ModelOf(ShaderPath("b.vsh")) && !ModelOf(ShaderPath("b.vsh"))->Modified();
            bool asked = false;
            whenModal(
                [&](QWidget* dialog)
                {
                    asked = true;
                    ReplaceAllByFind(dialog, QLatin1String(search.what), QLatin1String(search.with), matchCase,
                                     whole, count);
                },
                c_waitBoundMs);
            if (road % 2 == 0)
                Key(Qt::Key_F, Qt::ControlModifier);
            else
                ui.actionFind->trigger();
            stopModalWatchers();
            EXPECT_TRUE(asked) << "the Find dialog shown";
            ok = !::testing::Test::HasFailure();
            if (count > 0)
                front->Edit(edited.text, -1, given, edited.Moved(given));
            if (count > 0 && IsEffect(front->file) && vertices && std::string(search.what).rfind("shaders/", 0) == 0)
                ++m_chainToggles;
            break;
        }
        default:
        {
            if (m_scene.isEmpty())
                continue;
            // None chosen while the post-process chosen is not drawn (its shader broken), then
            // F5: the choice is the user's.
            const bool coin = pick(2) == 0;
            const bool mouse = road != 0;
            const bool drawn = m_finalChosen && !m_postLoadedBroken && !m_finalRenamedLoaded;
            // Favoured: None while the choice kept is not drawn.
            const bool none = coin || (m_finalChosen && !drawn);
            what << "post-process " << (none ? "None" : "chain.jex > Final") << " chosen by "
                 << (mouse ? "a right click on its row" : "its menu");
            Say(what.str());
            // A choice that changes what is drawn saves the tabs first: here they are saved
            // before, so that the choice is the step's only news.
            AnswerBoxes();
            ui.actionSave_All_Shaders->trigger();
            saveAllModel();
            const QStringList offered =
                PostProcessMenu(none ? QStringLiteral("None") : QStringLiteral("chain.jex > Final"), mouse);
            const bool checkedNow = drawn == !none;
            // Final is offered while the effects' last load read a file declaring it (not after
            // its target was renamed, nor after a shader of it failed the file's load).
            if (!none && !offered.contains(QStringLiteral("chain.jex > Final")) &&
                !offered.contains(QStringLiteral("chain.jex > Final*")))
                m_steps.back() += " (not offered)";
            else if (!checkedNow || m_finalChosen == none)
            {
                m_finalChosen = !none;
                effectsLoaded();
            }
            lookAtView = true;
            break;
        }
        }
        m_kindsTaken.insert(kind);
        if (!ok)
            break;
        if (!SettleCompiles(30000))
        {
            ADD_FAILURE() << "the compiles never ended";
            ok = false;
            break;
        }
        stopModalWatchers();
        if (!opens.isEmpty())
        {
            // Opened: the scene the step named, its effects loaded now.
            m_scene = opens;
            effectsLoaded();
            lookAtView = true;
        }
        // The files the program itself wrote, or read again into a tab, in this step.
        std::set<QString> written = reread;
        for (const QString& f : files)
            if (!outside && ReadBytes(f) != before[f])
                written.insert(f);
        ok = Check(written, everyEffect, lookAtView);
        if (ok && reloadScene && KalmirController::GetController()->GetScene())
        {
            // The scene closed and opened again, as a fresh start loads the files as they are
            // now, shows the same rows.
            const QStringList rows = TaskListRows(m_window.get());
            AnswerBoxes();
            CloseSceneUnsaved();
            OpenAndDraw(m_scene, view);
            SettleCompiles();
            stopModalWatchers();
            EXPECT_EQ(TaskListRows(m_window.get()), rows) << "after Reload KIV, against a fresh load";
            ok = !::testing::Test::HasFailure();
            m_finalChosen = false;
            effectsLoaded();
        }
    }
    stopModalWatchers();
    QObject::disconnect(spy);
    if (!ok)
    {
        std::ostringstream out;
        out << "MOX_WALK_SEED=" << seed << " MOX_WALK_STEPS=" << m_steps.size() << ", steps:\n";
        for (size_t i = 0; i < m_steps.size(); ++i)
            out << "  " << i + 1 << ". " << m_steps[i] << "\n";
        ADD_FAILURE() << out.str();
    }
    // The next walk starts tabbed, with no scene and no tab.
    AnswerBoxes();
    CloseTabsAndSceneUnsaved();
    m_window->Form().actionTabbed->trigger();
    Settle();
    stopModalWatchers();
    return ok;
}

TEST_F(WindowCompileWalkTest, EveryTabPaintsAFreshCompileOfItsTextAfterEachStep)
{
    m_trace = std::getenv("MOX_WALK_TRACE") && std::string(std::getenv("MOX_WALK_TRACE")) == "1";
    // As the editor's walk reads them: the first seed, and how many seeds from it.
    std::vector<unsigned> seeds;
    if (const char* first = std::getenv("MOX_WALK_SEED"))
    {
        const char* countText = std::getenv("MOX_WALK_SEEDS");
        const long count = countText ? std::strtol(countText, nullptr, 10) : 1;
        const unsigned from = static_cast<unsigned>(std::strtoul(first, nullptr, 10));
        for (long i = 0; i < count; ++i)
            seeds.push_back(from + static_cast<unsigned>(i));
    }
    const char* stepsText = std::getenv("MOX_WALK_STEPS");
    int steps = stepsText ? std::atoi(stepsText) : 0;
    if (seeds.empty() && steps > 0)
        seeds.push_back(1u);
    if (seeds.empty())
    {
        // Chosen so that between them, within their first steps, they open two effects with a
        // tab behind, close a tab behind with the mouse, change and delete files outside (a
        // change declined), save a new tab over a file an open tab holds, and save a file two
        // open effects read; with the steps favoured early, they also comment, uncomment, undo,
        // redo, replace all, close a tab behind by its close button, and turn an effect that
        // painted an open tab to another file, twice. Seed 42 saves a file that two open effects
        // read, both then due to compile in one turn, and redoes by Ctrl+Shift+Z; seed 9 redoes
        // by the menu's entry.
        seeds = {25u, 33u, 42u, 9u};
        steps = 30;
    }
    else if (steps <= 0)
        steps = 200;
    for (const unsigned seed : seeds)
    {
        SCOPED_TRACE(seed);
        const bool walked = Walk(seed, steps);
        if (std::getenv("MOX_WALK_STEPS") || m_trace)
            std::printf("walk of seed %u: %zu steps%s\n", seed, m_steps.size(), walked ? "" : ", failed");
        if (!walked)
            break;
    }
    if (std::getenv("MOX_WALK_ROADS"))
        m_roads.Print("the roads the walks took (times, command: road):");
}

// Walks that once ended in a fault, replayed to the step that showed it:
// seed 110, step 27 (first found by seed 51 at step 46): None chosen while the post-process
// chosen was not drawn (its shader broken) was taken as no change, and F5 once the shader was
// mended drew the post-process again.
// seed 830001, step 45: Save All's question about one file let an effect's compile start, which
// read a shader file Save All wrote after the answer; that compile's marks of the old text were
// then painted in the saved file's tab, and the effect was not compiled again.
// seed 11001, step 47: View > Tabbed gave the editor the smaller page of a tab and left the
// caret, on the last line the view showed before, out of view.
TEST_F(WindowCompileWalkTest, WalksThatFoundFaults)
{
    // The first two were found before the walk took the editor's commands: they walk as it did.
    // Seed 5000: Undo of a paste over the whole text of a new tab, saved over a file open in another.
    const struct
    {
        unsigned seed;
        int steps;
        bool earlier;
    } walks[] = {{110u, 27, true}, {830001u, 45, true}, {11001u, 47, false}, {5000u, 4, false}};
    for (const auto& walk : walks)
    {
        SCOPED_TRACE(walk.seed);
        if (!Walk(walk.seed, walk.steps, walk.earlier))
            break;
    }
}
} // namespace
