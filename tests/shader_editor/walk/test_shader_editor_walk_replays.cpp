// The editor's first random walk, which calls the editor's functions directly, kept with the
// seeds that once found faults: each replays the steps that showed one. The walk that takes the
// user's roads is test_shader_editor_walk.cpp beside it.
//
// A seeded random walk of ordinary commands over the real tabbed editor, shown: typing, deleting,
// selecting, the clipboard, undo and redo, comments, zoom, the caret's word, the find dialog,
// tab switches, saves, closes with every answer, and files changed, deleted and put back by
// another program. After each step, once its events are processed, the editor is checked
// against a plain model: each tab's text, its change mark, each file on disk, every highlight
// shown and every count shown as whole.
//
// MOX_WALK_SEED and MOX_WALK_STEPS choose a long run by hand (MOX_WALK_SEED=first seed,
// MOX_WALK_SEEDS=how many seeds from it); a failing run prints its seed and its steps, and the
// same seed gives the same steps (MOX_WALK_TRACE prints them as they go, for a crash).
#include "../FakeEditorDelegate.h"
#include "../LongTextSupport.h"
#include "../WidgetEnvironment.h"
#include "CommentRule.h"
#include "shader_editor/FindReplaceDialog.h"
#include "shader_editor/ShaderEditController.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new CWidgetAppEnvironment("test_shader_editor_walk_replays"));

constexpr int c_save = CFakeEditorDelegate::Save;
constexpr int c_discard = CFakeEditorDelegate::Discard;
constexpr int c_cancel = CFakeEditorDelegate::Cancel;

// Answers every question from queues the walk fills before each step, and records what was asked.
class CWalkDelegate : public CFakeEditorDelegate
{
public:
    QList<int> saveAnswers;
    QStringList saveAsPaths; // an empty entry cancels the dialog
    QStringList saveErrors;
    int unexpected = 0;

    int DoSaveQuestion(const QString&, const QString&) override
    {
        if (saveAnswers.isEmpty())
        {
            ++unexpected;
            return c_cancel;
        }
        return saveAnswers.takeFirst();
    }
    bool DoFileSaveAs(QString& path, const QString&) override
    {
        if (saveAsPaths.isEmpty())
        {
            ++unexpected;
            return false;
        }
        path = saveAsPaths.takeFirst();
        return !path.isEmpty();
    }
    void SaveError(const QString& file, const QString&) override { saveErrors << file; }
    void IOError(const QString& file, const QString&) override { saveErrors << file; }
};

