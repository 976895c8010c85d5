// When an open effect is compiled again, and what each tab paints afterwards: every road that
// puts new text in a shader file an open effect reads (Apply Shaders after a change made
// outside, a save in the file's tab, Save As of another tab over it, Save All, a reload from
// disk) compiles every such effect again, once, however many effects read it; and a shader
// file's tab shows the marks and counts of the newest compile of the text it shows: its own
// text where that is not the file's (a change made outside whose reload was declined), and
// again when an effect stops reading the file; a compile that read the file before a save
// wrote it paints nothing after the save, and one that did not read it is not asked again.
// The marks are read from the painted margins.

#include "CompileResultsFixture.h"

#include <QMessageBox>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

namespace
{
class WindowEffectRecompilesTest : public CompileResultsFixture
{
protected:
    // Answers the next "modified outside, reload?" question of the tab with `button`.
    void AnswerReload(CShaderEditPanel* tab, QMessageBox::StandardButton button)
    {
        bool asked = false;
        whenModal(
            [&](QWidget* w)
            {
                auto* box = qobject_cast<QMessageBox*>(w);
                ASSERT_NE(box, nullptr);
                asked = true;
                box->button(button)->click();
            });
        tab->CheckFileOnDisk();
        stopModalWatchers();
        EXPECT_TRUE(asked);
    }
    // While the file at the first path given back is there, a compile of day.vsh's text makes
    // the file at the second and waits for the first to go, `polls` hundredths of a second at
    // the most: a step is taken while the effect's compile is sure to be running, its files read.
    std::pair<QString, QString> HoldDayVertexCompiles(int polls)
    {
        const QString hold = home() + QStringLiteral("/compilers/hold");
        const QString held = home() + QStringLiteral("/compilers/held");
        const QByteArray holding = "[ -e '" + QFile::encodeName(hold) + "' ]";
        CompileWithMarksAndCounts("if " + holding + " && grep -q \"The day's vertex\" \"$1\"; then\n"
                                  "  touch '" + QFile::encodeName(held) + "'\n"
                                  "  i=0\n"
                                  "  while " + holding + " && [ $i -lt " + QByteArray::number(polls) +
                                  " ]; do sleep 0.01; i=$((i+1)); done\n"
                                  "fi\n");
        return {hold, held};
    }
};

const QList<int> c_none;

// dusk.jex is day.jex by another name: both read shaders/day.vsh, named on their line 10.
QByteArray DuskEffect()
{
    return DayEffect().replace("The day", "The dusk");
}

// Two effects reading one broken file: mended outside and F5, broken outside and F5, mended in
// its own tab and saved, then, with one of the effects closed, broken and saved again. Each
// time both effects compile again and paint what the file holds now, and the Output says it.
TEST_F(WindowEffectRecompilesTest, TwoEffectsReadingOneFileBothCompileAgainAtEveryChangeOfIt)
{
    CompileWithMarksAndCounts();
    const QString vertex = makeFile(QStringLiteral("fx/shaders/day.vsh"), DayVertexShader(true));
    makeFile(QStringLiteral("fx/shaders/day.fsh"), DayFragmentShader(false));
    const QString day = makeFile(QStringLiteral("fx/day.jex"), DayEffect());
    const QString dusk = makeFile(QStringLiteral("fx/dusk.jex"), DuskEffect());
    ASSERT_NO_FATAL_FAILURE(OpenSceneWithEffects());
    m_window->OnShowEditor();

    CShaderEditPanel* dayTab = Open(day);
    CShaderEditPanel* duskTab = Open(dusk);
    ASSERT_TRUE(dayTab && duskTab && dayTab != duskTab);
    EXPECT_EQ(Shown(dayTab).first, QList<int>{10});
    EXPECT_EQ(Shown(duskTab).first, QList<int>{10});

    const auto both = [&](const char* step, bool broken)
    {
        SCOPED_TRACE(step);
        ASSERT_TRUE(SettleCompiles());
        const QList<int> marks = broken ? QList<int>{10} : c_none;
        EXPECT_EQ(Shown(dayTab).first, marks);
        if (duskTab)
        {
            EXPECT_EQ(Shown(duskTab).first, marks);
        }
        EXPECT_EQ(LogText().contains(QStringLiteral("'BROKEN' : syntax error")), broken) << LogText().toStdString();
    };

    makeFile(QStringLiteral("fx/shaders/day.vsh"), DayVertexShader(false));
    m_window->Form().actionApply_Shaders->trigger();
    both("mended outside, F5", false);

    makeFile(QStringLiteral("fx/shaders/day.vsh"), DayVertexShader(true));
    m_window->Form().actionApply_Shaders->trigger();
    both("broken outside, F5", true);

    CShaderEditPanel* vertexTab = Open(vertex);
    ASSERT_TRUE(vertexTab);
    vertexTab->ReplaceContent(DayVertexShader(false).constData());
    ASSERT_TRUE(m_window->ShaderEditor()->OnSaveCurrentTab());
    both("mended in its tab, saved", false);

    m_window->ShaderEditor()->onJumpToTab(1, 0, 1);
    ASSERT_EQ(m_window->ShaderEditor()->CurrentEditPanel(), duskTab);
    ASSERT_TRUE(m_window->ShaderEditor()->OnCloseCurrentTab());
    duskTab = nullptr;
    ASSERT_TRUE(SettleCompiles());
    Shown(vertexTab);
    vertexTab->ReplaceContent(DayVertexShader(true).constData());
    ASSERT_TRUE(m_window->ShaderEditor()->OnSaveCurrentTab());
    both("dusk closed, broken in its tab, saved", true);
    EXPECT_EQ(Shown(vertexTab).first, QList<int>{14});
    CloseTabsAndSceneUnsaved();
}

// day.vsh broken, day.jex marking its line 10; the file mended by each road that puts new text
// in it. The effect compiles again once, and its mark goes.
TEST_F(WindowEffectRecompilesTest, EveryRoadThatPutsNewTextInAFileCompilesTheEffectsReadingItOnce)
{
    enum ERoad
    {
        eSaveInItsTab,
        eSaveAll,
        eNewTabSavedOverIt,
        eReloadAfterOutsideChange,
    };
    const struct
    {
        const char* name;
        ERoad road;
    } roads[] = {
        {"save in its tab", eSaveInItsTab},
        {"Save All", eSaveAll},
        {"a new tab saved over it, Yes to replace", eNewTabSavedOverIt},
        {"changed outside, read again", eReloadAfterOutsideChange},
    };
    CompileWithMarksAndCounts();
    CShaderEditor* editor = m_window->ShaderEditor();
    for (const auto& r : roads)
    {
        SCOPED_TRACE(r.name);
        const QString vertex = makeFile(QStringLiteral("fx/shaders/day.vsh"), DayVertexShader(true));
        makeFile(QStringLiteral("fx/shaders/day.fsh"), DayFragmentShader(false));
        const QString effect = makeFile(QStringLiteral("fx/day.jex"), DayEffect());
        m_window->OnShowEditor();
        CShaderEditPanel* vertexTab = r.road == eNewTabSavedOverIt ? nullptr : Open(vertex);
        CShaderEditPanel* effectTab = Open(effect);
        ASSERT_TRUE(effectTab);
        ASSERT_EQ(Shown(effectTab).first, QList<int>{10});

        QSignalSpy asked(editor, &CShaderEditor::sig_panelRequestCompileContents);
        switch (r.road)
        {
        case eSaveInItsTab:
        case eSaveAll:
            Shown(vertexTab);
            vertexTab->ReplaceContent(DayVertexShader(false).constData());
            ASSERT_TRUE(r.road == eSaveAll ? editor->OnSaveAllTabs() : editor->OnSaveCurrentTab());
            break;
        case eNewTabSavedOverIt:
        {
            m_window->Form().actionNew_Shader->trigger();
            CShaderEditPanel* fresh = editor->CurrentEditPanel();
            ASSERT_TRUE(fresh && fresh != effectTab);
            fresh->ReplaceContent(DayVertexShader(false).constData());
            bool replaced = false;
            whenModal(
                [&](QWidget* w)
                {
                    // The dialog's own question (the file is there: replace it), asked from
                    // within its accept while this watcher is busy.
                    whenModal(
                        [&](QWidget* question)
                        {
                            auto* box = qobject_cast<QMessageBox*>(question);
                            ASSERT_NE(box, nullptr);
                            replaced = true;
                            box->button(QMessageBox::Yes)->click();
                        });
                    chooseFile(qobject_cast<QFileDialog*>(w), vertex);
                });
            ASSERT_TRUE(editor->OnSaveCurrentTab());
            stopModalWatchers();
            ASSERT_TRUE(replaced);
            ASSERT_EQ(fresh->GetFileName(), vertex);
            break;
        }
        case eReloadAfterOutsideChange:
            makeFile(QStringLiteral("fx/shaders/day.vsh"), DayVertexShader(false));
            AnswerReload(vertexTab, QMessageBox::Yes);
            ASSERT_EQ(vertexTab->toPlainText().toUtf8(), DayVertexShader(false));
            break;
        }
        ASSERT_TRUE(SettleCompiles());
        QFile file(vertex);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), DayVertexShader(false));

