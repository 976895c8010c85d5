// A shader tab's text is known by its characters: day.vsh, broken on line 14 and marked by its
// own compile, open beside day.jex, is coloured anew by new syntax colours from Preferences,
// shown in another font size from Preferences, or zoomed with Meta and the wheel; then the
// effect's FILE entry is changed to another file. No letter of day.vsh changed, so it paints the
// marks and counts of its own compile again. The marks are read from the painted margins.

#include "CompileResultsFixture.h"

#include "dialogs/PreferencesDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QWheelEvent>

#include <functional>

namespace
{
class WindowOwnMarksRecoloured : public CompileResultsFixture
{
protected:
    // Preferences opened by its action, its Editor Colours page changed by `change`, then OK.
    void ChangeColoursPage(const std::function<void(QWidget& page)>& change)
    {
        bool shown = false;
        whenModal(
            [&](QWidget* w)
            {
                auto* dialog = qobject_cast<CPreferencesDialog*>(w);
                ASSERT_NE(dialog, nullptr);
                QTreeWidget* tree = dialog->findChild<QTreeWidget*>(QStringLiteral("elementsTree"));
                ASSERT_NE(tree, nullptr);
                shown = true;
                change(*tree->parentWidget());
                dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
            });
        m_window->Form().actionPreferences->trigger();
        stopModalWatchers();
        EXPECT_TRUE(shown);
    }
};

TEST_F(WindowOwnMarksRecoloured, AShaderTabColouredAnewKeepsItsOwnMarksWhenAnEffectStopsReadingIt)
{
    enum ERoad
    {
        eColours,
        eFontSize,
        eZoom,
    };
    const struct
    {
        const char* what;
        ERoad road;
    } cases[] = {
        {"new syntax colours applied in Preferences", eColours},
        {"another font size chosen in Preferences", eFontSize},
        {"zoomed in with Meta and the wheel", eZoom},
    };
    const auto own = DayVertexMarks();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // OK in Preferences makes the compiler chosen there the one the compiles run.
        CompileWithMarksAndCounts();
        CShaderEditPanel* vertexTab = nullptr;
        CShaderEditPanel* effectTab = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenDayVertexBesideEffect(vertexTab, effectTab));

        const QString text = vertexTab->toPlainText();
        const QFont font = vertexTab->font();
        Shown(vertexTab);
        switch (c.road)
        {
        case eColours:
            ChangeColoursPage(
                [](QWidget& page)
                {
                    auto* tree = page.findChild<QTreeWidget*>(QStringLiteral("elementsTree"));
                    ASSERT_GT(tree->topLevelItemCount(), 0);
                    ASSERT_GT(tree->topLevelItem(0)->childCount(), 0);
                    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
                    page.findChild<QCheckBox*>(QStringLiteral("boldCheckbox"))->click();
                });
            break;
        case eFontSize:
            ChangeColoursPage(
                [](QWidget& page)
                {
                    auto* size = page.findChild<QComboBox*>(QStringLiteral("fontSizeComboBox"));
                    ASSERT_GT(size->count(), 1);
                    // Larger: the counts stay legible.
                    size->setCurrentIndex(size->currentIndex() + 1 < size->count() ? size->currentIndex() + 1 : 0);
                });
            break;
        case eZoom:
        {
            QWidget* viewport = vertexTab->viewport();
            const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
            QWheelEvent wheel(at, viewport->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::MetaModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewport, &wheel);
            break;
        }
        }
        CompileWithMarksAndCounts();
        ASSERT_TRUE(SettleCompiles());
        EXPECT_EQ(vertexTab->toPlainText(), text) << "no letter changed";
        EXPECT_FALSE(vertexTab->HasChanges());
        if (c.road != eColours)
        {
            EXPECT_NE(vertexTab->font().pointSize(), font.pointSize()) << "the tab's font changed";
        }

        Shown(effectTab);
        QByteArray reading = DayEffect();
        effectTab->ReplaceContent(reading.replace("FILE shaders/day.vsh", "FILE shaders/good.vsh").constData());
        ASSERT_TRUE(SettleCompiles());
        EXPECT_EQ(Shown(effectTab).first, QList<int>());
        EXPECT_EQ(Shown(vertexTab), own);
        CloseTabsAndSceneUnsaved();
    }
}
} // namespace
