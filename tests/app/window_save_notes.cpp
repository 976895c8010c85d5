// A scene file torn by an in-place save that was cut short is put back from its kept copy when
// the window opens it, and the window says so once: one warning row in the task list naming the
// file and the same text on the status line. A note made while no window is there waits for one.

#include "../support/SaveLeftovers.h"
#include "WindowTestSupport.h"

#include "app/KalmirController.h"
#include "panels/CTaskList.h"
#include "toolkit/MOXTSaveTemp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

namespace
{
// A writer's pid no system gives out (above the kernel's largest), so the copy's writer has ended.
const char c_endedWriter[] = "2000000000";

class WindowSaveNotesTest : public MainWindowFixture
{
protected:
    void TearDown() override
    {
        KalmirController::GetController()->CloseCurrentKiv();
        MainWindowFixture::TearDown();
    }

    // Leaves at kivPath what a save of it killed while writing in place leaves: the file's
    // head holds new bytes, its tail the old ones, and the whole old bytes are in the kept copy.
    // Returns the old bytes.
    QByteArray TearScene(const QString& kivPath)
    {
        CScene builtIn("__teapot.kiv");
        builtIn.Load();
        builtIn.SaveKiv(kivPath.toStdString());
        const QByteArray old = Bytes(kivPath);
        EXPECT_GT(old.size(), 200);
        m_kept = QString::fromStdString(MOXTSaveTemp::FitPrefix(MOXTSaveTemp::KeptPrefix(kivPath.toStdString()))) +
                 QLatin1String(c_endedWriter) + QStringLiteral(".Ab3xYz");
        Write(m_kept, old);
        // The save's temporary file holds its new bytes whole; their head went over the file.
        const QByteArray fresh = QByteArray(128, 'n') + old.mid(128, 64);
        const QFileInfo info(kivPath);
        const QString pair =
            QString::fromStdString(MOXTSaveTemp::FitPrefix(
                (info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.')).toStdString())) +
            QLatin1String(c_endedWriter) + QStringLiteral(".Ab3xYz");
        Write(pair, fresh);
        Write(kivPath, fresh.left(128) + old.mid(128));
        moxtest::MarkCutShort(kivPath.toStdString(), m_kept.toStdString(), pair.toStdString());
        return old;
    }
    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // The task list's rows that tell of a save cut short.
    QList<TaskListItem> NoteRows() const
    {
        QList<TaskListItem> rows;
        const auto* list = m_window->findChild<CTaskList*>(QStringLiteral("TaskList"));
        if (list)
            for (const TaskListItem& item : list->Items())
                if (item.description.contains(QStringLiteral("was cut short")))
                    rows << item;
        return rows;
    }
    // Whatever the controller was asked to show from other threads or the last open is shown.
    static void DeliverQueued()
    {
        QCoreApplication::sendPostedEvents(KalmirController::GetController(), QEvent::MetaCall);
    }
    static QStringList StatusTexts(const QSignalSpy& spy)
    {
        QStringList texts;
        for (const QList<QVariant>& call : spy)
            texts << call.at(0).toString();
        return texts;
    }

    QString m_kept;
};

TEST_F(WindowSaveNotesTest, ATornSceneOpensWithItsOldBytesAndIsSaidOnce)
{
    const QString kiv = home() + QStringLiteral("/torn teapot.kiv");
    const QByteArray old = TearScene(kiv);
    KalmirController* c = KalmirController::GetController();
    QSignalSpy status(c, &KalmirController::StatusChanged);

    CScenePanel* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenAndDraw(kiv, view));
    DeliverQueued();
    EXPECT_TRUE(Bytes(kiv) == old) << "the scene holds its old bytes again";
    EXPECT_FALSE(QFile::exists(m_kept)) << "the copy goes once the file is whole";
    const QString note = QStringLiteral("A save of %1 was cut short: the file was put back as it was before that save.")
                             .arg(kiv);
    const QList<TaskListItem> rows = NoteRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].description, note);
    EXPECT_EQ(rows[0].kind, TaskListType::eWarning);
    EXPECT_EQ(StatusTexts(status).count(note), 1) << StatusTexts(status).join(QLatin1Char('\n')).toStdString();

    // Nothing is left to put right: the next open says nothing more.
    status.clear();
    ASSERT_TRUE(c->CloseCurrentKiv());
    ASSERT_NO_FATAL_FAILURE(OpenAndDraw(kiv, view));
    DeliverQueued();
    EXPECT_TRUE(NoteRows().isEmpty());
    EXPECT_TRUE(StatusTexts(status).filter(QStringLiteral("was cut short")).isEmpty());
    EXPECT_TRUE(Bytes(kiv) == old);
}

// The clean-up runs before the window exists (as the settings' load does at start): its note
// waits, and the window shows it once it is there.
class WindowSaveNotesBeforeWindowTest : public WindowSaveNotesTest
{
protected:
    void BeforeWindow() override
    {
        m_kiv = home() + QStringLiteral("/early.kiv");
        m_old = TearScene(m_kiv);
        m_said = QString::fromStdString(MOXTSaveTemp::CleanUpBeforeOpen(m_kiv.toStdString()));
    }
    QString m_kiv;
    QByteArray m_old;
    QString m_said;
};

TEST_F(WindowSaveNotesBeforeWindowTest, ANoteMadeBeforeTheWindowIsShownOnceItIs)
{
    ASSERT_FALSE(m_said.isEmpty());
    EXPECT_TRUE(Bytes(m_kiv) == m_old);
    DeliverQueued();
    const QList<TaskListItem> rows = NoteRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].description, m_said);
    EXPECT_TRUE(MOXTSaveTemp::TakeNotes().empty()) << "the window took it";

    // The open says it no more, and its load of the effects does not take away the row said.
    CScenePanel* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenAndDraw(m_kiv, view));
    DeliverQueued();
    ASSERT_EQ(NoteRows().size(), 1) << "said once";
    EXPECT_EQ(NoteRows()[0].description, m_said);
}
} // namespace
