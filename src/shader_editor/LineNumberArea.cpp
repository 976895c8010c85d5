/*
 * Leaves a margin's width and painting to its panel, by the kind given at construction.
 */
#include "shader_editor/LineNumberArea.h"

CLineNumberArea::CLineNumberArea(CShaderEditPanel* panel, CShaderEditPanel::EPaintEvent kind)
    : QWidget(panel), m_pPanel(panel), m_kind(kind)
{
}

QSize CLineNumberArea::sizeHint() const
{
    switch (m_kind)
    {
    case CShaderEditPanel::LineNumbers:
        return QSize(m_pPanel->LineNumberAreaWidth(), 0);
    case CShaderEditPanel::CycleCounts:
        return QSize(m_pPanel->CycleCountAreaWidth(), 0);
    }
    // A kind with no case above asks for no room at all.
    return QSize(0, 0);
}

void CLineNumberArea::paintEvent(QPaintEvent* event)
{
    m_pPanel->PaintEvent(event, m_kind);
}
