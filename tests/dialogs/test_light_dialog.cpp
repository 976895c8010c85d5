// The light properties dialog on a written scene: the fields each light type uses, what each
// change writes (a type change as the sequence of scene calls it makes), the animation
// warning, clamping, and what cancelling puts back.
#include "CancelWays.h"
#include "FieldTyping.h"
#include "PropertySceneFixture.h"
#include "StoredValueChecks.h"
#include "WholeScene.h"

#include "dialogs/LightPropertiesDialog.h"
#include "support/kiv_fixture.h"
#include "toolkit/MOXTModelKIV.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

namespace
{
using Updates = std::vector<unsigned>;

const char* const c_position[] = {"spnPosX", "spnPosY", "spnPosZ"};
const char* const c_direction[] = {"spnDirX", "spnDirY", "spnDirZ"};
const char* const c_attributes[] = {"spnConstAttenuation", "spnLinearAttenuation", "spnQuadAttenuation",
                                    "spnFalloffAngle", "spnFalloffExponent"};

// Which of the three field groups are enabled, as "pda" with '-' for a disabled group.
template <class Find> std::string Enabled(Find find)
{
    auto group = [&find](const char* const* names, size_t n, char letter)
    {
        bool all = true, none = true;
        for (size_t i = 0; i < n; ++i)
        {
            const bool on = find(names[i])->isEnabled();
            all = all && on;
            none = none && !on;
        }
        return all ? letter : none ? '-' : '?';
    };
    return {group(c_position, 3, 'p'), group(c_direction, 3, 'd'), group(c_attributes, 5, 'a')};
}
} // namespace

class LightDialog : public PropertySceneTest
{
protected:
    std::unique_ptr<LightPropertiesDialog> Open(int light, QString* box = nullptr)
    {
        return OpenAnswering<LightPropertiesDialog>(light, box);
    }
    static QDoubleSpinBox* Field(const std::unique_ptr<LightPropertiesDialog>& d, const char* name)
    {
        return Child<QDoubleSpinBox>(d.get(), name);
    }
    static std::string EnabledGroups(const std::unique_ptr<LightPropertiesDialog>& d)
    {
        return Enabled([&d](const char* name) { return Field(d, name); });
    }
    void Fresh()
    {
        scene = LoadCopy();
        host->scene = scene.get();
        Quiet();
    }
};

TEST_F(LightDialog, OpensWithTheFieldsOfItsTypeAndWritesNothing)
{
    struct Case
    {
        int light;
        QString type;
        std::string enabled;
        QString box;
    };
    const Case cases[] = {
        {0, "Point", "p--", ""},
        {1, "Directional", "-d-", ""},
        {2, "Spot", "p-a", ""},
        // Animated: no quotes round the name; position and direction stay closed.
        {3, "Point", "---",
         QString::fromUtf8("Warning|Light L\xC3\xA4mpchen contains animation: Editing has been disabled.")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.light);
        QString box;
        auto d = Open(c.light, &box);
        EXPECT_EQ(d->windowTitle(), "Light Properties");
        EXPECT_EQ(Child<QComboBox>(d.get(), "cmbType")->currentText(), c.type);
        EXPECT_EQ(EnabledGroups(d), c.enabled);
        EXPECT_EQ(box, c.box);
        EXPECT_EQ(Child<QLineEdit>(d.get(), "txtName")->text().toUtf8().toStdString(),
                  scene->GetLightName(c.light));
        d->accept();
        EXPECT_EQ(host->updates, Updates{});
        EXPECT_FALSE(scene->GetModified());
    }

    auto d = Open(0);
    const double shown[] = {1, 0.5, 0.25, 10, 20, 30, 1, 0.5, 0.25, 0, 0};
    const char* const fields[] = {"spnRed",        "spnGreen",      "spnBlue",       "spnPosX",
                                  "spnPosY",       "spnPosZ",       c_attributes[0], c_attributes[1],
                                  c_attributes[2], c_attributes[3], c_attributes[4]};
    for (size_t i = 0; i < std::size(fields); ++i)
        EXPECT_DOUBLE_EQ(Field(d, fields[i])->value(), shown[i]) << fields[i];
}

namespace
{
// The light record with another type and nothing else changed: the node keeps its position
// and rotation, and an aimed light its target.
void Retype(CScene& s, int light, int type)
{
    SLightState state = s.GetLightState(light);
    state.light.lightType = uint32_t(type);
    s.SetLightState(light, state);
}
} // namespace

