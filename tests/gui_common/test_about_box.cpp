// The about box and splash, and the feedback dialog.
#include "GuiFixture.h"

#include "gui_common/AboutBoxDialog.h"
#include "gui_common/CommonGUILinks.h"
#include "gui_common/FeedbackDialog.h"
#include "gui_common/MOXStats.h"
#include "prefs/MOXPreferences.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QClipboard>
#include <QtGui/QDesktopServices>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPlainTextEdit>
#include <memory>

namespace
{
using P = MOXPreferences;

// Counts the calls instead of collecting anything, so a test can tell how often the dialog starts
// and stops the statistics.
class Stats : public MOXStats
{
public:
    void startCollecting() override { ++starts; }
    void stopCollecting() override { ++stops; }
    int starts = 0;
    int stops = 0;
};

// Catches the links the dialogs open through the desktop services.
class LinkCatcher : public QObject
{
    Q_OBJECT
public:
    // Kept in order of arrival. The tests compare the whole list, so a link opened twice fails
    // just as one that never arrives.
    QList<QUrl> urls;
public slots:
    // QDesktopServices finds this method by its name, "open", through the meta-object. It
    // therefore has to stay a slot taking one QUrl, and the class needs Q_OBJECT and the moc
    // include at the end.
    void open(const QUrl& url) { urls << url; }
};

// The boxes under test are locals of the test bodies. They are gone before TearDown drops the
// preferences they were given as a raw pointer, and before the window that is their parent is
// destroyed.
class AboutBoxTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        // The base class comes first, so the test's own HOME is in place before the preferences
        // are loaded.
        GuiFixture::SetUp();
        m_prefs = std::make_unique<P>("MOXKalmir", P::eUser);
        std::string errors;
        ASSERT_TRUE(m_prefs->load(errors, true)) << errors;
        // A fixed size gives the centring test a known width to work from. The window is not shown
        // here; tests that need it on screen call show() themselves.
        m_window.resize(800, 600);
        m_window.move(100, 50);
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the preferences go before the base class tears down.
        m_prefs.reset();
        GuiFixture::TearDown();
    }

    // A 600 x 155 image: red banner above, a green logo at the lower left.
    static QImage image()
    {
        QImage img(600, 155, QImage::Format_ARGB32);
        // What the two rectangles below leave uncovered, the lower right from x = 240 on, stays
        // blue, a colour no test expects to find.
        img.fill(Qt::blue);
        QPainter painter(&img);
        painter.fillRect(0, 0, 600, 90, Qt::red);
        painter.fillRect(0, 90, 240, 65, Qt::green);
        return img;
    }

    // Reads the flag through a second preferences object, so a value that was only set in m_prefs
    // and never saved is not mistaken for a stored one. Returns false if loading fails or the key
    // cannot be read.
    bool storedFlag(const std::string& key, bool& value)
    {
        P fresh("MOXKalmir", P::eUser);
        std::string errors;
        return fresh.load(errors, true) && fresh.getValue(key, &value) == P::eSuccess;
    }

    std::unique_ptr<P> m_prefs;
    QMainWindow m_window;
};
} // namespace

TEST_F(AboutBoxTest, FreshStoreShowsTheSplash)
{
    m_window.show();
    AboutBoxDialog box("MOXKalmir 2.9", image(), m_prefs.get(), QString(), &m_window);
    // Construction alone shows nothing; tryShow() decides that.
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.findChild<QLabel*>("Header_label")->text(),
              QString("<big>MOXKalmir 2.9 (Build 21.2@6162260)</big>"));
    // isHidden() tells whether the check box itself was hidden. isVisible() would be false for any
    // child here, since the box is not on screen yet.
    EXPECT_TRUE(box.findChild<QCheckBox*>("ShowAtStartUpCB")->isHidden());
    // With nothing stored yet, collecting statistics counts as switched on.
    EXPECT_TRUE(box.findChild<QCheckBox*>("CollectUsageStatsCB")->isChecked());
    EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(box.isModal());
    box.tryShow(false);
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.palette().color(QPalette::Window), QColor(Qt::black));
    box.hideCheckBox(false);
    EXPECT_FALSE(box.findChild<QCheckBox*>("ShowAtStartUpCB")->isHidden());
}

