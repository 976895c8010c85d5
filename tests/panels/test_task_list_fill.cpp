// Filling the task list with compiler logs: what each row's cells show after fills and
// file-column width changes, and that a fill touches only the rows it adds.
#include "panels/CTaskList.h"
#include "panels/TaskListParse.h"

#include "../support/QtTextPrinting.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QTableWidget>

#include <vector>

namespace
{
enum EColumn
{
    eIcon = 0,
    eDescription = 1,
    eFile = 2,
    eLine = 3,
};

class TaskListFillTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "panels_test_task_list_fill";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }
    CTaskList list;
    QTableWidget* table() { return list.Table(); }
};

// A log of `lines` compiler error lines, numbered from `first`.
QString ErrorLog(int lines, int first)
{
    QString log;
    for (int n = first; n < first + lines; ++n)
        log += QStringLiteral("ERROR: 0:%1: 'x%1' : undeclared identifier\n").arg(n);
    return log;
}

bool Fits(const QString& text, int width)
{
    // A new cell's font: the application's default one.
    return QFontMetrics(QTableWidgetItem().font()).horizontalAdvance(text) + 20 <= width;
}

// What the file cell of a row whose file is `full` shows in a file column `width` wide: the
// whole name when it fits (or the column is too narrow to bother, 50 or less); otherwise the
// first of its ever shorter forms that fits, or the shortest there is.
void ExpectShownName(const QString& shown, const QString& full, int width, const std::string& where)
{
    if (full.isEmpty() || width <= 50 || Fits(full, width))
    {
        EXPECT_EQ(shown, full) << where;
        return;
    }
    std::vector<QString> forms = {full};
    for (QString shorter = ReduceLength(full); shorter.size() < forms.back().size(); shorter = ReduceLength(shorter))
        forms.push_back(shorter);
    size_t at = 0;
    while (at < forms.size() && forms[at] != shown)
        ++at;
    ASSERT_LT(at, forms.size()) << where << ": " << shown.toStdString() << " is no shorter form of "
                                << full.toStdString();
    for (size_t wider = 0; wider < at; ++wider)
        EXPECT_FALSE(Fits(forms[wider], width)) << where << ": " << forms[wider].toStdString() << " fits";
    EXPECT_TRUE(Fits(shown, width) || at + 1 == forms.size()) << where << ": " << shown.toStdString();
}

const QString c_short = QStringLiteral("a.jex");
const QString c_long = QStringLiteral("/very/long/folder/names/that/go/on/and/on/effect.jex");
const QString c_noSeparator = QStringLiteral("averyveryverylongfilenamewithoutanyseparatoratall.jex");

// What a row's file cell is set to by hand.
QString Mark(int row) { return QStringLiteral("mark %1").arg(row); }

struct SStep
{
    int width;     ///< > 0: the file column is set to this width
    int lines;     ///< otherwise: a log of this many lines is added
    QString file;  ///< naming this file
};
SStep Width(int width) { return {width, 0, QString()}; }
SStep Fill(int lines, const QString& file) { return {0, lines, file}; }

struct SCase
{
    const char* name;
    std::vector<SStep> steps;
};

// Before every fill, each row already there gets a mark by hand in its file cell: a fill
// leaves it there (the rows already in the list are not measured again, so a fill costs what
// its own rows cost however long the list is), and shows its own rows' names at the column's
// width. A width change shows every row's name at the new width.
TEST_F(TaskListFillTest, FillsShowTheirOwnRowsNamesAndWidthChangesReshortenEveryRow)
{
    // The cases hold names that fit and names that must be shortened.
    ASSERT_FALSE(Fits(c_long, 200));
    ASSERT_TRUE(Fits(c_long, 900));
    ASSERT_TRUE(Fits(c_short, 120));
    ASSERT_FALSE(Fits(c_noSeparator, 150));
    const SCase cases[] = {
        {"fills at one width",
         {Width(150), Fill(3, c_long), Fill(2, c_short), Fill(1, QString()), Fill(2, c_noSeparator), Fill(2, c_long)}},
        {"widened until the long name fits, then narrowed",
         {Width(150), Fill(2, c_long), Width(900), Fill(2, c_long), Width(120), Fill(1, c_short), Fill(2, c_long)}},
        {"a column too narrow to shorten in, then wider",
         {Width(50), Fill(2, c_long), Fill(1, c_noSeparator), Width(200), Fill(2, c_long), Width(40)}},
        {"the same width set again changes nothing", {Width(130), Fill(2, c_long), Width(130), Fill(1, c_long)}},
        {"a wide column, then the narrowest that shortens", {Width(900), Fill(2, c_long), Width(51), Fill(2, c_long)}},
    };
    for (const SCase& c : cases)
    {
        list.ClearAllItems();
        std::vector<QString> files;
        std::vector<bool> marked;
        int width = 0;
        int next = 1;
        for (size_t s = 0; s < c.steps.size(); ++s)
        {
            const SStep& step = c.steps[s];
            const std::string where = std::string(c.name) + ", step " + std::to_string(s);
            if (step.width > 0)
            {
                const bool changed = step.width != table()->columnWidth(eFile);
                table()->setColumnWidth(eFile, step.width);
                ASSERT_EQ(table()->columnWidth(eFile), step.width) << where;
                width = step.width;
                if (changed)
                    marked.assign(marked.size(), false);
            }
            else
            {
                for (int row = 0; row < table()->rowCount(); ++row)
                {
                    table()->item(row, eFile)->setText(Mark(row));
                    marked[size_t(row)] = true;
                }
                list.AddItemParseJEXString(ErrorLog(step.lines, next), step.file);
                for (int n = 0; n < step.lines; ++n)
                {
                    files.push_back(step.file);
                    marked.push_back(false);
                }
                next += step.lines;
            }
            ASSERT_EQ(table()->rowCount(), int(files.size())) << where;
            ASSERT_EQ(list.Items().size(), int(files.size())) << where;
            for (int row = 0; row < table()->rowCount(); ++row)
            {
                const std::string at = where + ", row " + std::to_string(row);
                const QString shown = table()->item(row, eFile)->text();
                if (marked[size_t(row)])
                    EXPECT_EQ(shown, Mark(row)) << at;
                else
                    ExpectShownName(shown, files[size_t(row)], width, at);
                EXPECT_EQ(table()->item(row, eLine)->text(), QString::number(row + 1)) << at;
                EXPECT_EQ(table()->item(row, eDescription)->text(),
                          QStringLiteral("Error: 0:%1: 'x%1' : undeclared identifier").arg(row + 1))
                    << at;
                EXPECT_EQ(list.Items()[row].filePath, files[size_t(row)]) << at;
            }
        }
    }
}