        int effectCompiles = 0;
        for (const QList<QVariant>& arguments : asked)
            effectCompiles += arguments.at(0).toUInt() == effectTab->GetIdentifier().GetHash();
        EXPECT_EQ(effectCompiles, 1);
        EXPECT_EQ(Shown(effectTab).first, c_none);
        EXPECT_FALSE(LogText().contains(QStringLiteral("ERROR"))) << LogText().toStdString();
        editor->OnCloseAllTabs(false);
    }
}

// day.vsh, broken on line 14, open beside day.jex; another program puts three lines at its top
// and the reload is declined. The tab still shows its own text, broken on line 14: the
// effect's compiles, which read the file, mark nothing on the tab's empty line 17.
TEST_F(WindowEffectRecompilesTest, ATabWhoseReloadWasDeclinedShowsTheMarksOfItsOwnText)
{
    CompileWithMarksAndCounts();
    const QString vertex = makeFile(QStringLiteral("fx/shaders/day.vsh"), DayVertexShader(true));
    makeFile(QStringLiteral("fx/shaders/day.fsh"), DayFragmentShader(false));
    const QString effect = makeFile(QStringLiteral("fx/day.jex"), DayEffect());
    ASSERT_NO_FATAL_FAILURE(OpenSceneWithEffects());
    m_window->OnShowEditor();
    CShaderEditPanel* vertexTab = Open(vertex);
    CShaderEditPanel* effectTab = Open(effect);
    ASSERT_TRUE(vertexTab && effectTab);
    const auto own = std::make_pair(QList<int>{14}, QList<int>{1, 2, 3, 13});
    ASSERT_EQ(Shown(vertexTab), own);

    makeFile(QStringLiteral("fx/shaders/day.vsh"), "\n\n\n" + DayVertexShader(true));
    AnswerReload(vertexTab, QMessageBox::No);
    ASSERT_EQ(vertexTab->toPlainText().toUtf8(), DayVertexShader(true));

    // The effect's next compile, from an edit of its own.
    Shown(effectTab);
    effectTab->ReplaceContent((DayEffect() + "\n").constData());
    ASSERT_TRUE(SettleCompiles());
    EXPECT_EQ(Shown(effectTab).first, QList<int>{10});
    EXPECT_EQ(Shown(vertexTab), own);

    // Mended outside too, still not read in: the effect finds the file mended, the tab is not.
    makeFile(QStringLiteral("fx/shaders/day.vsh"), DayVertexShader(false));
    AnswerReload(vertexTab, QMessageBox::No);
    Shown(effectTab);
    effectTab->ReplaceContent(DayEffect().constData());
    ASSERT_TRUE(SettleCompiles());
    EXPECT_EQ(Shown(effectTab).first, c_none);
    EXPECT_EQ(Shown(vertexTab), own);
    CloseTabsAndSceneUnsaved();
}

