#pragma once

#include "TestHome.h"

#include <gtest/gtest.h>

#include <QtCore/QString>
#include <QtGui/QImage>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A QApplication for the whole test program (created once, before the first
// test) and, per test, a HOME of its own under the program's HOME.
class GuiFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString home() const { return QString::fromStdString(homePath()); }
    std::string homePath() const { return m_home ? m_home->path() : std::string(); }
    // Creates a file (with its folders) below the test's HOME; returns its path.
    QString makeFile(const QString& relative, const QByteArray& content = "x");

    // Puts a stand-in `xdg-open` first on PATH (under home()/bin) that writes the
    // one path it is given into `record`, as the document opener hands it on.
    // Returns PATH as it was, for the test to put back.
    QByteArray installRecordingOpener(const QString& record);

    // The bound of the waits below: they end as soon as what they wait for is
    // there, and a loaded machine may take long for it; the bound only stops a
    // test whose event never comes.
    static constexpr int c_waitBoundMs = 60000;

    // Runs `action` on the first modal widget that shows up, as soon as it is
    // there, e.g. to answer a dialog that the code under test runs with exec().
    // The watcher gives up once timeoutMs have passed without one.
    static void whenModal(std::function<void(QWidget*)> action, int timeoutMs = c_waitBoundMs);

    // Runs the actions on successive modal widgets, one each; the same widget
    // counts again once it has closed and shown anew. The watcher gives up once
    // timeoutMs have passed without the next one.
    static void whenModals(std::vector<std::function<void(QWidget*)>> actions, int timeoutMs = c_waitBoundMs);

    // Chooses `path` in a file dialog and accepts it; a dialog that does not
    // take it is rejected, so the test fails instead of hanging.
    static void chooseFile(QFileDialog* dialog, const QString& path);

    // Grabs until shows() accepts the picture and returns that grab: the X server shows what
    // a window painted a little later, and later still on a loaded machine. The bound only
    // stops a test whose picture never comes; the last grab is returned then.
    static QImage grabUntil(const std::function<QImage()>& grab,
                            const std::function<bool(const QImage&)>& shows, int boundMs = c_waitBoundMs);

    // Ends every watcher still waiting, so a dialog shown next is left to the
    // watchers set up after this call.
    static void stopModalWatchers();

private:
    std::unique_ptr<TestHome> m_home;
};
