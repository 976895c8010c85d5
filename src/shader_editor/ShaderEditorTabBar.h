#pragma once

#include <QTabBar>

/** The editor's tab bar: a double click on its empty part is announced. */
class CShaderEditorTabBar : public QTabBar
{
    Q_OBJECT

public:
    explicit CShaderEditorTabBar(QWidget* parent = nullptr);

signals:
    void DoubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