// day.vsh, broken on line 14 and marked by its own compile, open beside day.jex; the effect's
// FILE entry changed to another file. The tab keeps the marks and counts of its own text.
TEST_F(WindowEffectRecompilesTest, AShaderTabKeepsItsOwnMarksWhenAnEffectStopsReadingIt)
{
    CompileWithMarksAndCounts();
    CShaderEditPanel* vertexTab = nullptr;
    CShaderEditPanel* effectTab = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenDayVertexBesideEffect(vertexTab, effectTab));
    const auto own = DayVertexMarks();

    Shown(effectTab);
    QByteArray reading = DayEffect();
    effectTab->ReplaceContent(reading.replace("FILE shaders/day.vsh", "FILE shaders/good.vsh").constData());
    ASSERT_TRUE(SettleCompiles());
    EXPECT_EQ(Shown(effectTab).first, c_none);
    EXPECT_EQ(Shown(vertexTab), own);

    // Read again: the effect's marks stand in the tab once more, as its own did.
    Shown(effectTab);
    effectTab->ReplaceContent(DayEffect().constData());
    ASSERT_TRUE(SettleCompiles());
    EXPECT_EQ(Shown(effectTab).first, QList<int>{10});
    EXPECT_EQ(Shown(vertexTab), own);
}

// Save All over day.fsh (changed), other.vsh (changed outside, the reload declined: Save All
// asks before writing it) and day.vsh (typed broken), beside day.jex reading day.vsh and
// day.fsh. day.fsh's save compiles the effect again; that compile starts while the question
// about other.vsh stands, reads day.vsh as it still is on disk, and is still running when the
// answer lets Save All write day.vsh. Afterwards day.vsh paints the marks of its new text, and
// the effect those of the file as written: nothing of the compile that read the file before.
TEST_F(WindowEffectRecompilesTest, SaveAllWritingAFileAnEffectIsStillCompilingPaintsTheMarksOfItsNewText)
{
    // The question is answered while the effect's compile is held.
    const std::pair<QString, QString> files = HoldDayVertexCompiles(500);
    const QString hold = files.first;
    const QString held = files.second;
    const QString vertex = makeFile(QStringLiteral("fx/shaders/day.vsh"), DayVertexShader(false));
    const QString fragment = makeFile(QStringLiteral("fx/shaders/day.fsh"), DayFragmentShader(false));
    const QString other = makeFile(QStringLiteral("fx/shaders/other.vsh"), DayFragmentShader(false));
    const QString effect = makeFile(QStringLiteral("fx/day.jex"), DayEffect());
    m_window->OnShowEditor();
    CShaderEditPanel* fragmentTab = Open(fragment);
    CShaderEditPanel* otherTab = Open(other);
    CShaderEditPanel* vertexTab = Open(vertex);
    CShaderEditPanel* effectTab = Open(effect);
    ASSERT_TRUE(fragmentTab && otherTab && vertexTab && effectTab);
    ASSERT_EQ(Shown(effectTab).first, c_none);

    Shown(fragmentTab);
    fragmentTab->ReplaceContent((DayFragmentShader(false) + "// Tinted.\n").constData());
    Shown(vertexTab);
    vertexTab->ReplaceContent(DayVertexShader(true).constData());
    ASSERT_TRUE(SettleCompiles());
    ASSERT_EQ(Shown(vertexTab), DayVertexMarks());
    makeFile(QStringLiteral("fx/shaders/other.vsh"), "\n" + DayFragmentShader(false));
    AnswerReload(otherTab, QMessageBox::No);
    ASSERT_TRUE(SettleCompiles());

    QFile holdFile(hold);
    ASSERT_TRUE(holdFile.open(QIODevice::WriteOnly));
    holdFile.close();
    SBox asked;
    bool compiling = false;
    whenModal(
        [&](QWidget* w)
        {
            compiling = QTest::qWaitFor([&] { return QFileInfo::exists(held); }, c_waitBoundMs);
            Answer(asked, QMessageBox::Save)(w);
        });
    m_window->Form().actionSave_All_Shaders->trigger();
    stopModalWatchers();
    QFile::remove(hold);
    ASSERT_TRUE(asked.shown);
    EXPECT_EQ(QFileInfo(asked.text), QFileInfo(other));
    EXPECT_TRUE(asked.informative.contains(QStringLiteral("modified outside"))) << asked.informative.toStdString();
    EXPECT_TRUE(compiling) << "the effect did not compile while the question stood";
    ASSERT_EQ(Bytes(vertex), DayVertexShader(true));
    ASSERT_TRUE(SettleCompiles());

    EXPECT_EQ(Shown(vertexTab), DayVertexMarks());
    EXPECT_EQ(Shown(effectTab).first, QList<int>{10});
    EXPECT_FALSE(vertexTab->HasChanges());
}