TEST_F(AboutBoxTest, StoredFlagSuppressesTheSplashButNotTheAboutCommand)
{
    // The key begins with the title handed to the dialog, which is why the "MOXKalmir 3.0" box
    // below finds no flag and still shows.
    ASSERT_EQ(m_prefs->setValue("MOXKalmir 2.9/About/ShowSplash", false), P::eSuccess);
    ASSERT_TRUE(m_prefs->save(false));
    m_window.show();
    AboutBoxDialog box("MOXKalmir 2.9", image(), m_prefs.get(), QString(), &m_window);
    EXPECT_FALSE(box.findChild<QCheckBox*>("ShowAtStartUpCB")->isChecked());
    // With false the stored flag is obeyed; with true, as below, the box is shown whatever the
    // flag says.
    box.tryShow(false);
    EXPECT_FALSE(box.isVisible());
    box.tryShow(true);
    EXPECT_TRUE(box.isVisible());

    // Another version keeps its own flag.
    AboutBoxDialog next("MOXKalmir 3.0", image(), m_prefs.get(), QString(), &m_window);
    next.tryShow(false);
    EXPECT_TRUE(next.isVisible());
}

TEST_F(AboutBoxTest, CheckBoxesAreStoredAtOnce)
{
    auto stats = std::make_shared<Stats>();
    AboutBoxDialog box("MOXKalmir 2.9", image(), m_prefs.get(), stats, QString(), &m_window);
    // The constructor has already started the collecting, because the flag is on in a fresh store.
    EXPECT_EQ(stats->starts, 1);
    // setChecked() emits toggled but not clicked, so the dialog has to react to the change of
    // state and not just to a mouse click.
    box.findChild<QCheckBox*>("CollectUsageStatsCB")->setChecked(false);
    EXPECT_EQ(stats->stops, 1);
    // Starts as the opposite of what is expected, so the first check passes only if the read
    // really wrote to it.
    bool value = true;
    ASSERT_TRUE(storedFlag("MOXKalmir 2.9/About/CollectUsageStats", value));
    EXPECT_FALSE(value);
    box.findChild<QCheckBox*>("ShowAtStartUpCB")->setChecked(false);
    ASSERT_TRUE(storedFlag("MOXKalmir 2.9/About/ShowSplash", value));
    EXPECT_FALSE(value);
    box.tryShow(false);
    EXPECT_FALSE(box.isVisible());

    // Without preferences the check boxes must still work, and no flag can hold the splash back,
    // even though false was just stored under this same title.
    AboutBoxDialog without("MOXKalmir 2.9", image(), nullptr, QString(), &m_window);
    without.findChild<QCheckBox*>("CollectUsageStatsCB")->setChecked(false);
    without.tryShow(false);
    EXPECT_TRUE(without.isVisible());
}

TEST_F(AboutBoxTest, ClickInTheMainWindowHidesTheBoxAndMovesRecentreIt)
{
    QWidget* central = new QWidget;
    m_window.setCentralWidget(central);
    m_window.show();
    AboutBoxDialog box("MOXKalmir 2.9", image(), m_prefs.get(), QString(), &m_window);
    box.tryShow(true);
    ASSERT_TRUE(box.isVisible());
    const QRect frame = m_window.frameGeometry();
    // The box is centred using the frame's corner but the window's size without its frame, in
    // whole-number division. For a window 800 wide and a box 600 wide, that is 399 - 299 = 100
    // pixels right of the frame's left edge.
    EXPECT_EQ(box.pos(), QPoint(frame.left() + (m_window.width() - 1) / 2 - (box.width() - 1) / 2,
                                frame.top() + (m_window.height() - 1) / 2 - (box.height() - 1) / 2));

    // A click on the box itself must not close it, unlike the one in the main window at the end.
    QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(box.isVisible());

    m_window.move(300, 200);
    // The move reaches the box through the event loop, so events have to run before its position
    // is read.
    QTest::qWait(50);
    const QRect moved = m_window.frameGeometry();
    EXPECT_EQ(box.pos().x(), moved.left() + (m_window.width() - 1) / 2 - (box.width() - 1) / 2);

    // The event is sent straight to the central widget, although the box lies over that spot on
    // the screen.
    QTest::mouseClick(central, Qt::LeftButton);
    EXPECT_FALSE(box.isVisible());
}