// A type chosen in the list writes the type alone: no position or direction the user never
// saw, such as a point light's empty direction (which the scene would take as a turn towards
// 1, 1, 1) or a directional light's empty position. The fields the new type uses then show
// where the light is and points, as the dialog opened again shows them, and a direction
// typed after the change is written. Each case ends, saved, as the same changes made on a
// copy of the scene leave it.
TEST_F(LightDialog, ATypeChangeWritesTheTypeAloneAndShowsWhereTheLightIs)
{
    struct Case
    {
        const char* what;
        int light;
        int index;
        std::string enabled;
        QString typedDirX; // typed into the direction's X after the change ("": nothing)
        std::function<void(CScene&)> alsoMade;
    };
    const Case cases[] = {
        {"point to spot", 0, 2, "p-a", "", nullptr},
        {"point to directional", 0, 1, "-d-", "", nullptr},
        {"point to directional, then turned", 0, 1, "-d-", "3",
         [](CScene& s)
         {
             const SLight l = s.GetLight(0);
             s.SetLightDirection(0, 3, l.direction[1], l.direction[2]);
         }},
        {"spot to point", 2, 0, "p--", "", nullptr},
        {"aimed directional to spot", 1, 2, "p-a", "", nullptr},
        {"aimed directional to point", 1, 0, "p--", "", nullptr},
        // The warning's closed fields open again for the new type.
        {"animated point to directional", 3, 1, "-d-", "", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Fresh();
        auto d = Open(c.light);
        auto* type = Child<QComboBox>(d.get(), "cmbType");
        type->setFocus();
        const int from = type->currentIndex();
        QTest::keyClick(type, c.index == 0   ? Qt::Key_Home
                              : c.index == 2 ? Qt::Key_End
                              : from == 0    ? Qt::Key_Down
                                             : Qt::Key_Up);
        ASSERT_EQ(type->currentIndex(), c.index);
        EXPECT_EQ(EnabledGroups(d), c.enabled);
        EXPECT_EQ(host->updates, Updates{3});
        // The fields the new type uses show where the light is and points.
        const SLight held = scene->GetLight(c.light);
        for (int i = 0; i < 3; ++i)
        {
            if (c.index != 1)
            {
                EXPECT_NEAR(Field(d, c_position[i])->value(), held.position[i], 1e-5) << i;
            }
            if (c.index != 0)
            {
                EXPECT_NEAR(Field(d, c_direction[i])->value(), held.direction[i], 1e-5) << i;
            }
        }
        if (!c.typedDirX.isEmpty())
            dialogtest::TypeInto(Field(d, "spnDirX"), c.typedDirX);
        d->accept();
        EXPECT_TRUE(scene->GetModified());

        std::unique_ptr<CScene> replay = LoadCopy();
        Retype(*replay, c.light, c.index);
        if (c.alsoMade)
            c.alsoMade(*replay);
        EXPECT_EQ(DumpLight(*scene, c.light), DumpLight(*replay, c.light));
        dialogtest::ExpectSameScene(dialogtest::WholeScene(*replay), dialogtest::WholeScene(*scene));
    }
}

TEST_F(LightDialog, EachFieldWritesAtOnce)
{
    struct Case
    {
        const char* what;
        int light;
        std::function<void(const std::unique_ptr<LightPropertiesDialog>&)> edit;
        std::function<void(const SLight&)> check;
        Updates updates;
    };
    const Case cases[] = {
        {"red one step down",
         0,
         [](const auto& d) { Field(d, "spnRed")->stepDown(); },
         [](const SLight& l)
         {
             EXPECT_FLOAT_EQ(l.colour[0], 0.9f);
             EXPECT_FLOAT_EQ(l.colour[1], 0.5f);
         },
         {3}},
        {"position y",
         0,
         [](const auto& d) { Field(d, "spnPosY")->setValue(-4); },
         [](const SLight& l)
         {
             EXPECT_FLOAT_EQ(l.position[0], 10.0f);
             EXPECT_FLOAT_EQ(l.position[1], -4.0f);
         },
         {3}},
        {"linear attenuation",
         2,
         [](const auto& d) { Field(d, "spnLinearAttenuation")->setValue(7); },
         [](const SLight& l)
         {
             EXPECT_FLOAT_EQ(l.linearAttenuation, 7.0f);
             // Shown clamped, kept as stored.
             EXPECT_FLOAT_EQ(l.quadraticAttenuation, -2.0f);
             EXPECT_FLOAT_EQ(l.colour[0], 150.0f);
         },
         {3, 3, 3, 3}},
        {"green of a red beyond the range",
         2,
         [](const auto& d) { Field(d, "spnGreen")->setValue(0.5); },
         [](const SLight& l)
         {
             EXPECT_FLOAT_EQ(l.colour[0], 150.0f);
             EXPECT_FLOAT_EQ(l.colour[1], 0.5f);
         },
         {3}},
        {"falloff exponent",
         2,
         [](const auto& d) { Field(d, "spnFalloffExponent")->setValue(9); },
         [](const SLight& l)
         {
             EXPECT_FLOAT_EQ(l.falloffAngle, 45.0f);
             EXPECT_FLOAT_EQ(l.falloffExponent, 9.0f);
         },
         {3, 3, 3, 3}},
        {"name",
         1,
         [](const auto& d)
         {
             auto* name = Child<QLineEdit>(d.get(), "txtName");
             name->setText(QString::fromUtf8("Sonne \xE2\x98\x80"));
             emit name->editingFinished();
         },
         [](const SLight&) {},
         {3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Fresh();
        auto d = Open(c.light);
        c.edit(d);
        c.check(scene->GetLight(c.light));
        EXPECT_EQ(host->updates, c.updates);
        EXPECT_TRUE(scene->GetModified());
    }
    EXPECT_EQ(scene->GetLightName(1), "Sonne \xE2\x98\x80");
}

TEST_F(LightDialog, CancelPutsEverythingAndTheModifiedFlagBack)
{
    struct Case
    {
        const char* what;
        int light;
        std::function<void(const std::unique_ptr<LightPropertiesDialog>&)> edit;
    };
    const Case cases[] = {
        {"nothing changed", 0, [](const auto&) {}},
        {"renamed, recoloured, turned into a spot and moved", 0,
         [](const auto& d)
         {
             auto* name = Child<QLineEdit>(d.get(), "txtName");
             name->setText("Renamed");
             emit name->editingFinished();
             Field(d, "spnBlue")->setValue(3);
             Child<QComboBox>(d.get(), "cmbType")->setCurrentIndex(2);
             Field(d, "spnPosZ")->setValue(-30);
             Field(d, "spnFalloffAngle")->setValue(90);
         }},
        {"directional turned", 1, [](const auto& d) { Field(d, "spnDirX")->setValue(5); }},
        {"spot with values beyond the form", 2,
         [](const auto& d) { Field(d, "spnConstAttenuation")->setValue(4); }},
    };
    for (const Case& c : cases)
        for (const bool modifiedBefore : {false, true})
        {
            SCOPED_TRACE(std::string(c.what) + (modifiedBefore ? ", modified before" : ", unmodified"));
            Fresh();
            ASSERT_FALSE(scene->GetModified());
            if (modifiedBefore)
                scene->SetModified();
            const std::string before = DumpLight(*scene, c.light);
            auto d = Open(c.light);
            c.edit(d);
            d->reject();
            EXPECT_EQ(DumpLight(*scene, c.light), before);
            EXPECT_EQ(d->result(), QDialog::Rejected);
            EXPECT_EQ(scene->GetModified(), modifiedBefore);
        }
}

TEST_F(LightDialog, CancelLeavesTheWholeSceneAsItWas)
{
    // Light 3 moves from (40, 20, 30) at frame 0 to (45, 20, 30) at frame 1; light 1 is aimed
    // at node 0.
    struct Case
    {
        const char* what;
        int light;
        float frame;
        std::function<void(const std::unique_ptr<LightPropertiesDialog>&)> edit;
        Updates cancelled; // what cancelling sends: nothing when there is nothing to put back
    };
    const Case cases[] = {
        {"moving light half-way, nothing edited", 3, 0.5f, [](const auto&) {}, {}},
        {"moving light half-way, recoloured",
         3,
         0.5f,
         [](const auto& d) { Field(d, "spnGreen")->setValue(0.5); },
         {3}},
        {"moving light half-way, made a spot",
         3,
         0.5f,
         [](const auto& d)
         {
             Child<QComboBox>(d.get(), "cmbType")->setCurrentIndex(2);
             Field(d, "spnFalloffAngle")->setValue(30);
         },
         {3}},
        {"aimed light, nothing edited", 1, 0.0f, [](const auto&) {}, {}},
        {"aimed light turned", 1, 0.0f, [](const auto& d) { Field(d, "spnDirX")->setValue(5); }, {3}},
        {"aimed light renamed",
         1,
         0.0f,
         [](const auto& d)
         {
             auto* name = Child<QLineEdit>(d.get(), "txtName");
             name->setText("Moon");
             emit name->editingFinished();
         },
         {3}},
        {"point light made a spot and moved",
         0,
         0.0f,
         [](const auto& d)
         {
             Child<QComboBox>(d.get(), "cmbType")->setCurrentIndex(2);
             Field(d, "spnPosZ")->setValue(-30);
         },
         {3}},
        {"point light made directional and turned",
         0,
         0.0f,
         [](const auto& d)
         {
             Child<QComboBox>(d.get(), "cmbType")->setCurrentIndex(1);
             dialogtest::TypeInto(Field(d, "spnDirZ"), "2");
         },
         {3}},
        {"point light edited and edited back",
         0,
         0.0f,
         [](const auto& d)
         {
             Field(d, "spnBlue")->setValue(3);
             Field(d, "spnBlue")->setValue(0.25);
         },
         {}},
    };
    for (const dialogtest::SCancelWay& way : dialogtest::CancelWays())
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + ", " + way.what);
            Fresh();
            if (c.frame != 0.0f)
                scene->SetCurrentFrame(c.frame);
            scene->RestoreModified(false);
            const dialogtest::SWholeScene before = dialogtest::WholeScene(*scene);
            const std::string shown = DumpLight(*scene, c.light);
            auto d = Open(c.light);
            c.edit(d);
            Quiet();
            way.cancel(*d);
            EXPECT_EQ(d->result(), QDialog::Rejected);
            // A shown dialog opens with the focus in its name field, which finishes its edit
            // on closing: the name it still shows is no rename.
            EXPECT_EQ(host->updates, c.cancelled);
            EXPECT_EQ(DumpLight(*scene, c.light), shown);
            EXPECT_FALSE(scene->GetModified());
            dialogtest::ExpectSameScene(before, dialogtest::WholeScene(*scene));
        }
}

TEST_F(LightDialog, ANameStillBeingTypedWhenEscapeIsPressedIsPutBackToo)
{
    const dialogtest::SWholeScene before = dialogtest::WholeScene(*scene);
    auto d = Open(0);
    dialogtest::TypeThenEscape(*d, Child<QLineEdit>(d.get(), "txtName"), "X");
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(scene->GetLightName(0), "Point");
    EXPECT_FALSE(scene->GetModified());
    dialogtest::ExpectSameScene(before, dialogtest::WholeScene(*scene));
}

// Return in the name field renames the light at once and leaves the dialog open: every way
// of cancelling still puts the old name back, and OK keeps the new one and nothing else.
TEST_F(LightDialog, ReturnInTheNameRenamesAndKeepsTheDialogOpen)
{
    const dialogtest::SNameField name = {"txtName", "spnRed", &CScene::GetLightName, &CScene::SetLightName,
                                         1};
    for (const dialogtest::SEndWay& way : dialogtest::EndWays())
    {
        SCOPED_TRACE(way.what);
        Fresh();
        const dialogtest::SWholeScene before = dialogtest::WholeScene(*scene);
        std::unique_ptr<CScene> renamed = LoadCopy();
        renamed->SetLightName(1, "SpotZ");
        auto d = Open(1);
        dialogtest::ExpectReturnRenamesThenEndsAs(*d, *scene, *host, name, "SpotZ", 3, way, before,
                                                  dialogtest::WholeScene(*renamed));
    }
}

// OK keeps the live edits, and only them: an attenuation edit on the moving light half-way
// through its animation, or on the light aimed at node 0, leaves keys and target as they were.
TEST_F(LightDialog, OkKeepsTheEditAndNothingElse)
{
    for (const int light : {3, 1})
    {
        SCOPED_TRACE(light);
        Fresh();
        scene->SetCurrentFrame(0.5f);
        scene->RestoreModified(false);
        const float constant = scene->GetLight(light).constantAttenuation;
        const dialogtest::SWholeScene before = dialogtest::WholeScene(*scene);
        auto d = Open(light);
        Field(d, "spnConstAttenuation")->setValue(constant + 2.0);
        Quiet();
        d->accept();
        EXPECT_EQ(d->result(), QDialog::Accepted);
        EXPECT_FLOAT_EQ(scene->GetLight(light).constantAttenuation, constant + 2.0f);
        EXPECT_TRUE(scene->GetModified());
        SLight back = scene->GetLight(light);
        back.constantAttenuation = constant;
        scene->SetLight(light, back);
        dialogtest::ExpectSameScene(before, dialogtest::WholeScene(*scene));
    }
}

// The spin boxes show 5 decimals within their ranges: values finer than that are stored in
// scenes all the same, and a field the user did not change keeps its value exactly.
class LightDialogStoredValues : public LightDialog
{
protected:
    using Value = float& (*)(SLight&);
    static float& Constant(SLight& l) { return l.constantAttenuation; }
    static float& Exponent(SLight& l) { return l.falloffExponent; }
    static float& Green(SLight& l) { return l.colour[1]; }
    static float& PosX(SLight& l) { return l.position[0]; }
    static dialogtest::SStoredFloat Stored(Value part)
    {
        return dialogtest::RecordFloat(&CScene::GetLight, &CScene::SetLight, 2, part);
    }
    dialogtest::DialogOpener Opener()
    {
        return [this] { return Open(2); };
    }

    /** Spot light 2 with colour, attenuation, falloff and position finer than the fields
     *  show; the scene unmodified. */
    void SetUp() override
    {
        LightDialog::SetUp();
        SLight spot = scene->GetLight(2);
        const float colour[3] = {0.1234567f, 0.7654321f, 0.5f};
        std::copy(colour, colour + 3, spot.colour);
        spot.constantAttenuation = 1.0f;
        spot.linearAttenuation = 0.0000031f;
        spot.quadraticAttenuation = 0.000002f;
        spot.falloffAngle = 45.1234567f;
        spot.falloffExponent = 5.0000012f;
        spot.position[0] = 10.0000037f;
        spot.position[1] = -3.14159274f;
        spot.position[2] = 2.71828183f;
        scene->SetLight(2, spot);
        scene->RestoreModified(false);
        Quiet();
    }
};

TEST_F(LightDialogStoredValues, OkKeepsTheEditAndEveryOtherValueExactly)
{
    const std::vector<dialogtest::STypedNumber> edits = {
        {"spnConstAttenuation", "3", Stored(Constant)}, // linear and quadratic beside it
        {"spnFalloffExponent", "9", Stored(Exponent)},  // the falloff angle
        {"spnGreen", "0.25", Stored(Green)},            // red and blue
        {"spnPosX", "3", Stored(PosX)},                 // Y and Z of the position
    };
    dialogtest::ExpectOkKeepsTheEditAndEveryOtherValue(*scene, Opener(), edits);
}

TEST_F(LightDialogStoredValues, AValueTypedBackAsShownIsNoChange)
{
    const std::vector<dialogtest::SShownText> fields = {
        {"spnQuadAttenuation", "0.00000"},
        {"spnFalloffAngle", "45.12346"},
        {"spnRed", "0.12346"},
        {"spnPosY", "-3.14159"},
    };
    dialogtest::ExpectATextTypedBackAsShownIsNoChange(*scene, Opener(), "0.25", fields);
}

TEST_F(LightDialogStoredValues, TheNameLosingTheFocusUnchangedWritesNothing)
{
    const dialogtest::SNameField name = {"txtName", "spnRed", &CScene::GetLightName, &CScene::SetLightName,
                                         2};
    // The second name is not UTF-8: the field shows it with a replacement character, which
    // would not give the stored bytes back.
    dialogtest::ExpectAnUnchangedNameWritesNothing(*scene, *host, Opener(), name, {"Spot", "L\xE4mpe"});
}

// A type changed and changed back is no change: OK leaves the light and its node as they were
// and the scene unmodified, however many types were tried on the way, also for a light aimed
// at a node or one that moves.
TEST_F(LightDialog, ATypeChangedBackLeavesTheLightAsItWas)
{
    struct Case
    {
        const char* what;
        int light;
        float frame;
        std::vector<int> types; // chosen in turn, the last the light's own
    };
    const Case cases[] = {
        {"point, directional and back", 0, 0.0f, {1, 0}},
        {"point, spot and back", 0, 0.0f, {2, 0}},
        {"point, directional, spot and back", 0, 0.0f, {1, 2, 0}},
        {"aimed directional, point and back", 1, 0.0f, {0, 1}},
        {"aimed directional, spot and back", 1, 0.0f, {2, 1}},
        {"spot, directional and back", 2, 0.0f, {1, 2}},
        {"moving point half-way, spot and back", 3, 0.5f, {2, 0}},
    };
    for (const bool modifiedBefore : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + (modifiedBefore ? ", modified before" : ""));
            Fresh();
            if (c.frame != 0.0f)
                scene->SetCurrentFrame(c.frame);
            scene->RestoreModified(modifiedBefore);
            Quiet();
            const dialogtest::SWholeScene before = dialogtest::WholeScene(*scene);
            const std::string shown = DumpLight(*scene, c.light);
            auto d = Open(c.light);
            for (const int type : c.types)
                Child<QComboBox>(d.get(), "cmbType")->setCurrentIndex(type);
            d->accept();
            EXPECT_EQ(d->result(), QDialog::Accepted);
            // The view followed each change; nothing but the lights was touched.
            EXPECT_TRUE(
                std::all_of(host->updates.begin(), host->updates.end(), [](unsigned u) { return u == 3; }));
            EXPECT_EQ(DumpLight(*scene, c.light), shown);
            EXPECT_EQ(scene->GetModified(), modifiedBefore);
            dialogtest::ExpectSameScene(before, dialogtest::WholeScene(*scene));
        }
}

