#include "EditorWalk.h"

#include "shader_editor/FindReplaceDialog.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegExp>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace EditorWalk
{
int CWalkDelegate::DoSaveQuestion(const QString&, const QString&)
{
    if (saveAnswers.isEmpty())
    {
        ++unexpected;
        return c_cancel;
    }
    return saveAnswers.takeFirst();
}

bool CWalkDelegate::DoFileSaveAs(QString& path, const QString&)
{
    if (saveAsPaths.isEmpty())
    {
        ++unexpected;
        return false;
    }
    path = saveAsPaths.takeFirst();
    return !path.isEmpty();
}

int LineStart(const QString& text, int position)
{
    return position <= 0 ? 0 : text.lastIndexOf(QLatin1Char('\n'), position - 1) + 1;
}

int LineEnd(const QString& text, int position)
{
    const int end = text.indexOf(QLatin1Char('\n'), position);
    return end < 0 ? text.size() : end;
}

namespace
{
bool WordCharacter(uint c)
{
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}
} // namespace

bool WordBefore(const QString& line, int position)
{
    if (position <= 0 || position > line.size())
        return false;
    const QChar c = line.at(position - 1);
    if (c.isLowSurrogate() && position >= 2 && line.at(position - 2).isHighSurrogate())
        return WordCharacter(QChar::surrogateToUcs4(line.at(position - 2), c));
    if (c.isHighSurrogate() && position < line.size() && line.at(position).isLowSurrogate())
        return WordCharacter(QChar::surrogateToUcs4(c, line.at(position)));
    return WordCharacter(c.unicode());
}

bool WordAfter(const QString& line, int position)
{
    if (position < 0 || position >= line.size())
        return false;
    const QChar c = line.at(position);
    if (c.isHighSurrogate() && position + 1 < line.size() && line.at(position + 1).isLowSurrogate())
        return WordCharacter(QChar::surrogateToUcs4(c, line.at(position + 1)));
    if (c.isLowSurrogate() && position > 0 && line.at(position - 1).isHighSurrogate())
        return WordCharacter(QChar::surrogateToUcs4(line.at(position - 1), c));
    return WordCharacter(c.unicode());
}

std::vector<std::pair<int, int>> Matches(const QString& text, const QString& what, bool matchCase, bool wholeWord,
                                         bool regex, int from)
{
    std::vector<std::pair<int, int>> found;
    if (what.isEmpty())
        return found;
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // The Find dialog's expressions are QRegExp's: `.` and a class take one UTF-16 unit, so `L.N`
    // finds nothing across a pair of units. The model asks the same engine, not one that sees
    // whole code points, and keeps its own rules for lines and whole words.
    const QRegExp expression(regex ? what : QString(), cs);
    if (regex && !expression.isValid())
        return found;
    // Each line alone: no match spans a line end.
    for (int lineStart = LineStart(text, from); lineStart <= text.size();)
    {
        const int lineEnd = LineEnd(text, lineStart);
        const QString line = text.mid(lineStart, lineEnd - lineStart);
        // Whole words: the expression may not run on into a character of a word. The engine sees
        // a pair as two lone units, so the pairs of this line that are characters of a word are
        // named one by one.
        QRegExp whole;
        if (regex && wholeWord)
        {
            QString notWord = QStringLiteral("[^\\W_]");
            for (int i = 0; i + 1 < line.size(); ++i)
            {
                if (line.at(i).isHighSurrogate() && line.at(i + 1).isLowSurrogate() &&
                    WordCharacter(QChar::surrogateToUcs4(line.at(i), line.at(i + 1))))
                    notWord += QLatin1Char('|') + QRegExp::escape(line.mid(i, 2));
            }
            whole = QRegExp(QStringLiteral("(?:") + what + QStringLiteral(")(?!") + notWord + QLatin1Char(')'), cs);
        }
        for (int at = std::max(0, from - lineStart); at <= line.size();)
        {
            int start = -1;
            int length = 0;
            if (!regex)
            {
                start = line.indexOf(what, at, cs);
                length = what.size();
                if (start >= 0 && wholeWord && (WordBefore(line, start) || WordAfter(line, start + length)))
                {
                    at = start + 1;
                    continue;
                }
            }
            else if (!wholeWord)
            {
                start = expression.indexIn(line, at);
                length = expression.matchedLength();
            }
            else
            {
                // The leftmost start at or after `at` where the expression matches up to no
                // character of a word, and that follows none.
                start = whole.indexIn(line, at);
                length = whole.matchedLength();
                if (start >= 0 && WordBefore(line, start))
                {
                    at = start + 1;
                    continue;
                }
            }
            if (start < 0)
                break;
            // No match begins or ends between the two units of a pair: replaced, it would leave
            // half a character alone.
            const auto insidePair = [&line](int p)
            { return p > 0 && p < line.size() && line.at(p - 1).isHighSurrogate() && line.at(p).isLowSurrogate(); };
            if (length == 0 || insidePair(start) || insidePair(start + length))
            {
                at = start + 1;
                continue;
            }
            found.emplace_back(lineStart + start, lineStart + start + length);
            at = start + length;
        }
        if (lineEnd >= text.size())
            break;
        lineStart = lineEnd + 1;
    }
    return found;
}

std::optional<QString> CaretWordAt(const QString& text, int position)
{
    // A document of its own, not the editor's: Qt's word ends, as a plain text editor has them.
    QTextDocument document;
    document.setPlainText(text);
    QTextCursor cursor(&document);
    cursor.setPosition(position);
    if (cursor.block().length() - 1 > c_longLine)
        return std::nullopt;
    cursor.movePosition(QTextCursor::StartOfWord);
    cursor.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
    if (cursor.selectionEnd() < position)
        return std::nullopt;
    const QString word = cursor.selectedText();
    if (!word.contains(QRegularExpression(QStringLiteral("[a-zA-Z_]"))))
        return std::nullopt;
    return word;
}

bool GraphemeBoundary(const QString& text, int position)
{
    if (position <= 0 || position >= text.size())
        return true;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(position);
    return finder.isAtBoundary();
}

int NextGrapheme(const QString& text, int position)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(position);
    const int next = finder.toNextBoundary();
    return next < 0 ? text.size() : next;
}

