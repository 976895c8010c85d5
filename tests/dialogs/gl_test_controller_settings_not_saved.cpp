// Settings the real controller saves without asking the user (the recent-file list, the
// window layout) say once, in the task list and on the status line, that they could not be
// stored.
#include "GuiFixture.h"

#include "app/KalmirController.h"
#include "gui_common/RecentFiles.h"
#include "panels/ITaskList.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QMainWindow>

namespace
{
class CController : public KalmirController
{
};

// Keeps the rows it is given.
class CRowList : public ITaskList
{
public:
    void AddItem(const QString& text, TaskListType::EType kind) override
    {
        rows << QStringLiteral("%1 [%2]").arg(text).arg(int(kind));
    }
    void AddItem(const QString& text, const QString& file, int line, TaskListType::EType kind) override
    {
        rows << QStringLiteral("%1 [%2] %3:%4").arg(text).arg(int(kind)).arg(file).arg(line);
    }
    void AddItemParseJEXString(const QString& log, const QString&) override { rows << log; }
    void AddItemParseMSFXString(const QString& log, const QString&) override { rows << log; }
    void ClearAllItems() override { rows.clear(); }
    QStringList rows;
};
} // namespace

class ControllerSettingsNotSaved : public GuiFixture
{
};

TEST_F(ControllerSettingsNotSaved, TheRecentListAndTheLayoutSayOnceThatTheyWereNotStored)
{
    CController controller;
    CRowList list;
    controller.SetTaskList(&list);
    QSignalSpy status(&controller, &KalmirController::StatusChanged);
    const QString scene = makeFile("scenes/one.kiv");
    controller.GetRecentFiles()->addFile(scene);
    ASSERT_TRUE(list.rows.isEmpty()) << list.rows.join('\n').toStdString();

    // The store file's name taken by a folder: no save can replace it.
    const QString file = home() + "/.moxconfig/Corvanta Technologies/com.talvora.MOXKalmir.plist";
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkdir(file));
    controller.GetRecentFiles()->addFile(makeFile("scenes/two.kiv"));
    controller.GetRecentFiles()->addFile(scene);
    controller.GetRecentlyExportedFiles()->addFile(scene);
    const QString warning = QStringLiteral(" [%1]").arg(int(TaskListType::eWarning));
    const QString listText = "The recent files list could not be saved to \"" + file + "\": Is a directory";
    // The exported list lives in a store of its own, which can still be written.
    EXPECT_EQ(list.rows, QStringList({listText + warning}));
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status.at(0).at(0).toString(), listText);

    QMainWindow window;
    controller.SaveLayout(window);
    const QString layoutText = "The window layout could not be saved to \"" + file + "\": Is a directory";
    EXPECT_EQ(list.rows, QStringList({listText + warning, layoutText + warning}));
    ASSERT_EQ(status.count(), 2);
    EXPECT_EQ(status.at(1).at(0).toString(), layoutText);

    ASSERT_TRUE(QDir().rmdir(file));
    controller.SetTaskList(nullptr);
}
