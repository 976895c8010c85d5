#include "EditorWalk.h"

#include "shader_editor/FindReplaceDialog.h"
#include "shader_editor/ShaderEditController.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRegExp>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCodec>

#include <algorithm>

namespace EditorWalk
{
std::string Quoted(const QString& text)
{
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QStringLiteral("\\n")).replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    if (shown.size() > 300)
        shown = shown.left(140) + QStringLiteral(" ... ") + shown.right(140);
    return "\"" + shown.toStdString() + "\"";
}

std::string Differ(const QString& shown, const QString& model)
{
    int at = 0;
    while (at < shown.size() && at < model.size() && shown.at(at) == model.at(at))
        ++at;
    const int from = std::max(0, at - 30);
    return " (from " + std::to_string(at) + ": " + Quoted(shown.mid(from, at - from + 40)) + " against " +
           Quoted(model.mid(from, at - from + 40)) + ")";
}

namespace
{

std::string Span(int from, int to)
{
    return std::to_string(from) + "-" + std::to_string(to);
}
} // namespace

std::string CWalk::Check()
{
    // The caret's word as the user left it: a caret moved (not into a selection) names a new one,
    // a tab brought to the front none until its caret moves.
    CShaderEditPanel* front = m_editor->CurrentEditPanel();
    const int moved = front && m_caretMoved.count(front) ? m_caretMoved.at(front) : 0;
    const bool opened = std::exchange(m_frontNew, false) && front != m_frontBefore;
    if (front && (opened || moved > m_switched))
    {
        const QTextCursor caret = front->textCursor();
        if (!caret.hasSelection())
        {
            m_caretWord = CaretWordAt(front->toPlainText(), caret.position());
            m_caretPanel = front;
            m_caretWordKnown = true;
        }
        else if (m_switched)
            m_caretWord.reset();
    }
    else if (m_switched)
        m_caretWord.reset();
    const bool asked = m_searchRan;
    if (m_find)
    {
        // The tab it counted closed in the step: its count went with it, whatever else happened.
        // A dialog opened in the step counted the tab then in front, which a question the step
        // brought (its file deleted, closed at No) may have closed after.
        const bool countedClosed = (m_countedPanel && !TabOf(m_countedPanel)) ||
                                   (asked && m_frontBefore && !TabOf(m_frontBefore));
        // The dialog searches the tab in front on every change of its search, and follows the tab
        // in front while the tab it counted is open.
        if (m_searchRan || (m_counted && (front != m_frontBefore || m_switched)))
        {
            // Following the tab in front is a search of it too.
            m_searchRan = m_searchRan || !m_findAll;
            m_counted = front;
            m_counting = front != nullptr;
        }
        else if (!m_counted)
            m_counting = false;
        // The tab it counted closed: the dialog shows no count, or searches the tab in front
        // that took its place, which it then follows.
        const bool blank = m_find->findChild<QLabel*>(QStringLiteral("NumMatchesLabel"))->text().isEmpty();
        if (blank && !m_findAll && (!asked || countedClosed))
        {
            m_counted = nullptr;
            m_counting = false;
        }
        if (!m_counting && !m_findAll && front && !blank)
        {
            m_counted = front;
            m_counting = true;
        }
        m_countedPanel = m_counted.data();
    }
    if (m_searchRan)
    {
        TakeScopeModel();
        m_countScope = m_scope;
    }
    else if (m_countScope.panel == m_scope.panel && !m_scope.known)
        m_countScope.known = false;
    m_searchRan = false;

    if (!m_stepFault.empty())
        return std::exchange(m_stepFault, {});
    if (m_delegate.unexpected)
        return "the editor asked a question the model did not expect";
    if (m_delegate.saveAnswers.size() != int(m_queuedSaveAnswers.size()) ||
        m_delegate.saveAsPaths.size() != int(m_queuedSaveAs.size()) ||
        m_delegate.answers.size() != int(m_queuedClose.size()))
        return "the editor asked other questions than the model (left unasked: save " +
               std::to_string(m_delegate.saveAnswers.size()) + " of the model's " +
               std::to_string(m_queuedSaveAnswers.size()) + ", save as " + std::to_string(m_delegate.saveAsPaths.size()) +
               " of " + std::to_string(m_queuedSaveAs.size()) + ", close " + std::to_string(m_delegate.answers.size()) +
               " of " + std::to_string(m_queuedClose.size()) + ")";
    // A failed save says which file it could not write, and why.
    QStringList said;
    for (const auto& [file, details] : m_delegate.saveErrors)
    {
        said << file;
        if (details.trimmed().isEmpty())
            return "a failed save of " + file.toStdString() + " said nothing of why";
    }
    if (said != m_expectedSaveErrors)
        return "failed saves reported: " + said.join(QLatin1Char(' ')).toStdString() +
               "; the model: " + m_expectedSaveErrors.join(QLatin1Char(' ')).toStdString();
    m_delegate.saveErrors.clear();
    m_expectedSaveErrors.clear();

    if (m_editor->TabCount() != int(m_tabs.size()))
        return "tabs: " + std::to_string(m_editor->TabCount()) + ", the model has " + std::to_string(m_tabs.size());
    auto* tabs = m_editor->findChild<QTabWidget*>();
    // A text whose file is gone stays a changed text once the document takes it for unchanged
    // (an undo back to what was read): a file of the name coming back later holds other bytes.
    for (STab& tab : m_tabs)
    {
        if (m_modifiedBefore.count(tab.panel) && !tab.panel->document()->isModified() && !tab.path.isEmpty() &&
            !m_disk.count(tab.path))
            tab.kept = true;
    }
    m_modifiedBefore.clear();
    for (int i = 0; i < m_editor->TabCount(); ++i)
    {
        CShaderEditPanel* panel = m_editor->GetEditPanelAtIndex(i);
        STab* tab = TabOf(panel);
        if (!tab)
            return "tab " + std::to_string(i) + " is not in the model";
        if (std::string wrong = CheckTab(i, *tab, i == tabs->currentIndex()); !wrong.empty())
            return "tab " + std::to_string(i) + " (" + tabs->tabText(i).toStdString() + "): " + wrong;
        if (panel->document()->isModified())
            m_modifiedBefore.insert(panel);
    }
    // The tab in front is the one the step brought there, or the one that was.
    CShaderEditPanel* shownFront = m_editor->CurrentEditPanel();
    if (m_frontKnown && shownFront != m_front.data())
    {
        int modelFront = -1;
        for (int i = 0; i < m_editor->TabCount(); ++i)
        {
            if (m_editor->GetEditPanelAtIndex(i) == m_front.data())
                modelFront = i;
        }
        return "tab " + std::to_string(m_editor->GetEditPanelIndex()) + " is in front, the model has " +
               (modelFront >= 0 ? "tab " + std::to_string(modelFront) + " (" +
                                      tabs->tabText(modelFront).toStdString() + ")"
                                : std::string("none"));
    }
    m_front = shownFront;
    m_frontKnown = true;
    if (std::string wrong = CheckDisk(); !wrong.empty())
        return wrong;
    if (m_find)
        return CheckCount();
    return {};
}