int PreviousGrapheme(const QString& text, int position)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(position);
    const int previous = finder.toPreviousBoundary();
    return previous < 0 ? 0 : previous;
}

CWalk::CWalk(unsigned seed, int steps, int pauseMs)
    : m_seed(seed), m_steps(steps), m_rng(seed), m_boxRng(seed * 7919u + 1u), m_pauseMs(pauseMs)
{
    ShowWindow();
    // Every message box a step shows is answered as soon as it shows: Yes or No drawn from a
    // stream of the seed, an information box closed.
    m_boxHook.setInterval(std::max(2, m_pauseMs));
    QObject::connect(&m_boxHook, &QTimer::timeout, [this] { AnswerBox(); });
    m_boxHook.start();
    QApplication::clipboard()->setText(QStringLiteral("LINEAR"));
    m_clipboard = QStringLiteral("LINEAR");
    WriteFixtures();
    // Two files and an untitled tab open, a third file in front: a tab behind from the start.
    OpenFile(FileName(0));
    OpenFile(FileName(Draw(2) ? 4 : 1));
    NewTab(QStringLiteral("vec4 a;\nvec4 b = a;\n"));
    OpenFile(FileName(2 + 7 * Draw(2)));
    Settle();
    // The tab opened last is in front, its caret's word highlighted.
    if (CShaderEditPanel* front = m_editor->CurrentEditPanel())
    {
        m_caretWord = CaretWordAt(front->toPlainText(), front->textCursor().position());
        m_caretPanel = front;
    }
}

CWalk::~CWalk()
{
    m_boxHook.stop();
    if (m_find)
        m_find->close();
    m_find.reset();
    m_editor->OnCloseAllTabs(false);
    m_window.reset();
    QFile::setPermissions(FileName(7), QFile::ReadOwner | QFile::WriteOwner);
}

