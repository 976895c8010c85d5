// The dark theme and the native file-dialog layer.
#include "GuiFixture.h"

#include "gui_common/CommonGUIResources.h"
#include "gui_common/DarkTheme.h"
#include "gui_common/NativeFunctions.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtGui/QDesktopServices>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QStyleFactory>

namespace
{
// Checks the dark theme's icons, palette, font and style sheet, then the dialogs and folder
// opening of NativeFunctions. The application's font and style sheet are shared by the whole
// process, so the test that changes them also restores them. Dialog calls block until the dialog
// closes, so the action that answers it is handed to whenModal beforehand. UrlCatcher is
// registered as the handler for "file" URLs and records what would otherwise go to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this by the name given to setUrlHandler, so it must remain a slot
    // called open taking a QUrl. A mismatch would show only at run time.
    void open(const QUrl& url) { urls << url; }
};

class ThemeTest : public GuiFixture
{
};
} // namespace

TEST_F(ThemeTest, DisabledIconIsGreyWithItsAlphaKept)
{
    QImage source(8, 4, QImage::Format_ARGB32);
    // Columns 3 to 7 stay fully transparent, which the check at (5, 2) relies on.
    source.fill(Qt::transparent);
    for (int y = 0; y < 4; ++y)
    {
        // The three painted columns differ in colour and in alpha: opaque, about half and faint.
        source.setPixelColor(0, y, QColor(255, 0, 0, 255));
        source.setPixelColor(1, y, QColor(0, 255, 0, 128));
        source.setPixelColor(2, y, QColor(10, 20, 250, 40));
    }
    const QPixmap pixmap = QPixmap::fromImage(source);
    DarkTheme theme;
    // A pixmap may hold its colours multiplied by alpha. Converting to plain ARGB32 lets
    // pixelColor be compared with the source values.
    QImage disabled = theme.generatedIconPixmap(QIcon::Disabled, pixmap, nullptr)
                          .toImage()
                          .convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(disabled.pixelColor(0, 0), QColor(100, 100, 100, 255));
    EXPECT_EQ(disabled.pixelColor(1, 0).alpha(), 128);
    // The tolerance covers rounding in premultiplied storage: 100 at alpha 128 is stored as 50,
    // which reads back as about 99.6.
    EXPECT_NEAR(disabled.pixelColor(1, 0).red(), 100, 2);
    EXPECT_NEAR(disabled.pixelColor(1, 0).green(), 100, 2);
    // Only alpha is compared here, because at alpha 40 one stored step is worth more than 6 colour
    // levels.
    EXPECT_EQ(disabled.pixelColor(2, 0).alpha(), 40);
    EXPECT_EQ(disabled.pixelColor(5, 2).alpha(), 0);

    QImage normal = theme.generatedIconPixmap(QIcon::Normal, pixmap, nullptr)
                        .toImage()
                        .convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(normal.pixelColor(0, 0), QColor(255, 0, 0, 255));
}

TEST_F(ThemeTest, DarkPalette)
{
    DarkTheme theme;
    QPalette p;
    theme.polish(p);
    EXPECT_EQ(p.color(QPalette::Active, QPalette::Window), QColor(53, 53, 53));
    EXPECT_EQ(p.color(QPalette::Active, QPalette::Text), QColor(Qt::white));
    EXPECT_EQ(p.color(QPalette::Disabled, QPalette::Text), QColor(127, 127, 127));
    // The checks sample different colour groups, so a colour set for the active group alone would
    // be noticed here.
    EXPECT_EQ(p.color(QPalette::Inactive, QPalette::Highlight), QColor(42, 130, 218));
    EXPECT_EQ(p.color(QPalette::Disabled, QPalette::Highlight), QColor(80, 80, 80));
    EXPECT_EQ(p.color(QPalette::Active, QPalette::ToolTipText), QColor(53, 53, 53));
    EXPECT_EQ(p.color(QPalette::Active, QPalette::BrightText), QColor(Qt::red));
    EXPECT_EQ(theme.baseStyle()->objectName().toLower(), QString("fusion"));
}

TEST_F(ThemeTest, PolishingRaisesTheFontAndSetsTheStyleSheetAndUnpolishingLowersIt)
{
    // This is a copy, so it keeps the starting size while the application's font changes.
    const QFont before = qApp->font();
    DarkTheme theme;
    theme.polish(qApp);
    EXPECT_DOUBLE_EQ(qApp->font().pointSizeF(), before.pointSizeF() + 1);
    EXPECT_TRUE(qApp->styleSheet().startsWith("/* Dark theme")) << qApp->styleSheet().left(40).toStdString();
    theme.unpolish(qApp);
    EXPECT_DOUBLE_EQ(qApp->font().pointSizeF(), before.pointSizeF());
    // Unpolishing restores the font but leaves the style sheet set, so the next line clears it by
    // hand to keep it from later tests.
    EXPECT_FALSE(qApp->styleSheet().isEmpty());
    qApp->setStyleSheet(QString());
    // The cast selects the QApplication overload, since a bare nullptr would also match the
    // QWidget one. A null application must leave the font alone.
    theme.polish(static_cast<QApplication*>(nullptr));
    EXPECT_DOUBLE_EQ(qApp->font().pointSizeF(), before.pointSizeF());
}

