#include "EditorWalk.h"

#include "shader_editor/FindReplaceDialog.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace EditorWalk
{
QAbstractButton* CWalk::FindButton(const char* name) const
{
    return m_find->findChild<QAbstractButton*>(QLatin1String(name));
}

QLineEdit* CWalk::FindField() const
{
    return m_find->findChild<QLineEdit*>(QStringLiteral("findLineEdit"));
}

// A button of the dialog pressed with the mouse.
void CWalk::Press(QAbstractButton* button)
{
    // A check box or a radio button takes a click on its mark or its words, not beside them.
    QPoint at = button->rect().center();
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    if (qobject_cast<QCheckBox*>(button))
        at = button->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, button).center();
    else if (qobject_cast<QRadioButton*>(button))
        at = button->style()->subElementRect(QStyle::SE_RadioButtonClickRect, &option, button).center();
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
}

CWalk::SSearch CWalk::CurrentSearch() const
{
    SSearch search;
    if (!m_find)
        return search;
    search.what = FindField()->text();
    search.regex = FindButton("methodRegEx")->isChecked();
    search.matchCase = FindButton("optMatchCase")->isChecked();
    search.whole = FindButton("optMatchWord")->isChecked();
    search.inSelection = FindButton("optInSelection")->isChecked();
    return search;
}

void CWalk::OpenFind()
{
    if (m_find)
    {
        QApplication::setActiveWindow(m_find.get());
        return;
    }
    // The options the program keeps from the last search: Wrap around on now and then.
    const FindOptFlags options = Draw(2) ? FindOptFlags(eFindTextual | eFindMatchCase)
                                         : FindOptFlags(eFindTextual | eFindMatchCase | eFindWrapAround);
    m_find = std::make_unique<CFindReplaceDialog>(m_window.get(), options);
    m_editor->ServeFindDialog(*m_find);
    m_find->findChild<QLineEdit*>(QStringLiteral("replaceLineEdit"))->setText(QStringLiteral("q"));
    m_findAll = false;
    // The selection of the text in front when the dialog shows is what In selection keeps to.
    if (CShaderEditPanel* panel = m_editor->CurrentEditPanel())
    {
        const QTextCursor selection = panel->textCursor();
        m_scope = {panel, selection.selectionStart(), selection.selectionEnd(), true,
                   selection.position() < selection.anchor()};
        m_placed = {-1, -1};
    }
    m_find->show();
    // Shown before the X server has mapped it, the dialog is activated only when the map comes,
    // which on a loaded machine can be after the walk has made its own window active again for
    // a key meant for the text: the key then goes to the dialog. Wait for the dialog to be the
    // active window at the server, as a user sees it come to the front, so no activation is left
    // to come later.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(m_find.get(), 120000));
    EXPECT_TRUE(ActivateWindow(m_find.get()));
}

bool CWalk::Placed(const CShaderEditPanel* panel, std::pair<int, int> selection)
{
    const STab* tab = TabOf(panel);
    return tab && m_placedIn == panel && selection == m_placed && m_placed.first >= 0 &&
           tab->text.mid(m_placed.first, m_placed.second - m_placed.first) == m_placedText;
}

void CWalk::Place(const CShaderEditPanel* panel, std::pair<int, int> selection, const QString& text)
{
    m_placed = selection;
    m_placedIn = panel;
    m_placedText = text.mid(selection.first, selection.second - selection.first);
}

