#include "shader_editor/FindReplaceDialog.h"

#include "shader_editor/FindReplaceSearch.h"
#include "shader_editor/ShaderEditComponentStrings.h"
#include "ui_FindReplaceDialog.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>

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
    connect(m_ui->findLineEdit, &QLineEdit::textChanged, this,
            static_cast<void (CFindReplaceDialog::*)(QString)>(&CFindReplaceDialog::OnQuickFind));
    connect(m_ui->optMatchCase, &QCheckBox::clicked, this,
            static_cast<void (CFindReplaceDialog::*)()>(&CFindReplaceDialog::OnQuickFind));
    connect(m_ui->optMatchWord, &QCheckBox::clicked, this,
            static_cast<void (CFindReplaceDialog::*)()>(&CFindReplaceDialog::OnQuickFind));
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
        QList<QTextEdit::ExtraSelection> highlights;
        for (const QTextCursor& match : CFindReplaceSearch::CollectMatches(document, text, options))
        {
            QTextEdit::ExtraSelection highlight;
            highlight.cursor = match;
            highlight.format = resultFormat;
            highlights.append(highlight);
        }
        m_delegate->SetExtraSelection(highlights);
        OnFindMatches(highlights.size());
        return !highlights.isEmpty();
    }

    const QTextCursor match = CFindReplaceSearch::FindStep(document, target->textCursor(), text, options);
    if (match.isNull())
        return false;
    target->setTextCursor(match);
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
    if (CFindReplaceSearch::SelectionMatches(selection, text, options))
    {
        selection.insertText(replacement);
        if (cursor.isNull())
            target->setTextCursor(selection);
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
    const int count = CFindReplaceSearch::ReplaceAll(target->textCursor(), text, options, replacement);
    target->viewport()->update();
    QMessageBox::information(
        this, CShaderEditComponentStrings::QtText(CShaderEditComponentStrings::eReplaceAll),
        QStringLiteral("%1 ").arg(count) +
            CShaderEditComponentStrings::QtText(CShaderEditComponentStrings::eOccurencesReplaced),
        QMessageBox::Ok);
}

void CFindReplaceDialog::OnFindMatches(int count)
{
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
    emit findAll(m_ui->findLineEdit->text(), WithOption(eFindQuick));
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