TEST_F(ThemeTest, StyleSheetNamesOnlyIconsThatExist)
{
    MOXRegisterCommonGUIResources();
    QFile file(":/CommonGUIElements/darkTheme_style");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString sheet = QString::fromLatin1(file.readAll());
    // Captures everything between the brackets, so url(:/x) gives :/x. Quotes would be kept as
    // part of the name and the image would fail to load.
    QRegularExpression url("url\\(([^)]+)\\)");
    int icons = 0;
    // The set drops repeats: icons counts every use in the sheet, while names must end up with 22
    // different files.
    QSet<QString> names;
    for (auto it = url.globalMatch(sheet); it.hasNext();)
    {
        const QString name = it.next().captured(1);
        names.insert(name);
        EXPECT_FALSE(QImage(name).isNull()) << name.toStdString();
        ++icons;
    }
    EXPECT_GT(icons, 0);
    EXPECT_EQ(names.size(), 22);
}

TEST_F(ThemeTest, NativeFunctionsUseTheToolkitDialogs)
{
    const QString a = makeFile("files/a.kiv");
    makeFile("files/b.kiv");
    NativeFunctions native;
    // The lambda captures by reference and runs while openFileDialog is still waiting, so the
    // locals it uses are alive. An ASSERT inside it leaves only the lambda, not the test.
    whenModal(
        [&](QWidget* w)
        {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), QString("Open Scene"));
            chooseFile(dialog, a);
        });
    QString selected;
    const QStringList chosen = native.openFileDialog(nullptr, "Open Scene", home() + "/files",
                                                     "KIV files (*.kiv)", false, &selected);
    EXPECT_EQ(chosen, QStringList{a});
    EXPECT_EQ(selected, QString("KIV files (*.kiv)"));

    // Cancelling must give an empty list. Invoking reject by name needs no cast from QWidget.
    whenModal([&](QWidget* w) { QMetaObject::invokeMethod(w, "reject"); });
    EXPECT_TRUE(native.openFileDialog(nullptr, "Open", home(), "*", true).isEmpty());

    QString savedName;
    whenModal(
        [&](QWidget* w)
        {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            // Read before accepting, so this is the path the dialog proposes from the folder and
            // the initial name. value(0) gives an empty string if nothing is selected.
            savedName = dialog->selectedFiles().value(0);
            // QFileDialog::accept is protected, so it is reached through the meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        });
    const QString name = "scene.kiv";
    EXPECT_EQ(native.saveFileDialog(nullptr, "Save", home() + "/files", "KIV files (*.kiv)", &name),
              home() + "/files/scene.kiv");
    EXPECT_EQ(savedName, home() + "/files/scene.kiv");
    // With a null name pointer the result must be an empty path.
    EXPECT_TRUE(native.saveFileDialog(nullptr, "Save", home(), "*", nullptr).isEmpty());
}

TEST_F(ThemeTest, NativeFunctionsRevealAndBookmarks)
{
    const QString file = makeFile("shown/scene.kiv");
    NativeFunctions native;
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    native.openFileInBrowser(file);
    // The registration is process-wide and points to a local object, so it is removed as soon as
    // the call returns.
    QDesktopServices::unsetUrlHandler("file");
    EXPECT_EQ(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(home() + "/shown")});

    // A path through a folder that is a link and "..": the folder shown is the one the kernel
    // reads, "shared" beside the folder "work/link" leads to, not "work/shared" as the text
    // tidied would name (which exists too, holding another file of the name).
    makeFile("real/inner/keep");
    makeFile("real/shared/scene.kiv");
    makeFile("work/shared/scene.kiv");
    // A relative link target is resolved from the folder holding the link, so work/link leads to
    // real/inner, and work/link/../shared is real/shared.
    ASSERT_EQ(::symlink("../real/inner", QFile::encodeName(home() + "/work/link").constData()), 0);
    // Both cases expect the same folder: a file path is cut to its parent, while a folder path is
    // opened as it is.
    const struct
    {
        const char* what;
        QString path;
        QString shown;
    } cases[] = {
        {"a file through the link and \"..\"", home() + "/work/link/../shared/scene.kiv",
         home() + "/work/link/../shared"},
        {"a folder through the link and \"..\"", home() + "/work/link/../shared",
         home() + "/work/link/../shared"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The catcher is shared by all cases, so earlier URLs must go before the count is checked.
        catcher.urls.clear();
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        native.openFileInBrowser(c.path);
        QDesktopServices::unsetUrlHandler("file");
        // An ASSERT, because the next line indexes the first element.
        ASSERT_EQ(catcher.urls.size(), 1);
        // Compares the text of the path, so the ".." must arrive unresolved.
        EXPECT_EQ(catcher.urls[0].toLocalFile().toStdString(), c.shown.toStdString());
    }

    QByteArray bookmark("unchanged");
    // Here registering reports false and must leave the caller's bookmark bytes untouched.
    EXPECT_FALSE(native.OSX_RegisterFile(file, bookmark));
    EXPECT_EQ(bookmark, QByteArray("unchanged"));
    native.OSX_BeginOpenFile(file, bookmark);
    native.OSX_EndOpenFile(file);
    // Ending a file that was never begun must simply return; these begin and end calls have no
    // result to check.
    native.OSX_EndOpenFile("never opened");
    EXPECT_FALSE(isRunningUnderRDP());
    removeOSSpecificMenuItems();
}

#include "test_theme_and_dialogs.moc"
