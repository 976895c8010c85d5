// Numbers typed into the property dialogs on a decimal-comma desktop (German: group separator
// '.', French: a narrow no-break space): a typed point is the decimal point and a typed comma
// is one as well, in the value the field sets in the scene and in what the field then shows.
#include "FieldTyping.h"
#include "MaterialSceneFixture.h"
#include "PropertySceneFixture.h"

#include "../support/QtDecimalCommaLocale.h"

#include "dialogs/CameraPropertiesDialog.h"
#include "dialogs/LightPropertiesDialog.h"
#include "dialogs/MaterialPropertiesDialog.h"

#include <gtest/gtest.h>

#include <QtWidgets/QDoubleSpinBox>

#include <functional>
#include <memory>

namespace
{

// What a case types, into which field, and the value that field must then hold in the scene.
template <class Store> struct STyped
{
    const char* field;
    const char* typed;
    float value;
    std::function<float(const Store&)> stored;
};

// The locales are made once for the suite; each test switches between them.
template <class Base> class UnderDecimalComma : public moxtest::UnderDecimalComma<Base>
{
protected:
    // Types the case into the dialog's field and finishes the edit with Return, as a person does.
    static void Type(QWidget* dialog, const char* field, const char* typed)
    {
        auto* box = dialog->findChild<QDoubleSpinBox*>(QString::fromLatin1(field));
        ASSERT_NE(box, nullptr) << field;
        dialogtest::TypeInto(box, QString::fromUtf8(typed));
        QTest::keyClick(box, Qt::Key_Return);
    }

    // The field shows its value with a point, whatever the locale writes.
    static void ExpectShown(QWidget* dialog, const char* field, float value)
    {
        auto* box = dialog->findChild<QDoubleSpinBox*>(QString::fromLatin1(field));
        ASSERT_NE(box, nullptr) << field;
        EXPECT_EQ(box->text(), QString::number(double(value), 'f', box->decimals()));
    }
};

using MaterialFields = UnderDecimalComma<MaterialSceneTest>;
using PropertyFields = UnderDecimalComma<PropertySceneTest>;

} // namespace

TEST_F(MaterialFields, APointOrACommaTypedIsTheDecimalPoint)
{
    using Case = STyped<CScene>;
    const Case cases[] = {
        {"spnAmbRed", "0.5", 0.5f, [](const CScene& s) { return s.GetMaterialAmbient(0).x; }},
        {"spnAmbRed", "0,5", 0.5f, [](const CScene& s) { return s.GetMaterialAmbient(0).x; }},
        {"spnAmbRed", "12.25", 12.25f, [](const CScene& s) { return s.GetMaterialAmbient(0).x; }},
        {"spnShininess", "0.7", 0.7f, [](const CScene& s) { return s.GetMaterialShininess(0); }},
        {"spnShininess", "0,3", 0.3f, [](const CScene& s) { return s.GetMaterialShininess(0); }},
        {"spnOpacity", "0.5", 0.5f, [](const CScene& s) { return s.GetMaterialOpacity(0); }},
    };
    for (const char* language : moxtest::c_decimalCommaLanguages)
    {
        ASSERT_TRUE(moxtest::QtDecimalCommaLocale::Use(language)) << language;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(language) + " " + c.field + " \"" + c.typed + "\"");
            Reload();
            auto d = std::make_unique<MaterialPropertiesDialog>(0);
            Type(d.get(), c.field, c.typed);
            ExpectShown(d.get(), c.field, c.value);
            d->accept();
            EXPECT_NEAR(c.stored(*scene), c.value, 1e-6f);
        }
    }
}

