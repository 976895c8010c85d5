#include "EditorWalk.h"
#include "CommentRule.h"

#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace EditorWalk
{
QWidget* CWalk::Focus()
{
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus : m_window.get();
}

// A key as the keyboard sends it, to the widget with the focus: the window's shortcuts resolve
// as for a user.
void CWalk::Key(int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    if (text.isEmpty())
        QTest::keyClick(Focus(), Qt::Key(key), modifiers);
    else
        QTest::sendKeyEvent(QTest::Click, Focus(), Qt::Key(key), text, modifiers);
}

void CWalk::TypeText(const QString& text)
{
    for (int i = 0; i < text.size(); ++i)
    {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size())
        {
            // A character of two units comes as one key.
            Key(Qt::Key_unknown, Qt::NoModifier, text.mid(i, 2));
            ++i;
        }
        else if (c.unicode() < 0x80 && c.isLetterOrNumber())
            QTest::keyClick(Focus(), c.toLatin1());
        else if (c == QLatin1Char(' '))
            Key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        else
            Key(Qt::Key_unknown, Qt::NoModifier, QString(c));
    }
}

// The text takes the keys: a user clicks into it first when the focus is elsewhere.
bool CWalk::FocusPanel(CShaderEditPanel* panel)
{
    if (QApplication::focusWidget() == panel && m_window->windowHandle()->isActive())
        return true;
    Log(QStringLiteral("  focus to the text"));
    // Qt's idea of the active window alone is not the X server's: a dialog shown a step before
    // could still take the focus when its late activation arrives, after the key meant for the
    // text. The window is made the active one at the server and waited for, so any such event
    // comes now, before the key.
    if (!ActivateWindow())
        return false;
    panel->setFocus(Qt::MouseFocusReason);
    return QApplication::focusWidget() == panel;
}

bool CWalk::ShortLine(const QString& text, int position) const
{
    return LineEnd(text, position) - LineStart(text, position) <= c_longLine;
}

// Where the mouse is put for position in the view: on the caret's line between the characters.
QPoint CWalk::PointOf(CShaderEditPanel* panel, int position, bool* shown)
{
    QTextCursor at(panel->document());
    at.setPosition(position);
    const QRect rect = panel->cursorRect(at);
    const QRect view = panel->viewport()->rect().adjusted(2, 2, -2, -2);
    *shown = view.contains(rect.center());
    return rect.center();
}

// Whether the caret at position stands apart from the caret at the places beside it. A mark after
// a tab is drawn on the tab, so the caret before the mark and after it stand at one point, and no
// click can tell them apart. The text layout's own hit test is not asked: where it errs (a point
// after a mark on a blank, taken for the line's end) the editor must place the caret all the same.
bool CWalk::DrawnApart(CShaderEditPanel* panel, const QString& text, int position)
{
    bool shown = false;
    const QPoint here = PointOf(panel, position, &shown);
    for (const int other : {PreviousGrapheme(text, position), NextGrapheme(text, position)})
    {
        if (other != position && PointOf(panel, other, &shown) == here)
            return false;
    }
    return true;
}

void CWalk::ClickTab(int index, Qt::MouseButton button)
{
    QTabBar* bar = m_editor->findChild<QTabWidget*>()->tabBar();
    const QPoint at = bar->tabRect(index).center();
    QTest::mouseClick(bar, button, Qt::NoModifier, at);
}

void CWalk::Step()
{
    STab* tab = Current();
    CShaderEditPanel* panel = m_editor->CurrentEditPanel();
    if (!tab || !panel)
    {
        switch (Draw(3))
        {
        case 0:
            NewTab(QStringLiteral("LINEAR x;\n"));
            break;
        case 1:
            Log(QStringLiteral("New Shader (menu)"));
            m_actions[QStringLiteral("New Shader")]->trigger();
            break;
        default:
            OpenStep();
            break;
        }
        return;
    }
    // A road that leads on: Ctrl+Z after a join, Redo after that, Uncomment after Comment.
    switch (std::exchange(m_followUp, 0))
    {
    case 1:
        UndoStep(*tab, panel, true);
        if (Draw(2) == 0)
            m_followUp = 3;
        return;
    case 2:
        CommentStep(*tab, panel, false);
        return;
    case 3:
        UndoStep(*tab, panel, false);
        return;
    default:
        break;
    }
    const int kind = Draw(100);
    if (kind < 4)
        JoinStep(*tab, panel);
    else if (kind < 10)
        TypeStep(*tab, panel);
    else if (kind < 12)
        ReturnStep(*tab, panel);
    else if (kind < 17)
        DeleteStep(*tab, panel, kind % 2 == 0);
    else if (kind < 20)
        TabKeyStep(*tab, panel);
    else if (kind < 27)
        UndoStep(*tab, panel, kind < 24);
    else if (kind < 32)
        ClipboardStep(*tab, panel);
    else if (kind < 36)
        CommentStep(*tab, panel, kind < 34);
    else if (kind < 42)
        MoveStep(*tab, panel);
    else if (kind < 50)
        MouseStep(*tab, panel);
    else if (kind < 52)
        ZoomStep(*tab, panel);
    else if (kind < 66)
        FindStep(*tab, panel);
    else if (kind < 71)
        SwitchStep();
    else if (kind < 75)
        SaveStep(*tab);
    else if (kind < 80)
        CloseStep(*tab);
    else if (kind < 84)
        OpenStep();
    else if (kind < 87)
        EdgeStep(*tab, panel);
    else
        OutsideStep();
}

void CWalk::TypeStep(STab& tab, CShaderEditPanel* panel)
{
    if (!FocusPanel(panel))
        return;
    const QTextCursor caret = panel->textCursor();
    const int start = caret.selectionStart();
    const int end = caret.selectionEnd();
    const QString typed = Pick<QString>({QStringLiteral("a"), QStringLiteral("LINEAR"), QStringLiteral(" "),
                                         QStringLiteral("日本"), QStringLiteral("x1"), QStringLiteral("\n"),
                                         QStringLiteral("\n"), QStringLiteral("e\u0301"), QStringLiteral("\U0001F600"),
                                         QStringLiteral("c")});
    if (!ShortLine(tab.text, start) && (!GraphemeBoundary(tab.text, start) || !GraphemeBoundary(tab.text, end)))
        return;
    if (typed != QLatin1String("\n"))
    {
        Log(QStringLiteral("type \"%1\" over %2-%3").arg(typed).arg(start).arg(end));
        Road(QStringLiteral("type letters"));
    }
    if (typed == QLatin1String("\n"))
    {
        PressReturn(tab, start, end);
        return;
    }
    TypeText(typed);
    int at = start;
    int to = end;
    for (int i = 0; i < typed.size(); ++i)
    {
        const int units = typed.at(i).isHighSurrogate() ? 2 : 1;
        const QString one = typed.mid(i, units);
        // A letter typed over a selection begins a step the letters after it join.
        if (to > at)
            tab.joinable = false;
        Replace(tab, at, to, one, SUndo::Typed, QString(), true);
        at += units;
        to = at;
        i += units - 1;
    }
}