TEST_F(AboutBoxTest, ImagesFollowTheBannerWidth)
{
    AboutBoxDialog box("MOXKalmir 2.9", image(), m_prefs.get(), QString(), &m_window);
    box.resize(900, 400);
    box.show();
    // Lets the pending layout and resize events run, so the labels have their final widths and
    // pictures.
    QTest::qWait(20);
    QLabel* banner = box.findChild<QLabel*>("App_Logo");
    QLabel* logo = box.findChild<QLabel*>("KVN_Logo");
    const int width = banner->contentsRect().width();
    const QPixmap scaled = banner->pixmap(Qt::ReturnByValue);
    ASSERT_FALSE(scaled.isNull());
    EXPECT_EQ(scaled.width(), width);
    EXPECT_EQ(scaled.toImage().pixelColor(scaled.width() / 2, scaled.height() / 2), QColor(Qt::red));
    const QPixmap small = logo->pixmap(Qt::ReturnByValue);
    // The logo is scaled by the same factor as the banner and the result is cut to whole pixels: a
    // banner 891 wide gives 240 * 1.485 = 356.4, hence 356.
    EXPECT_EQ(small.width(), static_cast<int>(240 * (static_cast<double>(width) / 600)));
    EXPECT_EQ(small.toImage().pixelColor(small.width() / 2, small.height() / 2), QColor(Qt::green));
}

TEST_F(AboutBoxTest, CustomWidgetTakesThePlaceOfTheInformationPanel)
{
    QLabel* custom = new QLabel("custom");
    AboutBoxDialog box("MOXKalmir 2.9", image(), m_prefs.get(), QString(), &m_window, custom);
    EXPECT_EQ(box.getCustomWidget(), custom);

    AboutBoxDialog standard("MOXKalmir 2.9", image(), m_prefs.get(), "<p>No warranty</p>", &m_window);
    // With no custom widget given, the same getter returns the information panel the dialog built
    // itself.
    QWidget* panel = standard.getCustomWidget();
    ASSERT_NE(panel, nullptr);
    QStringList texts;
    for (QLabel* label : panel->findChildren<QLabel*>())
        texts << label->text();
    // Joined into one string, so the checks do not depend on which label holds which text.
    const QString all = texts.join("\n");
    // qVersion() is the version of the Qt library running, which can differ from the one compiled
    // against.
    EXPECT_TRUE(all.contains("Uses Qt version " + QString(qVersion()))) << all.toStdString();
    EXPECT_TRUE(all.contains("License:"));
    EXPECT_TRUE(all.contains("Zodizovud Portal:"));
    EXPECT_TRUE(all.contains("color:#337ede;"));

    LinkCatcher catcher;
    // Takes over https links for the whole program, so no browser starts. It is unset again below,
    // so that later tests are not affected.
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    for (QLabel* label : panel->findChildren<QLabel*>())
        if (label->text().contains(MOX_LINK_SUPPORT))
            emit label->linkActivated(MOX_LINK_SUPPORT);
    QDesktopServices::unsetUrlHandler("https");
    EXPECT_EQ(catcher.urls, QList<QUrl>{QUrl(MOX_LINK_SUPPORT)});
}

TEST_F(AboutBoxTest, StatusTextAndStyleSheet)
{
    AboutBoxDialog box("MOXKalmir 2.9", image(), m_prefs.get(), QString(), &m_window);
    box.statusStringChanged("Loading");
    EXPECT_EQ(box.findChild<QLabel*>("Progress")->text(), QString("<big>Loading</big>"));
    box.hideProgress(true);
    EXPECT_TRUE(box.findChild<QLabel*>("Progress")->isHidden());
    // Only the two ends of the style sheet are compared; the tool tip rule between them is left
    // open.
    EXPECT_TRUE(AboutBoxDialog::getAboutStyleSheet().startsWith(
        "QLabel{border:0px; padding:0px;background:#000000;color:#F0F0F0}QToolTip{"));
    EXPECT_TRUE(
        AboutBoxDialog::getAboutStyleSheet().endsWith("QCheckBox {background:#000000;color:#F0F0F0}"));
}