void CWalk::ShowWindow()
{
    m_window = std::make_unique<QMainWindow>();
    m_editor = new CShaderEditor(CShaderEditor::Tabbed, &m_delegate, m_window.get());
    m_window->setCentralWidget(m_editor);
    for (QTimer* timer : m_editor->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
    {
        if (timer->isSingleShot())
            timer->installEventFilter(&m_caretRestHold);
    }
    // The program's menus over the editor, with their shortcuts: a key the window takes as a
    // shortcut runs the command, one the text claims goes to the text.
    QMenu* file = m_window->menuBar()->addMenu(QStringLiteral("File"));
    QMenu* edit = m_window->menuBar()->addMenu(QStringLiteral("Edit Shader"));
    auto add = [this](QMenu* menu, const char* name, const char* shortcut, auto slot)
    {
        QAction* action = menu->addAction(QLatin1String(name));
        if (*shortcut)
            action->setShortcut(QKeySequence(QLatin1String(shortcut), QKeySequence::PortableText));
        QObject::connect(action, &QAction::triggered, m_editor, slot);
        m_actions[QLatin1String(name)] = action;
    };
    CShaderEditor* editor = m_editor;
    add(file, "New Shader", "", [this] { NewShader(); });
    add(file, "Save Shader", "", [editor] { editor->OnSaveCurrentTab(); });
    add(file, "Save All Shaders", "", [editor] { editor->OnSaveAllTabs(); });
    add(file, "Close Shader", "Ctrl+W", [editor] { editor->OnCloseCurrentTab(); });
    add(file, "Close All Shaders", "", [editor] { editor->OnCloseAllTabs(); });
    add(edit, "Undo", "Ctrl+Z", [editor] { editor->OnUndo(); });
    add(edit, "Redo", "", [editor] { editor->OnRedo(); });
    add(edit, "Cut", "Ctrl+X", [editor] { editor->OnCut(); });
    add(edit, "Copy", "Ctrl+C", [editor] { editor->OnCopy(); });
    add(edit, "Paste", "Ctrl+V", [editor] { editor->OnPaste(); });
    add(edit, "Delete", "Del", [editor] { editor->OnDelete(); });
    add(edit, "Select All", "Ctrl+A", [editor] { editor->OnSelectAll(); });
    add(edit, "Find", "Ctrl+F", [this] { OpenFind(); });
    add(edit, "Comment Selection", "Ctrl+K", [editor] { editor->OnCommentSelection(); });
    add(edit, "Uncomment Selection", "Ctrl+U", [editor] { editor->OnUncommentSelection(); });
    QObject::connect(m_editor->findChild<QTabWidget*>(), &QTabWidget::currentChanged, m_editor,
                     [this]
                     {
                         const CShaderEditPanel* front = m_editor->CurrentEditPanel();
                         if (front != m_shownFront)
                             m_switched = ++m_events;
                         m_shownFront = front;
                     });
    m_window->resize(560, 300);
    m_window->show();
    // With no window manager the activation goes to the X server as it is asked; asked before the
    // window is mapped, as on a loaded machine, it is refused and never comes: ask again until the
    // window is the active one. The bound only ends a wait that would never end.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get(), 120000));
    EXPECT_TRUE(ActivateWindow());
}

bool CWalk::ActivateWindow()
{
    return ActivateWindow(m_window.get());
}

bool CWalk::ActivateWindow(QWidget* window)
{
    return QTest::qWaitFor(
        [window]
        {
            if (window->isActiveWindow() && window->windowHandle()->isActive())
                return true;
            QApplication::setActiveWindow(window);
            window->activateWindow();
            return false;
        },
        120000);
}

QString CWalk::FileName(int i) const
{
    return QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("f%1.fsh").arg(i)));
}

// 0-3: plain files; 4: CRLF line ends; 5: Latin-1; 6: a byte-order mark; 7: read-only; 8: empty;
// 9: long lines of wide letters, an emoji, combining accents, a character of two UTF-16 units
// and tabs, one just over the long-line length and one just under it.
QString CWalk::InitialText(int i)
{
    switch (i)
    {
    case 0:
    case 3:
        return QStringLiteral("LINEAR-LINEAR-LINEAR;\n  vec4 c = LINEAR;\n");
    case 1:
    {
        QString text;
        for (int l = 0; l < 70; ++l)
            text += l % 5 == 0 ? QStringLiteral("// 日本 日本語 LINEAR\n")
                               : QStringLiteral("    vec4 c%1 = LINEAR * c;\n").arg(l % 7);
        return text;
    }
    case 2:
        return QStringLiteral("void main()\n{\n\tgl_FragColor = vec4(1.0);\n}\n");
    case 4:
        return QStringLiteral("void main()\n{\n\t\t\tgl_Position = LINEAR;\n  vec4 c;\n}\n");
    case 5:
        return QStringLiteral("// caf\u00e9 LINEAR\n  float \u00e9t\u00e9 = 1.0;\n");
    case 6:
        return QStringLiteral("  a LINEAR\nb\n");
    case 7:
        return QStringLiteral("  vec4 r = LINEAR;\n");
    case 8:
        return QString();
    default:
    {
        const QString piece = QStringLiteral("float caf\u00e9 = 1.0; // 日本 \U0001F600\tcafe\u0301 \U0001D400 LINEAR ");
        QString longLine;
        while (longLine.size() <= c_longLine + 40)
            longLine += piece;
        QString nearLine;
        while (nearLine.size() < c_longLine - 3)
            nearLine += QStringLiteral("LINEAR c ");
        nearLine.truncate(c_longLine - 3);
        return QStringLiteral("  LINEAR x;\n") + longLine + QLatin1Char('\n') + nearLine +
               QStringLiteral("\nvec4 c = LINEAR;\n");
    }
    }
}

