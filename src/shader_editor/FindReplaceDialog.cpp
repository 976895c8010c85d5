#include "shader_editor/FindReplaceDialog.h"

#include "shader_editor/ShaderEditComponentStrings.h"
#include "shader_editor/UndoStep.h"
#include "ui_FindReplaceDialog.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include <algorithm>
#include <utility>
#include <QShowEvent>

namespace
{
bool SpansLines(const QString& text)
{
    for (const QChar c : text)
    {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == QLatin1Char('\n') ||
            c == QLatin1Char('\r'))
            return true;
    }
    return false;
}
} // namespace

namespace
{
bool SameSelection(const QTextCursor& a, const QTextCursor& b)
{
    return !a.isNull() && !b.isNull() && a.document() == b.document() &&
           a.selectionStart() == b.selectionStart() && a.selectionEnd() == b.selectionEnd();
}

// Made from its end back to its start: the caret stands at the start.
bool Backward(const QTextCursor& cursor)
{
    return cursor.position() < cursor.anchor();
}
} // namespace

CFindReplaceDialog::CFindReplaceDialog(QWidget* parent, const FindOptFlags& options)
    : QDialog(parent),
      m_search(
          [this](QPlainTextEdit& editor, const QList<QTextEdit::ExtraSelection>& highlights)
          {
              // Stopped, the search leaves the highlights to whoever shows the next ones.
              if (!m_delegate || !m_counted)
                  return;
              if (m_holding)
              {
                  const auto same = std::find_if(m_held.begin(), m_held.end(),
                                                 [&editor](const auto& held) { return held.first == &editor; });
                  if (same != m_held.end())
                      same->second = highlights;
                  else
                      m_held.emplace_back(&editor, highlights);
              }
              else
                  m_delegate->SetExtraSelectionOf(editor, highlights);
          }),
      m_ui(new Ui_FindReplaceDialog)
{
    m_ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // Return in either field runs Next itself; a default button would run a
    // second search (or close the dialog) on the same key press.
    for (QPushButton* button : findChildren<QPushButton*>())
    {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    // Searches run textually unless the regular expression is chosen, so an
    // option set without a method bit (the stored default) shows Textual.
    const bool regularExpression = HasOption(options, eFindRegularExpression);
    m_ui->methodRegEx->setChecked(regularExpression);
    m_ui->methodTextual->setChecked(!regularExpression);
    m_ui->optMatchCase->setChecked(HasOption(options, eFindMatchCase));
    m_ui->optMatchWord->setChecked(HasOption(options, eFindWholeWord));
    m_ui->optWrapAround->setChecked(HasOption(options, eFindWrapAround));

    connect(m_ui->findNext, &QPushButton::clicked, this, &CFindReplaceDialog::OnFindNext);
    connect(m_ui->findPrevious, &QPushButton::clicked, this, &CFindReplaceDialog::OnFindPrev);
    connect(m_ui->replace, &QPushButton::clicked, this, &CFindReplaceDialog::OnReplace);
    connect(m_ui->replaceAll, &QPushButton::clicked, this, &CFindReplaceDialog::OnReplaceAll);
    connect(m_ui->findAll, &QPushButton::clicked, this, &CFindReplaceDialog::onFindAllClicked);
    // Whatever changes what the search finds refreshes the count and the
    // highlights, so they never show a search no longer in effect. Wrap
    // around changes only where a step goes.
    connect(m_ui->findLineEdit, &QLineEdit::textChanged, this, &CFindReplaceDialog::Refresh);
    for (QAbstractButton* option : {static_cast<QAbstractButton*>(m_ui->optMatchCase),
                                    static_cast<QAbstractButton*>(m_ui->optMatchWord),
                                    static_cast<QAbstractButton*>(m_ui->optInSelection),
                                    static_cast<QAbstractButton*>(m_ui->methodRegEx)})
        connect(option, &QAbstractButton::toggled, this, &CFindReplaceDialog::Refresh);
    connect(m_ui->findLineEdit, &QLineEdit::returnPressed, this, &CFindReplaceDialog::OnFindNext);
    connect(m_ui->replaceLineEdit, &QLineEdit::returnPressed, this, &CFindReplaceDialog::OnFindNext);

    connect(&m_search, &CSlicedMatchSearch::Counted, this,
            [this](int count, bool whole)
            {
                if (whole)
                    OnFindMatches(count);
                else
                    ShowCountSoFar(count);
            });
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(0);
    connect(&m_refreshTimer, &QTimer::timeout, this, &CFindReplaceDialog::Refresh);

    adjustSize();
}

CFindReplaceDialog::~CFindReplaceDialog()
{
    // The delegate may be going too: what it shows is its own to clear from here on.
    m_delegate = nullptr;
    StopCount();
    delete m_ui;
}

void CFindReplaceDialog::SetDelegate(IFindReplaceDelagte* pDelegate)
{
    m_delegate = pDelegate;
}

FindOptFlags CFindReplaceDialog::GenerateOptions() const
{
    FindOptFlags options(m_ui->methodRegEx->isChecked() ? eFindRegularExpression : eFindTextual);
    if (m_ui->optMatchCase->isChecked())
        options |= FindOptFlags(eFindMatchCase);
    if (m_ui->optMatchWord->isChecked())
        options |= FindOptFlags(eFindWholeWord);
    if (m_ui->optWrapAround->isChecked())
        options |= FindOptFlags(eFindWrapAround);
    if (m_ui->optInSelection->isChecked())
        options |= FindOptFlags(eFindInSelection);
    return options;
}

void CFindReplaceDialog::SetSliceBudget(qint64 nanoseconds, std::function<qint64()> clock)
{
    m_sliceBudget = std::max<qint64>(1, nanoseconds);
    m_clock = std::move(clock);
    m_search.SetSliceBudget(m_sliceBudget, [this] { return Now(); });
}

bool CFindReplaceDialog::IsCounting() const
{
    return m_receiverCounting || m_search.IsSearching() || m_refreshTimer.isActive();
}

qint64 CFindReplaceDialog::SliceBudget() const
{
    return m_sliceBudget;
}

qint64 CFindReplaceDialog::Now() const
{
    return m_clock ? m_clock() : SteadyNanoseconds();
}

FindOptFlags CFindReplaceDialog::WithOption(unsigned long option) const
{
    return GenerateOptions() | FindOptFlags(option);
}

void CFindReplaceDialog::Refresh()
{
    const QString text = m_ui->findLineEdit->text();
    const FindOptFlags options = WithOption(eFindQuick);
    if (m_findAll && isSignalConnected(QMetaMethod::fromSignal(&CFindReplaceDialog::findAll)))
    {
        StopCount();
        QPlainTextEdit* target = m_delegate ? m_delegate->RequestTarget() : nullptr;
        if (target && HasOption(options, eFindInSelection))
        {
            // The receiver searches each target's own selection: here the user's, not a match
            // the dialog selected.
            SearchRange(*target, options);
            target->setTextCursor(m_scope);
            m_placed = QTextCursor();
        }
        emit findAll(text, options);
        return;
    }
    // The first slice at once: a short text is counted before the key is shown, a long one
    // goes on between events.
    StartCount(text, options);
}

bool CFindReplaceDialog::StartCount(const QString& text, const FindOptFlags& options)
{
    m_refreshTimer.stop();
    if (!m_delegate)
    {
        StopCount();
        return false;
    }
    QPlainTextEdit* target = m_delegate->RequestTarget();
    m_delegate->ProcessText(text);
    if (!target)
    {
        // No text is searched: a count shown would be of one no longer there.
        StopCount();
        m_ui->NumMatchesLabel->clear();
        return false;
    }
    SearchRange(*target, options);
    for (const QMetaObject::Connection& connection : m_following)
        disconnect(connection);
    m_following.clear();
    // The same search of the same target goes on from what it knows.
    m_counted = target;
    m_search.Start({target}, text, options, m_delegate->RequestResultFormat(), m_scope);
    // After the search's own: it has let go of the target before this stops it.
    m_following = {
        connect(target->document(), &QTextDocument::contentsChange, this, &CFindReplaceDialog::OnTextEdited),
        // The tab searched closed, its count is of no text any more: none is shown.
        connect(target, &QObject::destroyed, this,
                [this]
                {
                    // Half destroyed by now: it is neither looked at nor handed anything.
                    m_counted = nullptr;
                    StopCount();
                    m_ui->NumMatchesLabel->clear();
                }),
    };
    return true;
}

void CFindReplaceDialog::StopCount()
{
    m_refreshTimer.stop();
    for (const QMetaObject::Connection& connection : m_following)
        disconnect(connection);
    m_following.clear();
    const QPointer<QPlainTextEdit> searched = m_counted;
    m_counted = nullptr;
    m_search.Stop();
    // The next search shows its highlights in the editor in front, in place of these; one
    // behind it keeps none of a search that ended.
    if (searched && m_delegate && m_delegate->RequestTarget() != searched)
        m_delegate->SetExtraSelectionOf(*searched, {});
}

void CFindReplaceDialog::ShowCountSoFar(int count)
{
    m_ui->NumMatchesLabel->setText(
        CShaderEditComponentStrings::QtText(CShaderEditComponentStrings::eMatches) +
        QStringLiteral(" %1").arg(count) + QChar(0x2026));
}

void CFindReplaceDialog::OnFindMatchesSoFar(int count)
{
    m_receiverCounting = true;
    ShowCountSoFar(count);
}

void CFindReplaceDialog::OnTextEdited()
{
    // The search has already kept what the edit left of its matches and highlights; the target
    // or the user's selection may differ once the edit is done.
    m_refreshTimer.start();
}

void CFindReplaceDialog::TakeScope(const QPlainTextEdit& target)
{
    const QTextCursor selection = target.textCursor();
    SetScope(*target.document(), SFindRange::Of(selection), Backward(selection));
    m_placed = QTextCursor();
}

void CFindReplaceDialog::SetScope(QTextDocument& document, const SFindRange& range, bool backward)
{
    // Given back to the text as its selection, the scope keeps the caret at the end the user left
    // it: flipped, the caret would jump to the other end unasked.
    m_scope = QTextCursor(&document);
    m_scope.setPosition(backward ? range.end : range.start);
    m_scope.setPosition(backward ? range.start : range.end, QTextCursor::KeepAnchor);
}

SFindRange CFindReplaceDialog::SearchRange(const QPlainTextEdit& target, const FindOptFlags& options)
{
    if (!HasOption(options, eFindInSelection))
        return SFindRange::Whole(*target.document());
    // A selection that is neither the scope nor a match the dialog selected
    // was made by the user: the search begins anew there. A scope taken in another tab is none
    // of this one's, whatever the dialog selected here: given to this tab as its selection, it
    // would make the tab's caret one of another text.
    const QTextCursor current = target.textCursor();
    // The same text selected the other way round is the user's too: its direction is kept.
    const bool scopeHere = !m_scope.isNull() && m_scope.document() == target.document();
    const bool sameScope = SameSelection(current, m_scope) && Backward(current) == Backward(m_scope);
    if (!scopeHere || (!sameScope && !IsPlaced(current)))
        TakeScope(target);
    return SFindRange::Of(m_scope);
}

void CFindReplaceDialog::Place(QPlainTextEdit& target, const QTextCursor& selection)
{
    target.setTextCursor(selection);
    m_placed = selection;
    m_placedText = selection.selectedText();
    m_placedEdited = false;
    disconnect(m_placedWatch);
    // A caret the dialog left after a replacement holds no text to tell it by: an edit of the
    // characters at it (typed there, deleted up to it) moves it along with the user's caret, and
    // makes both the user's. A colouring changes as many characters as it leaves: no edit.
    m_placedWatch = connect(selection.document(), &QTextDocument::contentsChange, this,
                            [this](int position, int removed, int added)
                            {
                                if (!m_ownEdit && removed != added && !m_placed.isNull() &&
                                    position <= m_placed.selectionEnd() &&
                                    position + added >= m_placed.selectionStart())
                                    m_placedEdited = true;
                            });
}

bool CFindReplaceDialog::IsPlaced(const QTextCursor& current) const
{
    // A match cut or typed over leaves the dialog's cursor as a caret where it stood, and the
    // user's caret there (or a selection made over what an edit left) is the user's, not a match
    // the dialog selected: taken for one, it would keep the searches to a scope the user no
    // longer sees.
    return SameSelection(current, m_placed) && m_placed.selectedText() == m_placedText && !m_placedEdited;
}

bool CFindReplaceDialog::DoFind(const QString& text, const FindOptFlags& options, QTextCursor& cursor)
{
    Q_UNUSED(cursor);
    if (!m_delegate)
        return false;
    if (HasOption(options, eFindQuick))
    {
        if (!StartCount(text, options))
            return false;
        m_search.Finish();
        return m_search.Count() > 0;
    }
    QPlainTextEdit* target = m_delegate->RequestTarget();
    m_delegate->ProcessText(text);
    if (!target)
        return false;

    const QTextDocument& document = *target->document();
    QTextCursor match;
    if (HasOption(options, eFindInSelection))
    {
        const SFindRange range = SearchRange(*target, options);
        const QTextCursor current = target->textCursor();
        const bool backward = HasOption(options, eFindBackward);
        // From a match the dialog selected in the range, on past it; from the
        // user's selection, at its start (or its end going backward).
        int from = backward ? range.end : range.start;
        if (IsPlaced(current) && range.Holds(current))
            from = backward ? current.selectionStart() : current.selectionEnd();
        match = CFindReplaceSearch::FindStepInRange(document, range, from, text, options);
    }
    else
    {
        match = CFindReplaceSearch::FindStep(document, target->textCursor(), text, options);
    }
    if (match.isNull())
        return false;
    // A match of the whole text is no step within the selection searched before: In selection
    // turned on afterwards keeps to what is selected then, not to a selection no longer shown.
    if (!HasOption(options, eFindInSelection))
        m_scope = QTextCursor();
    Place(*target, match);
    return true;
}

void CFindReplaceDialog::DoReplace(const QString& text, const FindOptFlags& options,
                                   const QString& replacement, QTextCursor& cursor)
{
    if (!m_delegate)
        return;
    QPlainTextEdit* target = m_delegate->RequestTarget();
    if (!target)
        return;
    QTextCursor selection = cursor.isNull() ? target->textCursor() : cursor;
    // Only a found match is replaced, not whatever the user happens to have selected.
    if (!CFindReplaceSearch::SelectionMatches(selection, text, options) ||
        !SearchRange(*target, options).Holds(selection))
        return;
    ReplaceAndRefresh(
        [&]
        {
            SFindRange scope = SFindRange::Of(m_scope);
            const bool inScope =
                !m_scope.isNull() && m_scope.document() == selection.document() && scope.Holds(selection);
            const bool backward = Backward(m_scope);
            CUndoStep step(*target);
            CFindReplaceSearch::Replace(selection, replacement, scope);
            step.Close();
            // The edit itself would move a scope end that touches the match the wrong way.
            if (inScope)
                SetScope(*selection.document(), scope, backward);
            if (cursor.isNull())
                Place(*target, selection);
            Refresh();
        });
}

void CFindReplaceDialog::ReplaceAndRefresh(const std::function<void()>& replace)
{
    // Nothing is painted in between: the target is handed only the last of the highlights the
    // edit and the search again give.
    m_holding = true;
    m_held.clear();
    replace();
    m_holding = false;
    // Each list is cursors of its own editor's text: it goes to that editor, never another.
    const auto held = std::exchange(m_held, {});
    for (const auto& [editor, highlights] : held)
    {
        if (editor && m_delegate)
            m_delegate->SetExtraSelectionOf(*editor, highlights);
    }
}

void CFindReplaceDialog::DoReplaceAll(const QString& text, const FindOptFlags& options,
                                      const QString& replacement)
{
    if (!m_delegate)
        return;
    QPlainTextEdit* target = m_delegate->RequestTarget();
    if (!target)
        return;
    QTextDocument& document = *target->document();
    // Each highlight is a cursor the document moves on every edit: kept over thousands of
    // replacements they would hold the window for minutes. The refresh below shows them anew.
    StopCount();
    m_delegate->ClearExtraSelection();
    int count = 0;
    {
        CUndoStep step(*target);
        if (HasOption(options, eFindInSelection))
        {
            SFindRange range = SearchRange(*target, options);
            const bool backward = Backward(m_scope);
            count = CFindReplaceSearch::ReplaceAll(document, text, options, replacement, range);
            step.Close();
            SetScope(document, range, backward);
            // The user's selection stays selected, over the replaced text.
            target->setTextCursor(m_scope);
            m_placed = QTextCursor();
        }
        else
        {
            // Its own edits leave a match the dialog selected its own, wherever they move it.
            m_ownEdit = true;
            count = CFindReplaceSearch::ReplaceAll(document, text, options, replacement);
            m_ownEdit = false;
        }
    }
    Refresh();
    target->viewport()->update();
    QMessageBox::information(
        this, CShaderEditComponentStrings::QtText(CShaderEditComponentStrings::eReplaceAll),
        QStringLiteral("%1 ").arg(count) +
            CShaderEditComponentStrings::QtText(CShaderEditComponentStrings::eOccurencesReplaced),
        QMessageBox::Ok);
}

void CFindReplaceDialog::OnFindMatches(int count)
{
    m_receiverCounting = false;
    // A pattern that does not parse was never searched for: a count of 0 would hide why.
    const QRegExp pattern = CFindReplaceSearch::Expression(m_ui->findLineEdit->text(), GenerateOptions());
    if (m_ui->methodRegEx->isChecked() && !pattern.isValid())
    {
        m_ui->NumMatchesLabel->setText(tr("Invalid regular expression: %1").arg(pattern.errorString()));
        return;
    }
    m_ui->NumMatchesLabel->setText(
        CShaderEditComponentStrings::QtText(CShaderEditComponentStrings::eMatches) +
        QStringLiteral(" %1").arg(count));
}

void CFindReplaceDialog::OnQuickFind(QString str)
{
    QTextCursor cursor;
    DoFind(str, WithOption(eFindQuick), cursor);
}

void CFindReplaceDialog::OnQuickFind()
{
    OnQuickFind(m_ui->findLineEdit->text());
}

void CFindReplaceDialog::OnFindNext()
{
    QTextCursor cursor;
    DoFind(m_ui->findLineEdit->text(), WithOption(eFindForward), cursor);
}

void CFindReplaceDialog::OnFindPrev()
{
    QTextCursor cursor;
    DoFind(m_ui->findLineEdit->text(), WithOption(eFindBackward), cursor);
}

void CFindReplaceDialog::onFindAllClicked()
{
    // Asked for in so many words: searched and shown anew, not only followed on.
    StopCount();
    m_findAll = true;
    Refresh();
}

void CFindReplaceDialog::OnTargetChanged()
{
    if (m_findAll || !m_counted || !m_delegate || m_delegate->RequestTarget() == m_counted)
        return;
    m_refreshTimer.start();
}

void CFindReplaceDialog::OnReplace()
{
    QTextCursor cursor;
    DoReplace(m_ui->findLineEdit->text(), WithOption(eFindForward), m_ui->replaceLineEdit->text(), cursor);
    OnFindNext();
}

void CFindReplaceDialog::OnReplaceAll()
{
    DoReplaceAll(m_ui->findLineEdit->text(), WithOption(eFindForward), m_ui->replaceLineEdit->text());
}

void CFindReplaceDialog::closeEvent(QCloseEvent* event)
{
    StopCount();
    m_receiverCounting = false;
    if (m_delegate)
        m_delegate->ClearExtraSelection();
    emit Closed();
    QDialog::closeEvent(event);
}

void CFindReplaceDialog::showEvent(QShowEvent* event)
{
    m_ui->findLineEdit->setFocus();
    if (m_delegate)
    {
        if (const QPlainTextEdit* target = m_delegate->RequestTarget())
            TakeScope(*target);
        // A selection of several lines is no text a match can be (a match lies within a line),
        // and one longer than the field holds would be searched cut short: the field keeps what
        // it had, and the selection is what In selection searches.
        const QString query = m_delegate->InitialQuery();
        if (!query.isEmpty() && !SpansLines(query) && query.size() <= m_ui->findLineEdit->maxLength())
            m_ui->findLineEdit->setText(query);
        const bool canReplace = m_delegate->CanReplace();
        m_ui->replace->setEnabled(canReplace);
        m_ui->replaceAll->setEnabled(canReplace);
    }
    m_ui->findLineEdit->selectAll();
    QDialog::showEvent(event);
}

void CFindReplaceDialog::done(int r)
{
    QDialog::done(r);
    close();
}
