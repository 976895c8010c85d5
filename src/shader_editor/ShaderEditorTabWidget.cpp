/*
 * Installs a custom tab bar and re-emits its double-click signal.
 */
#include "shader_editor/ShaderEditorTabWidget.h"

#include "shader_editor/ShaderEditorTabBar.h"

CShaderEditorTabWidget::CShaderEditorTabWidget(QWidget* parent)
    : QTabWidget(parent), m_tabBar(new CShaderEditorTabBar(this))
{
    // QTabWidget needs its bar set before any tab is added.
    setTabBar(m_tabBar);
    connect(m_tabBar, &CShaderEditorTabBar::DoubleClicked, this,
            &CShaderEditorTabWidget::OnTabBarDoubleClicked);
}

void CShaderEditorTabWidget::OnTabBarDoubleClicked()
{
    emit TabBarDoubleClicked();
}
