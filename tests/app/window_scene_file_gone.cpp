// An open scene without changes whose file, or whose folder, another program deleted: the
// scene in memory is the only copy left, so Save writes it again (or says why it cannot) and
// closing the scene or the window asks first, as for a changed scene. Real main window under
// Xvfb; message boxes answered as they show.

#include "WindowTestSupport.h"

#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "engine/CScene.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace
{
class WindowSceneFileGoneTest : public MainWindowFixture
{
protected:
    void TearDown() override
    {
        KalmirController* c = Controller();
        if (c->GetScene())
        {
            SBox discarded;
            whenModal(Answer(discarded, QMessageBox::Discard));
            c->CloseCurrentKiv();
            stopModalWatchers();
        }
        MainWindowFixture::TearDown();
    }

    static KalmirController* Controller() { return KalmirController::GetController(); }

    // The built-in sphere written to the path below the test's HOME and opened from there,
    // unchanged; the file's bytes as it was written.
    QByteArray OpenWrittenScene(const QString& path)
    {
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        CScene("__sphere.kiv").SaveKiv(path.toStdString());
        const QByteArray bytes = Bytes(path);
        EXPECT_FALSE(bytes.isEmpty());
        Controller()->OnOpenFile(path);
        EXPECT_NE(Controller()->GetScene(), nullptr);
        const CScene* scene = Controller()->GetScene();
        EXPECT_FALSE(scene && scene->GetModified());
        return bytes;
    }

    // Whether the question "File has been modified." came with the Save Changes box.
    static void ExpectSaveQuestion(const SBox& box, const QString& path)
    {
        EXPECT_TRUE(box.shown);
        EXPECT_EQ(box.title.toStdString(), "Save Changes");
        EXPECT_EQ(box.text.toStdString(), "File has been modified.");
        EXPECT_EQ(box.informative.toStdString(),
                  "Changes have not yet been saved to:\n" + path.toStdString() + "\n\nSave now?");
    }
};

TEST_F(WindowSceneFileGoneTest, SaveWritesTheSceneAgainAndClosingAsksUntilItHas)
{
    KalmirController* c = Controller();
    const QString path = home() + QStringLiteral("/scenes/sphere.kiv");
    const QByteArray written = OpenWrittenScene(path);
    ASSERT_NE(c->GetScene(), nullptr);
    ASSERT_TRUE(QFile::remove(path));

    // Closing asks; Cancel keeps the scene and writes nothing.
    SBox question;
    whenModal(Answer(question, QMessageBox::Cancel));
    EXPECT_FALSE(c->CloseCurrentKiv());
    stopModalWatchers();
    ExpectSaveQuestion(question, path);
    ASSERT_NE(c->GetScene(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(c->GetScene()->GetModified());

    // Save writes the scene again, the same bytes as before, without a box (a box would have
    // held the call until it was answered).
    SBox box;
    whenModal(Answer(box, QMessageBox::Ok));
    c->OnSaveKIV();
    stopModalWatchers();
    EXPECT_FALSE(box.shown) << box.informative.toStdString();
    EXPECT_TRUE(Bytes(path) == written) << Bytes(path).size() << " bytes, " << written.size() << " before";
    EXPECT_FALSE(c->GetScene()->GetModified());
    EXPECT_EQ(c->GetKalmirData()->GetKivFilename(), path.toStdString());

    // With the file there again, closing has nothing to ask.
    SBox none;
    whenModal(Answer(none, QMessageBox::Cancel));
    EXPECT_TRUE(c->CloseCurrentKiv());
    stopModalWatchers();
    EXPECT_FALSE(none.shown);
    EXPECT_EQ(c->GetScene(), nullptr);
    EXPECT_TRUE(Bytes(path) == written);
}

TEST_F(WindowSceneFileGoneTest, ClosingTheWindowAsksAndItsSaveWritesTheScene)
{
    KalmirController* c = Controller();
    const QString path = home() + QStringLiteral("/scenes/window.kiv");
    const QByteArray written = OpenWrittenScene(path);
    ASSERT_NE(c->GetScene(), nullptr);
    ASSERT_TRUE(QFile::remove(path));

    SBox cancel;
    whenModal(Answer(cancel, QMessageBox::Cancel));
    EXPECT_FALSE(m_window->close());
    stopModalWatchers();
    ExpectSaveQuestion(cancel, path);
    EXPECT_TRUE(m_window->isVisible());
    ASSERT_NE(c->GetScene(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(path));

    SBox save;
    whenModal(Answer(save, QMessageBox::Save));
    EXPECT_TRUE(m_window->close());
    stopModalWatchers();
    ExpectSaveQuestion(save, path);
    EXPECT_EQ(c->GetScene(), nullptr);
    EXPECT_TRUE(Bytes(path) == written);
}

// The folder gone too: Save says why it cannot write, and the scene stays open, unchanged, and
// asked about; a Save chosen in that question fails the same way and keeps the scene.
TEST_F(WindowSceneFileGoneTest, AGoneFolderIsNamedAsTheReasonAndTheSceneIsKept)
{
    KalmirController* c = Controller();
    const QString folder = home() + QStringLiteral("/scenes/gone");
    const QString path = folder + QStringLiteral("/sphere.kiv");
    OpenWrittenScene(path);
    ASSERT_NE(c->GetScene(), nullptr);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    const std::string reason = "Cannot save file. No such file or directory.\n";

    SBox failed;
    whenModal(Answer(failed, QMessageBox::Ok));
    c->OnSaveKIV();
    stopModalWatchers();
    EXPECT_TRUE(failed.shown);
    EXPECT_EQ(failed.title.toStdString(), "Error");
    EXPECT_EQ(failed.text.toStdString(), path.toStdString());
    EXPECT_EQ(failed.informative.toStdString(), reason);
    ASSERT_NE(c->GetScene(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(folder));

    SBox question, failedAgain;
    whenModals({Answer(question, QMessageBox::Save), Answer(failedAgain, QMessageBox::Ok)});
    EXPECT_FALSE(c->CloseCurrentKiv());
    stopModalWatchers();
    ExpectSaveQuestion(question, path);
    EXPECT_EQ(failedAgain.informative.toStdString(), reason);
    ASSERT_NE(c->GetScene(), nullptr);
    EXPECT_FALSE(c->GetScene()->GetModified());
    EXPECT_FALSE(QFileInfo::exists(folder));
}
} // namespace
