#include "shader_editor/LogTextEdit.h"

#include "gui_common/LoadingSpinner.h"
#include "shader_editor/ShaderEditController.h"

#include <QFont>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>

LogTextEdit::LogTextEdit(QWidget* parent) : QTextEdit(parent)
{
    CShaderEditController* controller = CShaderEditController::GetController();
    setEnableOutputWordWrapState(controller->EditorSettings().EnableOutputWordWrap);
    setReadOnly(true);
    // A program left open all day must not hold every line it was ever shown.
    document()->setMaximumBlockCount(c_maxLines);

    m_pSpinner = new LoadingSpinner(parent);
    m_pSpinner->stop();
    m_pSpinner->hide();

    QFont font(QStringLiteral("Menlo"));
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(controller->CompilerSettings().OutputFontSize);
    setFont(font);

    connect(controller, &CShaderEditController::enableOutputWordWrapStateChanged, this,
            &LogTextEdit::setEnableOutputWordWrapState);
}

void LogTextEdit::setEnableOutputWordWrapState(bool state)
{
    setLineWrapMode(state ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}

void LogTextEdit::setSpinnerActive(bool active)
{
    if (active)
    {
        m_pSpinner->setGeometry(geometry());
        m_pSpinner->start();
        m_pSpinner->show();
        m_pSpinner->raise();
    }
    else
    {
        m_pSpinner->stop();
        m_pSpinner->hide();
    }
}

bool LogTextEdit::JumpTarget(const QString& line, int* lineNumber, int* column)
{
    static const QRegularExpression compilerForm(QStringLiteral("(ERROR|WARNING): (\\d+):(\\d+)[^\\n]*"));
    const QRegularExpressionMatch match = compilerForm.match(line);
    if (match.hasMatch())
    {
        *lineNumber = match.captured(3).toInt();
        *column = 0;
        return true;
    }

    // The leftmost match starts at the first digit of its number, so every
    // match holds whole numbers; the line's last position wins.
    static const QRegularExpression positionForm(QStringLiteral("(\\d+):(\\d+): (error|warning):"));
    QRegularExpressionMatchIterator it = positionForm.globalMatch(line);
    QRegularExpressionMatch last;
    while (it.hasNext())
        last = it.next();
    if (!last.hasMatch())
        return false;
    bool lineOk = false;
    bool columnOk = false;
    const int foundLine = last.captured(1).toInt(&lineOk);
    const int foundColumn = last.captured(2).toInt(&columnOk);
    if (!lineOk || !columnOk)
        return false; // a number too long for an int names no line of a file
    *lineNumber = foundLine;
    *column = (foundColumn == 0 ? 1 : foundColumn) - 1;
    return true;
}

void LogTextEdit::mouseDoubleClickEvent(QMouseEvent*)
{
    // The first click of the double click put the cursor on the line under the pointer.
    int line = 0;
    int column = 0;
    if (JumpTarget(textCursor().block().text(), &line, &column))
        emit JumpToLine(line, column);
}