// The caret and the selection of each tab are the model's; in the tab in front the view shows the
// caret's line once the caret moved or an edit was undone or redone.
std::string CWalk::CheckCaret(STab& tab, bool current)
{
    CShaderEditPanel* panel = tab.panel;
    const QTextCursor caret = panel->textCursor();
    const SSel shown{caret.anchor(), caret.position()};
    if (!tab.selKnown)
    {
        // A move the layout decides (a line up or down, a page): the view tells where it went.
        tab.sel = shown;
        tab.selKnown = true;
    }
    if (shown != tab.sel)
        return "the caret stands at " + std::to_string(shown.second) +
               (shown.first != shown.second ? " selecting from " + std::to_string(shown.first)
                                            : std::string(", nothing selected")) +
               "; the model has it at " + std::to_string(tab.sel.second) +
               (tab.sel.first != tab.sel.second ? " selecting from " + std::to_string(tab.sel.first)
                                                : std::string(", nothing selected"));
    if (!current)
        return {};
    const auto before = m_selBefore.find(panel);
    if (m_viewStays)
        tab.seeCaret = false;
    else if (m_viewKept)
    {
    }
    else if (m_undone || before == m_selBefore.end() || before->second != tab.sel)
        tab.seeCaret = true;
    if (!tab.seeCaret)
        return {};
    const QRect rect = panel->cursorRect();
    const int middle = rect.center().y();
    if (middle < 0 || middle >= panel->viewport()->height())
    {
        const int line = tab.text.left(tab.sel.second).count(QLatin1Char('\n')) + 1;
        return "the caret's line " + std::to_string(line) + " is out of view (the first line shown is " +
               std::to_string(panel->cursorForPosition(QPoint(2, 2)).blockNumber() + 1) + ")";
    }
    return {};
}

