/*
 * Shows shader disassembly in a dock: a finished compile is stored under its shader name and added
 * to a selector, and the selector's index signal looks the text up again and puts it in the view.
 * Storing therefore drives the display through slt_shaderSelectIndexChanged instead of writing to
 * the view itself. The other methods mostly serve the find dialog on that same view, with
 * highlight settings from CShaderEditController and the font from CShaderHighlightController.
 */
#include "shader_editor/ShaderEditASMOutput.h"

#include "compilers/CompileOutput.h"
#include "shader_editor/ShaderEditController.h"
#include "shader_editor/ShaderHighlightController.h"
#include "ui_ASMWidget.h"

#include <QCloseEvent>

CShaderEditASMOutput::CShaderEditASMOutput(QWidget* parent) : QDockWidget(parent)
{
    setObjectName(QStringLiteral("ShaderEditASMOutput"));
    m_ui = new Ui_ASMWidget;
    m_ui->setupUi(this);

    CShaderHighlightController* highlight = CShaderHighlightController::GetController();
    m_ui->OutputTextEdit->setFont(highlight->Font());
    m_ui->OutputTextEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    setFocusProxy(m_ui->OutputTextEdit);

    m_ui->ShaderSelectCombo->hide();
    m_ui->label->hide();
    m_ui->gridLayout->setContentsMargins(0, 0, 0, 6);
    m_ui->gridLayout->setSpacing(0);

    connect(m_ui->ShaderSelectCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CShaderEditASMOutput::slt_shaderSelectIndexChanged);
    connect(highlight, &CShaderHighlightController::FontChanged, this, &CShaderEditASMOutput::OnFontChanged);
    clearDisassembly();
}

CShaderEditASMOutput::~CShaderEditASMOutput()
{
    delete m_ui;
}

void CShaderEditASMOutput::storeFinishedCompile(const CompileOutput& output)
{
    if (output.disassembly.isEmpty())
    {
        close();
        return;
    }
    // The text goes in before the name: adding the first item to an empty combo box makes it
    // current, which runs the slot at once, and the slot must already find the text.
    m_disassemblies.insert(output.shaderName, output.disassembly);
    m_ui->ShaderSelectCombo->addItem(output.shaderName);
    setWindowTitle(output.disassemblyTitle);
}

void CShaderEditASMOutput::clearDisassembly()
{
    // The selector is emptied first because that can fire the slot with index -1, whose lookup of
    // an empty name can write "No text!"; the lines below then wipe it.
    m_ui->ShaderSelectCombo->clear();
    m_ui->OutputTextEdit->clear();
    m_ui->OutputTextEdit->setPlainText(QString());
}

void CShaderEditASMOutput::showJexShaderSelector(bool show)
{
    m_ui->ShaderSelectCombo->setVisible(show);
    m_ui->label->setVisible(show);
    if (show)
    {
        m_ui->gridLayout->setContentsMargins(0, 6, 0, 6);
        m_ui->gridLayout->setSpacing(6);
    }
    else
    {
        m_ui->gridLayout->setContentsMargins(0, 0, 0, 6);
        m_ui->gridLayout->setSpacing(0);
    }
}

void CShaderEditASMOutput::slt_shaderSelectIndexChanged(int iIndex)
{
    const auto found = m_disassemblies.constFind(m_ui->ShaderSelectCombo->itemText(iIndex));
    m_ui->OutputTextEdit->setPlainText(found != m_disassemblies.constEnd() ? *found
                                                                           : QStringLiteral("No text!"));
}

void CShaderEditASMOutput::OnFontChanged(const QFont& Font)
{
    m_ui->OutputTextEdit->setFont(Font);
}

void CShaderEditASMOutput::closeEvent(QCloseEvent* event)
{
    emit closed();
    QDockWidget::closeEvent(event);
}

void CShaderEditASMOutput::SetExtraSelection(const QList<QTextEdit::ExtraSelection>& list)
{
    // With highlighting off the list is ignored and earlier selections stay; ClearExtraSelection
    // removes them whatever the setting.
    if (CShaderEditController::GetController()->EditorSettings().HighlightFindResults)
        m_ui->OutputTextEdit->setExtraSelections(list);
}

void CShaderEditASMOutput::ClearExtraSelection()
{
    m_ui->OutputTextEdit->setExtraSelections({});
}

QPlainTextEdit* CShaderEditASMOutput::RequestTarget()
{
    return m_ui->OutputTextEdit;
}

QTextCharFormat CShaderEditASMOutput::RequestResultFormat()
{
    QTextCharFormat format;
    format.setBackground(QBrush(CShaderEditController::GetController()->EditorSettings().FindResultColour));
    return format;
}

QString CShaderEditASMOutput::InitialQuery()
{
    const QTextCursor cursor = m_ui->OutputTextEdit->textCursor();
    // Qt separates lines in selectedText with U+2029 instead of "\n", so a selection over several
    // lines carries that character into the query.
    return cursor.hasSelection() ? cursor.selectedText() : QString();
}

bool CShaderEditASMOutput::CanReplace()
{
    return false;
}