QByteArray CWalk::Encode(const QString& text, const SFileForm& form) const
{
    QString lines = text;
    if (form.crlf)
        lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QByteArray bytes = form.latin1 ? lines.toLatin1() : lines.toUtf8();
    if (form.bom)
        bytes.prepend("\xEF\xBB\xBF");
    return bytes;
}

void CWalk::WriteFixtures()
{
    for (int i = 0; i < 10; ++i)
    {
        SFileForm form;
        form.crlf = i == 4;
        form.latin1 = i == 5;
        form.bom = i == 6;
        m_forms[FileName(i)] = form;
        WriteOutside(FileName(i), InitialText(i));
    }
    QFile::setPermissions(FileName(7), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
}

void CWalk::WriteOutside(const QString& path, const QString& text)
{
    const bool readOnly = QFileInfo::exists(path) && !QFileInfo(path).isWritable();
    if (readOnly)
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(Encode(text, m_forms[path]));
    file.close();
    // A time of its own, long past, so no grain of the clock hides the change.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000 + ++m_outsideTimes),
                                 QFileDevice::FileModificationTime));
    file.close();
    if (readOnly)
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    m_disk[path] = text;
}

int CWalk::Draw(int n)
{
    return n <= 1 ? 0 : int(std::uniform_int_distribution<int>(0, n - 1)(m_rng));
}

// With MOX_WALK_TRACE=1 each step is also printed as it starts: a crash shows the steps that led to it.
void CWalk::Log(const QString& what)
{
    m_log << QStringLiteral("%1: %2").arg(m_step).arg(what);
    if (m_trace)
    {
        fprintf(stderr, "%s\n", qPrintable(m_log.last()));
        fflush(stderr);
    }
}

STab* CWalk::TabOf(const CShaderEditPanel* panel)
{
    for (STab& tab : m_tabs)
    {
        if (tab.panel == panel)
            return &tab;
    }
    return nullptr;
}

STab* CWalk::TabOfPath(const QString& path)
{
    for (STab& tab : m_tabs)
    {
        if (!tab.path.isEmpty() && tab.path == path)
            return &tab;
    }
    return nullptr;
}

STab* CWalk::Current()
{
    return TabOf(m_editor->CurrentEditPanel());
}

void CWalk::Forget(const STab* tab)
{
    // What the model knew of the closed tab's text goes with it: a tab opened later may be given
    // the same address, and is none of that.
    const CShaderEditPanel* panel = tab->panel;
    if (tab->panel)
        m_closing.emplace_back(tab->panel);
    if (m_scope.panel == panel)
        m_scope = {};
    if (m_countScope.panel == panel)
        m_countScope = {};
    if (m_placedIn == panel)
    {
        m_placedIn = nullptr;
        m_placed = {-1, -1};
    }
    if (m_caretPanel == panel)
        m_caretPanel = nullptr;
    // Which tab comes to the front when the one in front closes is the tab bar's choice.
    if (m_front == panel)
        m_frontKnown = false;
    m_tabs.erase(std::remove_if(m_tabs.begin(), m_tabs.end(), [tab](const STab& t) { return &t == tab; }),
                 m_tabs.end());
}

void CWalk::SetText(STab& tab, const QString& text)
{
    tab.text = text;
    tab.history.push_back(text);
}

