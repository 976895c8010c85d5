#include "panels/CTaskList.h"

#include "gui_common/SharedIcon.h"

#include "panels/TaskListDescriptionDelegate.h"
#include "panels/TaskListParse.h"

#include <QClipboard>
#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStringList>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace
{
enum EColumn
{
    eColIcon = 0,
    eColDescription = 1,
    eColFile = 2,
    eColLine = 3,
    eColCount = 4,
};

const char* IconFor(TaskListType::EType kind)
{
    switch (kind)
    {
    case TaskListType::eError:
        return ":/MOXKalmir/Icons/Error_16.png";
    case TaskListType::eWarning:
        return ":/MOXKalmir/Icons/Warning_16.png";
    case TaskListType::eMaterial:
        return ":/MOXKalmir/Icons/Material_16.png";
    case TaskListType::eInformation:
        return ":/MOXKalmir/Icons/Info_16.png";
    }
    return nullptr;
}

QString PrefixFor(TaskListType::EType kind)
{
    switch (kind)
    {
    case TaskListType::eError:
        return QStringLiteral("Error: ");
    case TaskListType::eWarning:
        return QStringLiteral("Warning: ");
    default:
        return QString();
    }
}

QTableWidgetItem* NewCell(const QString& text = QString(), int type = QTableWidgetItem::Type)
{
    auto* cell = new QTableWidgetItem(text, type);
    cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return cell;
}
} // namespace

CTaskList::CTaskList(QWidget* parent) : QWidget(parent)
{
    CreateUI();
    ConnectUI();
}

void CTaskList::CreateUI()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_table = new QTableWidget(0, eColCount, this);
    m_table->setHorizontalHeaderLabels(
        {QString(), QStringLiteral("Description"), QStringLiteral("File"), QStringLiteral("Line")});
    m_table->verticalHeader()->hide();
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A message is copied by its row: a cell alone would leave out the rest of what it says.
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->installEventFilter(this);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setTextElideMode(Qt::ElideMiddle);
    // A wrapped cell shows its first line only, cut after it: a file's name too long for its
    // column would show as ".../…", the name gone. Every cell is one line, cut in the middle,
    // its end shown; the description is painted so by its own delegate, its lines joined.
    m_table->setWordWrap(false);
    m_table->setItemDelegateForColumn(eColDescription, new CTaskListDescriptionDelegate(m_table));
    QHeaderView* header = m_table->horizontalHeader();
    header->setSectionResizeMode(eColIcon, QHeaderView::Fixed);
    header->setSectionResizeMode(eColDescription, QHeaderView::Interactive);
    header->setSectionResizeMode(eColFile, QHeaderView::Interactive);
    header->setSectionResizeMode(eColLine, QHeaderView::Fixed);
    m_table->setColumnWidth(eColIcon, 25);
    m_table->setColumnWidth(eColFile, 150);
    m_table->setColumnWidth(eColLine, 50);
    layout->addWidget(m_table);
    DoResize(width());
}

void CTaskList::ConnectUI()
{
    connect(m_table->horizontalHeader(), &QHeaderView::sectionResized, this, &CTaskList::OnSectionResized,
            Qt::UniqueConnection);
}

void CTaskList::AddItem(TaskListItem item)
{
    AddRows({std::move(item)});
}

void CTaskList::AddRows(QVector<TaskListItem> items)
{
    if (m_groups.IsOpen())
    {
        // A group's rows go in together when it ends: one by one, each would move every row
        // below the group's place, which costs the square of a flood's rows.
        m_groupRows += items;
        return;
    }
    InsertRows(std::move(items));
}

void CTaskList::InsertRows(QVector<TaskListItem> items)
{
    if (items.isEmpty())
        return;
    // Held for the whole batch: a row's height is then set without every row above it
    // being placed again, and the table is painted once, when the batch is in.
    const bool updates = m_table->updatesEnabled();
    if (updates)
        m_table->setUpdatesEnabled(false);

    const int first = m_groups.Add(items.size());
    m_table->model()->insertRows(first, items.size());
    const int height = m_table->horizontalHeader()->height();
    for (int i = 0; i < items.size(); ++i)
    {
        TaskListItem& item = items[i];
        item.filePath = QDir::toNativeSeparators(item.filePath);
        const int row = first + i;

        QTableWidgetItem* icon = NewCell(QString(), item.kind);
        if (const char* path = IconFor(item.kind))
            icon->setIcon(SharedIcon(QString::fromLatin1(path)));
        m_table->setItem(row, eColIcon, icon);
        QTableWidgetItem* description = NewCell(PrefixFor(item.kind) + item.description);
        description->setToolTip(description->text());
        m_table->setItem(row, eColDescription, description);
        QTableWidgetItem* file = NewCell(ShortFileName(item.filePath));
        // The cell may show the path shortened to its column: the tip names the file whole.
        file->setToolTip(item.filePath);
        m_table->setItem(row, eColFile, file);
        QTableWidgetItem* line = NewCell(item.lineNumber >= 0 ? QString::number(item.lineNumber) : QString());
        line->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_table->setItem(row, eColLine, line);
        m_table->setRowHeight(row, height);
    }
    if (first == m_items.size())
        m_items += items;
    else
        m_items = m_items.mid(0, first) + items + m_items.mid(first);

    if (updates)
        m_table->setUpdatesEnabled(true);
}