std::string CWalk::CheckTab(int index, STab& tab, bool current)
{
    CShaderEditPanel* panel = tab.panel;
    if (panel->toPlainText() != tab.text)
        return "holds " + Quoted(panel->toPlainText()) + ", the model " + Quoted(tab.text) +
               Differ(panel->toPlainText(), tab.text);
    const QString title = m_editor->findChild<QTabWidget*>()->tabText(index);
    const bool marked = title.endsWith(QLatin1String(" *"));
    const QString name = marked ? title.chopped(2) : title;
    QString expected = tab.path.isEmpty() ? tab.untitled : QFileInfo(tab.path).fileName();
    if (tab.readOnly)
        expected += QStringLiteral(" (read only)");
    if (name != expected)
        return "its title names " + Quoted(name) + ", not " + Quoted(expected);
    const bool differs = tab.text != tab.base || tab.kept || tab.newShader;
    // A tab whose file changed outside and has not asked yet knows nothing of it.
    if (!tab.unasked)
    {
        if (differs && !marked)
            return "its text is not what was last read or saved, and it shows no mark";
        // Edited back to the text saved, the document still counts its edits as changes.
        if (!differs && marked && !panel->document()->isModified() && !(!tab.path.isEmpty() && !m_disk.count(tab.path)))
            return "marked, though its text is what was last read or saved";
    }
    if (std::string wrong = CheckCaret(tab, current); !wrong.empty())
        return wrong;
    if (panel->font().pointSize() != tab.pointSize)
        return "its text is drawn at " + std::to_string(panel->font().pointSize()) + " points, the zoom gives " +
               std::to_string(tab.pointSize);
    return CheckHighlights(*panel, tab, current);
}