void CWalk::Edit(STab& tab, const QString& after, SUndo::EKind kind, int from, int to, int insertEnd,
                 bool edited, SSel selAfter, std::optional<SSel> undoSel, const QString& what)
{
    // Text replaced by the same text is an edit still, one undo takes back.
    if (after == tab.text && !edited)
    {
        tab.sel = selAfter;
        return;
    }
    const int depth = int(tab.undo.size());
    bool join = false;
    // The document joins a letter typed right after the text the last step put in, and
    // Backspace or Delete pressed again next to what the last one took.
    if (tab.joinable && !tab.undo.empty())
    {
        const SUndo& last = tab.undo.back();
        // Backspace and Delete alike: characters taken next to those the last step took.
        const bool removal = kind == SUndo::Backspace || kind == SUndo::Delete;
        const bool lastRemoval = last.kind == SUndo::Backspace || last.kind == SUndo::Delete;
        join = (kind == SUndo::Typed && last.insertEnd >= 0 && last.insertEnd == from) ||
               (removal && lastRemoval && (to == last.from || from == last.from));
    }
    const int commands = tab.panel ? tab.panel->document()->availableUndoSteps() : -1;
    if (join)
    {
        SUndo& last = tab.undo.back();
        last.docAfter = commands;
        last.joins.push_back(tab.text);
        last.joinSels.push_back(tab.sel);
        last.after = after;
        if (kind == SUndo::Typed)
            last.insertEnd = to;
        else if (to == last.from)
            last.from = from;
        else
            last.to += to - from;
        // Undo of characters deleted in a row puts them back with the caret after them all.
        if (last.kind == SUndo::Backspace || last.kind == SUndo::Delete)
            last.undoSel = {last.to, last.to};
        last.redoSel = selAfter;
    }
    else
    {
        if (tab.savedDepth > depth)
            tab.savedDepth = -1;
        SUndo step;
        step.before = tab.text;
        step.after = after;
        step.kind = kind;
        step.from = from;
        step.to = to;
        step.insertEnd = insertEnd;
        if (kind == SUndo::Typed)
            step.insertEnd = to;
        step.docAfter = commands;
        step.command = !undoSel;
        step.undoSel = undoSel ? *undoSel : tab.sel;
        step.redoSel = selAfter;
        step.what = what;
        tab.undo.push_back(step);
    }
    tab.redo.clear();
    tab.joinable = true;
    tab.sel = selAfter;
    SetText(tab, after);
    if (m_counted == tab.panel)
        m_searchRan = true;
}

void CWalk::Replace(STab& tab, int start, int end, const QString& with, SUndo::EKind kind,
                    const QString& command, bool typedOrPasted)
{
    const SSel selected = tab.sel;
    QString text = tab.text;
    text.replace(start, end - start, with);
    MovedBy(tab.panel, start, end - start, with.size());
    // An edit of the text not the dialog's at what it left selected makes that the user's, a caret
    // the dialog left after a replacement too (the dialog's own Replace places its caret anew after).
    if (m_placedIn == tab.panel && m_placed.first >= 0 && end - start != with.size() &&
        start <= m_placed.second && start + with.size() >= m_placed.first)
    {
        m_placedIn = nullptr;
        m_placed = {-1, -1};
    }
    const int insertEnd = with.isEmpty() || with.endsWith(QLatin1Char('\n')) ? -1 : start + with.size();
    const int caret = start + with.size();
    // Undo of letters typed or text pasted over a selection gives the selection back; of other
    // typing, a Return or a paste at the caret, puts the caret after the text it puts back.
    const bool overSelection = typedOrPasted && command.isEmpty() && end > start;
    const std::optional<SSel> undoSel =
        !command.isEmpty() ? std::optional<SSel>() : overSelection ? std::optional<SSel>(selected)
                                                                   : std::optional<SSel>(SSel{end, end});
    const size_t steps = tab.undo.size();
    Edit(tab, text, kind, start, kind == SUndo::Typed ? start + with.size() : end, insertEnd,
         end > start || !with.isEmpty(), {caret, caret}, undoSel, command);
    if (overSelection && tab.undo.size() == steps + 1)
        tab.undo.back().overSelection = true;
    else if (overSelection)
        m_stepFault = "the model joined text typed or pasted over a selection to the step before";
}

std::map<std::string, int>& Roads()
{
    static std::map<std::string, int> roads;
    return roads;
}

void CWalk::Road(const QString& name)
{
    ++Roads()[name.toStdString()];
}

void CWalk::Adopt(STab& tab)
{
    if (tab.panel)
        tab.sel = {tab.panel->textCursor().anchor(), tab.panel->textCursor().position()};
}

// The find dialog's scope and the selection it placed are cursors of the text: an edit moves them.
void CWalk::MovedBy(const CShaderEditPanel* panel, int start, int removed, int added)
{
    auto move = [&](int& at) { MoveWith(at, start, removed, added); };
    if (m_scope.known && m_scope.panel == panel)
    {
        move(m_scope.start);
        move(m_scope.end);
    }
    if (m_placedIn == panel && m_placed.first >= 0)
    {
        move(m_placed.first);
        move(m_placed.second);
    }
}

// The caret of panel as the text view tells of it: the editor matches the word under it once it rests.
void CWalk::Follow(CShaderEditPanel* panel)
{
    if (panel)
        QObject::connect(panel, &QPlainTextEdit::cursorPositionChanged, panel,
                         [this, panel]
                         {
                             // The editor matches the word of the tab in front only.
                             if (panel == m_editor->CurrentEditPanel())
                                 m_caretMoved[panel] = ++m_events;
                         });
}

