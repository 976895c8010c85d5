// The user manual as the build ships it: F1 in the main window hands it to the desktop's opener
// (a stand-in on PATH that writes down its argument) without asking the user to locate it, the
// copy is the manual of the source tree, and every picture and section it names is there.

#include "GuiFixture.h"

#include "app/MOXKalmirWindow.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTest>

#include <cstdlib>
#include <memory>

namespace
{
const bool c_onDisplay = std::getenv("DISPLAY") && ::setenv("QT_QPA_PLATFORM", "xcb", 1) == 0;

// Where the program finds the manual: the resource folder beside it (the tests sit beside the
// program).
QString ShippedManual()
{
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("Contents/Resources/") + QString::fromLatin1(MANUAL_FILENAME));
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The values of one attribute over the whole text, in order.
QStringList AttributeValues(const QString& html, const QString& attribute)
{
    QStringList values;
    const QRegularExpression pattern(QStringLiteral("\\b%1\\s*=\\s*\"([^\"]*)\"").arg(attribute));
    for (auto it = pattern.globalMatch(html); it.hasNext();)
        values << it.next().captured(1);
    return values;
}

class WindowManualTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        ASSERT_TRUE(c_onDisplay) << "runs under Xvfb";
    }
};

TEST_F(WindowManualTest, F1OpensTheShippedManualWithoutAsking)
{
    const QString record = home() + QStringLiteral("/opened.txt");
    const QByteArray path = installRecordingOpener(record);

    // A question (the manual not found) is answered Cancel and remembered.
    QString asked;
    whenModal(
        [&asked](QWidget* w)
        {
            if (auto* box = qobject_cast<QMessageBox*>(w))
            {
                asked = box->text();
                box->reject();
            }
        },
        3000);
    auto window = std::make_unique<MOXKalmirWindow>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window->Tabs(), Qt::Key_F1);
    QDeadlineTimer deadline(10000);
    while (!QFileInfo::exists(record) && asked.isEmpty() && !deadline.hasExpired())
        QTest::qWait(20);
    stopModalWatchers();
    ::setenv("PATH", path.constData(), 1);
    window.reset();

    EXPECT_EQ(asked, QString());
    EXPECT_EQ(QString::fromLocal8Bit(ReadAll(record)), ShippedManual());
    EXPECT_TRUE(QFileInfo(ShippedManual()).isFile());
}

TEST_F(WindowManualTest, TheShippedManualIsTheSourceManualWithEveryPictureItNames)
{
    const QByteArray shipped = ReadAll(ShippedManual());
    ASSERT_FALSE(shipped.isEmpty()) << ShippedManual().toStdString();
    EXPECT_EQ(shipped, ReadAll(QStringLiteral(MOX_MANUAL_SOURCE "/") + QString::fromLatin1(MANUAL_FILENAME)))
        << "the build's copy is out of date";

    const QString html = QString::fromUtf8(shipped);
    EXPECT_TRUE(html.contains(QStringLiteral("<title>MOXKalmir User Manual</title>")));
    const QDir folder = QFileInfo(ShippedManual()).dir();

    // Every picture exists beside the manual and is an image; each is shown somewhere.
    const QStringList pictures = AttributeValues(html, QStringLiteral("src"));
    EXPECT_GE(pictures.size(), 5);
    QSet<QString> shown;
    for (const QString& picture : pictures)
    {
        SCOPED_TRACE(picture.toStdString());
        EXPECT_FALSE(QDir::isAbsolutePath(picture) || picture.contains(QLatin1Char(':')));
        const QString file = folder.filePath(picture);
        EXPECT_FALSE(QImage(file).isNull()) << "missing or not an image";
        shown << QFileInfo(file).fileName();
    }
    for (const QString& file : QDir(QStringLiteral(MOX_MANUAL_SOURCE "/images")).entryList(QDir::Files))
        EXPECT_TRUE(shown.contains(file)) << file.toStdString() << " is kept but not shown";

    // Every link leads to a section of the manual or a file beside it; the manual needs no network.
    const QStringList idList = AttributeValues(html, QStringLiteral("id"));
    const QSet<QString> ids(idList.begin(), idList.end());
    for (const QString& link : AttributeValues(html, QStringLiteral("href")))
    {
        SCOPED_TRACE(link.toStdString());
        if (link.startsWith(QLatin1Char('#')))
            EXPECT_TRUE(ids.contains(link.mid(1))) << "no such section";
        else
            EXPECT_TRUE(QFileInfo(folder.filePath(link)).isFile()) << "no such file";
    }
}
} // namespace