void CTaskList::AddItem(const QString& text, TaskListType::EType kind)
{
    AddItem(text, QString(), -1, kind);
}

void CTaskList::AddItem(const QString& text, const QString& file, int line, TaskListType::EType kind)
{
    TaskListItem item;
    item.sourceText = text;
    item.description = text;
    item.filePath = file;
    item.lineNumber = line;
    item.kind = kind;
    AddItem(item);
}

void CTaskList::AddItemParseJEXString(const QString& log, const QString& file)
{
    AddRows(TaskListParse::ParseJEXLog(log, file));
}

void CTaskList::AddItemParseMSFXString(const QString& log, const QString& file)
{
    AddRows(TaskListParse::ParseMSFXLog(log, file));
}

void CTaskList::ClearAllItems()
{
    m_table->clearContents();
    m_table->setRowCount(0);
    m_items.clear();
    m_groupRows.clear();
    m_groups.Clear();
}

void CTaskList::BeginGroup(TaskListGroup::EGroup group, const QString& key)
{
    InsertGroupRows();
    for (const CTaskListGroups::SRun& run : m_groups.Begin(group, key.toStdString()))
    {
        m_table->model()->removeRows(run.first, run.count);
        m_items.remove(run.first, run.count);
    }
}

void CTaskList::EndGroup()
{
    InsertGroupRows();
    m_groups.End();
}

void CTaskList::InsertGroupRows()
{
    QVector<TaskListItem> rows;
    rows.swap(m_groupRows);
    InsertRows(std::move(rows));
}

void CTaskList::UpdateFileNames()
{
    // Measured anew, whatever changed since the names were kept.
    m_shortNames.clear();
    m_shortWidth = -1;
    for (int i = 0; i < m_items.size(); ++i)
    {
        const QString& full = m_items[i].filePath;
        if (full.isEmpty())
            continue;
        if (QTableWidgetItem* cell = m_table->item(i, eColFile))
            cell->setText(ShortFileName(full));
    }
}

QString CTaskList::ShortFileName(const QString& full)
{
    const int w = m_table->columnWidth(eColFile);
    if (full.isEmpty() || w <= 50)
        return full;
    // A new cell has the application's default font; measure with that.
    const QFont font = QTableWidgetItem().font();
    // A list names few files; the bound only keeps an odd log from growing the names kept.
    const int c_keptNames = 256;
    if (w != m_shortWidth || font != m_shortFont || m_shortNames.size() >= c_keptNames)
    {
        m_shortNames.clear();
        m_shortWidth = w;
        m_shortFont = font;
    }
    const auto kept = m_shortNames.constFind(full);
    if (kept != m_shortNames.constEnd())
        return kept.value();

    const QFontMetrics metrics(font);
    QString text = full;
    while (metrics.horizontalAdvance(text) + 20 > w)
    {
        const QString shorter = ReduceLength(text);
        // The shortest form comes back unchanged: stop there.
        if (shorter.size() >= text.size())
            break;
        text = shorter;
    }
    m_shortNames.insert(full, text);
    return text;
}

int CTaskList::WidgetExtraSize() const
{
    return m_table->verticalScrollBar()->sizeHint().width() + 2;
}

void CTaskList::DoResize(int width)
{
    m_table->setColumnWidth(eColDescription, width - m_table->columnWidth(eColIcon) -
                                                 m_table->columnWidth(eColFile) -
                                                 m_table->columnWidth(eColLine) - WidgetExtraSize());
}

QString CTaskList::SelectedRowsText() const
{
    QModelIndexList rows = m_table->selectionModel()->selectedRows(eColDescription);
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList lines;
    for (const QModelIndex& index : rows)
    {
        const int row = index.row();
        if (row >= m_items.size())
            continue;
        const TaskListItem& item = m_items[row];
        // A row is one line of fields parted by tabs, as a spreadsheet or a grep takes it: a
        // message's own lines and tabs would split it. The file cell may show the path
        // shortened to its column: the copy names it whole.
        const QString message = TaskListDescription::JoinLines(index.data().toString())
                                    .replace(QLatin1Char('\t'), QLatin1Char(' '));
        QStringList fields{message, item.filePath,
                           item.lineNumber >= 0 ? QString::number(item.lineNumber) : QString()};
        while (fields.size() > 1 && fields.back().isEmpty())
            fields.removeLast();
        lines << fields.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

bool CTaskList::eventFilter(QObject* watched, QEvent* event)
{
    // The table's own Copy would put the current cell alone on the clipboard.
    if (watched == m_table && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy))
    {
        if (m_table->selectionModel()->hasSelection())
            QGuiApplication::clipboard()->setText(SelectedRowsText());
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CTaskList::resizeEvent(QResizeEvent* event)
{
    DoResize(event->size().width());
    event->ignore();
}

void CTaskList::OnSectionResized(int iIndex, int /*iOld*/, int iNew)
{
    const int tableWidth = m_table->width();
    if (iIndex == eColDescription)
    {
        m_table->setColumnWidth(eColFile, tableWidth - m_table->columnWidth(eColIcon) - iNew -
                                              m_table->columnWidth(eColLine) - WidgetExtraSize());
    }
    else if (iIndex == eColFile)
    {
        UpdateFileNames();
        m_table->setColumnWidth(eColLine, tableWidth - m_table->columnWidth(eColIcon) - iNew -
                                              m_table->columnWidth(eColDescription) - WidgetExtraSize());
    }
}
