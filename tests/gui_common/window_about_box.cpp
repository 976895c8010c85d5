// The about box as the X server shows it: every text row gets the height its font needs and
// lies inside the box, whatever font the machine has.
#include "GuiFixture.h"

#include "gui_common/AboutBoxDialog.h"
#include "prefs/MOXPreferences.h"

#include <QtCore/QDir>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QMainWindow>
#include <cstdlib>
#include <memory>

namespace
{
const bool c_onDisplay = std::getenv("DISPLAY") && ::setenv("QT_QPA_PLATFORM", "xcb", 1) == 0;

using P = MOXPreferences;

class AboutBoxWindowTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        ASSERT_TRUE(c_onDisplay) << "runs under Xvfb";
        m_prefs = std::make_unique<P>("MOXKalmir", P::eUser);
        std::string errors;
        ASSERT_TRUE(m_prefs->load(errors, true)) << errors;
        m_window.resize(1000, 700);
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    }
    void TearDown() override
    {
        m_prefs.reset();
        GuiFixture::TearDown();
    }

    // A 600 x 155 image: banner above, logo at the lower left.
    static QImage image()
    {
        QImage img(600, 155, QImage::Format_ARGB32);
        img.fill(Qt::darkBlue);
        QPainter painter(&img);
        painter.fillRect(0, 0, 600, 90, QColor(40, 90, 160));
        painter.fillRect(0, 90, 240, 65, QColor(200, 200, 200));
        return img;
    }

    // With MOX_KEEP_GRAB_DIR set, the box as grabbed, for a look.
    static void keep(QWidget& box, const QString& name)
    {
        if (const char* dir = std::getenv("MOX_KEEP_GRAB_DIR"))
            box.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(name));
    }

    // Every label that shows text: its rectangle inside the box, at least as high as its
    // text needs (its size hint, and never less than a line of its font) and as wide as
    // the text when it does not wrap.
    static void expectNoTextCut(QWidget& box)
    {
        const QList<QLabel*> labels = box.findChildren<QLabel*>();
        int checked = 0;
        for (QLabel* label : labels)
        {
            if (!label->isVisibleTo(&box) || label->text().isEmpty() ||
                !label->pixmap(Qt::ReturnByValue).isNull())
                continue;
            SCOPED_TRACE(label->text().toStdString());
            const QRect inBox(label->mapTo(&box, QPoint(0, 0)), label->size());
            EXPECT_TRUE(box.rect().contains(inBox))
                << "label at " << inBox.x() << "," << inBox.y() << " " << inBox.width() << "x"
                << inBox.height() << " in a box of " << box.width() << "x" << box.height();
            const QSize hint = label->sizeHint();
            const QMargins margins = label->contentsMargins();
            const int line = label->fontMetrics().height() + margins.top() + margins.bottom();
            EXPECT_GE(label->height(), hint.height());
            EXPECT_GE(label->height(), line);
            if (!label->wordWrap())
            {
                EXPECT_GE(label->width(), hint.width());
            }
            ++checked;
        }
        // The header, the version, the notice and the four caption and link pairs.
        EXPECT_GE(checked, 11);
    }

    std::unique_ptr<P> m_prefs;
    QMainWindow m_window;
};
} // namespace

TEST_F(AboutBoxWindowTest, EveryTextRowGetsItsWholeHeight)
{
    AboutBoxDialog box("MOXKalmir 2.9", image(), m_prefs.get(), QString(), &m_window);
    box.tryShow(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    keep(box, "about-box.png");

    // The notice of rights is one line, as the box's height is worked out for.
    QLabel* notice = nullptr;
    for (QLabel* label : box.findChildren<QLabel*>())
        if (label->text().startsWith(QStringLiteral("Copyright")))
            notice = label;
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->wordWrap());
    expectNoTextCut(box);

    // The same with the check box that the application keeps hidden, and with a status line.
    box.hideCheckBox(false);
    box.statusStringChanged(QStringLiteral("Loading"));
    box.layout()->activate();
    keep(box, "about-box-status.png");
    expectNoTextCut(box);
}

TEST_F(AboutBoxWindowTest, ADisclaimerTextLeavesTheRowsWhole)
{
    QString disclaimers;
    for (int i = 0; i < 40; ++i)
        disclaimers +=
            QStringLiteral("<p>This software is provided as is, without warranty of any kind.</p>");
    AboutBoxDialog box("MOXKalmir 2.9", image(), m_prefs.get(), disclaimers, &m_window);
    box.tryShow(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    keep(box, "about-box-disclaimers.png");
    expectNoTextCut(box);
}
