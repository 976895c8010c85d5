// A caret the user sees stays in view when the text view gets lower under it: the panel's window
// made lower, a line made long by typing (its notice and the sideways scroll bar come into the
// panel). A caret the user scrolled away from is not brought back, and a view that grows keeps
// its first line.
#include "LongLinePanelSupport.h"
#include "ShownEditorFixture.h"
#include "WidgetEnvironment.h"
#include "shader_editor/ShaderEditPanel.h"

#include <QLabel>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace
{
testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new CWidgetAppEnvironment("test_shader_editor_caret_in_view"));

// Numbered short lines, and a last line of lastLength characters.
QString Lines(int count, int lastLength)
{
    QString text;
    for (int i = 1; i < count; ++i)
        text += QStringLiteral("float v%1 = 1.0;\n").arg(i);
    return text + QString(lastLength, QLatin1Char('x'));
}

int FirstLineShown(const CShaderEditPanel& panel)
{
    return panel.cursorForPosition(QPoint(0, 0)).blockNumber() + 1;
}

bool CaretLineShown(const CShaderEditPanel& panel)
{
    const QRect box = panel.cursorRect();
    return box.top() >= 0 && box.bottom() < panel.viewport()->height();
}

struct SCase
{
    const char* name;
    int lastLength;      // of the text's last line, where Ctrl+End puts the caret
    int pagesUp;         // pressed after Ctrl+End
    bool scrolledAway;   // the view scrolled to the top with its bar
    int typed;           // letters typed at the caret (a last line made long)
    int height;          // the panel's height then (0: kept)
    bool shown;          // the caret's line in view at the end
};

void PrintTo(const SCase& c, std::ostream* out)
{
    *out << c.name;
}

class CaretInViewTest : public testing::TestWithParam<SCase>
{
};

TEST_P(CaretInViewTest, TheViewGettingLowerKeepsTheCaretsLineInView)
{
    const SCase& c = GetParam();
    const QFont font(QStringLiteral("DejaVu Sans Mono"), 10);
    auto panel = ShownLongLinePanel(Lines(80, c.lastLength), &font, QSize(640, 300), true);
    QTest::keyClick(panel.get(), Qt::Key_End, Qt::ControlModifier);
    for (int i = 0; i < c.pagesUp; ++i)
        QTest::keyClick(panel.get(), Qt::Key_PageUp);
    QApplication::processEvents();
    ASSERT_TRUE(CaretLineShown(*panel));
    if (c.scrolledAway)
        panel->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    const int firstBefore = FirstLineShown(*panel);
    const int heightBefore = panel->viewport()->height();

    if (c.typed > 0)
    {
        QTest::keyClicks(panel.get(), QString(c.typed, QLatin1Char('y')));
        // The notice comes once the edit is whole.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->LongLineNotice()->isHidden(); }));
    }
    if (c.height > 0)
        panel->resize(640, c.height);
    QApplication::processEvents();
    ASSERT_NE(panel->viewport()->height(), heightBefore) << "the view took another height";

    const QRect box = panel->cursorRect();
    EXPECT_EQ(CaretLineShown(*panel), c.shown)
        << "the caret's box " << box.top() << ".." << box.bottom() << " in a view " << panel->viewport()->height()
        << " high, first line shown " << FirstLineShown(*panel);
    if (c.scrolledAway || panel->viewport()->height() > heightBefore)
        EXPECT_EQ(FirstLineShown(*panel), firstBefore) << "the view left where it was";
    else
        // Moved no further than the caret's line needs: it is near the view's foot.
        EXPECT_GE(box.bottom(), panel->viewport()->height() - 2 * box.height());
}

INSTANTIATE_TEST_SUITE_P(
    Table, CaretInViewTest,
    testing::Values(SCase{"TheWindowMadeLower", 10, 0, false, 0, 200, true},
                    SCase{"TheWindowMadeLowerMidText", 10, 2, false, 0, 200, true},
                    SCase{"ALineMadeLongByTyping", 1998, 0, false, 4, 0, true},
                    SCase{"ScrolledAwayTheCaretIsLeft", 10, 0, true, 0, 200, false},
                    SCase{"TheWindowMadeTallerKeepsTheFirstLine", 10, 2, false, 0, 400, true}),
    [](const testing::TestParamInfo<SCase>& info) { return std::string(info.param.name); });
// In the tabbed editor, the window made lower while another tab is in front: the tab the user
// comes back to shows its caret as it did when it was left, and so does the tab in front.
class CaretInViewTabsTest : public ShownEditorFixture
{
};

TEST_F(CaretInViewTabsTest, ATabBehindKeepsItsCaretInViewWhenTheWindowGotLower)
{
    ASSERT_NO_FATAL_FAILURE(Show(640, 600));
    QByteArray text;
    for (int i = 1; i <= 200; ++i)
        text += QStringLiteral("float v%1 = 1.0;\n").arg(i).toLatin1();
    ASSERT_NO_FATAL_FAILURE(OpenFile(QStringLiteral("behind.fsh"), text));
    CShaderEditPanel* behind = Panel();
    // The caret near the view's foot, where a lower view loses it.
    behind->SetCursorToLine(100, 0);
    const int lines = behind->viewport()->height() / behind->cursorRect().height();
    behind->SetCursorToLine(100 + lines / 2 - 2, 0);
    QApplication::processEvents();
    ASSERT_TRUE(CaretLineShown(*behind));
    ASSERT_NO_FATAL_FAILURE(OpenFile(QStringLiteral("front.fsh"), text));
    CShaderEditPanel* front = Panel();
    ASSERT_NE(front, behind);
    front->SetCursorToLine(100 + lines / 2 - 2, 0);
    front->SetCursorToLine(100, 0);
    QApplication::processEvents();
    ASSERT_TRUE(CaretLineShown(*front));

    const int heightBefore = front->viewport()->height();
    m_window->resize(640, 300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return front->viewport()->height() < heightBefore - 100; }));
    EXPECT_TRUE(CaretLineShown(*front)) << "the tab in front";

    auto* tabs = m_editor->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tabs->indexOf(behind->parentWidget())).center());
    if (Panel() != behind)
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Panel() == behind && behind->isVisible(); }));
    QApplication::processEvents();
    EXPECT_TRUE(CaretLineShown(*behind))
        << "the caret's box " << behind->cursorRect().top() << ".." << behind->cursorRect().bottom()
        << " in a view " << behind->viewport()->height() << " high";
}
} // namespace