// day.jex reading day.vsh (broken on disk) and day.fsh, open beside day.vsh and other.vsh;
// day.jex typed in and saved with Ctrl+S, and its compile held while it compiles day.vsh's
// text, which it has read by then. Meanwhile a tab is saved, by Ctrl+S in it or by Save All:
// day.vsh typed mended, which the compile read before the save, or other.vsh, which it never
// reads. A file it read: nothing of the old bytes is painted, in the effect's tab, day.vsh's or
// the Output, and the effect is compiled once more. A file it does not read: its results are
// painted and the compiler is not asked the same again.
TEST_F(WindowEffectRecompilesTest, AFileSavedWhileAnEffectCompilesCompilesItAgainOnlyWhenItReadTheFile)
{
    enum ERoad
    {
        eCtrlS,
        eSaveAll,
    };
    const std::pair<QList<int>, QList<int>> mended{c_none, QList<int>{1, 2, 3, 13, 14}};
    const struct
    {
        const char* name;
        const char* saved; // the tab typed in and saved while the effect compiles, under fx/
        ERoad road;
        int effectCompiles;
        QList<int> effectMarks;
        std::pair<QList<int>, QList<int>> vertexMarks;
    } cases[] = {
        {"day.vsh, which it read, Ctrl+S", "shaders/day.vsh", eCtrlS, 2, c_none, mended},
        {"day.vsh, which it read, Save All", "shaders/day.vsh", eSaveAll, 2, c_none, mended},
        {"other.vsh, which it does not read, Ctrl+S", "shaders/other.vsh", eCtrlS, 1, {10}, DayVertexMarks()},
        {"other.vsh, which it does not read, Save All", "shaders/other.vsh", eSaveAll, 1, {10}, DayVertexMarks()},
    };
    // The save comes while the effect's compile is held.
    const std::pair<QString, QString> files = HoldDayVertexCompiles(12000);
    const QString hold = files.first;
    const QString held = files.second;
    // However a case ends, the held compile goes on.
    const std::shared_ptr<void> release(nullptr, [&](void*) { QFile::remove(hold); });
    CShaderEditor* editor = m_window->ShaderEditor();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString vertex = makeFile(QStringLiteral("fx/shaders/day.vsh"), DayVertexShader(true));
        makeFile(QStringLiteral("fx/shaders/day.fsh"), DayFragmentShader(false));
        const QString other = makeFile(QStringLiteral("fx/shaders/other.vsh"), DayFragmentShader(false));
        const QString effect = makeFile(QStringLiteral("fx/day.jex"), DayEffect());
        const QString saved = home() + QStringLiteral("/fx/") + QLatin1String(c.saved);
        QFile::remove(held);
        m_window->OnShowEditor();
        CShaderEditPanel* vertexTab = Open(vertex);
        CShaderEditPanel* otherTab = Open(other);
        CShaderEditPanel* effectTab = Open(effect);
        ASSERT_TRUE(vertexTab && otherTab && effectTab);
        ASSERT_EQ(Shown(effectTab).first, QList<int>{10});
        CShaderEditPanel* savedTab = saved == vertex ? vertexTab : otherTab;
        Shown(savedTab);
        savedTab->ReplaceContent(saved == vertex ? DayVertexShader(false).constData()
                                                 : (DayFragmentShader(false) + "// Tinted.\n").constData());
        ASSERT_TRUE(SettleCompiles());

        QSignalSpy asked(editor, &CShaderEditor::sig_panelRequestCompileContents);
        QFile holdFile(hold);
        ASSERT_TRUE(holdFile.open(QIODevice::WriteOnly));
        holdFile.close();
        Shown(effectTab);
        ASSERT_NO_FATAL_FAILURE(FocusIn(effectTab));
        QTest::keyClick(effectTab, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(effectTab, QStringLiteral("// Saved."));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        ASSERT_FALSE(effectTab->HasChanges());
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(held); }, c_waitBoundMs))
            << "the effect's compile never came to day.vsh";
        ASSERT_TRUE(m_window->CompilesRunning());

        if (c.road == eCtrlS)
        {
            Shown(savedTab);
            ASSERT_NO_FATAL_FAILURE(FocusIn(savedTab));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        }
        else
        {
            m_window->Form().actionSave_All_Shaders->trigger();
        }
        ASSERT_FALSE(savedTab->HasChanges());
        QFile::remove(hold);
        ASSERT_TRUE(SettleCompiles());

        int effectCompiles = 0;
        for (const QList<QVariant>& arguments : asked)
            effectCompiles += arguments.at(0).toUInt() == effectTab->GetIdentifier().GetHash();
        EXPECT_EQ(effectCompiles, c.effectCompiles);
        EXPECT_EQ(Shown(effectTab).first, c.effectMarks);
        EXPECT_EQ(Shown(vertexTab), c.vertexMarks);
        if (saved == vertex)
        {
            EXPECT_FALSE(LogText().contains(QStringLiteral("ERROR"))) << LogText().toStdString();
        }
        editor->OnCloseAllTabs(false);
    }
}

