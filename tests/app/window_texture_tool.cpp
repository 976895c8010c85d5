// The texture tool's failures as the main window shows them under Xvfb: a texture row's "Open in
// Lumaforge" starts stand-in tools that live in the test's own folder (one that runs until it is
// released, one that ends with status 3 after saying why, one killed, one not executable,
// scripts whose interpreter is missing, a folder or not executable, a folder). The command never
// waits for the tool; a tool that cannot start or that ends in failure is said in a box over the
// window, naming the tool, the reason or its exit status and the texture; one that keeps running
// is left running, also once the window is gone.

#include "WindowTestSupport.h"

#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "engine/CScene.h"
#include "engine/TreeItemKinds.h"
#include "panels/CContainerTreePanel.h"
#include "panels/CScenePanel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <memory>

namespace
{
// The box in front, if a message box is.
QMessageBox* ShownBox()
{
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

// The box's text as its label shows it.
QString ShownText(const QMessageBox* box)
{
    const auto* label = box ? box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")) : nullptr;
    return label ? label->text() : QString();
}

// Ended and reaped.
bool Gone(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

class WindowTextureToolTest : public TextureToolWindowFixture
{
protected:
    void SetUp() override
    {
        TextureToolWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The teapot with a material drawing an image that lies beside the scene file.
        const QString folder = home() + QStringLiteral("/scenes");
        ASSERT_TRUE(QDir().mkpath(folder));
        m_texturePath = folder + QStringLiteral("/brick.png");
        const QString kiv = folder + QStringLiteral("/teapot.kiv");
        ASSERT_NO_FATAL_FAILURE(SaveTexturedTeapot(kiv, m_texturePath));
        ASSERT_NO_FATAL_FAILURE(OpenAndFindTextureRow(kiv, m_row));
    }
    void TearDown() override
    {
        // Every stand-in still waiting ends, and no box is left for the next test.
        makeFile(QStringLiteral("release"));
        (void)QTest::qWaitFor([] { return KalmirController::TextureToolsWatched() == 0; }, c_waitBoundMs);
        while (QMessageBox* box = ShownBox())
            delete box;
        TextureToolWindowFixture::TearDown();
    }

    // A stand-in tool under tools/: a script that writes its process id to PidFile(), then runs
    // `body`; made executable when asked.
    QString StandIn(const QString& name, const QByteArray& body, bool executable = true)
    {
        const QByteArray pid = PidFile().toUtf8();
        const QString tool =
            makeFile(QStringLiteral("tools/") + name, "#!/bin/sh\necho $$ > '" + pid + ".part' && mv '" +
                                                          pid + ".part' '" + pid + "'\n" + body);
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner |
                                        (executable ? QFile::ExeOwner : QFile::Permissions()));
        return tool;
    }
    // A body that waits until the test makes the file "release" (or its folder is gone, so a
    // failed test leaves no process behind), then exits with `status`.
    QByteArray UntilReleased(int status) const
    {
        return "while [ ! -e '" + home().toUtf8() + "/release' ] && [ -d '" + home().toUtf8() +
               "' ]; do sleep 0.05; done\nexit " + QByteArray::number(status) + "\n";
    }
    QString PidFile() const { return home() + QStringLiteral("/tool.pid"); }

    // The process id a stand-in wrote, once it is there (0 if it never came).
    pid_t StandInPid()
    {
        QByteArray pid;
        (void)QTest::qWaitFor(
            [&]
            {
                QFile f(PidFile());
                if (f.open(QIODevice::ReadOnly))
                    pid = f.readAll().trimmed();
                return !pid.isEmpty();
            },
            c_waitBoundMs);
        return static_cast<pid_t>(pid.toLong());
    }

    // The texture row's menu, as a right click shows it; the entry of that text is chosen when
    // it is offered. Whether it was offered.
    bool ChooseFromRowMenu(const QString& entry)
    {
        m_kiv->setCurrentItem(m_row);
        QMenu menu;
        Controller()->RightClickMenuTexture(menu, m_row);
        for (QAction* action : menu.actions())
            if (action->text() == entry && action->isEnabled())
            {
                action->trigger();
                return true;
            }
        return false;
    }

    QTreeWidgetItem* m_row = nullptr;
    QString m_texturePath;
};

// What a tool that cannot start, or that starts and ends in failure, shows; a tool that ends
// well shows nothing. The command has returned before the tool ends.
TEST_F(WindowTextureToolTest, AToolThatFailsIsSaidWithItsPathAndReason)
{
    const QString tools = home() + QStringLiteral("/tools/");
    const QString texture = QStringLiteral("\nIt was started on the texture: ") + m_texturePath + "\n";
    const QString notOpened = QStringLiteral("\nThe texture was not opened: ") + m_texturePath +
                              QStringLiteral("\nThe texture tool is set under Path to Lumaforge, in Tools > "
                                             "Preferences.\n");
    const struct
    {
        const char* name; // also the tool's file name
        QByteArray body;
        bool executable;
        bool starts;
        const char* title; // of the box; none for an empty one
        QString text;
    } cases[] = {
        {"ends well", UntilReleased(0), true, true, "", QString()},
        {"says why and ends with 3", "echo 'LumaforgeGUI: cannot read the texture' >&2\nexit 3\n", true, true,
         "Texture Tool Failed",
         "The program " + tools + "says why and ends with 3 failed with exit status 3." + texture},
        {"killed", "kill -KILL $$\n", true, true, "Texture Tool Failed",
         "The program " + tools + "killed stopped abnormally." + texture},
        {"not executable", "exit 0\n", false, false, "Texture Tool Not Started",
         "Could not start the program: " + tools + "not executable\nIt is not executable." + notOpened},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        QFile::remove(home() + QStringLiteral("/release"));
        QFile::remove(PidFile());
        const QString tool = StandIn(QString::fromUtf8(c.name), c.body, c.executable);
        Data()->SetPathTexToolGUI(tool.toUtf8().toStdString());
        // Offered whenever the tool's file is there, runnable or not.
        ASSERT_TRUE(ChooseFromRowMenu(QStringLiteral("Open in Lumaforge")));
        if (c.starts)
        {
            const pid_t pid = StandInPid();
            ASSERT_GT(pid, 0) << "the tool did not start";
            makeFile(QStringLiteral("release"));
        }
        ASSERT_TRUE(QTest::qWaitFor([] { return ShownBox() || KalmirController::TextureToolsWatched() == 0; },
                                    c_waitBoundMs));
        QMessageBox* box = ShownBox();
        if (c.text.isEmpty())
        {
            EXPECT_EQ(box, nullptr) << ShownText(box).toStdString();
        }
        else
        {
            if (!box)
            {
                ADD_FAILURE() << "the failure was not said";
                continue;
            }
            EXPECT_EQ(box->windowTitle().toStdString(), c.title);
            EXPECT_EQ(ShownText(box).toStdString(), c.text.toStdString());
            EXPECT_EQ(box->parentWidget(), m_window.get());
            EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
            box->button(QMessageBox::Ok)->click();
            ASSERT_TRUE(QTest::qWaitFor([] { return !ShownBox(); }, c_waitBoundMs));
        }
        // The process object goes with the tool.
        EXPECT_TRUE(
            QTest::qWaitFor([] { return KalmirController::TextureToolsWatched() == 0; }, c_waitBoundMs));
        // The stored tool is kept: the user may mend the file and try again.
        EXPECT_EQ(QString::fromStdString(Data()->GetPathTexToolGUI()), tool);
    }
}

// A script the kernel cannot run for want of its interpreter: the kernel reports the tool itself
// as not found (or not permitted), but the tool is there, and the box names what is wrong with
// the interpreter instead. A first line ending in CR LF names "/bin/sh" and a carriage return,
// which the box cannot show: it says so.
TEST_F(WindowTextureToolTest, AScriptWhoseInterpreterCannotRunNamesTheInterpreter)
{
    const QString missing = home() + QStringLiteral("/no-such/interpreter");
    const QString folder = home() + QStringLiteral("/folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString plain = makeFile(QStringLiteral("plain"), "echo\n");
    const struct
    {
        const char* name;
        QByteArray firstLine; // with its line end
        QString reason;
    } cases[] = {
        {"missing", "#!" + missing.toUtf8() + " -x\n",
         "The interpreter its first line names was not found: " + missing},
        {"CR LF", "#!/bin/sh\r\n",
         "The interpreter its first line names was not found: /bin/sh followed by a carriage return (the "
         "script's lines end in CR LF)."},
        {"folder", "#!" + folder.toUtf8() + "\n",
         "The interpreter its first line names is a folder: " + folder},
        {"not executable", "#!" + plain.toUtf8() + "\n",
         "The interpreter its first line names is not executable: " + plain},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString tool =
            makeFile(QStringLiteral("tools/") + QString::fromUtf8(c.name), c.firstLine + "exit 0\n");
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Data()->SetPathTexToolGUI(tool.toUtf8().toStdString());
        ASSERT_TRUE(ChooseFromRowMenu(QStringLiteral("Open in Lumaforge")));
        ASSERT_TRUE(QTest::qWaitFor([] { return ShownBox() != nullptr; }, c_waitBoundMs))
            << "nothing was said";
        QMessageBox* box = ShownBox();
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Texture Tool Not Started"));
        EXPECT_EQ(ShownText(box).toStdString(),
                  ("Could not start the program: " + tool + "\n" + c.reason +
                   "\nThe texture was not opened: " + m_texturePath +
                   "\nThe texture tool is set under Path to Lumaforge, in Tools > Preferences.\n")
                      .toStdString());
        box->button(QMessageBox::Ok)->click();
        ASSERT_TRUE(QTest::qWaitFor([] { return !ShownBox(); }, c_waitBoundMs));
    }
}

// A folder at the tool's path is no tool: the row's menu does not offer it, and a double click
// on the row asks for the tool as when none is set.
TEST_F(WindowTextureToolTest, AFolderIsNoToolAndIsAskedAbout)
{
    const QString folder = home() + QStringLiteral("/tools/LumaforgeGUI");
    ASSERT_TRUE(QDir().mkpath(folder));
    Data()->SetPathTexToolGUI(folder.toUtf8().toStdString());
    EXPECT_FALSE(ChooseFromRowMenu(QStringLiteral("Open in Lumaforge")));

    SBox box;
    whenModal(Answer(box, QMessageBox::Cancel));
    DoubleClickRow(m_kiv, m_row);
    stopModalWatchers();
    EXPECT_EQ(box.title, QStringLiteral("Image viewer not found!"));
    EXPECT_EQ(KalmirController::TextureToolsWatched(), 0);
    EXPECT_EQ(QString::fromStdString(Data()->GetPathTexToolGUI()), folder);
}

// A tool that keeps running: the window goes on answering, nothing is said, and neither the
// window's going nor anything else stops the tool; once it ends well, nothing is said either.
TEST_F(WindowTextureToolTest, AToolThatKeepsRunningIsNeitherWaitedForNorStopped)
{
    const QString tool = StandIn(QStringLiteral("LumaforgeGUI"), UntilReleased(0));
    Data()->SetPathTexToolGUI(tool.toUtf8().toStdString());
    ASSERT_TRUE(ChooseFromRowMenu(QStringLiteral("Open in Lumaforge")));
    const pid_t pid = StandInPid();
    ASSERT_GT(pid, 0);
    bool answered = false;
    QTimer::singleShot(0, m_window.get(), [&answered] { answered = true; });
    EXPECT_TRUE(QTest::qWaitFor([&answered] { return answered; }, c_waitBoundMs));
    EXPECT_EQ(ShownBox(), nullptr);
    EXPECT_EQ(KalmirController::TextureToolsWatched(), 1);

    // The window goes, as it does when the program quits: the tool runs on.
    Controller()->CloseCurrentKiv();
    m_window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_FALSE(Gone(pid)) << "the tool was stopped";
    EXPECT_EQ(KalmirController::TextureToolsWatched(), 1);

    makeFile(QStringLiteral("release"));
    ASSERT_TRUE(QTest::qWaitFor([] { return KalmirController::TextureToolsWatched() == 0; }, c_waitBoundMs));
    EXPECT_TRUE(Gone(pid));
    EXPECT_EQ(ShownBox(), nullptr) << ShownText(ShownBox()).toStdString();
}
} // namespace