// Every highlight shown stands on a match of the search it belongs to, in the text as it is, and
// every match fully in view of a short line has one.
std::string CWalk::CheckHighlights(CShaderEditPanel& panel, STab& tab, bool current)
{
    const Settings::SEditor& settings = CShaderEditController::GetController()->EditorSettings();
    const QString& text = tab.text;
    std::set<std::pair<int, int>> caretShown;
    std::set<std::pair<int, int>> findShown;
    for (const QTextEdit::ExtraSelection& highlight : panel.extraSelections())
    {
        const std::pair<int, int> at{highlight.cursor.selectionStart(), highlight.cursor.selectionEnd()};
        const QColor colour = highlight.format.background().color();
        if (colour == settings.CursorMatchColour)
            caretShown.insert(at);
        else if (colour == settings.FindResultColour)
            findShown.insert(at);
    }
    auto inView = [&](const std::pair<int, int>& match)
    {
        // A tab behind shows nothing.
        if (!panel.isVisible() || !ShortLine(text, match.first))
            return false;
        bool first = false;
        bool last = false;
        PointOf(&panel, match.first, &first);
        PointOf(&panel, match.second, &last);
        return first && last;
    };
    // The caret's word: in the tab in front only, every match of it in view, and only those.
    const bool word = current && m_caretWord && m_caretPanel == &panel && settings.PerformCursorMatch;
    if (!m_caretWordKnown && current)
    {
        // Named anew by Save As: the word's highlights are not followed until the caret moves.
    }
    else if (!word && !caretShown.empty())
        return std::string(current ? "word highlights with no word under the caret" :
                                     "a tab behind shows the word highlights of a caret") +
               " at " + Span(caretShown.begin()->first, caretShown.begin()->second) + " (" +
               Quoted(text.mid(caretShown.begin()->first, caretShown.begin()->second - caretShown.begin()->first)) +
               ", the caret at " + std::to_string(panel.textCursor().position()) + ")";
    if (word && m_caretWordKnown)
    {
        const auto matches = Matches(text, *m_caretWord, true, true);
        const std::set<std::pair<int, int>> all(matches.begin(), matches.end());
        for (const auto& shown : caretShown)
        {
            if (!all.count(shown))
                return "a word highlight at " + Span(shown.first, shown.second) + " is no match of " +
                       Quoted(*m_caretWord);
        }
        for (const auto& match : matches)
        {
            if (!caretShown.count(match) && inView(match))
                return "the match of the caret's word " + Quoted(*m_caretWord) + " at " +
                       Span(match.first, match.second) + " in view has no highlight";
        }
        if (m_editor->CaretWordMatches() != int(matches.size()))
            return "the caret's word " + Quoted(*m_caretWord) + " counted " +
                   std::to_string(m_editor->CaretWordMatches()) + " times, the text holds " +
                   std::to_string(matches.size());
    }
    // The search of the find dialog: in the tab it counts, or from a Find All on in every tab.
    const SSearch search = CurrentSearch();
    const bool valid = !search.regex || QRegExp(search.what).isValid();
    // No count shown (the tab it counted has closed): no highlights either.
    const bool shown = m_find && !m_find->findChild<QLabel*>(QStringLiteral("NumMatchesLabel"))->text().isEmpty();
    const bool searched = m_find && shown && settings.HighlightFindResults && !search.what.isEmpty() && valid &&
                          (m_findAll || (current && m_counting));
    if (!searched)
    {
        if (!findShown.empty())
            return "a find highlight at " + Span(findShown.begin()->first, findShown.begin()->second) +
                   " with no search of this tab";
        return {};
    }
    auto matches = Matches(text, search.what, search.matchCase, search.whole, search.regex);
    bool complete = true;
    if (search.inSelection)
    {
        if (m_findAll || !m_countScope.known || m_countScope.panel != &panel)
            complete = false;
        else
            matches.erase(std::remove_if(matches.begin(), matches.end(),
                                         [this](const std::pair<int, int>& m)
                                         { return m.first < m_countScope.start || m.second > m_countScope.end; }),
                          matches.end());
    }
    const std::set<std::pair<int, int>> all(matches.begin(), matches.end());
    for (const auto& shown : findShown)
    {
        if (!all.count(shown))
            return "a find highlight at " + Span(shown.first, shown.second) + " (on " +
                   Quoted(text.mid(shown.first, shown.second - shown.first)) + ") is no match of " + Quoted(search.what) +
                   (search.regex ? " (expression)" : "") + (search.matchCase ? " (case)" : "") +
                   (search.whole ? " (whole word)" : "") + (search.inSelection ? " (in selection)" : "");
    }
    if (complete)
    {
        for (const auto& match : matches)
        {
            if (!findShown.count(match) && inView(match))
                return "the match of " + Quoted(search.what) + " at " + Span(match.first, match.second) +
                       " in view has no find highlight (" + std::to_string(findShown.size()) + " shown of " +
                       std::to_string(matches.size()) + ", the count shows " +
                       Quoted(m_find->findChild<QLabel*>(QStringLiteral("NumMatchesLabel"))->text()) +
                       (search.inSelection ? ", the selection searched " + Span(m_countScope.start, m_countScope.end) : "") + ")";
        }
    }
    return {};
}

