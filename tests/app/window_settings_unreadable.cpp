// A settings file that is there but cannot be read (cut short by another program) is said once
// the window is up: a warning row naming the file and why, the same on standard error; the
// program goes on with default settings and the file's bytes are kept.

#include "WindowTestSupport.h"

#include "app/KalmirController.h"
#include "panels/CTaskList.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace
{
// The store as another program left it, cut short in the middle of a value.
const char c_cutShort[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n    <dict>\n        <key>Editor</key>\n"
    "        <dict>\n            <key>TabSize</key>\n            <integer>7</int";

// The controller reads the store once, when the first window makes it: one start per process.
class WindowSettingsUnreadableTest : public MainWindowFixture
{
protected:
    QString StoreFile() const
    {
        return home() + QStringLiteral("/.moxconfig/Corvanta Technologies/com.talvora.MOXKalmir.plist");
    }
    void BeforeWindow() override
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(StoreFile()).absolutePath()));
        QFile file(StoreFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(c_cutShort), qint64(sizeof(c_cutShort) - 1));
    }
    QStringList Warnings() const
    {
        QStringList rows;
        if (const auto* list = m_window->findChild<CTaskList*>(QStringLiteral("TaskList")))
            for (const TaskListItem& item : list->Items())
                if (item.description.contains(QStringLiteral("settings could not be read")))
                    rows << item.description;
        return rows;
    }
};

TEST_F(WindowSettingsUnreadableTest, AnUnreadableSettingsFileIsSaidOnceAndKept)
{
    QCoreApplication::sendPostedEvents(KalmirController::GetController(), QEvent::MetaCall);
    const QStringList rows = Warnings();
    ASSERT_EQ(rows.size(), 1) << rows.join('\n').toStdString();
    EXPECT_EQ(rows[0], QStringLiteral("The settings could not be read from \"%1\": The file is not a readable "
                                      "property list. A copy of it, named after it with \".corrupt\", is kept "
                                      "beside it before the settings are saved. Default settings are used.")
                           .arg(StoreFile()));
    // The file the user had is still there, byte for byte, while the program runs on with the
    // defaults.
    EXPECT_EQ(Bytes(StoreFile()), QByteArray(c_cutShort));
    EXPECT_TRUE(m_window->isVisible());
    // Opening a scene, which loads the effects and says their rows anew, keeps the warning.
    KalmirController::GetController()->OpenBuiltInKiv(QStringLiteral("__teapot.kiv"));
    QCoreApplication::sendPostedEvents(KalmirController::GetController(), QEvent::MetaCall);
    EXPECT_EQ(Warnings().size(), 1);
    CloseSceneUnsaved();
}
} // namespace
