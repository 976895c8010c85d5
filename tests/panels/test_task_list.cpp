// The task-list panel: rows, icons and prefixes, clearing, and path shortening in the cells.
#include "panels/CTaskList.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTableWidget>

namespace
{
class TaskListTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "panels_test_task_list";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }
    CTaskList list;
    QTableWidget* table() { return list.Table(); }
};

TEST_F(TaskListTest, RowsCarryIconPrefixFileAndLine)
{
    struct SCase
    {
        TaskListType::EType kind;
        const char* shown;
        bool icon;
    };
    const SCase cases[] = {
        {TaskListType::eError, "Error: msg", true},
        {TaskListType::eWarning, "Warning: msg", true},
        {TaskListType::eMaterial, "msg", true},
        {TaskListType::eInformation, "msg", true},
        {static_cast<TaskListType::EType>(9), "msg", false},
    };
    int row = 0;
    for (const SCase& c : cases)
    {
        list.AddItem("msg", "dir/file.jex", row == 0 ? -3 : row, c.kind);
        EXPECT_EQ(table()->item(row, 1)->text().toStdString(), c.shown);
        EXPECT_EQ(!table()->item(row, 0)->icon().isNull(), c.icon) << row;
        EXPECT_EQ(table()->item(row, 0)->type(), int(c.kind));
        EXPECT_EQ(table()->item(row, 3)->text(), row == 0 ? QString() : QString::number(row));
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(table()->item(row, col)->flags(), Qt::ItemIsEnabled);
        ++row;
    }
    EXPECT_EQ(list.Items().size(), row);
    EXPECT_EQ(list.Items()[0].filePath, QStringLiteral("dir/file.jex"));
}

// A description too long for its column still shows how it ends, where a limit or a reason
// stands, and its tip holds it whole.
TEST_F(TaskListTest, ALongDescriptionShowsItsEnd)
{
    list.AddItemParseJEXString(QStringLiteral("Too many lines of text in file (maximum is 5000)\n"),
                               QStringLiteral("big.jex"));
    const QTableWidgetItem* cell = table()->item(0, 1);
    ASSERT_NE(cell, nullptr);
    const QString whole = QStringLiteral("Error: Too many lines of text in file (maximum is 5000)");
    EXPECT_EQ(cell->text(), whole);
    EXPECT_EQ(cell->toolTip(), whole);
    const QFontMetrics metrics(cell->font());
    for (const int width : {metrics.horizontalAdvance(whole) * 2 / 3, metrics.horizontalAdvance(whole) / 2})
    {
        SCOPED_TRACE(width);
        const QString shown = metrics.elidedText(whole, table()->textElideMode(), width);
        EXPECT_NE(shown, whole);
        EXPECT_TRUE(shown.endsWith(QStringLiteral("5000)"))) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Error"))) << shown.toStdString();
    }
}

TEST_F(TaskListTest, ClearingEmptiesAndRowsStartAgainAtZero)
{
    list.ClearAllItems();
    list.AddItemParseJEXString("ERROR: 0:2: a\nERROR: 0:3: b\n", "x.jex");
    EXPECT_EQ(table()->rowCount(), 2);
    list.ClearAllItems();
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_TRUE(list.Items().isEmpty());
    list.AddItem("again", TaskListType::eInformation);
    EXPECT_EQ(table()->rowCount(), 1);
    EXPECT_EQ(table()->item(0, 1)->text(), QStringLiteral("again"));
}

// Every reload empties the list and fills it again. Rows of one kind paint one
// shared icon: an icon made anew per row would leave another scaled copy of its
// picture in the pixmap cache at every reload, a day's reloads adding up.
TEST_F(TaskListTest, RowsOfOneKindShareOneIconAcrossRebuilds)
{
    list.resize(400, 200);
    list.AddItem("first", TaskListType::eWarning);
    list.AddItem("second", TaskListType::eWarning);
    const qint64 shared = table()->item(0, 0)->icon().cacheKey();
    EXPECT_EQ(table()->item(1, 0)->icon().cacheKey(), shared);
    for (int reload = 0; reload < 3; ++reload)
    {
        list.ClearAllItems();
        list.AddItem("again", TaskListType::eWarning);
        list.grab();
        EXPECT_EQ(table()->item(0, 0)->icon().cacheKey(), shared) << reload;
    }
    list.AddItem("other kind", TaskListType::eError);
    EXPECT_NE(table()->item(1, 0)->icon().cacheKey(), shared);
}

TEST_F(TaskListTest, LongPathsShrinkToFitTheFileColumnAndNarrowColumnsKeepThem)
{
    const QString path = "/very/long/folder/names/that/go/on/and/on/effect.jex";
    table()->setColumnWidth(2, 120);
    list.AddItem("m", path, 1, TaskListType::eError);
    const QString shown = table()->item(0, 2)->text();
    EXPECT_LT(shown.size(), path.size());
    EXPECT_TRUE(shown.endsWith("effect.jex") || shown == "...jex") << shown.toStdString();
    const QFontMetrics metrics(QTableWidgetItem().font());
    EXPECT_LE(metrics.horizontalAdvance(shown) + 20, 120);

    table()->setColumnWidth(2, 50);
    list.UpdateFileNames();
    EXPECT_EQ(table()->item(0, 2)->text(), path);
}

TEST_F(TaskListTest, ShorteningEndsEvenWhenNothingFits)
{
    // A column far too narrow for any form, and a path without separators.
    table()->setColumnWidth(2, 51);
    list.AddItem("m", "averyveryverylongfilenamewithoutanyseparator", 1, TaskListType::eError);
    list.AddItem("m", "/a/b/c/d/e/f/g/h/i/j/k.verylongsuffixindeed", 1, TaskListType::eError);
    EXPECT_FALSE(table()->item(0, 2)->text().isEmpty());
    EXPECT_EQ(table()->item(1, 2)->text(), QStringLiteral("...verylongsuffixindeed"));
}
} // namespace