// What the fields were edited to stays when the type goes back, and a real change of type
// after a round trip writes what it writes from the start: each case ends as the calls
// replayed on a copy of the scene leave it.
TEST_F(LightDialog, ATypeChangedBackKeepsTheFieldsEdits)
{
    struct Case
    {
        const char* what;
        int light;
        std::function<void(const std::unique_ptr<LightPropertiesDialog>&)> edit;
        std::function<void(CScene&)> calls;
    };
    auto type = [](const std::unique_ptr<LightPropertiesDialog>& d, int index)
    { Child<QComboBox>(d.get(), "cmbType")->setCurrentIndex(index); };
    const Case cases[] = {
        {"point made a spot, moved, widened, renamed and recoloured, then a point again", 0,
         [type](const auto& d)
         {
             type(d, 2);
             Field(d, "spnPosZ")->setValue(-30);
             Field(d, "spnFalloffAngle")->setValue(90);
             Field(d, "spnRed")->setValue(0.5);
             auto* name = Child<QLineEdit>(d.get(), "txtName");
             name->setText("Renamed");
             emit name->editingFinished();
             type(d, 0);
         },
         [](CScene& s)
         {
             s.SetLightPosition(0, 10, 20, -30);
             SLight l = s.GetLight(0);
             l.falloffAngle = 90;
             s.SetLight(0, l);
             s.SetLightColour(0, MOXTVec3(0.5f, 0.5f, 0.25f));
             s.SetLightName(0, "Renamed");
         }},
        {"aimed directional made a point, then turned as a directional", 1,
         [type](const auto& d)
         {
             type(d, 0);
             type(d, 1);
             Field(d, "spnDirX")->setValue(5);
         },
         [](CScene& s)
         {
             const SLight l = s.GetLight(1);
             s.SetLightDirection(1, 5, l.direction[1], l.direction[2]);
         }},
        {"aimed directional turned, made a point and a directional again", 1,
         [type](const auto& d)
         {
             Field(d, "spnDirX")->setValue(5);
             type(d, 0);
             type(d, 1);
         },
         [](CScene& s)
         {
             const SLight l = s.GetLight(1);
             s.SetLightDirection(1, 5, l.direction[1], l.direction[2]);
         }},
        {"point there and back, then a spot", 0,
         [type](const auto& d)
         {
             type(d, 1);
             type(d, 0);
             type(d, 2);
         },
         [](CScene& s) { Retype(s, 0, 2); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Fresh();
        auto d = Open(c.light);
        c.edit(d);
        d->accept();
        EXPECT_EQ(d->result(), QDialog::Accepted);
        EXPECT_TRUE(scene->GetModified());
        const dialogtest::SWholeScene after = dialogtest::WholeScene(*scene);

        std::unique_ptr<CScene> replay = LoadCopy();
        c.calls(*replay);
        EXPECT_EQ(DumpLight(*scene, c.light), DumpLight(*replay, c.light));
        dialogtest::ExpectSameScene(dialogtest::WholeScene(*replay), after);
    }
}

// The type chosen back after a field of another type was typed in: the greyed group shows
// what the light holds now, as the dialog opened again shows every field.
TEST_F(LightDialog, ATypeChangedBackGreysWhatTheLightHolds)
{
    struct Case
    {
        const char* what;
        int light;
        int other;
        const char* field;
    };
    const Case cases[] = {
        {"point turned as a directional", 0, 1, "spnDirX"},
        {"spot turned as a directional", 2, 1, "spnDirY"},
        {"directional moved as a point", 1, 0, "spnPosX"},
        {"directional moved as a spot", 1, 2, "spnPosZ"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Fresh();
        auto d = Open(c.light);
        auto* type = Child<QComboBox>(d.get(), "cmbType");
        const int own = type->currentIndex();
        dialogtest::ShowWithFocusIn(*d, type);
        type->setCurrentIndex(c.other);
        dialogtest::TypeInto(Field(d, c.field), "7");
        type->setCurrentIndex(own);
        double shown[6];
        for (int i = 0; i < 3; ++i)
        {
            shown[i] = Field(d, c_position[i])->value();
            shown[3 + i] = Field(d, c_direction[i])->value();
        }
        d->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        d.reset();
        auto again = Open(c.light);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(shown[i], Field(again, c_position[i])->value(), 1e-5) << c_position[i];
            EXPECT_NEAR(shown[3 + i], Field(again, c_direction[i])->value(), 1e-5) << c_direction[i];
        }
        again->reject();
    }
}

namespace
{
// How node 0, the parent of lights 0 to 2, is placed.
struct SParentPlacing
{
    const char* what;
    float position[3];
    float rotation[4]; // quaternion x, y, z, w
    float scale[3];
};

const float c_half = std::sqrt(0.5f);
const SParentPlacing c_placings[] = {
    {"moved", {10, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}},
    {"moved and turned", {10, 0, 0}, {0, 0, c_half, c_half}, {1, 1, 1}},
    {"turned about two axes", {0, 0, 0}, {0.5f, 0.5f, 0.5f, 0.5f}, {1, 1, 1}},
    {"moved, turned and scaled", {-2, 7, 1}, {c_half, 0, 0, c_half}, {2, 2, 2}},
    {"moved, turned and scaled unevenly", {3, -1, 4}, {0.5f, 0.5f, 0.5f, 0.5f}, {1, 3, 0.5f}},
};

// x, y, z made one long.
std::array<double, 3> Unit(double x, double y, double z)
{
    const double len = std::sqrt(x * x + y * y + z * z);
    return {x / len, y / len, z / len};
}
} // namespace

class LightDialogUnderAParent : public LightDialog
{
protected:
    /** Writes the scene again with lights 0 to 2 under node 0, placed as p says, and loads it. */
    void PlaceParent(const SParentPlacing& p)
    {
        ASSERT_NO_FATAL_FAILURE(RewriteSavedScene(
            [&](CMOXTModelKIV& model)
            {
                SKIVNode& parent = model.nodes[0];
                kivfixture::StaticPosition(parent, p.position[0], p.position[1], p.position[2]);
                kivfixture::StaticRotation(parent, p.rotation[0], p.rotation[1], p.rotation[2], p.rotation[3]);
                kivfixture::StaticScale(parent, p.scale[0], p.scale[1], p.scale[2]);
                for (uint32_t l = 0; l < 3; ++l)
                    model.nodes[model.numMeshNodes + l].parentIndex = 0;
            }));
        Fresh();
    }
    static void ExpectFields(const std::unique_ptr<LightPropertiesDialog>& d, const char* const (&names)[3],
                             const float (&values)[4])
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(Field(d, names[i])->value(), values[i], 1e-4) << names[i];
    }
    /** The direction the three fields show points the way of x, y, z. */
    static void ExpectDirectionFieldsAlong(const std::unique_ptr<LightPropertiesDialog>& d, double x, double y,
                                           double z)
    {
        const auto shown =
            Unit(Field(d, c_direction[0])->value(), Field(d, c_direction[1])->value(), Field(d, c_direction[2])->value());
        const auto typed = Unit(x, y, z);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(shown[i], typed[i], 1e-4) << c_direction[i];
    }
};

// Position and direction are where the light stands and the way it points in the scene, as
// the dialog shows them, also for a light whose node hangs under a node that is moved, turned
// or scaled: typed, the light stands there or points that way, a spot's greyed direction shows
// the way it still points, and the dialog opened again shows what was typed.
TEST_F(LightDialogUnderAParent, PositionAndDirectionAreWhereTheLightStandsAndPoints)
{
    for (const SParentPlacing& p : c_placings)
    {
        SCOPED_TRACE(p.what);
        PlaceParent(p);

        // A point light and a spot light moved.
        for (const int light : {0, 2})
        {
            SCOPED_TRACE(light);
            const SLight before = scene->GetLight(light);
            auto d = Open(light);
            dialogtest::ShowWithFocusIn(*d, Field(d, "spnPosX"));
            dialogtest::TypeInto(Field(d, "spnPosX"), "4");
            dialogtest::TypeInto(Field(d, "spnPosY"), "3");
            dialogtest::TypeInto(Field(d, "spnPosZ"), "50");
            const SLight typed = scene->GetLight(light);
            const float where[4] = {4, 3, 50, 1};
            for (int i = 0; i < 3; ++i)
            {
                EXPECT_NEAR(typed.position[i], where[i], 1e-4) << i;
                EXPECT_FLOAT_EQ(typed.direction[i], before.direction[i]) << i;
            }
            ExpectFields(d, c_direction, typed.direction);
            d->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
            d.reset();
            auto again = Open(light);
            ExpectFields(again, c_position, where);
            ExpectFields(again, c_direction, before.direction);
            again->reject();
        }

        // A directional light turned, and a spot turned as a directional before it is a spot
        // again.
        for (const int light : {1, 2})
        {
            SCOPED_TRACE(light);
            const SLight before = scene->GetLight(light);
            auto d = Open(light);
            dialogtest::ShowWithFocusIn(*d, Child<QComboBox>(d.get(), "cmbType"));
            if (light == 2)
                Child<QComboBox>(d.get(), "cmbType")->setCurrentIndex(1);
            dialogtest::TypeInto(Field(d, "spnDirX"), "1");
            dialogtest::TypeInto(Field(d, "spnDirY"), "2");
            dialogtest::TypeInto(Field(d, "spnDirZ"), "-2");
            if (light == 2)
                Child<QComboBox>(d.get(), "cmbType")->setCurrentIndex(2);
            const SLight typed = scene->GetLight(light);
            const auto way = Unit(typed.direction[0], typed.direction[1], typed.direction[2]);
            const auto meant = Unit(1, 2, -2);
            for (int i = 0; i < 3; ++i)
            {
                EXPECT_NEAR(way[i], meant[i], 1e-4) << i;
                if (light == 2)
                {
                    EXPECT_FLOAT_EQ(typed.position[i], before.position[i]) << i;
                }
            }
            d->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
            d.reset();
            auto again = Open(light);
            ExpectDirectionFieldsAlong(again, 1, 2, -2);
            if (light == 2)
                ExpectFields(again, c_position, before.position);
            again->reject();
        }
    }
}

// Under a placed parent too, every way of cancelling leaves the whole scene as it was, and OK
// without an edit writes nothing.
TEST_F(LightDialogUnderAParent, CancelAndAnUneditedOkLeaveTheSceneAsItWas)
{
    for (const SParentPlacing& p : c_placings)
    {
        SCOPED_TRACE(p.what);
        PlaceParent(p);
        for (const int light : {0, 1, 2})
        {
            SCOPED_TRACE(light);
            scene->RestoreModified(false);
            const dialogtest::SWholeScene before = dialogtest::WholeScene(*scene);
            for (const dialogtest::SCancelWay& way : dialogtest::CancelWays())
            {
                SCOPED_TRACE(way.what);
                auto d = Open(light);
                Field(d, light == 1 ? "spnDirZ" : "spnPosZ")->setValue(-7);
                way.cancel(*d);
                EXPECT_FALSE(scene->GetModified());
                dialogtest::ExpectSameScene(before, dialogtest::WholeScene(*scene));
            }
            auto d = Open(light);
            Quiet();
            d->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
            EXPECT_EQ(host->updates, Updates{});
            EXPECT_FALSE(scene->GetModified());
            dialogtest::ExpectSameScene(before, dialogtest::WholeScene(*scene));
        }
    }
}

namespace
{
// Lights 0 to 2 under node 0, scaled so that nothing of theirs can be placed or turned in the
// scene: to nothing, flat along one axis, or too small for its inverse to fit in floats.
struct SFlatParent
{
    const char* what;
    float scale[3];
};
const SFlatParent c_flatParents[] = {
    {"scaled to nothing", {0, 0, 0}},
    {"flat along y", {1, 0, 1}},
    {"too small to undo", {1e-13f, 1e-13f, 1e-13f}},
};

bool AllFinite(const SLight& light)
{
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(light.position[i]) || !std::isfinite(light.direction[i]))
            return false;
    return true;
}
} // namespace

