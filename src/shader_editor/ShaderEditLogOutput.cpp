#include "shader_editor/ShaderEditLogOutput.h"

#include "compilers/CompileOutput.h"
#include "compilers/KeptOutput.h"
#include "shader_editor/LogTextEdit.h"
#include "shader_editor/OutputHighlighter.h"

#include <QCloseEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QWheelEvent>

#include <algorithm>

namespace
{

// What one result may put into the view: a log from elsewhere than one
// compiler run is cut to what the view can hold, its first lines and its
// last. A compiler run's output, already cut to CKeptOutput::c_compilerBounds,
// fits whole within the first lines and is shown as it is.
constexpr CKeptOutput::SBounds c_shownBounds = {9000, 5 * 512 * 1024, 800, 256 * 1024, 8192};
constexpr CKeptOutput::SBounds c_run = CKeptOutput::c_compilerBounds;
static_assert(c_run.headLines + 1 + c_run.tailLines <= c_shownBounds.headLines &&
                  c_run.headBytes + CKeptOutput::c_longestLeftOutLine + c_run.tailBytes <= c_shownBounds.headBytes &&
                  c_run.lineBytes + CKeptOutput::c_longestCutNote <= c_shownBounds.lineBytes,
              "a compiler run's kept output is shown as it is");
// The heading, the first lines, the "left out" line and the last lines.
static_assert(1 + c_shownBounds.headLines + 1 + c_shownBounds.tailLines <= LogTextEdit::c_maxLines,
              "one result fits in the view");

// One slice of a long log: the view inserts, colours and lays out about this
// much within a few tens of milliseconds.
constexpr int c_sliceLines = 400;
constexpr int c_sliceCharacters = 32 * 1024;

// The end of the slice of text that starts at `from`: after its last line
// feed within the slice's bounds, or where they end when a line is longer.
int SliceEnd(const QString& text, int from)
{
    const int limit = std::min(text.size(), from + c_sliceCharacters);
    if (limit == text.size() && text.size() - from <= c_sliceCharacters &&
        text.midRef(from).count(QLatin1Char('\n')) <= c_sliceLines)
        return text.size();
    int end = from;
    int lines = 0;
    for (int at = from; at < limit && lines < c_sliceLines; ++at)
    {
        if (text.at(at) == QLatin1Char('\n'))
        {
            end = at + 1;
            ++lines;
        }
    }
    if (end > from)
        return end;
    // A surrogate pair stays in one slice.
    return limit < text.size() && text.at(limit - 1).isHighSurrogate() ? limit + 1 : limit;
}

// A place in the document that text going in there leaves in front of it
// (a cursor keeps only its position, not its anchor, on such an insert).
QTextCursor Mark(QTextDocument* document, int at)
{
    QTextCursor mark(document);
    mark.setPosition(at);
    mark.setKeepPositionOnInsert(true);
    return mark;
}

} // namespace

CShaderEditLogOutput::CShaderEditLogOutput(QWidget* parent) : QDockWidget(parent)
{
    setObjectName(QStringLiteral("ShaderEditLogOutput"));
    setWindowTitle(QStringLiteral("Output"));
    m_pLogEdit = new LogTextEdit(this);
    setWidget(m_pLogEdit);
    m_pHighlighter = new COutputHighlighter(this);
    m_pHighlighter->setDocument(m_pLogEdit->document());
    connect(m_pLogEdit, &LogTextEdit::JumpToLine, this, &CShaderEditLogOutput::JumpToLine);
    // The next slice waits for the events that came meanwhile, painting and input among them.
    m_fill.setSingleShot(true);
    m_fill.setInterval(0);
    connect(&m_fill, &QTimer::timeout, this, &CShaderEditLogOutput::ShowSlice);
}

void CShaderEditLogOutput::appendCompileOutput(const CompileOutput& output)
{
    SPending pending;
    pending.heading = output.shaderName;
    // The compiler's lines of a shader read from a file are that file's: the heading says
    // which, or they would be taken for lines of the effect.
    if (!output.sourceFile.isEmpty())
        pending.heading += (pending.heading.isEmpty() ? QString() : QStringLiteral(" ")) + QLatin1Char('(') +
                           output.sourceFile + QLatin1Char(')');
    // An inline shader's compiler counted the lines of the shader alone; the user reads the
    // effect's, as its tab marks them.
    pending.text = LogTextEdit::FileLines(CKeptOutput::Keep(output.log, c_shownBounds), output.firstLine);
    m_pending.push_back(std::move(pending));
    // Results come in order: this one waits for those still filling in.
    if (m_pending.size() == 1)
        ShowSlice();
    m_pLogEdit->setSpinnerActive(false);
}

void CShaderEditLogOutput::ShowSlice()
{
    if (m_pending.empty())
        return;
    SPending& pending = m_pending.front();
    // The user may have clicked, dragged or selected all between two slices:
    // the view's cursor is theirs, and what goes in must neither land there nor
    // carry along an end of their selection that lies at the log's end.
    const QTextCursor users = m_pLogEdit->textCursor();
    const QTextCursor anchor = Mark(m_pLogEdit->document(), users.anchor());
    const QTextCursor position = Mark(m_pLogEdit->document(), users.position());
    // The shader name comes from the effect text, so it is escaped before it
    // becomes rich text: a name such as "a<b" must show as written.
    if (!pending.heading.isEmpty())
    {
        // The heading goes in at the end whatever the cursor, and brings the view
        // to the end when it was there.
        m_pLogEdit->append(QStringLiteral("<i><b>") + pending.heading.toHtmlEscaped() +
                           QStringLiteral("</b></i><br>"));
        pending.heading.clear();
    }
    const int end = SliceEnd(pending.text, pending.shown);
    QTextCursor atEnd(m_pLogEdit->document());
    atEnd.movePosition(QTextCursor::End);
    atEnd.insertText(pending.shown == 0 && end == pending.text.size()
                         ? pending.text
                         : pending.text.mid(pending.shown, end - pending.shown));
    pending.shown = end;
    KeepCursor(anchor.position(), position.position());
    if (pending.shown >= pending.text.size())
        m_pending.pop_front();
    if (!m_pending.empty())
        m_fill.start();
}

void CShaderEditLogOutput::KeepCursor(int anchor, int position)
{
    const QTextCursor now = m_pLogEdit->textCursor();
    if (now.anchor() == anchor && now.position() == position)
        return;
    QTextCursor users(m_pLogEdit->document());
    users.setPosition(anchor);
    users.setPosition(position, QTextCursor::KeepAnchor);
    // Setting the cursor scrolls it into view; the user may be reading elsewhere.
    QScrollBar* vertical = m_pLogEdit->verticalScrollBar();
    QScrollBar* horizontal = m_pLogEdit->horizontalScrollBar();
    const int top = vertical->value();
    const int left = horizontal->value();
    m_pLogEdit->setTextCursor(users);
    vertical->setValue(top);
    horizontal->setValue(left);
}

void CShaderEditLogOutput::clearCompileOutput()
{
    m_pending.clear();
    m_fill.stop();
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