struct SCell
{
    QString text;
    qint64 icon;
    int type;
    int flags;
    int alignment;
    bool operator==(const SCell& o) const
    {
        return text == o.text && icon == o.icon && type == o.type && flags == o.flags && alignment == o.alignment;
    }
};

std::vector<std::vector<SCell>> Cells(const QTableWidget* table)
{
    std::vector<std::vector<SCell>> rows;
    for (int row = 0; row < table->rowCount(); ++row)
    {
        rows.emplace_back();
        for (int col = 0; col < table->columnCount(); ++col)
        {
            const QTableWidgetItem* cell = table->item(row, col);
            rows.back().push_back(cell ? SCell{cell->text(), cell->icon().cacheKey(), cell->type(), int(cell->flags()),
                                               cell->textAlignment()}
                                       : SCell{QStringLiteral("(none)"), 0, 0, 0, 0});
        }
    }
    return rows;
}

// A log's rows, put in together, behind rows already there, are the rows its lines give one
// by one: texts, icons, kinds, alignment and heights alike, in both log forms.
TEST_F(TaskListFillTest, ALogsRowsAreTheRowsItsLinesGiveOneByOne)
{
    const QString jex = QStringLiteral("Fragment Shader compile error in file x\n"
                                       "ERROR: 0:12: 'a' : undeclared identifier\n"
                                       "WARNING: 0:3: extension not supported\n"
                                       "(7) : error C1008: undefined variable\n"
                                       "something else\n");
    const QString msfx = QStringLiteral("dir/m.fx(4): error X3000: syntax error\nwarning X1: w\n");
    CTaskList oneByOne;
    for (CTaskList* l : {&list, &oneByOne})
    {
        l->resize(700, 300);
        l->Table()->setColumnWidth(eFile, 120);
        l->AddItem(QStringLiteral("before"), QStringLiteral("/some/where/deep/down/here/first.jex"), 5,
                   TaskListType::eInformation);
    }
    list.AddItemParseJEXString(jex, c_long);
    list.AddItemParseMSFXString(msfx, QStringLiteral("dir/m.fx"));
    for (const TaskListItem& item : TaskListParse::ParseJEXLog(jex, c_long))
        oneByOne.AddItem(item);
    for (const TaskListItem& item : TaskListParse::ParseMSFXLog(msfx, QStringLiteral("dir/m.fx")))
        oneByOne.AddItem(item);

    ASSERT_EQ(table()->rowCount(), 7);
    EXPECT_TRUE(Cells(table()) == Cells(oneByOne.Table()));
    for (int row = 0; row < table()->rowCount(); ++row)
    {
        EXPECT_EQ(table()->rowHeight(row), oneByOne.Table()->rowHeight(row)) << row;
        EXPECT_EQ(list.Items()[row].description, oneByOne.Items()[row].description) << row;
        EXPECT_EQ(list.Items()[row].lineNumber, oneByOne.Items()[row].lineNumber) << row;
    }
    EXPECT_EQ(table()->item(1, eLine)->text(), QStringLiteral("12"));
    EXPECT_EQ(table()->item(2, eDescription)->text(), QStringLiteral("Warning: 0:3: extension not supported"));
    EXPECT_EQ(table()->item(5, eLine)->text(), QStringLiteral("4"));
}

// A width change while the list is empty, then a fill, then emptying and filling again: the
// names follow the column's width of the moment, not one kept from before.
TEST_F(TaskListFillTest, NamesFollowTheWidthAcrossEmptying)
{
    table()->setColumnWidth(eFile, 140);
    list.AddItemParseJEXString(ErrorLog(2, 1), c_long);
    const QString at140 = table()->item(0, eFile)->text();
    ExpectShownName(at140, c_long, 140, "at 140");
    list.ClearAllItems();
    EXPECT_EQ(table()->rowCount(), 0);
    table()->setColumnWidth(eFile, 900);
    list.AddItemParseJEXString(ErrorLog(2, 1), c_long);
    EXPECT_EQ(table()->item(0, eFile)->text(), c_long);
    list.ClearAllItems();
    table()->setColumnWidth(eFile, 140);
    list.AddItemParseJEXString(ErrorLog(1, 1), c_long);
    EXPECT_EQ(table()->item(0, eFile)->text(), at140);
}
} // namespace
