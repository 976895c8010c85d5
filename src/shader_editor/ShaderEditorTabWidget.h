#pragma once

#include <QTabWidget>

class CShaderEditorTabBar;

/** The editor's tab widget with a CShaderEditorTabBar. */
class CShaderEditorTabWidget : public QTabWidget
{
    Q_OBJECT

public:
    explicit CShaderEditorTabWidget(QWidget* parent = nullptr);

    CShaderEditorTabBar* editorTabBar() const { return m_tabBar; }

signals:
    /** The empty part of the tab bar was double-clicked. */
    void TabBarDoubleClicked();

private slots:
    void OnTabBarDoubleClicked();

private:
    CShaderEditorTabBar* m_tabBar;
};