void CWalk::Saved(STab& tab)
{
    tab.savedDepth = int(tab.undo.size());
}

void CWalk::OpenFile(const QString& path)
{
    Log(QStringLiteral("open %1").arg(QFileInfo(path).fileName()));
    if (STab* open = TabOfPath(path))
    {
        // A file open already: its tab comes to the front, as it was.
        m_editor->OnOpenFile(path);
        m_front = open->panel;
        m_frontKnown = true;
        return;
    }
    if (!m_editor->OnOpenFile(path))
        return;
    FormAsRead(path);
    STab tab;
    tab.panel = m_editor->CurrentEditPanel();
    tab.path = path;
    tab.base = m_disk[path];
    tab.readOnly = !QFileInfo(path).isWritable();
    tab.pointSize = tab.panel->font().pointSize();
    Follow(tab.panel);
    SetText(tab, tab.base);
    m_tabs.push_back(tab);
    m_frontNew = true;
    m_front = tab.panel;
    m_frontKnown = true;
}

namespace
{
// What the bytes of a file holding text tell of its form, as the editor reads them: one without a
// line end keeps no choice of them (the next ones are LF), one of ASCII alone is UTF-8.
void FormOfText(SFileForm& form, const QString& text)
{
    if (!text.contains(QLatin1Char('\n')))
        form.crlf = false;
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; }))
        form.latin1 = false;
}
} // namespace

// A file read afresh takes its form from its bytes: one written as Latin-1 that a change outside
// left ASCII alone reads as UTF-8.
void CWalk::FormAsRead(const QString& path)
{
    FormOfText(m_forms[path], m_disk[path]);
}

void CWalk::NewTab(const QString& text)
{
    Log(QStringLiteral("new tab"));
    STab tab;
    tab.untitled = QStringLiteral("New File (%1)").arg(++m_untitled);
    tab.panel = m_editor->AddTab(tab.untitled, text.toUtf8(), QString());
    tab.base = text;
    tab.pointSize = tab.panel->font().pointSize();
    Follow(tab.panel);
    SetText(tab, text);
    m_tabs.push_back(tab);
    m_frontNew = true;
    m_front = tab.panel;
    m_frontKnown = true;
}

// New Shader from a template: an untitled tab with the template's text, changed from the start.
void CWalk::NewShader()
{
    const QString templatePath = m_dir.filePath(QStringLiteral("template.txt"));
    const QString text = QStringLiteral("void main()\n{\n\tgl_FragColor = vec4(LINEAR);\n}\n");
    if (!QFileInfo::exists(templatePath))
    {
        QFile file(templatePath);
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toUtf8());
        m_disk[templatePath] = text;
    }
    m_editor->onNewFileWithPathtoTemplate(templatePath, QStringLiteral("fsh"));
    STab tab;
    tab.panel = m_editor->CurrentEditPanel();
    tab.base = QString(); // never saved: its text is a change
    tab.newShader = true;
    // Named as the editor numbers untitled tabs; the name then stays.
    if (auto* tabs = m_editor->findChild<QTabWidget*>())
    {
        tab.untitled = tabs->tabText(tabs->currentIndex());
        if (tab.untitled.endsWith(QLatin1String(" *")))
            tab.untitled.chop(2);
    }
    if (!tab.untitled.startsWith(QLatin1String("New File")))
        m_stepFault = "New Shader named its tab " + tab.untitled.toStdString();
    tab.pointSize = tab.panel ? tab.panel->font().pointSize() : 0;
    Follow(tab.panel);
    SetText(tab, text);
    m_tabs.push_back(tab);
    m_frontNew = true;
    m_front = tab.panel;
    m_frontKnown = true;
}

bool CCaretRestHold::eventFilter(QObject* watched, QEvent* event)
{
    const auto* timer = qobject_cast<QTimer*>(watched);
    return event->type() == QEvent::Timer && timer && timer->interval() == 100;
}

// Whether a tab closed is still to be freed: the editor frees the pages of tabs closed together
// one per turn of the event loop, and a Find All counts a tab's matches until its page goes.
bool CWalk::Closing() const
{
    for (const QPointer<CShaderEditPanel>& panel : m_closing)
    {
        bool open = false;
        for (int i = 0; i < m_editor->TabCount() && !open; ++i)
            open = m_editor->GetEditPanelAtIndex(i) == panel;
        if (panel && !open)
            return true;
    }
    return false;
}