// A search of the dialog with In selection: a selection the user made since becomes its scope, in
// the direction the user made it. The user's selection is the model's, as it was before the
// search: the one the text shows after it is the dialog's answer, which the checks compare.
void CWalk::TakeScopeModel()
{
    if (!m_find || !FindButton("optInSelection")->isChecked())
        return;
    CShaderEditPanel* panel = m_editor->CurrentEditPanel();
    const STab* tab = panel ? TabOf(panel) : nullptr;
    if (!tab)
        return;
    const SSel made = tab->sel;
    const std::pair<int, int> selection = std::minmax(made.first, made.second);
    const bool backward = made.second < made.first;
    const bool placed = Placed(panel, selection);
    // A scope of another tab is none of this one's: its selection is taken, whatever it is.
    if (m_scope.panel != panel)
    {
        m_scope = {panel, selection.first, selection.second, true, backward};
        m_placed = {-1, -1};
        return;
    }
    if (!m_scope.known)
    {
        if (!placed)
            m_scope = {panel, selection.first, selection.second, true, backward};
        return;
    }
    // The same text selected the other way round is a selection of the user's too.
    const bool same = m_scope.panel == panel && selection == std::make_pair(m_scope.start, m_scope.end) &&
                      backward == m_scope.backward;
    if (!same && !placed)
    {
        m_scope = {panel, selection.first, selection.second, true, backward};
        m_placed = {-1, -1};
    }
}

// Next (or Previous) as the model has it: the match the dialog selects, or the selection left.
void CWalk::FindNextModel(STab& tab, CShaderEditPanel* panel, bool backward, std::pair<int, int> from)
{
    const SSearch search = CurrentSearch();
    const bool wrap = FindButton("optWrapAround")->isChecked();
    const QTextCursor now = panel->textCursor();
    const std::pair<int, int> shown{now.anchor(), now.position()};
    std::pair<int, int> expected = from;
    if (m_trace)
        Log(QStringLiteral("  search \"%1\"%2%3%4%5 scope %6-%7%8 from %9-%10")
                .arg(search.what, search.regex ? QStringLiteral(" (expression)") : QString(),
                     search.matchCase ? QStringLiteral(" (case)") : QString(),
                     search.whole ? QStringLiteral(" (whole word)") : QString(),
                     search.inSelection ? QStringLiteral(" (in selection)") : QString())
                .arg(m_scope.start)
                .arg(m_scope.end)
                .arg(m_scope.known ? QString() : QStringLiteral(" (unknown)"))
                .arg(from.first)
                .arg(from.second));
    if (search.inSelection)
    {
        if (!m_scope.known || m_scope.panel != panel)
        {
            // A scope the model lost (an undo through it): where the search went, the view tells.
            Adopt(tab);
            return;
        }
        std::vector<std::pair<int, int>> inRange;
        for (const auto& match : Matches(tab.text, search.what, search.matchCase, search.whole, search.regex))
        {
            if (match.first >= m_scope.start && match.second <= m_scope.end)
                inRange.push_back(match);
        }
        int at = backward ? m_scope.end : m_scope.start;
        if (Placed(panel, from) && from.first >= m_scope.start && from.second <= m_scope.end)
            at = backward ? from.first : from.second;
        bool found = false;
        if (backward)
        {
            for (auto it = inRange.rbegin(); it != inRange.rend() && !found; ++it)
            {
                if (it->second <= at)
                {
                    expected = *it;
                    found = true;
                }
            }
            if (!found && wrap && !inRange.empty())
            {
                expected = inRange.back();
                found = true;
            }
        }
        else
        {
            for (auto it = inRange.begin(); it != inRange.end() && !found; ++it)
            {
                if (it->first >= at)
                {
                    expected = *it;
                    found = true;
                }
            }
            if (!found && wrap && !inRange.empty())
            {
                expected = inRange.front();
                found = true;
            }
        }
        if (found)
            Place(panel, expected, tab.text);
    }
    else
    {
        const auto all = Matches(tab.text, search.what, search.matchCase, search.whole, search.regex);
        bool found = false;
        if (backward)
        {
            const int before = std::min(from.first, from.second);
            for (auto it = all.rbegin(); it != all.rend() && !found; ++it)
            {
                if (it->first < before)
                {
                    expected = *it;
                    found = true;
                }
            }
            if (!found && wrap && !all.empty())
            {
                expected = all.back();
                found = true;
            }
        }
        else
        {
            const auto next = Matches(tab.text, search.what, search.matchCase, search.whole, search.regex,
                                      std::max(from.first, from.second));
            if (!next.empty())
            {
                expected = next.front();
                found = true;
            }
            else if (wrap && !all.empty())
            {
                expected = all.front();
                found = true;
            }
        }
        // A match of the whole text ends the selection searched before: In selection turned on
        // again takes the selection then.
        if (found)
        {
            m_scope.known = false;
            Place(panel, expected, tab.text);
        }
    }
    if (shown != expected)
        m_stepFault = std::string(backward ? "Previous" : "Next") + " selected " + std::to_string(shown.first) + "-" +
                      std::to_string(shown.second) + ", the model " + std::to_string(expected.first) + "-" +
                      std::to_string(expected.second);
    tab.sel = expected;
}