TEST_F(PropertyFields, APointOrACommaTypedInTheCurrentViewIsTheDecimalPoint)
{
    using Case = STyped<SCamera>;
    const Case cases[] = {
        {"txtFromX", "1.5", 1.5f, [](const SCamera& v) { return v.position.x; }},
        {"txtFromX", "1,5", 1.5f, [](const SCamera& v) { return v.position.x; }},
        {"txtFromX", "-2.25", -2.25f, [](const SCamera& v) { return v.position.x; }},
        {"txtNear", "0.125", 0.125f, [](const SCamera& v) { return v.nearPlane; }},
        {"txtFOV", "0,75", 0.75f, [](const SCamera& v) { return v.fov; }},
    };
    const SCamera view = ViewCamera();
    for (const char* language : moxtest::c_decimalCommaLanguages)
    {
        ASSERT_TRUE(moxtest::QtDecimalCommaLocale::Use(language)) << language;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(language) + " " + c.field + " \"" + c.typed + "\"");
            host->settings->currentCamera = view;
            auto d = OpenAnswering<CameraPropertiesDialog>(-1, nullptr);
            Type(d.get(), c.field, c.typed);
            ExpectShown(d.get(), c.field, c.value);
            d->accept();
            EXPECT_NEAR(c.stored(host->settings->currentCamera), c.value, 1e-6f);
        }
    }
}

// A scene camera's From typed with a decimal comma or point: the camera stands there and the
// greyed To, which follows it, shows its place with a point too.
TEST_F(PropertyFields, APointOrACommaTypedInASceneCamerasFromMovesItsGreyedTo)
{
    for (const char* language : moxtest::c_decimalCommaLanguages)
    {
        ASSERT_TRUE(moxtest::QtDecimalCommaLocale::Use(language)) << language;
        for (const char* typed : {"4,5", "4.5", "-1234,25"})
        {
            SCOPED_TRACE(std::string(language) + " \"" + typed + "\"");
            scene = LoadCopy();
            host->scene = scene.get();
            const float x = QString::fromLatin1(typed).replace(QLatin1Char(','), QLatin1Char('.')).toFloat();
            auto d = OpenAnswering<CameraPropertiesDialog>(0, nullptr);
            Type(d.get(), "txtFromX", typed);
            ExpectShown(d.get(), "txtFromX", x);
            ExpectShown(d.get(), "txtToX", x);
            d->accept();
            EXPECT_NEAR(scene->GetCamera(0).position.x, x, 1e-6f);
            EXPECT_NEAR(scene->GetCamera(0).target.x, x, 1e-6f);
        }
    }
}

TEST_F(PropertyFields, APointOrACommaTypedInALightIsTheDecimalPoint)
{
    using Case = STyped<SLight>;
    const Case cases[] = {
        {"spnPosX", "-2.5", -2.5f, [](const SLight& l) { return l.position[0]; }},
        {"spnPosX", "-2,5", -2.5f, [](const SLight& l) { return l.position[0]; }},
        {"spnRed", "0.25", 0.25f, [](const SLight& l) { return l.colour[0]; }},
    };
    for (const char* language : moxtest::c_decimalCommaLanguages)
    {
        ASSERT_TRUE(moxtest::QtDecimalCommaLocale::Use(language)) << language;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(language) + " " + c.field + " \"" + c.typed + "\"");
            scene = LoadCopy();
            host->scene = scene.get();
            auto d = OpenAnswering<LightPropertiesDialog>(0, nullptr);
            Type(d.get(), c.field, c.typed);
            ExpectShown(d.get(), c.field, c.value);
            d->accept();
            EXPECT_NEAR(c.stored(scene->GetLight(0)), c.value, 1e-6f);
        }
    }
}

// On an English desktop a comma has always stood between thousands ("1,000" for a far plane),
// and it still does: only the locales whose decimal point is a comma read it as one.
TEST_F(PropertyFields, UnderEnglishACommaInTheCurrentViewStillSeparatesThousands)
{
    using Case = STyped<SCamera>;
    const Case cases[] = {
        {"txtFar", "1,000", 1000.0f, [](const SCamera& v) { return v.farPlane; }},
        {"txtFromX", "-1,000.5", -1000.5f, [](const SCamera& v) { return v.position.x; }},
        {"txtFromX", "0.5", 0.5f, [](const SCamera& v) { return v.position.x; }},
    };
    const SCamera view = ViewCamera();
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.field) + " \"" + c.typed + "\"");
        host->settings->currentCamera = view;
        auto d = OpenAnswering<CameraPropertiesDialog>(-1, nullptr);
        Type(d.get(), c.field, c.typed);
        ExpectShown(d.get(), c.field, c.value);
        d->accept();
        EXPECT_NEAR(c.stored(host->settings->currentCamera), c.value, 1e-6f);
    }
}