// Runs the events until nothing the step started is still going: no search, no question, no
// closed tab's page left to free.
void CWalk::Settle()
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
                          QApplication::activeModalWidget() || Closing();
        quiet = busy ? 0 : quiet + 1;
    }
    if (Closing() && m_stepFault.empty())
        m_stepFault = "the page of a closed tab was never freed";
    m_closing.erase(std::remove(m_closing.begin(), m_closing.end(), nullptr), m_closing.end());
    ApplyBoxes();
}

void CWalk::AnswerBox()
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

void CWalk::ApplyBoxes()
{
    for (const SBox& box : std::exchange(m_boxes, {}))
    {
        Log(QStringLiteral("  asked about %1 (%2): %3")
                .arg(QFileInfo(box.file).fileName(), box.deleted ? QStringLiteral("deleted") : QStringLiteral("modified"),
                     box.yes ? QStringLiteral("Yes") : QStringLiteral("No")));
        STab* tab = TabOfPath(QDir::toNativeSeparators(box.file));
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
            FormAsRead(tab->path);
            tab->base = m_disk[tab->path];
            tab->kept = false;
            SetText(*tab, tab->base);
            // Read afresh: the caret at the start of the text.
            tab->sel = {0, 0};
            tab->selKnown = true;
            // Read again: undo goes back over the reading, which the model does not follow.
            tab->undoUnknown = true;
            tab->undo.clear();
            tab->redo.clear();
            tab->savedDepth = -1;
            if (m_scope.panel == tab->panel)
                m_scope.known = false;
        }
        else
            tab->kept = true;
    }
}

