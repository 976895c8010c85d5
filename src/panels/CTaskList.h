#pragma once

#include "panels/ITaskList.h"
#include "panels/TaskListItem.h"
#include "engine/TaskListGroups.h"

#include <QFont>
#include <QHash>
#include <QVector>
#include <QWidget>

class QTableWidget;
class QResizeEvent;

/**
 * The panel of loader, effect and compiler messages: one row per message with the kind's
 * icon, the description, the file (shortened to fit its column) and the line. Rows grow at the
 * end until ClearAllItems(), but for those of a group (BeginGroup), which a step says anew in
 * the group's place, the rows around them staying as they are.
 *
 * Adding rows at the end costs in proportion to the rows added, whatever the table holds
 * already (a group's rows said anew also move the rows below them, once per group said: its
 * rows wait until it ends and go in together): a new row's file name is shortened once, when
 * it is added, and every row's only when the file column's width changes. A log's rows go in
 * as one table update.
 *
 * Rows are selected whole, with the mouse or Select All, and Copy puts the selected rows' text
 * on the clipboard (SelectedRowsText).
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
    void BeginGroup(TaskListGroup::EGroup group, const QString& key = QString()) override;
    void EndGroup() override;
    /** Re-shortens every row's file cell to the file column's width (the column's width
     *  changing calls it). */
    void UpdateFileNames();
    /** Width of the vertical scroll bar plus 2. */
    int WidgetExtraSize() const;
    void DoResize(int width);

    const QVector<TaskListItem>& Items() const { return m_items; }
    QTableWidget* Table() const { return m_table; }

    /** The selected rows, top to bottom, one a line: each row's description as its cell holds
     *  it (the kind's prefix and the whole message, its lines joined by spaces and its tabs
     *  made spaces), then its file's full path and its line,
     *  a tab before each; a row without a line, or without file and line, ends earlier. The
     *  table's Copy key puts this on the clipboard. */
    QString SelectedRowsText() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void OnSectionResized(int iIndex, int iOld, int iNew);

private:
    /** One row per item at the end, or kept for the open group's place until it ends. */
    void AddRows(QVector<TaskListItem> items);
    /** One row per item, at the end or in the open group's place, with one table update for
     *  them all. */
    void InsertRows(QVector<TaskListItem> items);
    /** Puts the rows the open group was given in its place, as one batch. */
    void InsertGroupRows();
    /** What the file cell shows of full at the file column's current width. */
    QString ShortFileName(const QString& full);

    QVector<TaskListItem> m_items;
    /** The rows' groups, in step with m_items. */
    CTaskListGroups m_groups;
    /** The rows given since the open group began, not yet in the table. */
    QVector<TaskListItem> m_groupRows;
    /** Shortened names by full path, for m_shortWidth and m_shortFont: the rows of one log
     *  share one file, and a width change reshortens every row. */
    QHash<QString, QString> m_shortNames;
    int m_shortWidth = -1;
    QFont m_shortFont;
    QTableWidget* m_table = nullptr;
};