// Types text key by key, as a keyboard does, also characters outside Latin-1.
void Type(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
    {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Where the line holding position begins (QString takes a negative start as one from the end).
int LineStart(const QString& text, int position)
{
    return position <= 0 ? 0 : text.lastIndexOf(QLatin1Char('\n'), position - 1) + 1;
}

// A tab as the model has it.
struct STab
{
    QPointer<CShaderEditPanel> panel;
    QString path;        // empty: untitled
    QString text;        // what the tab holds
    QString base;        // what was last read or saved
    bool kept = false;   // kept over an outside change or deletion: a changed text
    bool unasked = false; // its file changed outside and the tab has not asked about it yet
    std::vector<QString> history; // every text it held, for undo and redo
};

struct SBox
{
    QString file;
    bool deleted;
    bool yes;
};

class CWalk
{
public:
    CWalk(unsigned seed, int steps) : m_seed(seed), m_steps(steps), m_rng(seed), m_boxRng(seed * 7919u + 1u)
    {
        m_editor = std::make_unique<CShaderEditor>(CShaderEditor::Tabbed, &m_delegate);
        m_editor->resize(520, 260);
        m_editor->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_editor.get()));
        // Every message box a step shows is answered as soon as it shows: Yes or No drawn from a
        // stream of the seed, an information box closed.
        m_boxHook.setInterval(2);
        QObject::connect(&m_boxHook, &QTimer::timeout, [this] { AnswerBox(); });
        m_boxHook.start();
        QApplication::clipboard()->setText(QStringLiteral("LINEAR"));
        m_clipboard = QStringLiteral("LINEAR");
        for (int i = 0; i < 4; ++i)
            WriteOutside(FileName(i), InitialText(i));
        OpenFile(FileName(0));
        OpenFile(FileName(1));
        NewTab(QStringLiteral("vec4 a;\nvec4 b = a;\n"));
        OpenFile(FileName(2));
        Settle();
    }
    ~CWalk()
    {
        m_boxHook.stop();
        if (m_find)
            m_find->close();
        m_find.reset();
        m_editor->OnCloseAllTabs(false);
        m_editor.reset();
    }

    // Runs the steps; false at the first one after which the editor is not what the model says.
    bool Run()
    {
        for (int step = 0; step < m_steps; ++step)
        {
            m_step = step;
            Step();
            Settle();
            const std::string wrong = Check();
            if (!wrong.empty())
            {
                ADD_FAILURE() << "seed " << m_seed << ", step " << step << ": " << wrong << "\nsteps:\n"
                              << m_log.join(QLatin1Char('\n')).toStdString();
                return false;
            }
        }
        return true;
    }

private:
    QString FileName(int i) const { return m_dir.filePath(QStringLiteral("f%1.fsh").arg(i)); }
    static QString InitialText(int i)
    {
        switch (i % 3)
        {
        case 0:
            return QStringLiteral("LINEAR-LINEAR-LINEAR;\n  vec4 c = LINEAR;\n");
        case 1:
        {
            // Longer than the view, with lines of two-unit characters.
            QString text;
            for (int l = 0; l < 70; ++l)
                text += l % 5 == 0 ? QStringLiteral("// 日本 日本語 LINEAR\n")
                                   : QStringLiteral("    vec4 c%1 = LINEAR * c;\n").arg(l % 7);
            return text;
        }
        default:
            return QStringLiteral("void main()\n{\n\tgl_FragColor = vec4(1.0);\n}\n");
        }
    }
    int Draw(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(m_rng)); }
    template <typename T> const T& Pick(const std::vector<T>& from) { return from[size_t(Draw(int(from.size())))]; }
    // With MOX_WALK_TRACE set each step is also printed as it starts: a crash shows the steps
    // that led to it.
    void Log(const QString& what)
    {
        m_log << QStringLiteral("%1: %2").arg(m_step).arg(what);
        if (m_trace)
            fprintf(stderr, "%s\n", qPrintable(m_log.last()));
    }

    void WriteOutside(const QString& path, const QString& text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        // A time of its own, long past, so no grain of the clock hides the change.
        ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000 + ++m_outsideTimes),
                                     QFileDevice::FileModificationTime));
        m_disk[path] = text;
    }

    STab* TabOf(const CShaderEditPanel* panel)
    {
        for (STab& tab : m_tabs)
        {
            if (tab.panel == panel)
                return &tab;
        }
        return nullptr;
    }
    STab* TabOfPath(const QString& path)
    {
        for (STab& tab : m_tabs)
        {
            if (!tab.path.isEmpty() && tab.path == path)
                return &tab;
        }
        return nullptr;
    }
    STab* Current() { return TabOf(m_editor->CurrentEditPanel()); }
    void Forget(const STab* tab)
    {
        m_tabs.erase(std::remove_if(m_tabs.begin(), m_tabs.end(), [tab](const STab& t) { return &t == tab; }),
                     m_tabs.end());
    }
    static void SetText(STab& tab, const QString& text)
    {
        tab.text = text;
        tab.history.push_back(text);
    }

    void OpenFile(const QString& path)
    {
        Log(QStringLiteral("open %1").arg(QFileInfo(path).fileName()));
        if (STab* open = TabOfPath(path))
        {
            m_editor->OnOpenFile(path);
            Q_UNUSED(open);
            return;
        }
        if (!m_editor->OnOpenFile(path))
            return;
        STab tab;
        tab.panel = m_editor->CurrentEditPanel();
        tab.path = QDir::toNativeSeparators(path);
        tab.base = m_disk[path];
        SetText(tab, tab.base);
        m_tabs.push_back(tab);
    }
    void NewTab(const QString& text)
    {
        Log(QStringLiteral("new tab"));
        STab tab;
        tab.panel = m_editor->AddTab(QStringLiteral("New File (%1)").arg(++m_untitled), text.toUtf8(), QString());
        tab.base = text;
        SetText(tab, text);
        m_tabs.push_back(tab);
    }

    // Runs the events until nothing the step started is still going: no search, no question.
    void Settle()
    {
        const QDeadlineTimer bound(60000);
        int quiet = 0;
        while (quiet < 3 && !bound.hasExpired())
        {
            // The caret's word is matched once the caret has rested: as if it rested now.
            for (QTimer* timer : m_editor->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
            {
                if (timer->isActive() && timer->isSingleShot() && timer->interval() == 100)
                {
                    timer->stop();
                    m_editor->OnHighlightCursorMatches();
                }
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const bool busy = m_editor->IsMatchingCaretWord() || (m_find && m_find->IsCounting()) ||
                              QApplication::activeModalWidget();
            quiet = busy ? 0 : quiet + 1;
        }
        ApplyBoxes();
    }

    void AnswerBox()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (!box->button(QMessageBox::Yes))
        {
            box->close();
            return;
        }
        const bool yes = std::uniform_int_distribution<int>(0, 1)(m_boxRng) == 1;
        m_boxes.append({box->text(), box->informativeText().contains(QLatin1String("deleted")), yes});
        box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
    }
    void ApplyBoxes()
    {
        for (const SBox& box : std::exchange(m_boxes, {}))
        {
            Log(QStringLiteral("  asked about %1 (%2): %3")
                    .arg(QFileInfo(box.file).fileName(), box.deleted ? QStringLiteral("deleted") : QStringLiteral("modified"),
                         box.yes ? QStringLiteral("Yes") : QStringLiteral("No")));
            STab* tab = TabOfPath(box.file);
            if (!tab)
                continue;
            tab->unasked = false;
            if (box.deleted)
            {
                if (box.yes)
                    tab->kept = true;
                else
                    Forget(tab);
            }
            else if (box.yes)
            {
                tab->base = m_disk[tab->path];
                tab->kept = false;
                SetText(*tab, tab->base);
            }
            else
                tab->kept = true;
        }
    }

    // The model of a selection replaced by text typed or pasted.
    static void Replace(STab& tab, int start, int end, const QString& with)
    {
        QString text = tab.text;
        text.replace(start, end - start, with);
        SetText(tab, text);
    }

    void Step()
    {
        STab* tab = Current();
        CShaderEditPanel* panel = m_editor->CurrentEditPanel();
        const int kind = Draw(30);
        if (!tab || !panel)
        {
            if (kind % 2)
                NewTab(QStringLiteral("LINEAR x;\n"));
            else
                OpenFile(FileName(Draw(4)));
            return;
        }
        const QTextCursor caret = panel->textCursor();
        const int start = caret.selectionStart();
        const int end = caret.selectionEnd();
        const int length = tab->text.size();
        switch (kind)
        {
        case 0:
        case 1:
        case 2:
        {
            const QString typed = Pick<QString>({QStringLiteral("a"), QStringLiteral("LINEAR"), QStringLiteral(" "),
                                                 QStringLiteral("日本"), QStringLiteral("x1"), QStringLiteral("\n")});
            Log(QStringLiteral("type \"%1\" over %2-%3").arg(typed == QLatin1String("\n") ? QStringLiteral("\\n") : typed).arg(start).arg(end));
            if (typed == QLatin1String("\n"))
            {
                // The new line takes the blanks that begin the line broken, as a step of its own.
                QString lead;
                const int lineStart = LineStart(tab->text, start);
                for (const QChar c : tab->text.mid(lineStart, start - lineStart))
                {
                    if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
                        break;
                    lead += c;
                }
                QTest::keyClick(panel, Qt::Key_Return);
                if (!lead.isEmpty())
                    Replace(*tab, start, end, QStringLiteral("\n"));
                else
                    Replace(*tab, start, end, QStringLiteral("\n"));
                if (!lead.isEmpty())
                    Replace(*tab, start + 1, start + 1, lead);
            }
            else
            {
                Type(panel, typed);
                Replace(*tab, start, end, typed);
            }
            break;
        }
        case 3:
            Log(QStringLiteral("Backspace at %1-%2").arg(start).arg(end));
            QTest::keyClick(panel, Qt::Key_Backspace);
            if (end > start)
                Replace(*tab, start, end, QString());
            else if (start > 0)
                Replace(*tab, start - 1, start, QString());
            break;
        case 4:
        {
            Log(QStringLiteral("Delete at %1-%2").arg(start).arg(end));
            const bool key = Draw(2) == 1;
            key ? QTest::keyClick(panel, Qt::Key_Delete) : m_editor->OnDelete();
            if (end > start)
                Replace(*tab, start, end, QString());
            else if (key && start < length)
                Replace(*tab, start, start + 1, QString());
            break;
        }
        case 5:
            Log(QStringLiteral("Select All"));
            m_editor->OnSelectAll();
            break;
        case 6:
        case 7:
        {
            const int a = Draw(length + 1);
            const int b = Draw(length + 1);
            Log(QStringLiteral("select %1-%2").arg(a).arg(b));
            QTextCursor select(panel->document());
            select.setPosition(a);
            select.setPosition(b, QTextCursor::KeepAnchor);
            panel->setTextCursor(select);
            break;
        }
        case 8:
            Log(QStringLiteral("Cut %1-%2").arg(start).arg(end));
            m_editor->OnCut();
            if (end > start)
            {
                m_clipboard = tab->text.mid(start, end - start);
                Replace(*tab, start, end, QString());
            }
            break;
        case 9:
            Log(QStringLiteral("Copy %1-%2").arg(start).arg(end));
            m_editor->OnCopy();
            if (end > start)
                m_clipboard = tab->text.mid(start, end - start);
            break;
        case 10:
            Log(QStringLiteral("Paste over %1-%2").arg(start).arg(end));
            m_editor->OnPaste();
            Replace(*tab, start, end, m_clipboard);
            break;
        case 11:
        case 12:
        {
            const bool undo = kind == 11;
            Log(undo ? QStringLiteral("Undo") : QStringLiteral("Redo"));
            undo ? m_editor->OnUndo() : m_editor->OnRedo();
            // Undo and redo give back a text the tab held before.
            const QString now = panel->toPlainText();
            if (std::find(tab->history.begin(), tab->history.end(), now) == tab->history.end())
                m_stepFault = "undo or redo gave a text the tab never held: \"" + now.toStdString() + "\"";
            SetText(*tab, now);
            break;
        }
        case 13:
        case 14:
        {
            // The caret put on a character, so its word is highlighted.
            const int at = Draw(length + 1);
            Log(QStringLiteral("caret to %1").arg(at));
            QTextCursor move(panel->document());
            move.setPosition(at);
            panel->setTextCursor(move);
            break;
        }
        case 15:
            Log(QStringLiteral("comment %1-%2").arg(start).arg(end));
            m_editor->OnCommentSelection();
            if (end > start)
                Comment(*tab, start, end);
            break;
        case 16:
        {
            Log(QStringLiteral("uncomment %1-%2").arg(start).arg(end));
            // Plain numbers, read before the command: a cursor of the text moves with its edit.
            std::pair<int, int> sel{panel->textCursor().anchor(), panel->textCursor().position()};
            m_editor->OnUncommentSelection();
            // The marks the rule names go, and only those.
            const QString expected = WalkRules::Uncommented(tab->text, start, end, sel);
            const QString now = panel->toPlainText();
            if (now != expected)
                m_stepFault = "uncomment of " + std::to_string(start) + "-" + std::to_string(end) + " gave \"" +
                              now.toStdString() + "\", its rule \"" + expected.toStdString() + "\"";
            SetText(*tab, now);
            break;
        }
        case 17:
            Log(QStringLiteral("zoom"));
            Draw(2) ? m_editor->OnZoomPanelIn() : m_editor->OnZoomPanelOut();
            break;
        case 18:
        case 19:
        case 20:
            FindStep(*tab, panel);
            break;
        case 21:
        {
            const int to = Draw(m_editor->TabCount());
            Log(QStringLiteral("switch to tab %1").arg(to));
            m_editor->ChangePanel(to);
            break;
        }
        case 22:
            Log(QStringLiteral("Save"));
            QueueAnswers();
            m_editor->OnSaveCurrentTab();
            ModelSave(*tab);
            break;
        case 23:
            Log(QStringLiteral("Save As"));
            QueueAnswers();
            m_editor->OnSaveCurrentTabAs();
            ModelSaveAs(*tab);
            break;
        case 24:
        {
            Log(QStringLiteral("Save All"));
            QueueAnswers();
            std::vector<std::pair<const CShaderEditPanel*, bool>> changed;
            for (const STab& t : m_tabs)
                changed.emplace_back(t.panel, t.panel->HasChanges());
            m_editor->OnSaveAllTabs();
            for (const auto& [p, had] : changed)
            {
                if (STab* t = TabOf(p); t && had)
                    ModelSave(*t, true);
            }
            break;
        }
        case 25:
            Log(QStringLiteral("Close"));
            QueueAnswers();
            m_editor->OnCloseCurrentTab();
            ModelClose(*tab);
            break;
        case 26:
        {
            Log(QStringLiteral("Close All"));
            QueueAnswers();
            m_editor->OnCloseAllTabs();
            while (!m_tabs.empty())
            {
                STab* first = &m_tabs.front();
                if (!ModelClose(*first))
                    break;
            }
            break;
        }
        case 27:
        {
            const int which = Draw(4);
            Log(QStringLiteral("open f%1").arg(which));
            const QString path = FileName(which);
            if (m_disk.count(path))
                OpenFile(path);
            break;
        }
        default:
            OutsideStep();
            break;
        }
    }

    // Comment marks as the editor puts them: /* */ around a selection within a line, // at the
    // start of every line of one over several.
    void Comment(STab& tab, int start, int end)
    {
        QString text = tab.text;
        const int lineStart = LineStart(text, start);
        if (text.mid(start, end - start).indexOf(QLatin1Char('\n')) < 0)
        {
            text.insert(end, QStringLiteral("*/"));
            text.insert(start, QStringLiteral("/*"));
        }
        else
        {
            std::vector<int> starts;
            for (int at = lineStart; at <= end; at = text.indexOf(QLatin1Char('\n'), at) + 1)
            {
                if (at == end && at != lineStart)
                    break;
                starts.push_back(at);
                if (text.indexOf(QLatin1Char('\n'), at) < 0)
                    break;
            }
            for (auto it = starts.rbegin(); it != starts.rend(); ++it)
                text.insert(*it, QStringLiteral("//"));
        }
        SetText(tab, text);
    }

    // Answers for whatever questions the step may ask, drawn before it, in the order asked.
    void QueueAnswers()
    {
        m_delegate.answers.clear();
        m_delegate.saveAnswers.clear();
        m_delegate.saveAsPaths.clear();
        m_queuedClose.clear();
        m_queuedSaveAnswers.clear();
        m_queuedSaveAs.clear();
        for (int i = 0; i < 8; ++i)
        {
            const int close = Pick<int>({c_save, c_discard, c_cancel});
            m_delegate.answers << close;
            m_queuedClose.push_back(close);
            const int save = Pick<int>({c_save, c_cancel});
            m_delegate.saveAnswers << save;
            m_queuedSaveAnswers.push_back(save);
            // Cancel, a new file, another tab's file or a closed one.
            QString path;
            switch (Draw(4))
            {
            case 0:
                break;
            case 1:
                path = m_dir.filePath(QStringLiteral("s%1.fsh").arg(++m_saved));
                break;
            default:
                path = FileName(Draw(4));
                break;
            }
            path = QDir::toNativeSeparators(path);
            m_delegate.saveAsPaths << path;
            m_queuedSaveAs.push_back(path);
        }
    }
    int NextSaveAnswer()
    {
        const int answer = m_queuedSaveAnswers.front();
        m_queuedSaveAnswers.erase(m_queuedSaveAnswers.begin());
        return answer;
    }

    // A save of a tab; true when its text is in its file afterwards.
    bool ModelSave(STab& tab, bool changedKnown = false)
    {
        if (tab.path.isEmpty())
            return ModelSaveAs(tab);
        const bool gone = !m_disk.count(tab.path);
        const bool changes = changedKnown || tab.text != tab.base || tab.kept || gone || m_modifiedBefore.count(tab.panel);
        if (!changes)
            return true;
        Log(QStringLiteral("  save %1").arg(QFileInfo(tab.path).fileName()));
        if (gone || m_disk[tab.path] != tab.base)
        {
            const int answer = NextSaveAnswer();
            Log(QStringLiteral("  asked before writing: %1").arg(answer == c_save ? "Save" : "Cancel"));
            if (answer != c_save)
            {
                if (gone)
                    tab.kept = true;
                return false;
            }
        }
        m_disk[tab.path] = tab.text;
        tab.base = tab.text;
        tab.kept = false;
        m_modifiedBefore.erase(tab.panel);
        return true;
    }
    bool ModelSaveAs(STab& tab)
    {
        const QString path = m_queuedSaveAs.front();
        m_queuedSaveAs.erase(m_queuedSaveAs.begin());
        Log(QStringLiteral("  save as %1").arg(path.isEmpty() ? QStringLiteral("(cancelled)") : QFileInfo(path).fileName()));
        if (path.isEmpty())
            return false;
        std::vector<const STab*> holders;
        for (const STab& other : m_tabs)
        {
            if (&other != &tab && other.path == path)
            {
                if (other.text != other.base || other.kept || !m_disk.count(other.path) ||
                    m_modifiedBefore.count(other.panel))
                    return false;
                holders.push_back(&other);
            }
        }
        m_disk[path] = tab.text;
        m_modifiedBefore.erase(tab.panel);
        tab.path = path;
        tab.base = tab.text;
        tab.kept = false;
        tab.unasked = false;
        for (const STab* holder : holders)
            Forget(holder);
        return true;
    }
    // A close of a tab as the editor asks about it; true when it closed.
    bool ModelClose(STab& tab)
    {
        const bool changes = tab.text != tab.base || tab.kept || (!tab.path.isEmpty() && !m_disk.count(tab.path)) ||
                             m_modifiedBefore.count(tab.panel);
        if (changes)
        {
            const int answer = m_queuedClose.front();
            m_queuedClose.erase(m_queuedClose.begin());
            Log(QStringLiteral("  close asked: %1").arg(answer == c_save ? "Save" : answer == c_cancel ? "Cancel" : "Discard"));
            if (answer == c_cancel)
                return false;
            if (answer == c_save)
            {
                const QPointer<CShaderEditPanel> panel = tab.panel;
                const bool saved = ModelSave(tab);
                STab* still = TabOf(panel);
                if (!still)
                    return true;
                if (!saved || still->text != still->base || still->kept)
                    return false;
                Forget(still);
                return true;
            }
        }
        Forget(&tab);
        return true;
    }

    void FindStep(STab& tab, CShaderEditPanel* panel)
    {
        if (!m_find)
        {
            Log(QStringLiteral("open Find"));
            m_find = std::make_unique<CFindReplaceDialog>(nullptr, FindOptFlags(eFindTextual | eFindMatchCase));
            m_editor->ServeFindDialog(*m_find);
            m_find->show();
            m_findAll = false;
            return;
        }
        auto button = [this](const char* name) { return m_find->findChild<QAbstractButton*>(QLatin1String(name)); };
        auto* field = m_find->findChild<QLineEdit*>(QStringLiteral("findLineEdit"));
        switch (Draw(12))
        {
        case 0:
        case 1:
        case 2:
        {
            const QString letter = Pick<QString>({QStringLiteral("L"), QStringLiteral("I"), QStringLiteral("N"),
                                                  QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("日"),
                                                  QStringLiteral(" ")});
            Log(QStringLiteral("Find: type %1").arg(letter));
            Type(field, letter);
            break;
        }
        case 3:
            Log(QStringLiteral("Find: clear"));
            field->clear();
            break;
        case 4:
            Log(QStringLiteral("Find: Next"));
            button("findNext")->click();
            break;
        case 5:
            Log(QStringLiteral("Find: Previous"));
            button("findPrevious")->click();
            break;
        case 6:
            Log(QStringLiteral("Find: Find All"));
            button("findAll")->click();
            m_findAll = true;
            break;
        case 7:
        {
            const char* option = Pick<const char*>({"optMatchWord", "optMatchCase", "optInSelection"});
            Log(QStringLiteral("Find: toggle %1").arg(QLatin1String(option)));
            button(option)->click();
            break;
        }
        case 8:
            Log(QStringLiteral("Find: method"));
            (button("methodTextual")->isChecked() ? button("methodRegEx") : button("methodTextual"))->click();
            break;
        case 9:
        case 10:
        {
            // Replace All of the text found with a fixed word, modelled where the search is plain.
            const bool plain = button("methodTextual")->isChecked() && !button("optInSelection")->isChecked();
            if (!plain || field->text().isEmpty())
                break;
            m_find->findChild<QLineEdit*>(QStringLiteral("replaceLineEdit"))->setText(QStringLiteral("q"));
            Log(QStringLiteral("Find: Replace All \"%1\"").arg(field->text()));
            const auto matches = Matches(tab.text, field->text(), button("optMatchCase")->isChecked(),
                                         button("optMatchWord")->isChecked());
            button("replaceAll")->click();
            QString text = tab.text;
            for (auto it = matches.rbegin(); it != matches.rend(); ++it)
                text.replace(it->first, it->second - it->first, QStringLiteral("q"));
            SetText(tab, text);
            break;
        }
        default:
            Log(QStringLiteral("close Find"));
            m_find->close();
            m_find.reset();
            break;
        }
        Q_UNUSED(panel);
    }

    void OutsideStep()
    {
        const QString path = FileName(Draw(4));
        STab* tab = TabOfPath(QDir::toNativeSeparators(path));
        switch (Draw(3))
        {
        case 0:
            Log(QStringLiteral("outside: change %1").arg(QFileInfo(path).fileName()));
            WriteOutside(path, QStringLiteral("// one\n// two\n// three\n") + m_disk[path]);
            break;
        case 1:
            if (!m_disk.count(path))
                return;
            Log(QStringLiteral("outside: delete %1").arg(QFileInfo(path).fileName()));
            m_deleted[path] = m_disk[path];
            QFile::remove(path);
            m_disk.erase(path);
            break;
        default:
            if (m_disk.count(path) || !m_deleted.count(path))
                return;
            Log(QStringLiteral("outside: put back %1").arg(QFileInfo(path).fileName()));
            WriteOutside(path, m_deleted[path]);
            break;
        }
        if (tab)
            tab->unasked = true;
        // Back in the window: the tab in front looks at its file.
        if (CShaderEditPanel* panel = m_editor->CurrentEditPanel())
        {
            QEvent activate(QEvent::WindowActivate);
            QApplication::sendEvent(panel, &activate);
        }
    }

    // The places of what in text, line by line, as the find dialog and the word matching search.
    static std::vector<std::pair<int, int>> Matches(const QString& text, const QString& what, bool matchCase,
                                                    bool wholeWord)
    {
        std::vector<std::pair<int, int>> found;
        if (what.isEmpty())
            return found;
        auto word = [&](int at)
        { return at >= 0 && at < text.size() && (text.at(at).isLetterOrNumber() || text.at(at).isMark()); };
        const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
        for (int at = text.indexOf(what, 0, cs); at >= 0;)
        {
            if (!wholeWord || (!word(at - 1) && !word(at + what.size())))
            {
                found.emplace_back(at, at + what.size());
                at = text.indexOf(what, at + what.size(), cs);
            }
            else
                at = text.indexOf(what, at + 1, cs);
        }
        return found;
    }

    std::string Check()
    {
        if (!m_stepFault.empty())
            return std::exchange(m_stepFault, {});
        if (m_delegate.unexpected)
            return "the editor asked a question the model did not expect";
        if (m_delegate.saveAnswers.size() != int(m_queuedSaveAnswers.size()) ||
            m_delegate.saveAsPaths.size() != int(m_queuedSaveAs.size()) ||
            m_delegate.answers.size() != int(m_queuedClose.size()))
            return "the editor asked other questions than the model";
        if (m_editor->TabCount() != int(m_tabs.size()))
            return "tabs: " + std::to_string(m_editor->TabCount()) + ", the model has " + std::to_string(m_tabs.size());
        auto* tabs = m_editor->findChild<QTabWidget*>();
        m_modifiedBefore.clear();
        for (int i = 0; i < m_editor->TabCount(); ++i)
        {
            CShaderEditPanel* panel = m_editor->GetEditPanelAtIndex(i);
            STab* tab = TabOf(panel);
            if (!tab)
                return "tab " + std::to_string(i) + " is not in the model";
            const std::string name = "tab " + std::to_string(i) + " (" + tabs->tabText(i).toStdString() + ")";
            if (panel->toPlainText() != tab->text)
                return name + " holds \"" + panel->toPlainText().toStdString() + "\", the model \"" +
                       tab->text.toStdString() + "\"";
            const bool marked = tabs->tabText(i).endsWith(QLatin1String(" *"));
            const bool differs = tab->text != tab->base || tab->kept;
            // A tab whose file changed outside and has not asked yet knows nothing of it.
            if (!tab->unasked)
            {
                if (differs && !marked)
                    return name + ": its text is not what was last read or saved, and it shows no mark";
                // Edited back to the text saved, the document still counts its edits as changes.
                if (!differs && marked && !panel->document()->isModified() &&
                    !(!tab->path.isEmpty() && !m_disk.count(tab->path)))
                    return name + ": marked, though its text is what was last read or saved (changes " +
                           std::to_string(panel->HasChanges()) + ", file " +
                           std::to_string(QFileInfo::exists(tab->path)) + ")";
            }
            if (panel->document()->isModified())
                m_modifiedBefore.insert(panel);
            if (std::string wrong = CheckHighlights(*panel, i == tabs->currentIndex()); !wrong.empty())
                return name + ": " + wrong;
        }
        // Each file is what the model says, and nothing else lies in the folder.
        const QStringList names = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
        if (size_t(names.size()) != m_disk.size())
            return "the folder holds " + names.join(QLatin1Char(' ')).toStdString();
        for (const auto& [path, text] : m_disk)
        {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return "missing " + path.toStdString();
            if (QString::fromUtf8(file.readAll()) != text)
                return "the file " + path.toStdString() + " is not the model's";
        }
        if (m_find)
            return CheckCount();
        return {};
    }

    // Every highlight shown stands on a match of the search it belongs to, in the text as it is.
    std::string CheckHighlights(CShaderEditPanel& panel, bool current)
    {
        const Settings::SEditor& settings = CShaderEditController::GetController()->EditorSettings();
        const QString text = panel.toPlainText();
        QString caretWord;
        for (const QTextEdit::ExtraSelection& highlight : panel.extraSelections())
        {
            const QString shown = highlight.cursor.selectedText();
            const int at = highlight.cursor.selectionStart();
            const QColor colour = highlight.format.background().color();
            if (colour == settings.CursorMatchColour)
            {
                if (!current)
                    return "a tab behind shows the word highlights of a caret";
                if (caretWord.isEmpty())
                    caretWord = shown;
                const auto matches = Matches(text, caretWord, true, true);
                if (shown != caretWord ||
                    std::find(matches.begin(), matches.end(), std::make_pair(at, at + int(shown.size()))) ==
                        matches.end())
                    return "a word highlight on \"" + shown.toStdString() + "\" at " + std::to_string(at) +
                           " that is no match";
            }
            else if (colour == settings.FindResultColour)
            {
                if (!m_find)
                    return "a find highlight with no search";
                if (std::string wrong = CheckFound(text, at, shown); !wrong.empty())
                    return wrong;
            }
        }
        // Matched as a whole, the count is that of the text.
        if (current && !caretWord.isEmpty() && m_editor->CaretWordMatches() != int(Matches(text, caretWord, true, true).size()))
            return "the caret's word counted " + std::to_string(m_editor->CaretWordMatches()) + " times";
        return {};
    }
    std::string CheckFound(const QString& text, int at, const QString& shown)
    {
        auto button = [this](const char* name) { return m_find->findChild<QAbstractButton*>(QLatin1String(name)); };
        const QString what = m_find->findChild<QLineEdit*>(QStringLiteral("findLineEdit"))->text();
        if (!button("methodTextual")->isChecked())
        {
            QRegularExpression expression(QRegularExpression::anchoredPattern(what), button("optMatchCase")->isChecked()
                                                    ? QRegularExpression::NoPatternOption
                                                    : QRegularExpression::CaseInsensitiveOption);
            if (!expression.match(shown).hasMatch())
                return "a find highlight on \"" + shown.toStdString() + "\" that is no match";
            return {};
        }
        const auto matches = Matches(text, what, button("optMatchCase")->isChecked(), button("optMatchWord")->isChecked());
        if (std::find(matches.begin(), matches.end(), std::make_pair(at, at + int(shown.size()))) == matches.end())
            return "a find highlight on \"" + shown.toStdString() + "\" at " + std::to_string(at) + " that is no match";
        return {};
    }
    // A count shown whole is that of the search the dialog shows: in the tab it was last used in,
    // or, from a Find All on until the dialog closes, in every tab.
    std::string CheckCount()
    {
        const QString label = m_find->findChild<QLabel*>(QStringLiteral("NumMatchesLabel"))->text();
        auto button = [this](const char* name) { return m_find->findChild<QAbstractButton*>(QLatin1String(name)); };
        if (!label.startsWith(QLatin1String("Matches: ")) || label.endsWith(QChar(0x2026)) ||
            !button("methodTextual")->isChecked() || button("optInSelection")->isChecked())
            return {};
        const QString what = m_find->findChild<QLineEdit*>(QStringLiteral("findLineEdit"))->text();
        const bool matchCase = button("optMatchCase")->isChecked();
        const bool whole = button("optMatchWord")->isChecked();
        // The dialog's own search counts the tab in front, which Next, Previous and Replace act
        // on; Find All every tab.
        size_t count = 0;
        size_t inTarget = 0;
        const STab* front = TabOf(m_editor->CurrentEditPanel());
        for (const STab& tab : m_tabs)
        {
            const size_t here = Matches(tab.text, what, matchCase, whole).size();
            count += here;
            if (&tab == front)
                inTarget = here;
        }
        if (!m_findAll)
            count = inTarget;
        const size_t shown = size_t(label.mid(9).toInt());
        if (shown != count)
            return "the count shows " + label.toStdString() + ", the text holds " + std::to_string(count) +
                   (m_findAll ? " in every tab" : " in the tab in front");
        return {};
    }

    unsigned m_seed;
    int m_steps;
    std::mt19937 m_rng;
    std::mt19937 m_boxRng;
    QStringList m_log;
    QTemporaryDir m_dir;
    CWalkDelegate m_delegate;
    std::unique_ptr<CShaderEditor> m_editor;
    std::unique_ptr<CFindReplaceDialog> m_find;
    bool m_findAll = false;
    std::vector<STab> m_tabs;
    std::map<QString, QString> m_disk;
    std::map<QString, QString> m_deleted;
    std::set<const CShaderEditPanel*> m_modifiedBefore;
    QTimer m_boxHook;
    QList<SBox> m_boxes;
    QString m_clipboard;
    std::vector<int> m_queuedClose;
    std::vector<int> m_queuedSaveAnswers;
    std::vector<QString> m_queuedSaveAs;
    int m_outsideTimes = 0;
    int m_step = -1;
    const bool m_trace = qEnvironmentVariableIsSet("MOX_WALK_TRACE");
    int m_untitled = 0;
    int m_saved = 0;
    std::string m_stepFault;
};