// Answers for whatever questions the step may ask, drawn before it, in the order asked.
void CWalk::QueueAnswers()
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
        // Cancel, a new file, another tab's file, or a folder that is not there (the write fails).
        QString path;
        switch (Draw(6))
        {
        case 0:
            break;
        case 1:
        case 2:
            path = m_dir.filePath(QStringLiteral("s%1.fsh").arg(++m_saved));
            break;
        case 3:
            path = m_dir.filePath(QStringLiteral("gone/s.fsh"));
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

int CWalk::NextSaveAnswer()
{
    // More questions than answers drawn (a save of many tabs): the delegate cancels the rest,
    // which the model expects of them.
    if (m_queuedSaveAnswers.empty())
    {
        m_delegate.unexpected = std::max(0, m_delegate.unexpected - 1);
        return c_cancel;
    }
    const int answer = m_queuedSaveAnswers.front();
    m_queuedSaveAnswers.erase(m_queuedSaveAnswers.begin());
    return answer;
}

bool CWalk::Changed(const STab& tab)
{
    return tab.text != tab.base || tab.kept || tab.newShader || (!tab.path.isEmpty() && !m_disk.count(tab.path)) ||
           m_modifiedBefore.count(tab.panel);
}

// A save of a tab; true when its text is in its file afterwards.
bool CWalk::ModelSave(STab& tab, bool changedKnown)
{
    if (tab.path.isEmpty())
        return ModelSaveAs(tab);
    const bool gone = !m_disk.count(tab.path);
    if (!changedKnown && !Changed(tab))
        return true;
    Log(QStringLiteral("  save %1").arg(QFileInfo(tab.path).fileName()));
    if (gone || m_disk[tab.path] != tab.base)
    {
        // Asked about, the tab comes to the front for its question.
        m_frontKnown = false;
        const int answer = NextSaveAnswer();
        Log(QStringLiteral("  asked before writing: %1").arg(answer == c_save ? "Save" : "Cancel"));
        if (answer != c_save)
        {
            if (gone)
                tab.kept = true;
            return false;
        }
    }
    SFileForm& form = m_forms[tab.path];
    if (form.latin1 && std::any_of(tab.text.begin(), tab.text.end(), [](QChar c) { return c.unicode() > 0xFF; }))
    {
        // A letter Latin-1 has not: asked whether the file may become UTF-8, its tab in front.
        m_frontKnown = false;
        const int answer = NextSaveAnswer();
        Log(QStringLiteral("  asked to write UTF-8: %1").arg(answer == c_save ? "Save" : "Cancel"));
        if (answer != c_save)
            return false;
        form.latin1 = false;
    }
    if (tab.readOnly)
    {
        Log(QStringLiteral("  the write fails"));
        m_expectedSaveErrors << tab.path;
        return false;
    }
    m_disk[tab.path] = tab.text;
    // As written, the file reads back so from then on.
    FormOfText(form, tab.text);
    tab.base = tab.text;
    tab.kept = false;
    tab.newShader = false;
    m_modifiedBefore.erase(tab.panel);
    Saved(tab);
    return true;
}

bool CWalk::ModelSaveAs(STab& tab)
{
    // The tab asked about comes to the front.
    m_frontKnown = false;
    QString path;
    if (m_queuedSaveAs.empty())
        m_delegate.unexpected = std::max(0, m_delegate.unexpected - 1); // cancelled, as the model expects
    else
    {
        path = m_queuedSaveAs.front();
        m_queuedSaveAs.erase(m_queuedSaveAs.begin());
    }
    Log(QStringLiteral("  save as %1").arg(path.isEmpty() ? QStringLiteral("(cancelled)") : QFileInfo(path).fileName()));
    if (path.isEmpty())
        return false;
    m_caretWordKnown = false;
    // By panel: forgetting one tab moves the others in the model's list.
    std::vector<const CShaderEditPanel*> holders;
    for (const STab& other : m_tabs)
    {
        if (&other != &tab && other.path == path)
        {
            if (other.text != other.base || other.kept || !m_disk.count(other.path) ||
                m_modifiedBefore.count(other.panel))
            {
                // Its changes are kept: the save is refused, and says why.
                Log(QStringLiteral("  refused: another tab holds the file with changes"));
                m_expectedSaveErrors << path;
                return false;
            }
            holders.push_back(other.panel);
        }
    }
    // Written as the tab's file was: Latin-1 stays Latin-1 where it can.
    SFileForm form = tab.path.isEmpty() ? SFileForm() : m_forms[tab.path];
    if (form.latin1 && std::any_of(tab.text.begin(), tab.text.end(), [](QChar c) { return c.unicode() > 0xFF; }))
    {
        const int answer = NextSaveAnswer();
        Log(QStringLiteral("  asked to write UTF-8: %1").arg(answer == c_save ? "Save" : "Cancel"));
        if (answer != c_save)
            return false;
        form.latin1 = false;
    }
    if (!QFileInfo(QFileInfo(path).path()).isDir() || (QFileInfo::exists(path) && !QFileInfo(path).isWritable()))
    {
        Log(QStringLiteral("  the write fails"));
        m_expectedSaveErrors << path;
        return false;
    }
    FormOfText(form, tab.text);
    m_forms[path] = form;
    m_disk[path] = tab.text;
    m_caretWordKnown = false;
    m_modifiedBefore.erase(tab.panel);
    tab.path = path;
    tab.base = tab.text;
    tab.kept = false;
    tab.unasked = false;
    tab.newShader = false;
    tab.readOnly = false;
    Saved(tab);
    for (const CShaderEditPanel* holder : holders)
    {
        if (const STab* other = TabOf(holder))
            Forget(other);
    }
    return true;
}

// A close of a tab as the editor asks about it; true when it closed.
bool CWalk::ModelClose(STab& tab)
{
    if (Changed(tab))
    {
        // Asked about, the tab comes to the front for its question.
        m_frontKnown = false;
        // No answer left: the delegate cancels.
        const int answer = m_queuedClose.empty() ? c_cancel : m_queuedClose.front();
        if (!m_queuedClose.empty())
            m_queuedClose.erase(m_queuedClose.begin());
        Log(QStringLiteral("  close asked: %1")
                .arg(answer == c_save ? "Save" : answer == c_cancel ? "Cancel" : "Discard"));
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

bool CWalk::Run()
{
    for (int step = 0; step < m_steps; ++step)
    {
        m_step = step;
        m_frontBefore = m_editor->CurrentEditPanel();
        m_frontNew = false;
        m_caretMoved.clear();
        m_switched = 0;
        m_undone = false;
        m_viewStays = false;
        m_viewKept = false;
        m_selBefore.clear();
        for (const STab& tab : m_tabs)
            m_selBefore[tab.panel] = tab.sel;
        Step();
        Settle();
        const std::string wrong = Check();
        if (!wrong.empty())
        {
            ADD_FAILURE() << "seed " << m_seed << ", step " << step << ": " << wrong << "\nsteps:\n"
                          << m_log.join(QLatin1Char('\n')).toStdString();
            if (m_trace)
            {
                fprintf(stderr, "WALK FAILED seed %u after %d steps\n", m_seed, step + 1);
                fflush(stderr);
            }
            return false;
        }
    }
    return true;
}
} // namespace EditorWalk