// Under a parent that flattens space no position or direction of the light's own reaches the
// one typed: the light stays as it was, aimed lights keep their target, no value that is not a
// number reaches the scene, and the fields show where the light is and points, not the typed
// values the scene could not take. The same for a light whose node holds matrix keys, which
// have no turn of their own to write a direction into.
TEST_F(LightDialogUnderAParent, APlaceOrWayTheSceneCannotTakeLeavesTheLightAndIsNotShown)
{
    struct Case
    {
        std::string what;
        std::function<void(CMOXTModelKIV&)> edit;
    };
    std::vector<Case> cases;
    for (const SFlatParent& f : c_flatParents)
        cases.push_back({f.what, [f](CMOXTModelKIV& model)
                         {
                             SKIVNode& parent = model.nodes[0];
                             kivfixture::StaticPosition(parent, 1, 2, 3);
                             kivfixture::StaticScale(parent, f.scale[0], f.scale[1], f.scale[2]);
                             for (uint32_t l = 0; l < 3; ++l)
                                 model.nodes[model.numMeshNodes + l].parentIndex = 0;
                         }});
    cases.push_back({"matrix keys", [](CMOXTModelKIV& model)
                     {
                         for (uint32_t l = 0; l < 3; ++l)
                         {
                             SKIVNode& node = model.nodes[model.numMeshNodes + l];
                             for (float** keys : {&node.positions, &node.rotations, &node.scales})
                             {
                                 std::free(*keys);
                                 *keys = nullptr;
                             }
                             node.matrices = kivfixture::Floats({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1});
                         }
                     }});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(RewriteSavedScene(c.edit));
        Fresh();
        const bool matrices = c.what == "matrix keys";
        // The direction of the aimed directional light, and the position too where the parent
        // flattens space (a matrix key's translation is the light's own to move).
        std::vector<std::pair<int, const char* const*>> edits = {{1, c_direction}, {2, c_direction}};
        if (!matrices)
            edits.insert(edits.begin(), {{0, c_position}, {2, c_position}});
        for (const auto& [light, fields] : edits)
        {
            SCOPED_TRACE(light);
            SCOPED_TRACE(fields[0]);
            const SLightState before = scene->GetLightState(light);
            const SLight was = scene->GetLight(light);
            auto d = Open(light);
            auto* type = Child<QComboBox>(d.get(), "cmbType");
            dialogtest::ShowWithFocusIn(*d, type);
            if (light == 2 && fields == c_direction)
                type->setCurrentIndex(1);
            dialogtest::TypeInto(Field(d, fields[0]), "4");
            dialogtest::TypeInto(Field(d, fields[1]), "-3");
            dialogtest::TypeInto(Field(d, fields[2]), "50");
            const SLight now = scene->GetLight(light);
            EXPECT_TRUE(AllFinite(now));
            EXPECT_TRUE(scene->GetLightState(light).node == before.node);
            EXPECT_EQ(scene->GetLightState(light).light.targetNodeIndex, before.light.targetNodeIndex);
            const float* held = fields == c_position ? was.position : was.direction;
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(Field(d, fields[i])->value(), held[i], 1e-4) << fields[i];
            d->reject();
        }
    }
}