int EnvironmentNumber(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

// A few fixed seeds, briefly, in every run of the tests; a long run chosen by the environment.
TEST(ShaderEditorWalk, OrdinaryCommandsKeepTheEditorAsTheModel)
{
    SetFlags(true, true);
    const int steps = EnvironmentNumber("MOX_WALK_STEPS", 120);
    const int first = EnvironmentNumber("MOX_WALK_SEED", 100);
    const int seeds = EnvironmentNumber("MOX_WALK_SEEDS", qEnvironmentVariableIsSet("MOX_WALK_SEED") ? 1 : 3);
    for (int seed = first; seed < first + seeds; ++seed)
    {
        CWalk walk(unsigned(seed), steps);
        if (!walk.Run())
            break;
    }
}

// Walks that once ended in a fault, replayed to the step that showed it:
// seed 1, step 114: an empty file opened showed the change mark;
// seed 3, step 271: a tab opened after Find All was not counted in its sum;
// seeds 5 and 6, steps 199 and 96: the count of a tab closed stayed shown as whole;
// seed 10, step 187: the find highlights of a tab behind stayed after its search ended;
// seeds 1019 and 1068, steps 628 and 524: handing a tab its highlights laid its view out anew,
// the word search of the caret, told of the new view, handed it others while it still went
// through the old ones, and the editor crashed;
// seed 1065, step 69: the count of the find dialog stayed that of a tab behind after a switch.
TEST(ShaderEditorWalk, WalksThatFoundFaults)
{
    SetFlags(true, true);
    const std::pair<unsigned, int> walks[] = {{1, 115},   {3, 272},    {5, 200},   {6, 97},
                                              {10, 188}, {1019, 629}, {1068, 525}, {1065, 70}};
    for (const auto& [seed, steps] : walks)
    {
        CWalk walk(seed, steps);
        EXPECT_TRUE(walk.Run()) << "seed " << seed;
    }
}
} // namespace
