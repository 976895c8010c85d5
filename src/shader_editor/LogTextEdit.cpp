#include "shader_editor/LogTextEdit.h"

#include "gui_common/LoadingSpinner.h"
#include "shader_editor/ShaderEditController.h"

#include <QFont>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>

#include <limits>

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

namespace
{
const QRegularExpression& CompilerForm()
{
    static const QRegularExpression form(QStringLiteral("(ERROR|WARNING): (\\d+):(\\d+)[^\\n]*"));
    return form;
}

const QRegularExpression& PositionForm()
{
    static const QRegularExpression form(QStringLiteral("(\\d+):(\\d+): (error|warning):"));
    return form;
}

// Moves the line number the match captured in `group` on by `by`, in `text`, the line the match
// was made on (`shift`: what earlier moves of the same line added to its length).
void MoveLine(QString& text, const QRegularExpressionMatch& match, int group, int by, int& shift)
{
    bool ok = false;
    const qulonglong number = match.captured(group).toULongLong(&ok);
    if (!ok || number > std::numeric_limits<qulonglong>::max() - qulonglong(by))
        return;
    const QString moved = QString::number(number + qulonglong(by));
    text.replace(match.capturedStart(group) + shift, match.capturedLength(group), moved);
    shift += moved.size() - match.capturedLength(group);
}
} // namespace

QString LogTextEdit::FileLines(const QString& log, int by)
{
    if (by <= 0)
        return log;
    QStringList lines = log.split(QLatin1Char('\n'));
    for (QString& line : lines)
    {
        // The same rule as a jump's: the compiler's form names one line, at its first place.
        int shift = 0;
        const QString read = line;
        const QRegularExpressionMatch match = CompilerForm().match(read);
        if (match.hasMatch())
        {
            MoveLine(line, match, 3, by, shift);
            continue;
        }
        QRegularExpressionMatchIterator it = PositionForm().globalMatch(read);
        while (it.hasNext())
            MoveLine(line, it.next(), 1, by, shift);
    }
    return lines.join(QLatin1Char('\n'));
}

bool LogTextEdit::JumpTarget(const QString& line, int* lineNumber, int* column)
{
    const QRegularExpressionMatch match = CompilerForm().match(line);
    if (match.hasMatch())
    {
        *lineNumber = match.captured(3).toInt();
        *column = 0;
        return true;
    }

    // The leftmost match starts at the first digit of its number, so every
    // match holds whole numbers; the line's last position wins.
    QRegularExpressionMatchIterator it = PositionForm().globalMatch(line);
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