// Return over start-end: a line break, then, as a step of its own, the blanks and tabs that begin
// the line broken up to the caret. The keypad's Enter and Shift+Return break as Return does.
void CWalk::PressReturn(STab& tab, int start, int end)
{
    QString lead;
    const int lineStart = LineStart(tab.text, start);
    for (const QChar c : tab.text.mid(lineStart, start - lineStart))
    {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            break;
        lead += c;
    }
    const bool blanks = lead.contains(QLatin1Char(' '));
    const bool tabs = lead.contains(QLatin1Char('\t'));
    const QString indent = blanks && tabs ? QStringLiteral("blanks and tabs")
                           : blanks       ? QStringLiteral("blanks")
                           : tabs         ? QStringLiteral("tabs")
                                          : QStringLiteral("none");
    const int road = Draw(3);
    const QString key = road == 0   ? QStringLiteral("Return")
                        : road == 1 ? QStringLiteral("keypad Enter")
                                    : QStringLiteral("Shift+Return");
    Log(QStringLiteral("%1 over %2-%3, the line indented with %4").arg(key).arg(start).arg(end).arg(indent));
    Road(QStringLiteral("Return after indentation: ") + indent);
    Road(QStringLiteral("line break by ") + key);
    if (road == 0)
        Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    else if (road == 1)
        Key(Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"));
    else
        Key(Qt::Key_Return, Qt::ShiftModifier, QStringLiteral("\r"));
    Replace(tab, start, end, QStringLiteral("\n"));
    if (!lead.isEmpty())
        Replace(tab, start + 1, start + 1, lead);
}

// The caret put at place: a click where it is shown and drawn apart, else set as a move of the
// keys would (the walk does not scroll to it).
bool CWalk::PutCaret(STab& tab, CShaderEditPanel* panel, int place)
{
    bool shown = false;
    const QPoint point = PointOf(panel, place, &shown);
    if (shown && DrawnApart(panel, tab.text, place))
    {
        Log(QStringLiteral("click at %1").arg(place));
        QTest::mouseClick(panel->viewport(), Qt::LeftButton, Qt::NoModifier, point);
        QTest::qWait(m_pauseMs);
    }
    else
    {
        Log(QStringLiteral("caret to %1").arg(place));
        QTextCursor caret(panel->document());
        caret.setPosition(place);
        panel->setTextCursor(caret);
    }
    // The click brought the window's look at its files: a question about one ends the step.
    if (!m_boxes.isEmpty())
    {
        Adopt(tab);
        return false;
    }
    if (panel->textCursor().position() != place || panel->textCursor().hasSelection())
        m_stepFault = "a click at " + std::to_string(place) + " put the caret at " +
                      std::to_string(panel->textCursor().position());
    tab.sel = {place, place};
    return m_stepFault.empty();
}

// Return at the end of, or inside, a line of each kind of indentation: none, blanks, tabs, both.
// A kind no line has is made first: its indentation typed at the start of the caret's line.
void CWalk::ReturnStep(STab& tab, CShaderEditPanel* panel)
{
    if (!FocusPanel(panel))
        return;
    const int kind = Draw(4);
    static const QString leads[] = {QString(), QStringLiteral("  "), QStringLiteral("\t"),
                                    QStringLiteral("\t  ")};
    auto kindOf = [](const QString& lead)
    {
        const bool blanks = lead.contains(QLatin1Char(' '));
        const bool tabs = lead.contains(QLatin1Char('\t'));
        return blanks && tabs ? 3 : tabs ? 2 : blanks ? 1 : 0;
    };
    std::vector<std::pair<int, int>> lines; // where a line starts, where its indentation ends
    const QString& text = tab.text;
    for (int at = 0; at <= text.size();)
    {
        const int end = LineEnd(text, at);
        int lead = at;
        while (lead < end && (text.at(lead) == QLatin1Char(' ') || text.at(lead) == QLatin1Char('\t')))
            ++lead;
        if (kindOf(text.mid(at, lead - at)) == kind && end - at <= c_longLine)
            lines.emplace_back(at, lead);
        if (end >= text.size())
            break;
        at = end + 1;
    }
    if (lines.empty())
    {
        if (kind == 0)
            return;
        const int at = LineStart(text, tab.sel.second);
        if (!ShortLine(text, at))
            return;
        // Home, then the indentation typed: Tab keys and blanks.
        Log(QStringLiteral("Home from %1").arg(tab.sel.second));
        Key(Qt::Key_Home);
        tab.sel = {at, at};
        if (panel->textCursor().position() != at || panel->textCursor().hasSelection())
        {
            m_stepFault = "Home from " + std::to_string(tab.sel.second) + " put the caret at " +
                          std::to_string(panel->textCursor().position());
            return;
        }
        const QString& lead = leads[kind];
        Log(QStringLiteral("type the indentation \"%1\"")
                .arg(QString(lead).replace(QLatin1Char('\t'), QStringLiteral("\\t"))));
        for (int i = 0; i < lead.size(); ++i)
        {
            if (lead.at(i) == QLatin1Char('\t'))
                Key(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
            else
                Key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            Replace(tab, at + i, at + i, lead.mid(i, 1), SUndo::Typed);
        }
        lines.emplace_back(at, at + lead.size());
    }
    const auto [start, leadEnd] = Pick(lines);
    const int end = LineEnd(tab.text, start);
    // At the line's end now and then, else anywhere after its indentation.
    int place = Draw(2) == 0 ? end : leadEnd + Draw(end - leadEnd + 1);
    while (place < end && !GraphemeBoundary(tab.text, place))
        ++place;
    if (!PutCaret(tab, panel, place))
        return;
    PressReturn(tab, place, place);
}

// An indented line joined to the one above it: Backspace at its start, or Delete at the end of
// the line above; the undo that follows must give back exactly the two lines.
void CWalk::JoinStep(STab& tab, CShaderEditPanel* panel)
{
    std::vector<int> starts;
    const QString& text = tab.text;
    for (int at = text.indexOf(QLatin1Char('\n')); at >= 0 && at + 1 < text.size(); at = text.indexOf(QLatin1Char('\n'), at + 1))
    {
        const QChar c = text.at(at + 1);
        if ((c == QLatin1Char(' ') || c == QLatin1Char('\t')) && ShortLine(text, at) && ShortLine(text, at + 1))
            starts.push_back(at + 1);
    }
    if (starts.empty() || !FocusPanel(panel))
        return;
    const int start = Pick(starts);
    const bool backspace = Draw(2) == 0;
    const int place = backspace ? start : start - 1;
    bool shown = false;
    const QPoint point = PointOf(panel, place, &shown);
    // The end of a line that ends in a tab is drawn where the tab starts: no click tells them
    // apart.
    if (shown && DrawnApart(panel, text, place))
    {
        Log(QStringLiteral("click at %1").arg(place));
        QTest::mouseClick(panel->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    }
    else
    {
        Log(QStringLiteral("caret to %1").arg(place));
        QTextCursor caret(panel->document());
        caret.setPosition(place);
        panel->setTextCursor(caret);
    }
    if (panel->textCursor().position() != place)
    {
        m_stepFault = "a click at " + std::to_string(place) + " put the caret at " +
                      std::to_string(panel->textCursor().position());
        return;
    }
    Log(QStringLiteral("%1 at %2 joins the lines").arg(backspace ? "Backspace" : "Delete").arg(place));
    Key(backspace ? Qt::Key_Backspace : Qt::Key_Delete);
    Replace(tab, start - 1, start, QString(), backspace ? SUndo::Backspace : SUndo::Delete);
    m_followUp = 1;
}

// A line near the long-line length made long or short again at its end: End, then a letter
// typed or Backspace.
void CWalk::EdgeStep(STab& tab, CShaderEditPanel* panel)
{
    std::vector<int> starts;
    const QString& text = tab.text;
    for (int at = 0; at <= text.size();)
    {
        const int end = LineEnd(text, at);
        if (std::abs(end - at - c_longLine) <= 4)
            starts.push_back(at);
        if (end >= text.size())
            break;
        at = end + 1;
    }
    if (starts.empty() || !FocusPanel(panel))
        return;
    const int start = Pick(starts);
    const int end = LineEnd(text, start);
    Log(QStringLiteral("caret to %1, End").arg(start));
    QTextCursor caret(panel->document());
    caret.setPosition(start);
    panel->setTextCursor(caret);
    Key(Qt::Key_End);
    if (panel->textCursor().position() != end)
    {
        m_stepFault = "End in a line of " + std::to_string(end - start) + " characters put the caret at " +
                      std::to_string(panel->textCursor().position() - start) + " in it";
        return;
    }
    tab.sel = {end, end};
    // Over the length by one, or back to it.
    const int length = end - start;
    if (length <= c_longLine)
    {
        const QString typed(c_longLine + 1 - length, QLatin1Char('x'));
        Log(QStringLiteral("type \"%1\" at %2: the line becomes long").arg(typed).arg(end));
        TypeText(typed);
        for (int i = 0; i < typed.size(); ++i)
            Replace(tab, end + i, end + i, QStringLiteral("x"), SUndo::Typed);
        return;
    }
    Log(QStringLiteral("Backspace %1 times at %2: the line becomes short").arg(length - c_longLine).arg(end));
    for (int at = end; at > start + c_longLine; --at)
    {
        if (tab.text.at(at - 1).isSurrogate() || tab.text.at(at - 1).isMark())
            return;
        Key(Qt::Key_Backspace);
        Replace(tab, at - 1, at, QString(), SUndo::Backspace);
    }
}

void CWalk::DeleteStep(STab& tab, CShaderEditPanel* panel, bool backspace)
{
    const QTextCursor caret = panel->textCursor();
    const int start = caret.selectionStart();
    const int end = caret.selectionEnd();
    const QString& text = tab.text;
    // In a long line the keys may step by column, which differs from a short line's next to a
    // combining accent or a character of two units; those places are left to the long lines' tests.
    if (!ShortLine(text, start) && end == start)
    {
        auto odd = [&](int at)
        { return at >= 0 && at < text.size() && (text.at(at).isSurrogate() || text.at(at).isMark()); };
        if (odd(start - 1) || odd(start) || odd(start + 1) || odd(start - 2))
            return;
    }
    // The road: the key, or for Delete also the menu's entry.
    const bool menu = !backspace && Draw(3) == 0;
    Road(QStringLiteral("%1%2%3")
             .arg(backspace ? "Backspace" : "Delete")
             .arg(end > start ? " over a selection" : "")
             .arg(menu ? " (menu)" : ""));
    Log(QStringLiteral("%1 at %2-%3%4")
            .arg(backspace ? "Backspace" : "Delete")
            .arg(start)
            .arg(end)
            .arg(menu ? " (menu)" : ""));
    if (menu)
        m_actions[QStringLiteral("Delete")]->trigger();
    else
    {
        if (!FocusPanel(panel))
            return;
        Key(backspace ? Qt::Key_Backspace : Qt::Key_Delete);
    }
    if (end > start)
    {
        // A selection taken away, by the keys or the menu, is one step: its Undo gives back the
        // selection it was given over, its Redo the caret it left.
        Replace(tab, start, end, QString(), SUndo::Block, backspace ? QStringLiteral("Backspace") : QStringLiteral("Delete"));
        return;
    }
    if (backspace)
    {
        if (start == 0)
            return;
        const int from = start >= 2 && text.at(start - 1).isLowSurrogate() && text.at(start - 2).isHighSurrogate()
                             ? start - 2
                             : start - 1;
        Replace(tab, from, start, QString(), SUndo::Backspace);
    }
    else if (start < text.size())
    {
        // The menu's Delete takes only a selection.
        if (menu)
            return;
        Replace(tab, start, NextGrapheme(text, start), QString(), SUndo::Delete);
    }
}

// Indentation of the lines of a selection: a tab before each line it touches, or one taken away.
void CWalk::IndentModel(STab& tab, int start, int end, bool in)
{
    QString text = tab.text;
    int at = LineStart(text, start);
    int insertEnd = -1;
    // The user's selection moves with the tabs put in or taken out before it.
    SSel sel = tab.sel;
    while (at < end)
    {
        if (in)
        {
            text.insert(at, QLatin1Char('\t'));
            MoveWith(sel.first, at, 0, 1);
            MoveWith(sel.second, at, 0, 1);
            end += 1;
            insertEnd = at + 1;
        }
        else if (at < text.size() && text.at(at) == QLatin1Char('\t'))
        {
            text.remove(at, 1);
            MoveWith(sel.first, at, 1, 0);
            MoveWith(sel.second, at, 1, 0);
            end -= 1;
        }
        const int next = text.indexOf(QLatin1Char('\n'), at);
        if (next < 0)
            break;
        at = next + 1;
    }
    Edit(tab, text, SUndo::Block, start, end, insertEnd, false, sel, std::nullopt,
         in ? QStringLiteral("Tab over lines") : QStringLiteral("Shift+Tab over lines"));
    m_viewKept = true;
}

void CWalk::TabKeyStep(STab& tab, CShaderEditPanel* panel)
{
    if (!FocusPanel(panel))
        return;
    // Now and then a selection first, of a word or of lines, as a double click or Shift+Down makes it.
    if (Draw(2) == 0)
    {
        const bool lines = Draw(2) == 0;
        Log(lines ? QStringLiteral("Shift+Down") : QStringLiteral("Shift+Right"));
        Key(lines ? Qt::Key_Down : Qt::Key_Right, Qt::ShiftModifier);
        const int position = tab.sel.second;
        if (!lines && ShortLine(tab.text, position))
            tab.sel.second = position < tab.text.size() ? NextGrapheme(tab.text, position) : position;
        else
            Adopt(tab);
    }
    const QTextCursor caret = panel->textCursor();
    const int start = caret.selectionStart();
    const int end = caret.selectionEnd();
    const bool selection = end > start;
    const int kind = Draw(4);
    if (kind >= 2)
    {
        // Ctrl+Tab and Ctrl+Shift+Tab switch tabs, with a selection or not, and change no text.
        const bool back = kind == 3;
        const int count = m_editor->TabCount();
        const int from = m_editor->GetEditPanelIndex();
        Log(QStringLiteral("%1 with %2-%3").arg(back ? "Ctrl+Shift+Tab" : "Ctrl+Tab").arg(start).arg(end));
        Road(back ? QStringLiteral("switch tab: Ctrl+Shift+Tab") : QStringLiteral("switch tab: Ctrl+Tab"));
        if (count > 1)
        {
            m_front = m_editor->GetEditPanelAtIndex((from + (back ? count - 1 : 1)) % count);
            m_frontKnown = true;
        }
        if (back)
            Key(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        else
            Key(Qt::Key_Tab, Qt::ControlModifier);
        if (count > 1)
        {
            const int to = (from + (back ? count - 1 : 1)) % count;
            if (m_editor->GetEditPanelIndex() != to)
                m_stepFault = "Ctrl+Tab went to tab " + std::to_string(m_editor->GetEditPanelIndex()) + ", not " +
                              std::to_string(to);
        }
        return;
    }
    const bool back = kind == 1;
    Log(QStringLiteral("%1 at %2-%3").arg(back ? "Shift+Tab" : "Tab").arg(start).arg(end));
    Road(QStringLiteral("%1%2").arg(back ? "Shift+Tab" : "Tab").arg(selection ? " over lines" : ""));
    if (back)
        Key(Qt::Key_Backtab, Qt::ShiftModifier);
    else
        Key(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    if (selection)
        IndentModel(tab, start, end, !back);
    else if (!back)
        Replace(tab, start, end, QStringLiteral("\t"), SUndo::Typed);
}

// Where the letters of a step parted from a joined one stand, read from its texts: the next letter
// typed or character deleted beside them joins them as it would have joined the whole.
static void PlaceByTexts(SUndo& step)
{
    if (step.kind == SUndo::Block)
        return;
    const QString& before = step.before;
    const QString& after = step.after;
    const int shorter = int(std::min(before.size(), after.size()));
    int prefix = 0;
    while (prefix < shorter && before.at(prefix) == after.at(prefix))
        ++prefix;
    int suffix = 0;
    while (suffix < shorter - prefix && before.at(before.size() - 1 - suffix) == after.at(after.size() - 1 - suffix))
        ++suffix;
    step.from = prefix;
    if (step.kind == SUndo::Typed)
        step.to = step.insertEnd = int(after.size()) - suffix;
    else
        step.to = int(before.size()) - suffix;
}

// The two parts of a step the document kept apart: where each was made is read from texts that
// may hold the same characters side by side, so where Undo and Redo leave the caret is taken from
// the view for them.
static void CaretsOfParts(SUndo& first, SUndo& last)
{
    first.selUnknown = true;
    last.selUnknown = true;
}

// The rule by which Undo or Redo of a step that is no command places the caret, for a failure.
static std::string RuleOf(const SUndo& step, bool undo)
{
    if (!step.overSelection)
        return "the text control's rule puts it at ";
    return undo ? "typed or pasted over a selection, Undo gives it back: "
                : "typed or pasted over a selection, Redo puts the caret after the last letter: ";
}

void CWalk::UndoStep(STab& tab, CShaderEditPanel* panel, bool undo)
{
    // The roads: Ctrl+Z; Ctrl+Y or Ctrl+Shift+Z; the menu's entries.
    const int road = Draw(undo ? 2 : 3);
    QString name;
    if (road == 0)
    {
        name = undo ? QStringLiteral("Undo (menu)") : QStringLiteral("Redo (menu)");
        Log(name);
        Road(name);
        m_actions[undo ? QStringLiteral("Undo") : QStringLiteral("Redo")]->trigger();
    }
    else
    {
        if (!FocusPanel(panel))
            return;
        name = undo ? QStringLiteral("Ctrl+Z") : road == 1 ? QStringLiteral("Ctrl+Y") : QStringLiteral("Ctrl+Shift+Z");
        Log(name);
        Road(name);
        if (undo)
            Key(Qt::Key_Z, Qt::ControlModifier);
        else if (road == 1)
            Key(Qt::Key_Y, Qt::ControlModifier);
        else
            Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    }
    const QString now = panel->toPlainText();
    // Ctrl+Y redoes only where the platform's keys make it Redo; elsewhere it is no command, and
    // the text and what is left to redo stay as they were.
    if (road == 1 && !undo &&
        !QKeySequence::keyBindings(QKeySequence::Redo).contains(QKeySequence(Qt::CTRL | Qt::Key_Y)))
    {
        if (now != tab.text)
            m_stepFault = "Ctrl+Y, which is not Redo here, changed the text to " + Quoted(now);
        return;
    }
    if (tab.undoUnknown)
    {
        // Read again from its file: undo may go back over the reading, which is not modelled.
        SetText(tab, now);
        Adopt(tab);
        m_undone = true;
        tab.undo.clear();
        tab.redo.clear();
        m_scope.known = m_scope.known && m_scope.panel != panel;
        return;
    }
    std::vector<SUndo>& from = undo ? tab.undo : tab.redo;
    std::vector<SUndo>& to = undo ? tab.redo : tab.undo;
    if (from.empty())
    {
        if (now != tab.text)
            m_stepFault = name.toStdString() + " with nothing to take back changed the text to " + Quoted(now);
        return;
    }
    SUndo step = from.back();
    const QString& expected = undo ? step.before : step.after;
    if (m_trace)
        Log(QStringLiteral("  model step kind %1 %2-%3 undoSel %4-%5 redoSel %6-%7 joins %8")
                .arg(int(step.kind))
                .arg(step.from)
                .arg(step.to)
                .arg(step.undoSel.first)
                .arg(step.undoSel.second)
                .arg(step.redoSel.first)
                .arg(step.redoSel.second)
                .arg(step.joins.size()));
    const auto join = std::find(step.joins.begin(), step.joins.end(), now);
    // A step whose edits left the text as they found it (a paste over the same text) looks taken
    // back whole when only the letters joined to it went: the document's count of commands tells.
    const int commands = panel->document()->availableUndoSteps();
    // Below the model's first step the document holds none: a tab read again, whose undo goes
    // back over the reading, is not followed step by step (above).
    const int below = from.size() > 1 ? from[from.size() - 2].docAfter : 0;
    const bool part = undo && below >= 0 && commands > below;
    if (join != step.joins.end() && (now != expected || part))
    {
        // The document kept the edits from the join on as a step of their own.
        SUndo first = step;
        SUndo last = step;
        const auto at = join - step.joins.begin();
        first.joins.assign(step.joins.begin(), join);
        first.joinSels.assign(step.joinSels.begin(), step.joinSels.begin() + at);
        first.after = *join;
        first.docAfter = commands;
        last.joins.assign(join + 1, step.joins.end());
        last.joinSels.assign(step.joinSels.begin() + at + 1, step.joinSels.end());
        last.before = *join;
        PlaceByTexts(first);
        PlaceByTexts(last);
        if (step.kind == SUndo::Block)
        {
            // Letters joined to a paste or a command: where this Undo leaves the caret is the text
            // control's. The first part ends, and the letters kept apart begin, where the caret
            // stood when they were typed: Redo of the first part, and Undo of the letters again
            // later, leave it there.
            tab.selKnown = false;
            first.redoSel = step.joinSels[at];
            last.undoSel = step.joinSels[at];
        }
        else
            CaretsOfParts(first, last);
        if (step.overSelection)
        {
            // Undo of the part typed or pasted over the selection gives the selection back, and
            // its Redo puts the caret after its last letter, where the letters kept apart begin.
            first.selUnknown = false;
            first.redoSel = step.joinSels[at];
        }
        last.overSelection = false;
        from.pop_back();
        if (undo)
        {
            from.push_back(first);
            to.push_back(last);
        }
        else
        {
            from.push_back(last);
            to.push_back(first);
        }
        SetText(tab, now);
        if (tab.selKnown)
            tab.sel = undo ? last.undoSel : first.redoSel;
        // The part taken back or put in again decides whether its caret is known.
        if (undo ? last.selUnknown : first.selUnknown)
            Adopt(tab);
        m_undone = true;
        if (m_scope.panel == panel)
            m_scope.known = false;
        return;
    }
    if (now != expected)
    {
        m_stepFault = name.toStdString() + " gave " + Quoted(now) + ", the step " +
                      (undo ? "took back leaves " : "redone gives ") + Quoted(expected) +
                      Differ(now, expected) + "; the model had " + std::to_string(from.size()) + " steps to " +
                      (undo ? "undo" : "redo") + ", the document " +
                      std::to_string(undo ? panel->document()->availableUndoSteps() + 1
                                          : panel->document()->availableRedoSteps() + 1);
        return;
    }
    from.pop_back();
    to.push_back(step);
    SetText(tab, now);
    m_undone = true;
    tab.sel = undo ? step.undoSel : step.redoSel;
    if (step.selUnknown)
        Adopt(tab);
    const QTextCursor caret = panel->textCursor();
    const SSel shown{caret.anchor(), caret.position()};
    static const char* const kinds[] = {"letters typed", "Backspace", "Delete", "an edit"};
    if (!step.command && !step.selUnknown && shown != tab.sel)
        m_stepFault = name.toStdString() + " of " + kinds[step.kind] + " at " + std::to_string(step.from) +
                      "-" + std::to_string(step.to) + Differ(step.before, step.after) +
                      " left the caret at " + std::to_string(shown.second) + " (anchor " +
                      std::to_string(shown.first) + "); " + RuleOf(step, undo) +
                      std::to_string(tab.sel.first) + "-" + std::to_string(tab.sel.second) +
                      " (anchor-caret)";
    if (step.command && shown != tab.sel)
        m_stepFault = name.toStdString() + " of " + step.what.toStdString() + " left the caret at " +
                      std::to_string(shown.second) +
                      (shown.first != shown.second ? " selecting from " + std::to_string(shown.first)
                                                   : std::string(", nothing selected")) +
                      "; a command that edits as one step " +
                      (undo ? "gives back on Undo the selection it was given over: "
                            : "leaves on Redo the selection it left: ") +
                      std::to_string(tab.sel.first) + "-" + std::to_string(tab.sel.second) +
                      " (anchor-caret)";
    // The model does not follow undo through the find dialog's scope.
    if (m_scope.panel == panel)
        m_scope.known = false;
}

void CWalk::ClipboardStep(STab& tab, CShaderEditPanel* panel)
{
    const QTextCursor caret = panel->textCursor();
    const int start = caret.selectionStart();
    const int end = caret.selectionEnd();
    const int what = Draw(4);
    const bool menu = Draw(2) == 0;
    if (!menu && !FocusPanel(panel))
        return;
    auto run = [&](const char* action, int key)
    {
        if (menu)
            m_actions[QLatin1String(action)]->trigger();
        else
            Key(key, Qt::ControlModifier);
    };
    const QString road = menu ? QStringLiteral(" (menu)") : QString();
    Road(QStringLiteral("%1%2")
             .arg(what == 0   ? "Cut"
                  : what == 1 ? "Copy"
                              : "Paste")
             .arg(menu ? " (menu)" : " (key)"));
    switch (what)
    {
    case 0:
        Log(QStringLiteral("Cut %1-%2%3").arg(start).arg(end).arg(road));
        run("Cut", Qt::Key_X);
        if (end > start)
        {
            m_clipboard = tab.text.mid(start, end - start);
            // One step whose Undo gives back the selection cut.
            Replace(tab, start, end, QString(), SUndo::Block, QStringLiteral("Cut"));
        }
        break;
    case 1:
        Log(QStringLiteral("Copy %1-%2%3").arg(start).arg(end).arg(road));
        run("Copy", Qt::Key_C);
        if (end > start)
            m_clipboard = tab.text.mid(start, end - start);
        break;
    default:
    {
        // Another program's text now and then, one that begins with a line break among them.
        if (what == 3)
        {
            m_clipboard = Pick<QString>({QStringLiteral("\nx"), QStringLiteral("\n  y\n"), QStringLiteral("日本\tz"),
                                         QStringLiteral("LINEAR")});
            QApplication::clipboard()->setText(m_clipboard);
        }
        if (!ShortLine(tab.text, start) && (!GraphemeBoundary(tab.text, start) || !GraphemeBoundary(tab.text, end)))
            return;
        QString shown = m_clipboard.left(40);
        Log(QStringLiteral("Paste \"%1\" over %2-%3%4").arg(shown.replace(QLatin1Char('\n'), QStringLiteral("\\n"))).arg(start).arg(end).arg(road));
        run("Paste", Qt::Key_V);
        if (!m_clipboard.isEmpty())
        {
            const QString before = tab.text;
            // Text of one line goes in as letters typed do (over a selection, as a step of its own).
            if (m_clipboard.contains(QLatin1Char('\n')))
                Replace(tab, start, end, m_clipboard, SUndo::Block, QString(), true);
            else
            {
                if (end > start)
                    tab.joinable = false;
                Replace(tab, start, end, m_clipboard, SUndo::Typed, QString(), true);
            }
            // Pasted at the very start of the text, not with a line break first, the text control's
            // Undo leaves the caret after the first line's end (it takes that line's format back too).
            if (start == 0 && end == 0 && !m_clipboard.startsWith(QLatin1Char('\n')) && !tab.undo.empty() &&
                tab.undo.back().before == before)
            {
                const int at = std::min(LineEnd(before, 0) + 1, int(before.size()));
                tab.undo.back().undoSel = {at, at};
            }
        }
        break;
    }
    }
}

// Comment marks as the editor puts them: /* */ around a selection within a line, which stays over
// the text selected; // at the start of every line of one over several, the selection moving with
// the marks put in before it.
void CWalk::Comment(STab& tab, int start, int end)
{
    QString text = tab.text;
    const int lineStart = LineStart(text, start);
    int insertEnd = -1;
    SSel sel = tab.sel;
    if (text.mid(start, end - start).indexOf(QLatin1Char('\n')) < 0)
    {
        text.insert(end, QStringLiteral("*/"));
        text.insert(start, QStringLiteral("/*"));
        insertEnd = end + 4;
        sel = {sel.first + 2, sel.second + 2};
    }
    else
    {
        std::vector<int> starts;
        for (int at = lineStart; at < end;)
        {
            starts.push_back(at);
            const int next = text.indexOf(QLatin1Char('\n'), at);
            if (next < 0)
                break;
            at = next + 1;
        }
        for (auto it = starts.rbegin(); it != starts.rend(); ++it)
        {
            text.insert(*it, QStringLiteral("//"));
            MoveWith(sel.first, *it, 0, 2);
            MoveWith(sel.second, *it, 0, 2);
        }
        insertEnd = starts.back() + 2 * int(starts.size());
    }
    Edit(tab, text, SUndo::Block, start, end, insertEnd, false, sel, std::nullopt, QStringLiteral("Comment"));
    m_viewKept = true;
}

// Uncomment by its rule (CommentRule.h); the selection moves with the marks taken out.
void CWalk::Uncomment(STab& tab, int start, int end)
{
    SSel sel = tab.sel;
    const QString text = WalkRules::Uncommented(tab.text, start, end, sel);
    if (m_scope.panel == tab.panel && text != tab.text)
        m_scope.known = false;
    Edit(tab, text, SUndo::Block, start, end, -1, false, sel, std::nullopt, QStringLiteral("Uncomment"));
    m_viewKept = true;
}

void CWalk::CommentStep(STab& tab, CShaderEditPanel* panel, bool comment)
{
    if (!FocusPanel(panel))
        return;
    // Lines, as Shift+Down selects them, or part of a line, as Shift+End or Shift+Home selects it,
    // now and then first.
    const int first = Draw(3);
    if (first == 1)
    {
        const int lines = 1 + Draw(3);
        Log(QStringLiteral("Shift+Down %1 times").arg(lines));
        for (int i = 0; i < lines; ++i)
            Key(Qt::Key_Down, Qt::ShiftModifier);
        Adopt(tab);
    }
    else if (comment && first == 0)
    {
        const bool toEnd = Draw(2) == 0;
        Log(toEnd ? QStringLiteral("Shift+End") : QStringLiteral("Shift+Home"));
        Key(toEnd ? Qt::Key_End : Qt::Key_Home, Qt::ShiftModifier);
        if (ShortLine(tab.text, tab.sel.second))
            tab.sel.second = toEnd ? LineEnd(tab.text, tab.sel.second) : LineStart(tab.text, tab.sel.second);
        else
            Adopt(tab);
    }
    // Plain numbers, read before the command: a cursor of the text would move with its edit.
    const int start = std::min(tab.sel.first, tab.sel.second);
    const int end = std::max(tab.sel.first, tab.sel.second);
    const bool menu = Draw(2) == 0;
    const QString name =
        comment ? (menu ? QStringLiteral("Comment Selection (menu)") : QStringLiteral("Ctrl+K"))
                : (menu ? QStringLiteral("Uncomment Selection (menu)") : QStringLiteral("Ctrl+U"));
    Log(QStringLiteral("%1 %2-%3").arg(name).arg(tab.sel.first).arg(tab.sel.second));
    Road(name + (end == start ? QStringLiteral(" with nothing selected")
                 : tab.text.mid(start, end - start).contains(QLatin1Char('\n'))
                     ? QStringLiteral(" over lines")
                     : QStringLiteral(" within a line")));
    if (menu)
        m_actions[comment ? QStringLiteral("Comment Selection") : QStringLiteral("Uncomment Selection")]->trigger();
    else
        Key(comment ? Qt::Key_K : Qt::Key_U, Qt::ControlModifier);
    // Without a selection neither does anything.
    if (end == start)
        return;
    if (comment)
    {
        Comment(tab, start, end);
        if (Draw(2) == 0)
            m_followUp = 2;
        return;
    }
    Uncomment(tab, start, end);
}

void CWalk::MoveStep(STab& tab, CShaderEditPanel* panel)
{
    if (!FocusPanel(panel))
        return;
    struct SMove
    {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    static const std::vector<SMove> moves = {
        {"Left", Qt::Key_Left, Qt::NoModifier},          {"Right", Qt::Key_Right, Qt::NoModifier},
        {"Up", Qt::Key_Up, Qt::NoModifier},              {"Down", Qt::Key_Down, Qt::NoModifier},
        {"Home", Qt::Key_Home, Qt::NoModifier},          {"End", Qt::Key_End, Qt::NoModifier},
        {"PageUp", Qt::Key_PageUp, Qt::NoModifier},      {"PageDown", Qt::Key_PageDown, Qt::NoModifier},
        {"Shift+Left", Qt::Key_Left, Qt::ShiftModifier}, {"Shift+Right", Qt::Key_Right, Qt::ShiftModifier},
        {"Shift+Down", Qt::Key_Down, Qt::ShiftModifier}, {"Shift+End", Qt::Key_End, Qt::ShiftModifier},
        {"Shift+Home", Qt::Key_Home, Qt::ShiftModifier}, {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier},
        {"Ctrl+End", Qt::Key_End, Qt::ControlModifier},  {"Ctrl+A", Qt::Key_A, Qt::ControlModifier},
        {"Select All (menu)", 0, Qt::NoModifier},
    };
    const SMove& move = Pick(moves);
    const QTextCursor caret = panel->textCursor();
    const int position = caret.position();
    if (!ShortLine(tab.text, position))
    {
        auto odd = [&](int at)
        { return at >= 0 && at < tab.text.size() && (tab.text.at(at).isSurrogate() || tab.text.at(at).isMark()); };
        if (odd(position - 1) || odd(position) || odd(position + 1) || odd(position - 2))
            return;
    }
    Log(QStringLiteral("%1 from %2").arg(QLatin1String(move.name)).arg(position));
    Road(QStringLiteral("move: ") + QLatin1String(move.name));
    if (!move.key)
    {
        m_actions[QStringLiteral("Select All")]->trigger();
        tab.sel = {0, int(tab.text.size())};
        m_viewStays = true;
        return;
    }
    Key(move.key, move.modifiers);
    // Home and End of a short line without Shift go to the line's ends, Ctrl with them to the text's.
    const QTextCursor now = panel->textCursor();
    int expected = -1;
    if (move.modifiers == Qt::NoModifier && !caret.hasSelection() && ShortLine(tab.text, position))
    {
        if (move.key == Qt::Key_End)
            expected = LineEnd(tab.text, position);
        else if (move.key == Qt::Key_Right)
            expected = position < tab.text.size() ? NextGrapheme(tab.text, position) : position;
        else if (move.key == Qt::Key_Left)
            expected = position > 0 ? PreviousGrapheme(tab.text, position) : 0;
    }
    if (move.modifiers == Qt::ControlModifier && move.key != Qt::Key_A)
        expected = move.key == Qt::Key_Home ? 0 : tab.text.size();
    if (move.key == Qt::Key_A && (now.selectionStart() != 0 || now.selectionEnd() != tab.text.size()))
        m_stepFault = "Ctrl+A did not select the whole text";
    if (expected >= 0 && (now.position() != expected || now.hasSelection()))
        m_stepFault = std::string(move.name) + " from " + std::to_string(position) + " put the caret at " +
                      std::to_string(now.position()) + ", not " + std::to_string(expected);
    // Where the move leaves the selection. Up, Down and the pages go where the layout says, and a
    // move in a long line is its own code's: those the view tells.
    const bool shift = move.modifiers == Qt::ShiftModifier;
    const bool shortLine = ShortLine(tab.text, position);
    const QString& text = tab.text;
    const int size = int(text.size());
    if (move.key == Qt::Key_A)
    {
        // The whole text selected: no one place of it for the view to show.
        tab.sel = {0, size};
        m_viewStays = true;
    }
    else if (move.modifiers == Qt::ControlModifier)
        tab.sel = {expected, expected};
    else if (expected >= 0)
        tab.sel = {expected, expected};
    else if (!shortLine || move.key == Qt::Key_Up || move.key == Qt::Key_Down || move.key == Qt::Key_PageUp ||
             move.key == Qt::Key_PageDown)
        Adopt(tab);
    else
    {
        int to = position;
        if (move.key == Qt::Key_Home)
            to = LineStart(text, position);
        else if (move.key == Qt::Key_End)
            to = LineEnd(text, position);
        else if (move.key == Qt::Key_Right)
            to = shift || !caret.hasSelection() ? (position < size ? NextGrapheme(text, position) : position)
                                                : std::max(caret.anchor(), position);
        else if (move.key == Qt::Key_Left)
            to = shift || !caret.hasSelection() ? (position > 0 ? PreviousGrapheme(text, position) : 0)
                                                : std::min(caret.anchor(), position);
        tab.sel = {shift ? caret.anchor() : to, to};
    }
}

void CWalk::MouseStep(STab& tab, CShaderEditPanel* panel)
{
    // The places in view a click can name: on a short line, between two characters drawn.
    std::vector<int> places;
    const QString& text = tab.text;
    for (int tries = 0; tries < 40 && places.size() < 2; ++tries)
    {
        const int at = Draw(text.size() + 1);
        bool shown = false;
        PointOf(panel, at, &shown);
        if (shown && ShortLine(text, at) && GraphemeBoundary(text, at) && DrawnApart(panel, text, at))
            places.push_back(at);
    }
    if (places.size() < 2)
        return;
    QWidget* viewport = panel->viewport();
    bool shown = false;
    const QPoint a = PointOf(panel, places[0], &shown);
    const QPoint b = PointOf(panel, places[1], &shown);
    const QTextCursor before = panel->textCursor();
    switch (Draw(3))
    {
    case 0:
        Log(QStringLiteral("click at %1").arg(places[0]));
        Road(QStringLiteral("mouse: click"));
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, a);
        if (panel->textCursor().position() != places[0] || panel->textCursor().hasSelection())
            m_stepFault = "a click at " + std::to_string(places[0]) + " put the caret at " +
                          std::to_string(panel->textCursor().position());
        tab.sel = {places[0], places[0]};
        break;
    case 1:
    {
        // A press inside a selection would drag the text away: a click first clears it.
        if (before.hasSelection())
        {
            Log(QStringLiteral("click at %1").arg(places[0]));
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, a);
            QTest::qWait(m_pauseMs);
        }
        Log(QStringLiteral("drag from %1 to %2").arg(places[0]).arg(places[1]));
        Road(QStringLiteral("mouse: drag"));
        tab.sel = {places[0], places[1]};
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, PointOf(panel, places[0], &shown));
        // The press may have scrolled the view to the caret.
        const QPoint b = PointOf(panel, places[1], &shown);
        QMouseEvent move(QEvent::MouseMove, b, viewport->mapToGlobal(b), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, b);
        const QTextCursor now = panel->textCursor();
        if (now.anchor() != places[0] || now.position() != places[1])
            m_stepFault = "a drag from " + std::to_string(places[0]) + " to " + std::to_string(places[1]) +
                          " selected " + std::to_string(now.anchor()) + "-" + std::to_string(now.position());
        break;
    }
    default:
    {
        Log(QStringLiteral("Shift+click at %1").arg(places[1]));
        Road(QStringLiteral("mouse: Shift+click"));
        tab.sel = {before.anchor(), places[1]};
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, b);
        const QTextCursor now = panel->textCursor();
        if (now.anchor() != before.anchor() || now.position() != places[1])
            m_stepFault = "a Shift+click at " + std::to_string(places[1]) + " selected " +
                          std::to_string(now.anchor()) + "-" + std::to_string(now.position());
        break;
    }
    }
    // The view's own timers (a click may begin a double click) are let run out.
    QTest::qWait(m_pauseMs);
}

void CWalk::ZoomStep(STab& tab, CShaderEditPanel* panel)
{
    const bool in = Draw(2) == 0;
    if (Draw(2) == 0)
    {
        Log(in ? QStringLiteral("zoom in") : QStringLiteral("zoom out"));
        Road(QStringLiteral("zoom: the editor's call"));
        in ? m_editor->OnZoomPanelIn() : m_editor->OnZoomPanelOut();
    }
    else
    {
        Log(in ? QStringLiteral("Meta+wheel up") : QStringLiteral("Meta+wheel down"));
        Road(QStringLiteral("zoom: Meta+wheel"));
        const QPoint at = panel->viewport()->rect().center();
        QWheelEvent wheel(at, panel->viewport()->mapToGlobal(at), QPoint(), QPoint(0, in ? 120 : -120), Qt::NoButton,
                          Qt::MetaModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(panel->viewport(), &wheel);
    }
    tab.pointSize = std::max(6, std::min(48, tab.pointSize + (in ? 2 : -2)));
    // The view keeps its first line: the caret may leave it, until it moves.
    tab.seeCaret = false;
}

void CWalk::SwitchStep()
{
    const int count = m_editor->TabCount();
    const int to = Draw(count);
    switch (Draw(3))
    {
    case 0:
        Log(QStringLiteral("click tab %1").arg(to));
        Road(QStringLiteral("switch tab: click"));
        ClickTab(to, Qt::LeftButton);
        break;
    case 1:
        Log(QStringLiteral("Ctrl+Tab"));
        Road(QStringLiteral("switch tab: Ctrl+Tab"));
        if (CShaderEditPanel* panel = m_editor->CurrentEditPanel(); panel && !FocusPanel(panel))
            return;
        if (count > 1)
        {
            m_front = m_editor->GetEditPanelAtIndex((m_editor->GetEditPanelIndex() + 1) % count);
            m_frontKnown = true;
        }
        Key(Qt::Key_Tab, Qt::ControlModifier);
        return;
    default:
        Log(QStringLiteral("switch to tab %1").arg(to));
        Road(QStringLiteral("switch tab: the editor's call"));
        m_editor->ChangePanel(to);
        break;
    }
    if (m_editor->GetEditPanelIndex() != to)
        m_stepFault = "the tab in front is " + std::to_string(m_editor->GetEditPanelIndex()) + ", not " +
                      std::to_string(to);
    m_front = m_editor->GetEditPanelAtIndex(to);
    m_frontKnown = true;
}

void CWalk::SaveStep(STab& tab)
{
    QueueAnswers();
    switch (Draw(5))
    {
    case 0:
    case 1:
        Log(QStringLiteral("Ctrl+S"));
        Road(QStringLiteral("save: Ctrl+S"));
        if (!FocusPanel(tab.panel))
            return;
        Key(Qt::Key_S, Qt::ControlModifier);
        ModelSave(tab);
        break;
    case 2:
        Log(QStringLiteral("Save Shader (menu)"));
        Road(QStringLiteral("save: Save Shader (menu)"));
        m_actions[QStringLiteral("Save Shader")]->trigger();
        ModelSave(tab);
        break;
    case 3:
        Log(QStringLiteral("Save As"));
        Road(QStringLiteral("save: Save As"));
        m_editor->OnSaveCurrentTabAs();
        ModelSaveAs(tab);
        break;
    default:
    {
        Log(QStringLiteral("Save All Shaders (menu)"));
        Road(QStringLiteral("save: Save All Shaders (menu)"));
        std::vector<std::pair<const CShaderEditPanel*, bool>> changed;
        for (const STab& t : m_tabs)
            changed.emplace_back(t.panel, t.panel->HasChanges());
        m_actions[QStringLiteral("Save All Shaders")]->trigger();
        for (const auto& [p, had] : changed)
        {
            if (STab* t = TabOf(p); t && had)
                ModelSave(*t, true);
        }
        break;
    }
    }
}

void CWalk::CloseStep(STab& tab)
{
    QueueAnswers();
    const int count = m_editor->TabCount();
    const int current = m_editor->GetEditPanelIndex();
    switch (Draw(6))
    {
    case 0:
        Log(QStringLiteral("Ctrl+W"));
        Road(QStringLiteral("close: Ctrl+W"));
        if (!FocusPanel(tab.panel))
            return;
        Key(Qt::Key_W, Qt::ControlModifier);
        ModelClose(tab);
        break;
    case 1:
        Log(QStringLiteral("Close Shader (menu)"));
        Road(QStringLiteral("close: Close Shader (menu)"));
        m_actions[QStringLiteral("Close Shader")]->trigger();
        ModelClose(tab);
        break;
    case 2:
    case 3:
    {
        // A tab behind the one in front, by its close button or the middle button: the one in
        // front stays in front.
        const int behind = Draw(count);
        QTabBar* bar = m_editor->findChild<QTabWidget*>()->tabBar();
        STab* closing = TabOf(m_editor->GetEditPanelAtIndex(behind));
        const QPointer<CShaderEditPanel> front = tab.panel;
        if (!closing)
            return;
        // Asked about, the tab comes to the front for its question and may stay there.
        const bool asked = Changed(*closing);
        if (Draw(2) == 0)
        {
            Log(QStringLiteral("close button of tab %1").arg(behind));
            Road(QStringLiteral("close: a tab's close button"));
            QWidget* button = bar->tabButton(behind, QTabBar::RightSide);
            if (!button)
                button = bar->tabButton(behind, QTabBar::LeftSide);
            if (!button)
                return;
            QTest::mouseClick(button, Qt::LeftButton);
        }
        else
        {
            Log(QStringLiteral("middle click on tab %1").arg(behind));
            Road(QStringLiteral("close: middle click on a tab"));
            ClickTab(behind, Qt::MiddleButton);
        }
        // Asked about, the tab behind comes forward for its question and goes back: the one in
        // front comes back as a tab switched to, its caret's word not yet matched.
        ModelClose(*closing);
        // The one in front stays in front, unless it went too (it held the file a save wrote).
        int frontIndex = -1;
        for (int i = 0; i < m_editor->TabCount(); ++i)
        {
            if (front && m_editor->GetEditPanelAtIndex(i) == front)
                frontIndex = i;
        }
        if (behind != current && !asked && frontIndex >= 0 && m_editor->GetEditPanelIndex() != frontIndex &&
            m_stepFault.empty())
            m_stepFault = "closing tab " + std::to_string(behind) + " behind the one in front left tab " +
                          std::to_string(m_editor->GetEditPanelIndex()) + " in front, not " +
                          std::to_string(frontIndex);
        break;
    }
    case 4:
    {
        Log(QStringLiteral("Close All Shaders (menu)"));
        Road(QStringLiteral("close: Close All Shaders (menu)"));
        // Closed from the first tab in the bar on, until one stays.
        std::vector<QPointer<CShaderEditPanel>> order;
        for (int i = 0; i < m_editor->TabCount(); ++i)
            order.emplace_back(m_editor->GetEditPanelAtIndex(i));
        m_actions[QStringLiteral("Close All Shaders")]->trigger();
        for (const QPointer<CShaderEditPanel>& panel : order)
        {
            STab* first = TabOf(panel);
            if (first && !ModelClose(*first))
                break;
        }
        break;
    }
    default:
        Log(QStringLiteral("Close"));
        Road(QStringLiteral("close: the editor's call"));
        m_editor->OnCloseCurrentTab();
        ModelClose(tab);
        break;
    }
}

void CWalk::OpenStep()
{
    const int which = Draw(10);
    const QString path = FileName(which);
    if (!m_disk.count(path))
        return;
    switch (Draw(4))
    {
    case 0:
        NewTab(QStringLiteral("LINEAR x;\n"));
        break;
    case 1:
        Log(QStringLiteral("New Shader (menu)"));
        m_actions[QStringLiteral("New Shader")]->trigger();
        break;
    default:
        OpenFile(path);
        break;
    }
}

void CWalk::OutsideStep()
{
    const QString path = FileName(Draw(5));
    STab* tab = TabOfPath(path);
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
} // namespace EditorWalk