// The dialog's boxes set as a user would before a search: each drawn on or off and clicked where
// it differs. Counted as roads: which boxes a search ran with.
void CWalk::SetBoxes(const QString& action, bool always)
{
    if (always || Draw(3) != 0)
    {
        for (const char* option : {"optMatchWord", "optMatchCase", "optWrapAround", "optInSelection"})
        {
            // In selection less often: it narrows every search after it.
            const bool on = std::string(option) == "optInSelection" ? Draw(4) == 0 : Draw(2) == 0;
            if (FindButton(option)->isChecked() != on)
            {
                Log(QStringLiteral("Find: toggle %1").arg(QLatin1String(option)));
                Press(FindButton(option));
                if (std::string(option) != "optWrapAround")
                {
                    m_searchRan = true;
                    ScopeShown();
                }
            }
        }
    }
    const SSearch search = CurrentSearch();
    Road(QStringLiteral("find: %1").arg(action));
    if (search.whole)
        Road(QStringLiteral("find: %1 with Match whole word").arg(action));
    if (search.matchCase)
        Road(QStringLiteral("find: %1 with Match case").arg(action));
    if (search.inSelection)
        Road(QStringLiteral("find: %1 with In selection").arg(action));
    if (FindButton("optWrapAround")->isChecked())
        Road(QStringLiteral("find: %1 with Wrap around").arg(action));
    if (search.regex)
        Road(QStringLiteral("find: %1 with a regular expression").arg(action));
}

// After a Find All with In selection, each search of the dialog gives the tab in front the scope
// as its selection, in the direction the user made it.
void CWalk::ScopeShown()
{
    if (!m_find || !m_findAll || !FindButton("optInSelection")->isChecked())
        return;
    STab* tab = Current();
    if (!tab)
        return;
    TakeScopeModel();
    if (m_scope.known && m_scope.panel == tab->panel)
        tab->sel = m_scope.Selection();
    else
        Adopt(*tab);
}

