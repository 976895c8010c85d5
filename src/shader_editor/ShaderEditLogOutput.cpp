#include "shader_editor/ShaderEditLogOutput.h"

#include "compilers/CompileOutput.h"
#include "compilers/KeptOutput.h"
#include "shader_editor/LogTextEdit.h"
#include "shader_editor/OutputHighlighter.h"

#include <QCloseEvent>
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
    pending.text = CKeptOutput::Keep(output.log, c_shownBounds);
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
    // The shader name comes from the effect text, so it is escaped before it
    // becomes rich text: a name such as "a<b" must show as written.
    if (!pending.heading.isEmpty())
    {
        m_pLogEdit->append(QStringLiteral("<i><b>") + pending.heading.toHtmlEscaped() +
                           QStringLiteral("</b></i><br>"));
        pending.heading.clear();
    }
    const int end = SliceEnd(pending.text, pending.shown);
    m_pLogEdit->insertPlainText(pending.shown == 0 && end == pending.text.size()
                                    ? pending.text
                                    : pending.text.mid(pending.shown, end - pending.shown));
    pending.shown = end;
    if (pending.shown >= pending.text.size())
        m_pending.pop_front();
    if (!m_pending.empty())
        m_fill.start();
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
