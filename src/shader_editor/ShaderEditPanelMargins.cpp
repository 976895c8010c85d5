// The two margins of an editor panel, the compile information they show and
// the panel's three highlight lists.
#include "compilers/CompileOutput.h"
#include "shader_editor/LineNumberArea.h"
#include "shader_editor/ShaderEditPanel.h"

#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>

#include <algorithm>
#include <cmath>
#include <utility>

// The resource tree lives in a static library: register it before the first icon is read.
static bool RegisterEditorResources()
{
    Q_INIT_RESOURCE(ShaderEditComponent);
    return true;
}

namespace
{
const QImage& ErrorIcon()
{
    static const bool registered = RegisterEditorResources();
    Q_UNUSED(registered);
    static const QImage icon(QStringLiteral(":/ShaderEditComponent/Icons/lineerror_9.png"));
    return icon;
}

// The markers' column at the margin's left edge: the 9-pixel icons and a pixel's gap,
// kept free of the line numbers, which are right-aligned beside it.
constexpr int c_markerColumn = 10;

const QImage& WarningIcon()
{
    static const bool registered = RegisterEditorResources();
    Q_UNUSED(registered);
    static const QImage icon(QStringLiteral(":/ShaderEditComponent/Icons/linewarning_9.png"));
    return icon;
}
} // namespace

int CShaderEditPanel::LineNumberAreaWidth()
{
    int blocks = document()->blockCount();
    int digits = 2;
    if (blocks >= 10)
    {
        digits = 1;
        while (blocks > 0)
        {
            ++digits;
            blocks /= 10;
        }
    }
    const float nine = float(fontMetrics().horizontalAdvance(QLatin1Char('9')));
    return int(std::ceil((float(digits) + 0.3f) * nine)) + 3 + c_markerColumn;
}

int CShaderEditPanel::CycleCountAreaWidth()
{
    if (!m_lineCycles.isEmpty())
    {
        int widest = 1;
        for (const int count : m_lineCycles)
        {
            if (count >= 0)
                widest = std::max(widest, QString::number(count).size());
        }
        m_cycleDigits = widest + 1;
    }
    const float nine = float(fontMetrics().horizontalAdvance(QLatin1Char('9')));
    return int(std::ceil((float(m_cycleDigits) + 0.3f) * nine));
}

void CShaderEditPanel::UpdateViewport()
{
    setViewportMargins(LineNumberAreaWidth() + CycleCountAreaWidth(), LongLineNoticeHeight(), 0, 0);
}

void CShaderEditPanel::UpdateLineNumberArea(const QRect& rect, int dy)
{
    if (dy != 0)
    {
        m_pLineNumberArea->scroll(0, dy);
        m_pCycleCountArea->scroll(0, dy);
    }
    else
    {
        m_pLineNumberArea->update(0, rect.y(), m_pLineNumberArea->width(), rect.height());
        m_pCycleCountArea->update(0, rect.y(), m_pCycleCountArea->width(), rect.height());
    }
    UpdateViewport();
}

void CShaderEditPanel::PlaceMargins()
{
    const QRect cr = contentsRect();
    const int lineWidth = LineNumberAreaWidth();
    // The notice of the long lines, when shown, stands above the margins and the text.
    const int notice = LongLineNoticeHeight();
    if (notice > 0)
        m_pLongLineNotice->setGeometry(QRect(cr.left(), cr.top(), cr.width(), notice));
    m_pLineNumberArea->setGeometry(QRect(cr.left(), cr.top() + notice, lineWidth, cr.height() - notice));
    m_pCycleCountArea->setGeometry(
        QRect(cr.left() + lineWidth, cr.top() + notice, CycleCountAreaWidth(), cr.height() - notice));
}

void CShaderEditPanel::resizeEvent(QResizeEvent* event)
{
    // The text view keeps its first line where it was: a view made lower (the window's
    // arrangement changed, its edge dragged, a notice or a scroll bar come into it) would leave
    // the caret's line the user was looking at out of sight. Lines do not wrap, so the caret's
    // box before the resize is where the old view showed it. Only its line counts: in a long
    // line the text view's idea of the caret's column is not where the caret is drawn.
    const auto lineShown = [this](int height)
    {
        const QRect box = cursorRect();
        return box.top() >= 0 && box.bottom() < height;
    };
    const bool caretShown = m_lastViewSize.isValid() && lineShown(m_lastViewSize.height());
    QPlainTextEdit::resizeEvent(event);
    PlaceMargins();
    if (viewport()->size() == m_lastViewSize)
        return;
    m_lastViewSize = viewport()->size();
    if (caretShown && !lineShown(m_lastViewSize.height()))
    {
        ensureCursorVisible();
        KeepLongCaretInView();
    }
}

