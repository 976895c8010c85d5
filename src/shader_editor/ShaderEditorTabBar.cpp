/*
 * Turns double clicks outside the tabs into a signal.
 */
#include "shader_editor/ShaderEditorTabBar.h"

#include <QMouseEvent>

CShaderEditorTabBar::CShaderEditorTabBar(QWidget* parent) : QTabBar(parent) {}

void CShaderEditorTabBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    // tabAt returns -1 when no tab is hit.
    if (tabAt(event->pos()) < 0)
    {
        emit DoubleClicked();
        event->accept();
        return;
    }
    event->ignore();
}