TEST_F(AboutBoxTest, FeedbackTextHasTwoParagraphs)
{
    FeedbackDialog dialog("MOXKalmir 2.9", QString(), &m_window);
    QPlainTextEdit* text = dialog.findChild<QPlainTextEdit*>("RequiredText");
    // With no extra text the line break after the build still starts a second, empty paragraph.
    EXPECT_EQ(text->blockCount(), 2);
    EXPECT_EQ(text->toPlainText(), QString("MOXKalmir 2.9 (SDK build 21.2@6162260)\n"));
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(dialog.windowTitle(), QString("Feedback"));
    EXPECT_FALSE(dialog.windowIcon().isNull());
    // Qt 5 gives dialogs this hint by default, so it has to be taken off explicitly.
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);

    FeedbackDialog extra("MOXKalmir 2.9", "GL 3.3 Mesa", &m_window);
    EXPECT_EQ(extra.findChild<QPlainTextEdit*>("RequiredText")->toPlainText(),
              QString("MOXKalmir 2.9 (SDK build 21.2@6162260)\nGL 3.3 Mesa"));
}

// The sentence under the text names the keys that select and copy it on this desktop: pressed
// in the text as the dialog shows them, they put the whole text on the clipboard.
TEST_F(AboutBoxTest, FeedbackNamesTheKeysThatSelectAndCopyHere)
{
    FeedbackDialog dialog("MOXKalmir 2.9", "GL 3.3 Mesa", &m_window);
    dialog.show();
    // The keys sent below need a window that is really on screen and can hold the focus.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QString shown = dialog.findChild<QLabel*>("SelectAndCopyLabel")->text();
#ifdef Q_OS_LINUX
    EXPECT_EQ(shown.toStdString(), "Select text [Ctrl+A] and copy [Ctrl+C]");
#endif
    // Captures the two key names, for instance "Ctrl+A" and "Ctrl+C". Other desktops may name
    // other keys, but the sentence around them must be the same.
    const QRegularExpressionMatch keys =
        QRegularExpression("^Select text \\[(.+)\\] and copy \\[(.+)\\]$").match(shown);
    ASSERT_TRUE(keys.hasMatch()) << shown.toStdString();

    QPlainTextEdit* text = dialog.findChild<QPlainTextEdit*>("RequiredText");
    text->setFocus();
    // A known text, so that a copy that does nothing is noticed.
    QApplication::clipboard()->setText("before");
    // Capture 0 is the whole match, so the keys are 1 and 2. Selecting has to come before copying.
    for (int k = 1; k <= 2; ++k)
    {
        // NativeText reads the keys in the form in which this platform displays them.
        const QKeySequence pressed = QKeySequence::fromString(keys.captured(k), QKeySequence::NativeText);
        ASSERT_EQ(pressed.count(), 1) << keys.captured(k).toStdString();
        QTest::keySequence(text, pressed);
    }
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              "MOXKalmir 2.9 (SDK build 21.2@6162260)\nGL 3.3 Mesa");
}

TEST_F(AboutBoxTest, FeedbackLabelsComeFromTheStringTable)
{
    FeedbackDialog dialog("MOXKalmir 2.9", QString(), &m_window);
    struct Case
    {
        const char* name;
        QString text;
    } cases[] = {
        {"ForumLabel", "Post your feedback in the Talvora Circle Forum"},
        {"SupportEmailLabel", "Send your feedback to Talvora Zodizovud Technology"},
        {"RequiredTextLabel", "Please include the following text in your feedback"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dialog.findChild<QLabel*>(c.name)->text(), c.text) << c.name;
    // The address is also the visible text of the link, while the support link below shows a name
    // instead. The literals join at compile time, so MOX_LINK_FORUM must be a string literal.
    EXPECT_TRUE(dialog.findChild<QLabel*>("ForumURL")->text().contains(">" MOX_LINK_FORUM "<"));
    EXPECT_TRUE(dialog.findChild<QLabel*>("SupportURL")->text().contains(">Talvora Circle Support<"));

    dialog.setWindowTitle("changed");
    dialog.findChild<QLabel*>("ForumLabel")->setText("changed");
    // Called with 1 it must leave the texts alone: had it filled them in again, "changed" would be
    // overwritten.
    dialog.translateUI(1);
    EXPECT_EQ(dialog.windowTitle(), QString("changed"));
    EXPECT_EQ(dialog.findChild<QLabel*>("ForumLabel")->text(), QString("changed"));

    LinkCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    // Stands in for the user's click on the link.
    emit dialog.findChild<QLabel*>("ForumURL")->linkActivated(MOX_LINK_FORUM);
    QDesktopServices::unsetUrlHandler("https");
    EXPECT_EQ(catcher.urls, QList<QUrl>{QUrl(MOX_LINK_FORUM)});
}

#include "test_about_box.moc"
