#pragma once

#include "panels/ITaskList.h"
#include "panels/TaskListItem.h"

#include <QVector>
#include <QWidget>

class QTableWidget;
class QResizeEvent;

/**
 * The panel of loader, effect and compiler messages: one row per message with the kind's
 * icon, the description, the file (shortened to fit its column) and the line. Rows only grow
 * at the end until ClearAllItems().
 */
class CTaskList : public QWidget, public ITaskList
{
    Q_OBJECT

public:
    explicit CTaskList(QWidget* parent = nullptr);

    void CreateUI();
    void ConnectUI();

    void AddItem(TaskListItem item);
    void AddItem(const QString& text, TaskListType::EType kind) override;
    void AddItem(const QString& text, const QString& file, int line, TaskListType::EType kind) override;
    /** One row per line of a GLSL compiler or JEX effect-parser log. */
    void AddItemParseJEXString(const QString& log, const QString& file) override;
    /** One row per line of an HLSL-style log. */
    void AddItemParseMSFXString(const QString& log, const QString& file) override;
    void ClearAllItems() override;
    /** Re-shortens every row's file cell to the file column's width. */
    void UpdateFileNames();
    /** Width of the vertical scroll bar plus 2. */
    int WidgetExtraSize() const;
    void DoResize(int width);

    const QVector<TaskListItem>& Items() const { return m_items; }
    QTableWidget* Table() const { return m_table; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void OnSectionResized(int iIndex, int iOld, int iNew);

private:
    QVector<TaskListItem> m_items;
    QTableWidget* m_table = nullptr;
};
