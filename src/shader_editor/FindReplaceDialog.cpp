#include "shader_editor/FindReplaceDialog.h"

#include "shader_editor/ShaderEditComponentStrings.h"
#include "ui_FindReplaceDialog.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>

namespace
{
bool SameSelection(const QTextCursor& a, const QTextCursor& b)
{
    return !a.isNull() && !b.isNull() && a.document() == b.document() &&
           a.selectionStart() == b.selectionStart() && a.selectionEnd() == b.selectionEnd();
}
} // namespace

CFindReplaceDialog::CFindReplaceDialog(QWidget* parent, const FindOptFlags& options)
    : QDialog(parent), m_ui(new Ui_FindReplaceDialog)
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

    adjustSize();
}

CFindReplaceDialog::~CFindReplaceDialog()
{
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
    QTextCursor unused;
    DoFind(text, options, unused);
}

void CFindReplaceDialog::TakeScope(const QPlainTextEdit& target)
{
    SetScope(*target.document(), SFindRange::Of(target.textCursor()));
    m_placed = QTextCursor();
}

void CFindReplaceDialog::SetScope(QTextDocument& document, const SFindRange& range)
{
    m_scope = QTextCursor(&document);
    m_scope.setPosition(range.start);
    m_scope.setPosition(range.end, QTextCursor::KeepAnchor);
}

SFindRange CFindReplaceDialog::SearchRange(const QPlainTextEdit& target, const FindOptFlags& options)
{
    if (!HasOption(options, eFindInSelection))
        return SFindRange::Whole(*target.document());
    // A selection that is neither the scope nor a match the dialog selected
    // was made by the user: the search begins anew there.
    const QTextCursor current = target.textCursor();
    if (!SameSelection(current, m_scope) && !SameSelection(current, m_placed))
        TakeScope(target);
    return SFindRange::Of(m_scope);
}

void CFindReplaceDialog::Place(QPlainTextEdit& target, const QTextCursor& selection)
{
    target.setTextCursor(selection);
    m_placed = selection;
}

bool CFindReplaceDialog::DoFind(const QString& text, const FindOptFlags& options, QTextCursor& cursor)
{
    Q_UNUSED(cursor);
    if (!m_delegate)
        return false;
    QPlainTextEdit* target = m_delegate->RequestTarget();
    m_delegate->ProcessText(text);
    if (!target)
        return false;

    const QTextCharFormat resultFormat = m_delegate->RequestResultFormat();
    const QTextDocument& document = *target->document();

    if (HasOption(options, eFindQuick))
    {
        const QList<QTextEdit::ExtraSelection> highlights = CFindReplaceSearch::Highlights(
            CFindReplaceSearch::CollectMatches(document, text, options, SearchRange(*target, options)),
            resultFormat);
        m_delegate->SetExtraSelection(highlights);
        OnFindMatches(highlights.size());
        return !highlights.isEmpty();
    }

    QTextCursor match;
    if (HasOption(options, eFindInSelection))
    {
        const SFindRange range = SearchRange(*target, options);
        const QTextCursor current = target->textCursor();
        const bool backward = HasOption(options, eFindBackward);
        // From a match the dialog selected in the range, on past it; from the
        // user's selection, at its start (or its end going backward).
        int from = backward ? range.end : range.start;
        if (SameSelection(current, m_placed) && range.Holds(current))
            from = backward ? current.selectionStart() : current.selectionEnd();
        match = CFindReplaceSearch::FindStepInRange(document, range, from, text, options);
    }
    else
    {
        match = CFindReplaceSearch::FindStep(document, target->textCursor(), text, options);
    }
    if (match.isNull())
        return false;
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
    SFindRange scope = SFindRange::Of(m_scope);
    const bool inScope =
        !m_scope.isNull() && m_scope.document() == selection.document() && scope.Holds(selection);
    CFindReplaceSearch::Replace(selection, replacement, scope);
    // The edit itself would move a scope end that touches the match the wrong way.
    if (inScope)
        SetScope(*selection.document(), scope);
    if (cursor.isNull())
        Place(*target, selection);
    Refresh();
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
    m_delegate->ClearExtraSelection();
    int count = 0;
    if (HasOption(options, eFindInSelection))
    {
        SFindRange range = SearchRange(*target, options);
        count = CFindReplaceSearch::ReplaceAll(document, text, options, replacement, range);
        SetScope(document, range);
        // The user's selection stays selected, over the replaced text.
        target->setTextCursor(m_scope);
        m_placed = QTextCursor();
    }
    else
    {
        count = CFindReplaceSearch::ReplaceAll(document, text, options, replacement);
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
    m_findAll = true;
    Refresh();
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
        const QString query = m_delegate->InitialQuery();
        if (!query.isEmpty())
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
