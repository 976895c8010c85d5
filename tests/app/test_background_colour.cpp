// Edit Scene > Background Colour on a saved scene: the colour dialog offers the stored colour
// cut to 8 bits a channel and limited to 1.0. That offer accepted unchanged leaves the scene
// exactly as it was; a colour the user picks is written as picked.

#include "ControllerFixture.h"
#include "WholeScene.h"
#include "support/scene_fixture.h"

#include "app/KalmirController.h"
#include "engine/CScene.h"

#include <gtest/gtest.h>

#include <QColorDialog>

#include <memory>
#include <vector>

namespace
{
class BackgroundColourTest : public ControllerFixture
{
protected:
    /** A saved scene with the background colour, opened unmodified. */
    void Open(const MOXTVec3& background)
    {
        if (m_controller)
            m_controller->SetOpenScene(nullptr);
        m_scene.reset();
        scenefixture::SceneRecord record(1, 1, 0, 0, 0);
        record.scene.backgroundColour[0] = background.x;
        record.scene.backgroundColour[1] = background.y;
        record.scene.backgroundColour[2] = background.z;
        ASSERT_TRUE(record.Write(m_dir.File("coloured.kiv")));
        m_scene = std::make_unique<CScene>(m_dir.File("coloured.kiv"));
        m_controller->SetOpenScene(m_scene.get());
        ASSERT_FALSE(m_scene->GetModified());
    }

    /** Runs the action with its colour dialog answered: the colour it offered is recorded,
     *  the picked colour made current when valid, and the dialog accepted. */
    QColor Answer(const QColor& picked = QColor())
    {
        QColor offered;
        whenModal(
            [&offered, picked](QWidget* w)
            {
                auto* dialog = qobject_cast<QColorDialog*>(w);
                ASSERT_NE(dialog, nullptr);
                offered = dialog->currentColor();
                if (picked.isValid())
                    dialog->setCurrentColor(picked);
                dialog->accept();
            });
        m_controller->OnChangeBackgroundColour();
        return offered;
    }

    static void ExpectColour(const MOXTVec3& actual, const MOXTVec3& expected)
    {
        EXPECT_EQ(actual.x, expected.x);
        EXPECT_EQ(actual.y, expected.y);
        EXPECT_EQ(actual.z, expected.z);
    }

    scenefixture::TempDir m_dir;
};

TEST_F(BackgroundColourTest, TheColourAcceptedAsOfferedWritesNothing)
{
    const struct
    {
        MOXTVec3 stored;
        QColor offered;
    } cases[] = {
        {MOXTVec3(0.5f, 0.25f, 1.0f), QColor(127, 63, 255)},
        {MOXTVec3(1.5f, 0.1f, -0.25f), QColor(255, 25, 0)},
        // Byte-exact components are offered as they are.
        {MOXTVec3(0.0f, 1.0f, 51 / 255.0f), QColor(0, 255, 51)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.offered.name().toStdString());
        Open(c.stored);
        const dialogtest::SWholeScene before = dialogtest::WholeScene(*m_scene);
        m_controller->updates.clear();
        EXPECT_EQ(Answer(), c.offered);
        EXPECT_TRUE(m_controller->updates.empty());
        EXPECT_FALSE(m_scene->GetModified());
        ExpectColour(m_scene->GetBackgroundColour(), c.stored);
        dialogtest::ExpectSameScene(before, dialogtest::WholeScene(*m_scene));
    }
}

TEST_F(BackgroundColourTest, APickedColourIsWrittenAsPickedAndThenOfferedAsItIs)
{
    const MOXTVec3 stored(0.5f, 0.25f, 1.0f);
    // The second is the stored colour cut, picked after another: a colour the user picked.
    const QColor picks[] = {QColor(10, 200, 30), QColor(127, 63, 255)};
    Open(stored);
    const dialogtest::SWholeScene before = dialogtest::WholeScene(*m_scene);
    for (const QColor& picked : picks)
    {
        SCOPED_TRACE(picked.name().toStdString());
        const MOXTVec3 written(float(picked.redF()), float(picked.greenF()), float(picked.blueF()));
        m_controller->updates.clear();
        Answer(picked);
        ExpectColour(m_scene->GetBackgroundColour(), written);
        EXPECT_TRUE(m_scene->GetModified());
        EXPECT_EQ(m_controller->updates, std::vector<unsigned>{8});

        // Offered again, the picked colour is accepted as it is: nothing more is written.
        m_scene->RestoreModified(false);
        m_controller->updates.clear();
        EXPECT_EQ(Answer(), picked);
        EXPECT_TRUE(m_controller->updates.empty());
        EXPECT_FALSE(m_scene->GetModified());
        ExpectColour(m_scene->GetBackgroundColour(), written);
    }
    // Only the colour differs.
    m_scene->SetBackgroundColour(stored);
    dialogtest::ExpectSameScene(before, dialogtest::WholeScene(*m_scene));
}
} // namespace