void CWalk::FindStep(STab& tab, CShaderEditPanel* panel)
{
    if (!m_find)
    {
        const bool menu = Draw(2) == 0;
        Log(menu ? QStringLiteral("Find (menu)") : QStringLiteral("Ctrl+F"));
        if (menu)
            m_actions[QStringLiteral("Find")]->trigger();
        else
        {
            if (!FocusPanel(panel))
                return;
            Key(Qt::Key_F, Qt::ControlModifier);
        }
        if (!m_find)
            m_stepFault = "the Find command showed no dialog";
        m_searchRan = true;
        return;
    }
    QLineEdit* field = FindField();
    auto focusField = [&]
    {
        QApplication::setActiveWindow(m_find.get());
        field->setFocus(Qt::MouseFocusReason);
    };
    const QTextCursor caret = panel->textCursor();
    const std::pair<int, int> selection{caret.anchor(), caret.position()};
    const SSearch search = CurrentSearch();
    switch (Draw(15))
    {
    case 0:
    case 1:
    case 2:
    {
        focusField();
        if (search.regex)
        {
            const QString pattern = Pick<QString>({QStringLiteral("L.N"), QStringLiteral("c[0-9]"), QStringLiteral("A+"),
                                                   QStringLiteral("日+"), QStringLiteral("a|c"), QStringLiteral("("),
                                                   QStringLiteral("^ +")});
            Log(QStringLiteral("Find: type the expression %1").arg(pattern));
            Key(Qt::Key_A, Qt::ControlModifier);
            TypeText(pattern);
        }
        else
        {
            const QString letter = Pick<QString>({QStringLiteral("L"), QStringLiteral("I"), QStringLiteral("N"),
                                                  QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("日"),
                                                  QStringLiteral(" "), QStringLiteral("e")});
            Log(QStringLiteral("Find: type %1").arg(letter));
            TypeText(letter);
        }
        m_searchRan = true;
        ScopeShown();
        break;
    }
    case 3:
        Log(QStringLiteral("Find: clear the field"));
        focusField();
        Key(Qt::Key_A, Qt::ControlModifier);
        Key(Qt::Key_Backspace);
        m_searchRan = true;
        // An empty field cleared changes nothing: the dialog does not search.
        if (!search.what.isEmpty())
            ScopeShown();
        break;
    case 4:
    case 5:
    {
        const bool key = Draw(2) == 0;
        SetBoxes(key ? QStringLiteral("Next (Return)") : QStringLiteral("Next"));
        Log(key ? QStringLiteral("Find: Return in the field") : QStringLiteral("Find: Next"));
        // A step searches by itself: the count stays as it is.
        TakeScopeModel();
        if (key)
        {
            focusField();
            Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        }
        else
            Press(FindButton("findNext"));
        FindNextModel(tab, panel, false, {tab.sel.first, tab.sel.second});
        break;
    }
    case 6:
        // Now and then from the text's start, where Previous has nothing before it and wraps, or not.
        if (Draw(3) == 0 && FocusPanel(panel))
        {
            Log(QStringLiteral("Ctrl+Home"));
            Key(Qt::Key_Home, Qt::ControlModifier);
            tab.sel = {0, 0};
            Road(QStringLiteral("find: Previous from the text's start"));
        }
        SetBoxes(QStringLiteral("Previous"));
        Log(QStringLiteral("Find: Previous"));
        TakeScopeModel();
        Press(FindButton("findPrevious"));
        FindNextModel(tab, panel, true, {tab.sel.first, tab.sel.second});
        break;
    case 7:
        Log(QStringLiteral("Find: Find All"));
        Press(FindButton("findAll"));
        m_findAll = true;
        m_searchRan = true;
        ScopeShown();
        break;
    case 8:
    {
        const char* option = Pick<const char*>({"optMatchWord", "optMatchCase", "optInSelection", "optWrapAround"});
        Log(QStringLiteral("Find: toggle %1").arg(QLatin1String(option)));
        Press(FindButton(option));
        // Wrap around changes only where a step goes.
        m_searchRan = std::string(option) != "optWrapAround";
        if (m_searchRan)
            ScopeShown();
        break;
    }
    case 9:
        Log(QStringLiteral("Find: method"));
        Press(search.regex ? FindButton("methodTextual") : FindButton("methodRegEx"));
        m_searchRan = true;
        ScopeShown();
        break;
    case 10:
    case 11:
    {
        // Replace: a selection that is a match of the search becomes "q", then Next.
        if (search.inSelection || search.what.isEmpty())
            break;
        Road(QStringLiteral("find: Replace"));
        const int start = caret.selectionStart();
        const int end = caret.selectionEnd();
        bool match = false;
        if (end > start)
        {
            for (const auto& m : Matches(tab.text, search.what, search.matchCase, search.whole, search.regex, start))
            {
                match = m.first == start && m.second == end;
                break;
            }
        }
        Log(QStringLiteral("Find: Replace over %1-%2").arg(start).arg(end));
        Press(FindButton("replace"));
        std::pair<int, int> from = selection;
        if (match)
        {
            // Replaced, the text is counted again.
            m_searchRan = true;
            Replace(tab, start, end, QStringLiteral("q"), SUndo::Block, QStringLiteral("Replace"));
            from = {start + 1, start + 1};
            // The dialog leaves its caret after the replacement, and searches on from there.
            Place(panel, from, tab.text);
        }
        FindNextModel(tab, panel, false, from);
        break;
    }
    case 12:
    case 13:
    {
        // Now and then a word of the texts to find, typed afresh into the field.
        if (Draw(2) == 0)
        {
            const QString word =
                Pick<QString>({QStringLiteral("c"), QStringLiteral("LINEAR"), QStringLiteral("vec4"),
                               QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("e")});
            Log(QStringLiteral("Find: type the word %1").arg(word));
            focusField();
            Key(Qt::Key_A, Qt::ControlModifier);
            TypeText(word);
            m_searchRan = true;
            ScopeShown();
        }
        SetBoxes(QStringLiteral("Replace All"), true);
        const SSearch search = CurrentSearch();
        TakeScopeModel();
        if (search.what.isEmpty() || (search.inSelection && (!m_scope.known || m_scope.panel != panel)))
            break;
        Log(QStringLiteral("Find: Replace All \"%1\"").arg(search.what));
        auto matches = Matches(tab.text, search.what, search.matchCase, search.whole, search.regex);
        if (search.inSelection)
        {
            matches.erase(std::remove_if(matches.begin(), matches.end(),
                                         [this](const std::pair<int, int>& m)
                                         { return m.first < m_scope.start || m.second > m_scope.end; }),
                          matches.end());
        }
        Press(FindButton("replaceAll"));
        m_searchRan = true;
        // In selection, the scope is given to the text as its selection, as the user made it.
        if (search.inSelection)
            tab.sel = m_scope.Selection();
        if (matches.empty())
            break;
        QString text = tab.text;
        int shrink = 0;
        const bool scoped = search.inSelection;
        const int scopeStart = m_scope.start;
        const int scopeWas = m_scope.end;
        // The user's selection, and the one the dialog placed, move with the replacements as
        // cursors do, each replacement in turn from the first: a place the first one leaves
        // after its "q" may be the start of the next match, which moves it on after its own.
        // In selection gives the user's selection the scope.
        SSel sel = tab.sel;
        for (const auto& [start, end] : matches)
        {
            const int at = start - shrink;
            text.replace(at, end - start, QStringLiteral("q"));
            MoveWith(sel.first, at, end - start, 1);
            MoveWith(sel.second, at, end - start, 1);
            MovedBy(panel, at, end - start, 1);
            shrink += end - start - 1;
        }
        const int scopeEnd = scopeWas - shrink;
        // The matches are replaced first to last: the step ends with the last "q" put in, which
        // letters typed right after it join.
        const int lastShrink = matches.back().second - matches.back().first - 1;
        const int insertEnd = matches.back().first - (shrink - lastShrink) + 1;
        if (scoped)
            sel = m_scope.backward ? SSel{scopeEnd, scopeStart} : SSel{scopeStart, scopeEnd};
        Edit(tab, text, SUndo::Block, 0, 0, insertEnd, false, sel, std::nullopt,
             QStringLiteral("Replace All"));
        m_viewKept = true;
        if (m_scope.panel == panel && m_scope.known)
        {
            if (scoped)
            {
                m_scope.start = scopeStart;
                m_scope.end = scopeEnd;
                m_placed = {-1, -1};
            }
            else
                m_scope.known = false;
        }
        break;
    }
    default:
    {
        const bool key = Draw(2) == 0;
        Log(key ? QStringLiteral("Find: Escape") : QStringLiteral("Find: close"));
        if (key)
        {
            focusField();
            Key(Qt::Key_Escape);
        }
        else
            m_find->close();
        if (m_find->isVisible())
            m_stepFault = "the find dialog stayed open";
        m_find.reset();
        m_scope.known = false;
        m_counted = nullptr;
        m_countedPanel = nullptr;
        m_counting = false;
        break;
    }
    }
}
} // namespace EditorWalk