// What the tab's number margin paints beside line (1-based) now, red or not, without running
// the event loop: read from within a compile's start or end, as the user would see it then.
bool RedPaintedAt(CShaderEditPanel* panel, int line)
{
    const QRect row = panel->cursorRect(QTextCursor(panel->document()->findBlockByNumber(line - 1)));
    for (QWidget* child : panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    {
        // The first margin holds the line numbers and their marks.
        if (!dynamic_cast<CLineNumberArea*>(child))
            continue;
        const QImage numbers = child->grab().toImage();
        EXPECT_TRUE(row.top() >= 0 && row.bottom() < numbers.height()) << "line " << line << " out of view";
        for (int y = std::max(0, row.top()); y <= row.bottom() && y < numbers.height(); ++y)
            for (int x = 0; x < 10 && x < numbers.width(); ++x)
            {
                const QColor c = numbers.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 90 && c.blue() < 90)
                    return true;
            }
        return false;
    }
    ADD_FAILURE() << "the tab has no margins";
    return false;
}

// A shader typed broken and saved at once, before the typing delay is over, beside day.jex
// reading day.vsh: the save that compiles the tab's text makes the typing compile of that same
// text unneeded. The tab's text is compiled once, and the mark its compile paints never goes
// away after: a second compile of the same text would take it away until it ended.
TEST_F(WindowEffectRecompilesTest, TextTypedAndSavedAtOnceIsCompiledOnceAndItsMarkStays)
{
    enum ESave
    {
        eSave,
        eSaveAs,
    };
    const struct
    {
        const char* name;
        bool newTab;      // typed in File > New Shader's tab, not in day.vsh's own
        ESave save;
        const char* target; // the file Save As writes, under fx/
        int effectCompiles; // day.jex's: again only when day.vsh holds new text, broken then
    } cases[] = {
        {"its tab typed, Save at once", false, eSave, "", 1},
        {"its tab typed, Save As under a new name at once", false, eSaveAs, "shaders/night.vsh", 0},
        {"a new tab typed, Save As over day.vsh at once, Yes to replace", true, eSaveAs, "shaders/day.vsh", 1},
    };
    CompileWithMarksAndCounts();
    CShaderEditor* editor = m_window->ShaderEditor();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString vertex = makeFile(QStringLiteral("fx/shaders/day.vsh"), DayVertexShader(false));
        makeFile(QStringLiteral("fx/shaders/day.fsh"), DayFragmentShader(false));
        QFile::remove(home() + QStringLiteral("/fx/shaders/night.vsh"));
        const QString effect = makeFile(QStringLiteral("fx/day.jex"), DayEffect());
        m_window->OnShowEditor();
        CShaderEditPanel* effectTab = Open(effect);
        ASSERT_TRUE(effectTab);
        ASSERT_EQ(Shown(effectTab).first, c_none);
        CShaderEditPanel* typed = nullptr;
        if (c.newTab)
        {
            m_window->Form().actionNew_Shader->trigger();
            typed = editor->CurrentEditPanel();
            ASSERT_TRUE(typed && typed != effectTab);
        }
        else
        {
            typed = Open(vertex);
            ASSERT_TRUE(typed);
            ASSERT_EQ(Shown(typed).first, c_none);
        }

        QSignalSpy asked(editor, &CShaderEditor::sig_panelRequestCompileContents);
        // Each compile the typed tab asks for: its request, its text and the tab's file then;
        // and what the tab paints at the start of each and at the end of every compile, after
        // the window's turn, with the request that ended.
        const uint typedID = typed->GetIdentifier().GetHash();
        struct SAsked
        {
            qint64 request;
            QString text;
            QString file;
        };
        QList<SAsked> own;
        QList<std::pair<qint64, bool>> painted;
        const QMetaObject::Connection starts = QObject::connect(
            editor, &CShaderEditor::sig_panelRequestCompileContents,
            [&](uint id, const QString& text)
            {
                if (id != typedID)
                    return;
                own << SAsked{m_window->LatestCompileRequest(), text, typed->GetFileName()};
                painted << std::make_pair(qint64(0), RedPaintedAt(typed, 14));
            });
        const QMetaObject::Connection ends =
            QObject::connect(CShaderEditController::GetController(), &CShaderEditController::sig_compileRequestDone,
                             [&](qint64 id) { painted << std::make_pair(id, RedPaintedAt(typed, 14)); });

        typed->ReplaceContent(DayVertexShader(true).constData());
        ASSERT_TRUE(editor->TypingCompileDue());
        if (c.save == eSave)
        {
            ASSERT_TRUE(editor->OnSaveCurrentTab());
        }
        else
        {
            const QString target = home() + QStringLiteral("/fx/") + QLatin1String(c.target);
            bool replaced = false;
            whenModal(
                [&](QWidget* w)
                {
                    if (QFileInfo::exists(target))
                        whenModal(
                            [&](QWidget* question)
                            {
                                auto* box = qobject_cast<QMessageBox*>(question);
                                ASSERT_NE(box, nullptr);
                                replaced = true;
                                box->button(QMessageBox::Yes)->click();
                            });
                    chooseFile(qobject_cast<QFileDialog*>(w), target);
                });
            ASSERT_TRUE(editor->OnSaveCurrentTabAs());
            stopModalWatchers();
            ASSERT_EQ(replaced, c.newTab);
            ASSERT_EQ(QFileInfo(typed->GetFileName()), QFileInfo(target));
        }
        ASSERT_TRUE(SettleCompiles());
        QObject::disconnect(starts);
        QObject::disconnect(ends);

        // On a busy machine the typing delay may end while the file dialog is open: that compile
        // is of the tab under its old name, and the save's of the same text under the new one is
        // a new question. The same text under the same name is never asked twice.
        int effectCompiles = 0;
        for (const QList<QVariant>& arguments : asked)
            effectCompiles += arguments.at(0).toUInt() == effectTab->GetIdentifier().GetHash();
        EXPECT_EQ(effectCompiles, c.effectCompiles);
        qint64 saved = 0;
        for (int i = 0; i < own.size(); ++i)
        {
            for (int j = 0; j < i; ++j)
                EXPECT_FALSE(own[i].text == own[j].text && own[i].file == own[j].file)
                    << "compiled twice as " << own[i].file.toStdString();
            if (!saved && own[i].file == typed->GetFileName() && own[i].text == typed->toPlainText())
                saved = own[i].request;
        }
        ASSERT_NE(saved, 0) << "the saved text was never compiled under its name";
        // From the end of that compile on, the mark it painted stays.
        const auto savedEnd =
            std::find_if(painted.begin(), painted.end(), [&](const auto& p) { return p.first == saved; });
        ASSERT_NE(savedEnd, painted.end()) << "the tab's compile never ended";
        EXPECT_TRUE(std::all_of(savedEnd, painted.end(), [](const auto& p) { return p.second; }))
            << "the mark went away between compiles";
        EXPECT_EQ(Shown(typed).first, QList<int>{14});
        EXPECT_EQ(Shown(effectTab).first, c.effectCompiles ? QList<int>{10} : c_none);
        editor->OnCloseAllTabs(false);
    }
}
} // namespace
