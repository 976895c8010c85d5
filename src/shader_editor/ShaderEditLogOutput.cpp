#include "shader_editor/ShaderEditLogOutput.h"

#include "compilers/CompileOutput.h"
#include "shader_editor/LogTextEdit.h"
#include "shader_editor/OutputHighlighter.h"

#include <QCloseEvent>
#include <QTextCursor>
#include <QWheelEvent>

CShaderEditLogOutput::CShaderEditLogOutput(QWidget* parent) : QDockWidget(parent)
{
    setObjectName(QStringLiteral("ShaderEditLogOutput"));
    setWindowTitle(QStringLiteral("Output"));
    m_pLogEdit = new LogTextEdit(this);
    setWidget(m_pLogEdit);
    m_pHighlighter = new COutputHighlighter(this);
    m_pHighlighter->setDocument(m_pLogEdit->document());
    connect(m_pLogEdit, &LogTextEdit::JumpToLine, this, &CShaderEditLogOutput::JumpToLine);
}

void CShaderEditLogOutput::appendCompileOutput(const CompileOutput& output)
{
    // The shader name comes from the effect text, so it is escaped before it
    // becomes rich text: a name such as "a<b" must show as written.
    if (!output.shaderName.isEmpty())
        m_pLogEdit->append(QStringLiteral("<i><b>") + output.shaderName.toHtmlEscaped() +
                           QStringLiteral("</b></i><br>"));
    m_pLogEdit->insertPlainText(output.log);
    m_pLogEdit->setSpinnerActive(false);
}

void CShaderEditLogOutput::clearCompileOutput()
{
    m_pLogEdit->clear();
}

void CShaderEditLogOutput::OnCompileStart()
{
    m_pLogEdit->setSpinnerActive(true);
}

void CShaderEditLogOutput::OnCompileEnd()
{
    m_pLogEdit->setSpinnerActive(false);
}

void CShaderEditLogOutput::wheelEvent(QWheelEvent* event)
{
    // The view scrolls itself; a wheel over the dock's own frame goes nowhere.
    event->accept();
}

void CShaderEditLogOutput::closeEvent(QCloseEvent* event)
{
    emit closed();
    QDockWidget::closeEvent(event);
}
