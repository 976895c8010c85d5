// The KIV Explorer on a decimal-comma desktop (German, French): the values its uniform rows show
// on hovering keep a decimal point, so that the ", " between components stays readable, as the
// rest of the tree writes them ("Opacity = 0.5").
#include "WindowTestSupport.h"

#include "../support/QtDecimalCommaLocale.h"

#include "toolkit/MOXTResourceFile.h"

#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QToolTip>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace
{

// Opens a lit teapot under each decimal-comma language and checks the number text of its uniform
// rows. SetUp finds the explorer tree, OpenLitTeapot builds, opens and draws the scene, Uniform
// picks a row, and ShownTip hovers over it and reads the tip off the screen. Rows belong to the
// open scene, so the test looks them up again for each language.
class ExplorerNumbersTest : public moxtest::UnderDecimalComma<MainWindowFixture>
{
protected:
    ExplorerNumbersTest() : UnderDecimalComma(QSize(1200, 900)) {}

    void SetUp() override
    {
        UnderDecimalComma::SetUp();
        m_kiv = m_window->findChild<CContainerTreePanel*>(QStringLiteral("KIVExplorer"));
        ASSERT_NE(m_kiv, nullptr);
    }
    void TearDown() override
    {
        // Also covers a test that a failed ASSERT ended before its own close; the scene has to go
        // before the fixture is torn down.
        CloseSceneUnsaved();
        MainWindowFixture::TearDown();
    }

    // The teapot with the library's lighting effect, opened, drawn and its values listed.
    void OpenLitTeapot()
    {
        CMOXTResourceFile file("libfx.OGL.Basic Effect.Basic Lighting.jex");
        ASSERT_TRUE(file.IsOpen());
        const QString jex = makeFile(QStringLiteral("scenes/lit.jex"),
                                     QByteArray(file.DataPtr(), static_cast<int>(file.Size())));
        const QString kiv = home() + QStringLiteral("/scenes/lit.kiv");
        SaveTeapotWithEffect(kiv, "Glaze", jex, "DefaultEffect");
        CScenePanel* view = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenAndDraw(kiv, view));
        // Uniform values are those of the last draw, so the tree is refreshed only after
        // OpenAndDraw.
        m_kiv->OnUpdate(TreePanel::eMaterial);
    }

    // Walks from the first material to its first child, the effect row, and compares that row's
    // children by exact text. Returns null when the material, the effect or the name is absent.
    QTreeWidgetItem* Uniform(const char* name) const
    {
        QTreeWidgetItem* glaze = m_kiv->MaterialsItem()->child(0);
        QTreeWidgetItem* effect = glaze ? glaze->child(0) : nullptr;
        for (int i = 0; effect && i < effect->childCount(); ++i)
            if (effect->child(i)->text(0) == QLatin1String(name))
                return effect->child(i);
        return nullptr;
    }

    // The tip the view shows on hovering over row, as the person reads it.
    QString ShownTip(QTreeWidgetItem* row) const
    {
        // A row under a collapsed parent has no visual rectangle, so its ancestors are expanded
        // and it is scrolled into view before its centre is taken.
        for (QTreeWidgetItem* up = row->parent(); up; up = up->parent())
            up->setExpanded(true);
        m_kiv->scrollToItem(row);
        QToolTip::hideText();
        const QPoint at = m_kiv->visualItemRect(row).center();
        QHelpEvent hover(QEvent::ToolTip, at, m_kiv->viewport()->mapToGlobal(at));
        QApplication::sendEvent(m_kiv->viewport(), &hover);
        // Qt shows the tip in a top-level label of its own, known here by object name. With no
        // visible tip the result is empty, which splits into one line and fails the caller's line
        // count.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("qtooltip_label") && widget->isVisible())
                if (const auto* label = qobject_cast<const QLabel*>(widget))
                    return label->text();
        return QString();
    }

    CContainerTreePanel* m_kiv = nullptr;
};

} // namespace

TEST_F(ExplorerNumbersTest, UniformValueTipsWriteDecimalPoints)
{
    struct Case
    {
        const char* uniform;
        int lines;   // of values, under the semantic's line
        int perLine; // components on each
    };
    const Case cases[] = {{"WorldViewProjection", 4, 4}, {"World", 4, 4},
                          {"LightDirection", 1, 3},      {"EyePosition", 1, 3},
                          {"MaterialAmbient", 1, 3},     {"MaterialShininess", 1, 1}};
    // "-0.500000" passes; "0,500000" and "0.5" do not.
    const QRegularExpression number(QStringLiteral("^-?[0-9]+\\.[0-9]{6}$"));
    for (const char* language : moxtest::c_decimalCommaLanguages)
    {
        SCOPED_TRACE(language);
        // Set before the scene opens, so that rows and tips are both written under this language.
        ASSERT_TRUE(moxtest::QtDecimalCommaLocale::Use(language));
        ASSERT_NO_FATAL_FAILURE(OpenLitTeapot());
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.uniform);
            QTreeWidgetItem* row = Uniform(c.uniform);
            ASSERT_NE(row, nullptr);
            const QString tip = ShownTip(row);
            const QStringList lines = tip.split(QLatin1Char('\n'));
            ASSERT_EQ(lines.size(), 1 + c.lines) << tip.toStdString();
            for (int l = 1; l < lines.size(); ++l)
            {
                // "0,500000, 1,000000" would still split into two parts, so the count alone would
                // miss decimal commas; the pattern catches them.
                const QStringList components = lines[l].split(QStringLiteral(", "));
                EXPECT_EQ(components.size(), c.perLine) << lines[l].toStdString();
                for (const QString& component : components)
                    EXPECT_TRUE(number.match(component).hasMatch()) << lines[l].toStdString();
            }
        }

        // No row of the tree, nor its tip, writes a decimal comma.
        const QRegularExpression comma(QStringLiteral("[0-9],[0-9]"));
        // The pattern needs a digit right after the comma, so the separator in "0.5, 1.0" does not
        // match.
        for (QTreeWidgetItemIterator it(m_kiv); *it; ++it)
        {
            EXPECT_FALSE(comma.match((*it)->text(0)).hasMatch()) << (*it)->text(0).toStdString();
            EXPECT_FALSE(comma.match((*it)->toolTip(0)).hasMatch()) << (*it)->toolTip(0).toStdString();
        }
        CloseSceneUnsaved();
    }
}