// The count the dialog shows is that of its search: in the tab in front, or from a Find All on
// until the dialog closes, in every tab.
std::string CWalk::CheckCount()
{
    const QString label = m_find->findChild<QLabel*>(QStringLiteral("NumMatchesLabel"))->text();
    const SSearch search = CurrentSearch();
    // The tab it counted closed: no count, or that of the tab in front once it is searched again.
    const bool counting = m_findAll || m_counting;
    if (!counting && label.isEmpty())
        return {};
    // Nothing to find: nothing counted yet, or none.
    if (m_tabs.empty() || (search.what.isEmpty() && (label.isEmpty() || label == QLatin1String("Matches: 0"))))
        return {};
    if (!m_findAll && !m_counting && label.isEmpty())
        return {};
    if (search.regex && !QRegExp(search.what).isValid())
    {
        if (!label.startsWith(QLatin1String("Invalid regular expression")))
            return "the expression " + Quoted(search.what) + " does not parse, and the count shows " + Quoted(label);
        return {};
    }
    size_t count = 0;
    const STab* front = TabOf(m_editor->CurrentEditPanel());
    for (const STab& tab : m_tabs)
    {
        if (!m_findAll && &tab != front)
            continue;
        auto matches = Matches(tab.text, search.what, search.matchCase, search.whole, search.regex);
        if (search.inSelection)
        {
            if (m_findAll || !m_countScope.known || m_countScope.panel != tab.panel)
                return {};
            matches.erase(std::remove_if(matches.begin(), matches.end(),
                                         [this](const std::pair<int, int>& m)
                                         { return m.first < m_countScope.start || m.second > m_countScope.end; }),
                          matches.end());
        }
        count += matches.size();
    }
    const QString expected = QStringLiteral("Matches: %1").arg(count);
    if (label != expected)
        return "the count shows " + Quoted(label) + ", the text holds " + std::to_string(count) +
               (m_findAll ? " in every tab" : search.inSelection ? " in the selection searched" : " in the tab in front");
    return {};
}

// Each file is what the model says, in the form it had, and nothing else lies in the folder.
std::string CWalk::CheckDisk()
{
    const QStringList names = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
    if (size_t(names.size()) != m_disk.size())
        return "the folder holds " + names.join(QLatin1Char(' ')).toStdString();
    for (const auto& [path, text] : m_disk)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return "missing " + path.toStdString();
        QByteArray bytes = file.readAll();
        const SFileForm form = m_forms.count(path) ? m_forms.at(path) : SFileForm();
        const std::string name = QFileInfo(path).fileName().toStdString();
        if (form.bom != bytes.startsWith("\xEF\xBB\xBF"))
            return "the file " + name + (form.bom ? " lost its byte-order mark" : " gained a byte-order mark");
        if (form.bom)
            bytes.remove(0, 3);
        QString read;
        if (form.latin1)
            read = QString::fromLatin1(bytes);
        else
        {
            QTextCodec::ConverterState state;
            read = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
            if (state.invalidChars)
                return "the file " + name + " is not UTF-8";
        }
        if (form.crlf)
        {
            if (read.count(QStringLiteral("\r\n")) != read.count(QLatin1Char('\n')))
                return "the file " + name + " has lines that lost their CR LF: " +
                       Quoted(QString(read).replace(QLatin1Char('\r'), QStringLiteral("<CR>")));
            read.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        }
        else if (read.contains(QLatin1Char('\r')))
            return "the file " + name + " gained a CR";
        if (read != text)
            return "the file " + name + " holds " + Quoted(read) + ", the model " + Quoted(text);
    }
    return {};
}
} // namespace EditorWalk