void CShaderEditPanel::PaintEvent(QPaintEvent* event, EPaintEvent kind)
{
    const int offset = m_defineOverrides.getActiveDefinesCount();
    PlaceMargins();

    QWidget* area = nullptr;
    QColor background;
    switch (kind)
    {
    case LineNumbers:
        area = m_pLineNumberArea;
        background = QColor(Qt::lightGray);
        break;
    case CycleCounts:
        area = m_pCycleCountArea;
        background = QColor(191, 215, 215);
        break;
    }
    if (!area)
        return;

    QPainter painter(area);
    painter.fillRect(event->rect(), background);

    const int fontHeight = fontMetrics().height();
    QTextBlock block = firstVisibleBlock();
    int number = block.blockNumber();
    int top = int(blockBoundingGeometry(block).translated(contentOffset()).top());
    int bottom = top + int(blockBoundingRect(block).height());
    while (block.isValid() && top <= event->rect().bottom())
    {
        if (block.isVisible() && bottom >= event->rect().top())
        {
            const int line = number + 1 + offset;
            QString text;
            if (kind == LineNumbers)
            {
                text = QString::number(line);
                const int y = top + fontHeight / 2 - 4;
                if (m_markedLines.contains(unsigned(line) | CompileOutput::c_errorFlag))
                    painter.drawImage(QPoint(0, y), ErrorIcon());
                else if (m_markedLines.contains(unsigned(line) | CompileOutput::c_warningFlag))
                    painter.drawImage(QPoint(0, y), WarningIcon());
            }
            else
            {
                const auto count = m_lineCycles.constFind(line);
                if (count != m_lineCycles.constEnd() && *count >= 1)
                    text = QString::number(*count);
            }
            painter.setPen(Qt::black);
            // From x -4 to 5 pixels short of the right edge: the digits end 4 pixels inside.
            painter.drawText(QRect(QPoint(-4, top), QPoint(area->width() - 5, top + fontHeight - 1)),
                             Qt::AlignRight, text);
        }
        block = block.next();
        top = bottom;
        bottom = top + int(blockBoundingRect(block).height());
        ++number;
    }
}

void CShaderEditPanel::updateFinishedCompile(const CompileOutput& output)
{
    for (auto it = output.lineCycles.constBegin(); it != output.lineCycles.constEnd(); ++it)
        m_lineCycles.insert(output.firstLine + it.key(), it.value());
    // A mark lands on its own line or nowhere: one beyond the last line the
    // margin numbers (the text's lines after the active defines) is left out.
    const qint64 lastLine =
        std::min<qint64>(qint64(document()->blockCount()) + m_defineOverrides.getActiveDefinesCount(),
                         CompileOutput::c_lineMask);
    for (const unsigned int marked : output.markedLines)
    {
        const qint64 line = qint64(output.firstLine) + CompileOutput::markLine(marked);
        if (line >= 1 && line <= lastLine)
            m_markedLines.insert(unsigned(line) | CompileOutput::markFlag(marked));
    }
    m_pCycleCountArea->update();
    m_pLineNumberArea->update();
    UpdateViewport();
}

void CShaderEditPanel::cleanLineInfo()
{
    m_lineCycles.clear();
    m_markedLines.clear();
    m_pCycleCountArea->update();
    m_pLineNumberArea->update();
    UpdateViewport();
}

void CShaderEditPanel::startLineInfo(qint64 request, uint asker)
{
    m_lineInfoRequest = request;
    m_lineInfoAsker = asker;
    cleanLineInfo();
}

bool CShaderEditPanel::takeLineInfo(qint64 request, uint asker, const CompileOutput& output)
{
    if (request < m_lineInfoRequest)
        return false;
    if (request > m_lineInfoRequest)
        startLineInfo(request, asker);
    updateFinishedCompile(output);
    return true;
}

void CShaderEditPanel::endLineInfo(qint64 request, uint asker)
{
    if (asker == m_lineInfoAsker && m_lineInfoRequest < request)
        startLineInfo(request, asker);
}

void CShaderEditPanel::SetExtraSelection(ESelectionType kind, const QList<QTextEdit::ExtraSelection>& list)
{
    switch (kind)
    {
    case CursorMatch:
        m_cursorMatches = list;
        break;
    case FindResults:
        m_findResults = list;
        break;
    case BraceMatch:
        m_braceMatches = list;
        break;
    }
    // The text control goes through the highlights it holds while it takes the new ones; it
    // must not be handed others meanwhile: those it goes through would be freed under it.
    m_bHighlightsChanged = true;
    if (m_bHandingHighlights)
        return;
    m_bHandingHighlights = true;
    while (std::exchange(m_bHighlightsChanged, false))
        setExtraSelections(m_findResults + m_cursorMatches + m_braceMatches);
    m_bHandingHighlights = false;
}
