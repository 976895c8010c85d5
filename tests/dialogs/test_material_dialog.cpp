// The material properties dialog on a real scene: what opening, editing and cancelling
// leave in the material, the update codes the scene sends, and what the widgets show.
#include "CancelWays.h"
#include "FieldTyping.h"
#include "MaterialSceneFixture.h"
#include "StoredValueChecks.h"
#include "WholeScene.h"

#include "dialogs/MaterialPropertiesDialog.h"
#include "engine/EBlendMode.h"
#include "gui_common/ColourSelectButton.h"
#include "toolkit/MOXTModelKIVRecords.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>

#include <functional>
#include <limits>

namespace
{
using Updates = std::vector<unsigned>;

// Gives the entries in display order, so comparing the result with a list checks the order as well
// as the contents. An empty box gives an empty list.
QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Stands in for a user who types a text and leaves the field. setText() alone emits no
// editingFinished, so the signal is emitted by hand; without it a dialog that commits on that
// signal would never see the edit. Focus and keyboard play no part here, which is why the tests
// about focus use real focus changes and key presses instead.
void Type(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    emit edit->editingFinished();
}

} // namespace

// Fixture for the tests that drive the dialog through its named widgets. Edits reach the scene at
// once, while the dialog is still open, so a test can dump a material straight after an edit;
// accept() then keeps that state and reject() has to restore the one from before opening.
class MaterialDialog : public MaterialSceneTest
{
protected:
    // Opens the dialog without showing it, with the parent and the function that saves the shader
    // tabs left at their defaults. Construction can already write to the scene (see the test with
    // the effect name its file lacks), so a state to compare with is normally taken before this
    // call. The caller owns the dialog.
    std::unique_ptr<MaterialPropertiesDialog> Open(int material)
    {
        auto dialog = std::make_unique<MaterialPropertiesDialog>(material);
        return dialog;
    }
    // Finds a widget by its object name and type. The names are those of the dialog's form, so
    // renaming a widget there breaks the tests at run time, not at compile time.
    template <class T> static T* W(const std::unique_ptr<MaterialPropertiesDialog>& d, const char* name)
    {
        return Child<T>(d.get(), name);
    }
    // The swatches are looked up by type inside their group box, as findChild() without a name
    // returns the first match. This holds as long as a group has a single ColourSelectButton.
    static ColourSelectButton* Swatch(const std::unique_ptr<MaterialPropertiesDialog>& d, const char* group)
    {
        return W<QWidget>(d, group)->findChild<ColourSelectButton*>();
    }
    // Turns a path relative to the folder of the scene file into an absolute one. Existence is not
    // checked.
    QString Path(const QString& relative) const { return kivDir + QLatin1Char('/') + relative; }
    // Answers the next file dialog with an absolute path.
    static std::function<void(QWidget*)> Choose(const QString& path)
    {
        // The path is captured by value because the handler runs later, when the dialog appears,
        // and the caller's string may be gone by then.
        return [path](QWidget* w)
        {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            // The handler returns void, so ASSERT can be used, but a failure leaves just this
            // handler and not the test that installed it.
            ASSERT_NE(dialog, nullptr);
            chooseFile(dialog, path);
        };
    }
};

// Opening and pressing OK has to be free of side effects even where the stored values disagree
// with the preset of the selected blend mode. A dialog that rewrote its widgets' values on OK, or
// applied the preset on opening, would lose the functions and operations set in the last two
// cases.
TEST_F(MaterialDialog, OpenAndOkChangeNothing)
{
    struct Case
    {
        const char* what;
        int material;
        std::function<void(CScene&)> prepare; // edits made before opening (the scene is then modified)
    };
    const Case cases[] = {
        {"no effect file, custom blending", 0, nullptr},
        {"effect file, blending off", 1, nullptr},
        {"translucent with functions of its own", 0,
         [](CScene& s)
         {
             s.SetMaterialBlendMode(0, eBlendModeTranslucent);
             s.SetMaterialBlendSourceRGB(0, EKIVBlendFuncDstAlpha);
             s.SetMaterialBlendColour(0, MOXTVec4(1, 1, 1, 1));
         }},
        {"modulate with operations of its own", 1,
         [](CScene& s)
         {
             s.SetMaterialBlendMode(1, eBlendModeModulate);
             s.SetMaterialBlendAlphaOp(1, EKIVBlendOpMax);
         }},
    };
    // The scene is not reloaded between cases: the third one changes material 0 after the first
    // has used it, and the scene stays modified from then on. That is why the expected flag is
    // read afresh in each round, after the preparation.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.prepare)
            c.prepare(*scene);
        const bool wasModified = scene->GetModified();
        const auto before = Dump(c.material);
        // Comes after the preparation, whose setters send updates too; those counted below are the
        // dialog's alone.
        Quiet();
        {
            // The inner scope destroys the dialog before the checks, so a write from its
            // destructor would be noticed as well.
            auto d = Open(c.material);
            d->accept();
        }
        EXPECT_EQ(Dump(c.material), before);
        EXPECT_EQ(host->updates, Updates{});
        EXPECT_EQ(scene->GetModified(), wasModified);
    }
}

// Compares the widgets with the stored values of material 0, which has a texture and custom
// blending, and of material 1, which takes an effect from a file. The colours show the conversion
// to 8 bits: each component is multiplied by 255 and cut, not rounded.
TEST_F(MaterialDialog, ShowsTheMaterialAsStored)
{
    auto d = Open(0);
    EXPECT_EQ(d->windowTitle(), "Material Properties - Plain");
    EXPECT_TRUE(W<QRadioButton>(d, "rdoNoEffectFile")->isChecked());
    EXPECT_TRUE(W<QLineEdit>(d, "txtTexture")->isEnabled());
    EXPECT_FALSE(W<QComboBox>(d, "cmbEffectName")->isEnabled());
    EXPECT_EQ(W<QLineEdit>(d, "txtTexture")->text(), "wood.png");
    EXPECT_DOUBLE_EQ(W<QDoubleSpinBox>(d, "spnDiffuseRed")->value(), 1.5);
    // A stored component above 1.0 paints at 255.
    EXPECT_EQ(Swatch(d, "grpDiffuse")->GetColour(), QColor(255, 127, 63));
    // The stored ambient is 0.1, 0.2, 0.3: 0.1 * 255 = 25.5 gives 25, 0.2 * 255 gives 51 and 0.3 *
    // 255 = 76.5 gives 76. Rounding would give 26 and 77.
    EXPECT_EQ(Swatch(d, "grpAmbient")->GetColour(), QColor(25, 51, 76));
    EXPECT_TRUE(W<QRadioButton>(d, "rdoBlendModeCustom")->isChecked());
    EXPECT_TRUE(W<QComboBox>(d, "cmbBlendSourceRGB")->isEnabled());
    EXPECT_EQ(W<QComboBox>(d, "cmbBlendSourceRGB")->currentText(), "DST_ALPHA");
    EXPECT_EQ(W<QComboBox>(d, "cmbBlendDestAlpha")->currentText(), "CONSTANT_ALPHA");
    EXPECT_EQ(W<QLineEdit>(d, "txtBlendFactorAlpha")->text(), "0.333333");
    EXPECT_EQ(W<QLineEdit>(d, "txtBlendFactorRed")->text(), "0.25");
    EXPECT_EQ(W<QLineEdit>(d, "diffuseTexPath")->text(), "wood.png");
    EXPECT_EQ(W<QLineEdit>(d, "bumpTexPath")->text(), "stone.png");
    EXPECT_EQ(W<QLineEdit>(d, "refractionTexPath")->text(), "moss.png");
    EXPECT_EQ(W<QLineEdit>(d, "ambientTexPath")->text(), "");
    // The button and the field of a slot carry the same TEX_KEY, which ties a browse button to the
    // slot its field edits.
    EXPECT_EQ(W<QToolButton>(d, "opacityTexPathBtn")->property("TEX_KEY").toUInt(),
              W<QLineEdit>(d, "opacityTexPath")->property("TEX_KEY").toUInt());

    // Names are UTF-8 both ways; the effect file in the KIV folder shows bare.
    auto e = Open(1);
    EXPECT_EQ(e->windowTitle(), QString::fromUtf8("Material Properties - Gl\xC3\xA4nzend"));
    EXPECT_EQ(W<QLineEdit>(e, "txtName")->text(), QString::fromUtf8("Gl\xC3\xA4nzend"));
    EXPECT_TRUE(W<QRadioButton>(e, "rdoUseEffectFile")->isChecked());
    EXPECT_EQ(W<QLineEdit>(e, "txtEffectFilename")->text(), "three.jex");
    // The names stand in the order of the effect file, not sorted. Later tests rely on it when
    // they select index 0 for Gamma or index 2 for Beta.
    EXPECT_EQ(Items(W<QComboBox>(e, "cmbEffectName")), QStringList({"Gamma", "Alpha", "Beta"}));
    EXPECT_EQ(W<QComboBox>(e, "cmbEffectName")->currentText(), "Beta");
    // The literal is split before the e because a hexadecimal escape in C++ takes as many hex
    // digits as follow: written in one piece, the last escape would swallow the e and no longer
    // fit in a char.
    Type(W<QLineEdit>(e, "txtName"), QString::fromUtf8("Gr\xC3\xB6\xC3\x9F"
                                                       "e"));
    EXPECT_EQ(scene->GetMaterialName(1), "Gr\xC3\xB6\xC3\x9F"
                                         "e");
    // The title keeps the name the material had at opening; renaming does not change it.
    EXPECT_EQ(e->windowTitle(), QString::fromUtf8("Material Properties - Gl\xC3\xA4nzend"));
    Quiet();
    // An empty name is not accepted: nothing is sent and the material keeps the name given just
    // before.
    Type(W<QLineEdit>(e, "txtName"), "");
    EXPECT_EQ(host->updates, Updates{});
    EXPECT_EQ(scene->GetMaterialName(1), "Gr\xC3\xB6\xC3\x9F"
                                         "e");
}

// Makes edits across the tabs and then leaves the dialog in three ways, on a material without and
// one with an effect file. The scene is not reloaded between rounds, so a value left behind by one
// cancel would also become the starting state of the next.
TEST_F(MaterialDialog, CancelEscapeAndCloseRestoreEveryTabAndTheModifiedFlag)
{
    struct Way
    {
        const char* what;
        std::function<void(MaterialPropertiesDialog&)> cancel;
    };
    const Way ways[] = {
        {"Cancel button", [](MaterialPropertiesDialog& d)
         { d.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Cancel)->click(); }},
        {"Escape", [](MaterialPropertiesDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close button",
         [](MaterialPropertiesDialog& d)
         {
             // The dialog has to be on screen here, since QDialog turns close() into reject() only
             // while it is visible. On a dialog that was never shown, close() would restore
             // nothing.
             d.show();
             ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
             d.close();
         }},
    };
    for (const Way& way : ways)
    {
        for (int material : {0, 1})
        {
            SCOPED_TRACE(std::string(way.what) + " on material " + std::to_string(material));
            // A scene without changes has none after cancelling (nothing asks to save it); one
            // with changes keeps them marked.
            const bool modifiedBefore = material == 1;
            // Sets the flag directly, so both starting states are covered: material 0 starts
            // unmodified and material 1 modified, whatever the round before left.
            scene->RestoreModified(modifiedBefore);
            const auto before = Dump(material);
            auto d = Open(material);
            Type(W<QLineEdit>(d, "txtName"), "Renamed");
            if (material == 1)
                W<QComboBox>(d, "cmbEffectName")->setCurrentIndex(0);
            else
                Type(W<QLineEdit>(d, "diffuseTexPath"), "moss.png");
            W<QDoubleSpinBox>(d, "spnAmbRed")->setValue(0.9);
            W<QDoubleSpinBox>(d, "spnSpecBlue")->setValue(3.0);
            W<QDoubleSpinBox>(d, "spnOpacity")->setValue(0.1);
            W<QDoubleSpinBox>(d, "spnShininess")->setValue(0.9);
            // Custom comes first because its controls are enabled in that mode alone. The preset
            // chosen three lines below is put on top of the custom values, so cancelling has to
            // undo both the mode and the single values.
            W<QRadioButton>(d, "rdoBlendModeCustom")->click();
            W<QComboBox>(d, "cmbBlendDestRGB")->setCurrentText("ONE");
            W<QDoubleSpinBox>(d, "spnBlendGreen")->setValue(0.7);
            W<QRadioButton>(d, "rdoBlendModeAdditive")->click();
            // This name is not in the texture list and adds an entry, while wood.png in the next
            // edit is already there and just has its index stored. Cancelling meets both kinds of
            // slot change.
            Type(W<QLineEdit>(d, "bumpTexPath"), "brand-new.png");
            Type(W<QLineEdit>(d, "glossinessTexPath"), "wood.png");
            // Guards the test itself: if the edits had no effect, the comparison after cancelling
            // would pass without proving anything.
            ASSERT_NE(Dump(material), before);
            way.cancel(*d);
            EXPECT_EQ(d->result(), QDialog::Rejected);
            EXPECT_EQ(Dump(material), before);
            EXPECT_EQ(scene->GetModified(), modifiedBefore);
        }
    }
}

// The material is in Modulate mode but holds a function, an operation and a factor set one by one.
// Restoring it by selecting the mode again would write that mode's preset over them, so cancelling
// has to put back the mode and the single values alike.
TEST_F(MaterialDialog, CancelPutsBackAPresetModeWithValuesOfItsOwn)
{
    scene->SetMaterialBlendMode(1, eBlendModeModulate);
    scene->SetMaterialBlendDestRGB(1, EKIVBlendFuncOneMinusSrcColor);
    scene->SetMaterialBlendRGBOp(1, EKIVBlendOpMax);
    scene->SetMaterialBlendFactor(1, MOXTVec4(0.5f, 0.5f, 0.5f, 0.5f));
    const auto before = Dump(1);
    auto d = Open(1);
    EXPECT_TRUE(W<QRadioButton>(d, "rdoBlendModeModulate")->isChecked());
    EXPECT_EQ(W<QComboBox>(d, "cmbBlendDestRGB")->currentText(), "ONE_MINUS_SRC_COLOR");
    // Switching to Custom enables the function boxes, so two things differ from the stored state
    // before cancelling: the mode and the source function.
    W<QRadioButton>(d, "rdoBlendModeCustom")->click();
    W<QComboBox>(d, "cmbBlendSourceRGB")->setCurrentText("ONE");
    d->reject();
    EXPECT_EQ(Dump(1), before);
}

// The opposite direction of the effect change: a material with just a texture is given an effect
// file, and cancelling has to take the effect away again and bring the texture back.
TEST_F(MaterialDialog, CancelPutsBackAMaterialWithoutEffectFile)
{
    const auto before = Dump(0);
    auto d = Open(0);
    W<QRadioButton>(d, "rdoUseEffectFile")->click();
    // The handler is installed before the click because the click opens a modal file dialog and
    // returns only once that is closed. Installed afterwards, it would come too late and the test
    // would hang in the dialog.
    whenModal(Choose(Path("three.jex")));
    W<QPushButton>(d, "btnBrowseEffectFile")->click();
    // Choosing a file applies its first effect at once, here Gamma from three.jex. ASSERT stops
    // the test if it did not, as the cancel would then have nothing to undo.
    ASSERT_EQ(scene->GetMaterialEffectName(0), "Gamma");
    d->reject();
    EXPECT_EQ(Dump(0), before);
}

// Here the constructor itself edits the material: the stored effect name is not in the file, so
// the first one is taken. The dump is therefore made before opening, and cancelling has to return
// to the name that does not exist in the file.
TEST_F(MaterialDialog, AnEffectNameTheFileLacksIsReplacedByTheFirstAndComesBackOnCancel)
{
    const auto before = Dump(2);
    auto d = Open(2);
    EXPECT_EQ(scene->GetMaterialEffectName(2), "Gamma");
    // The pair 7, 0 is what the tests here expect when a material's effect is replaced, both by an
    // edit and by a cancel. An edit of a colour or a blend value sends 0 alone.
    EXPECT_EQ(host->updates, (Updates{7, 0}));
    EXPECT_EQ(W<QComboBox>(d, "cmbEffectName")->currentText(), "Gamma");
    d->reject();
    EXPECT_EQ(Dump(2), before);
}

// An effect file that yields no effects must neither stop the construction nor cost the material
// its stored effect. The report goes to the output list with the file's short name, the effect
// list stays empty, and OK leaves the file and the name Beta as they were.
TEST_F(MaterialDialog, AnUnreadableEffectFileAtOpeningIsReportedAndTheDialogGoesOn)
{
    scene->SetMaterialToUseEffectFile(1, Path("empty.jex").toStdString(), "Beta");
    const auto before = Dump(1);
    Quiet();
    auto d = Open(1);
    ASSERT_EQ(host->output.rows.size(), 1u);
    EXPECT_EQ(host->output.rows[0].first, "Failed to get effects for empty.jex");
    EXPECT_EQ(host->output.rows[0].second, int(TaskListType::eError));
    EXPECT_EQ(W<QComboBox>(d, "cmbEffectName")->count(), 0);
    EXPECT_EQ(W<QLineEdit>(d, "refractionTexPath")->text(), ""); // construction went on
    d->accept();
    EXPECT_EQ(Dump(1), before);
}

// One change of one widget has to give exactly one update and the expected text in the dump. Two
// updates would mean that a slot ran twice, for instance once for the widget and once more for a
// value set back into it.
TEST_F(MaterialDialog, EachEditWritesItsPropertyOnce)
{
    struct Case
    {
        const char* what;
        std::function<void(MaterialPropertiesDialog&)> edit;
        // The dump prints floats with nine significant digits, hence 0.8 as 0.800000012. Functions
        // are listed as source RGB, source alpha, destination RGB, destination alpha, and
        // operations as RGB, alpha: choosing ONE for the source alone turns 772,773,768,32771 into
        // 1,773,768,32771.
        std::string key, value;
    };
    // These two build an edit from a widget name and a value. They capture copies; the names are
    // string literals, so the copied pointers stay valid when the edit runs later.
    auto spin = [](const char* name, double v)
    { return [=](MaterialPropertiesDialog& d) { d.findChild<QDoubleSpinBox*>(name)->setValue(v); }; };
    auto combo = [](const char* name, const char* text)
    { return [=](MaterialPropertiesDialog& d) { d.findChild<QComboBox*>(name)->setCurrentText(text); }; };
    const Case cases[] = {
        {"ambient red", spin("spnAmbRed", 2.0), "ambient", "2,0.200000003,0.300000012"},
        {"diffuse blue", spin("spnDiffuseBlue", 0.125), "diffuse", "1.5,0.5,0.125"},
        {"specular green", spin("spnSpecGreen", 0), "specular", "0.75,0,0.125"},
        {"blend alpha", spin("spnBlendAlpha", 1), "blendColour", "0.100000001,0.200000003,0.300000012,1"},
        {"opacity", spin("spnOpacity", 0.8), "opacity", "0.800000012"},
        {"shininess", spin("spnShininess", 0.1), "shininess", "0.100000001"},
        {"source rgb", combo("cmbBlendSourceRGB", "ONE"), "functions", "1,773,768,32771"},
        {"source alpha", combo("cmbBlendSourceAlpha", "ZERO"), "functions", "772,0,768,32771"},
        {"dest rgb", combo("cmbBlendDestRGB", "SRC_ALPHA"), "functions", "772,773,770,32771"},
        {"dest alpha", combo("cmbBlendDestAlpha", "ONE"), "functions", "772,773,768,1"},
        {"rgb operation", combo("cmbBlendOpRGB", "SUBTRACT"), "operations", "32778,32775"},
        {"alpha operation", combo("cmbBlendOpAlpha", "ADD"), "operations", "32776,32774"},
    };
    // With OGL the boxes offer every operation used below. The ES types offer just ADD, and
    // setCurrentText() on a box that is not editable does nothing when the text is not in the
    // list, so SUBTRACT would silently not be selected.
    host->settings->api = OGL;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto d = Open(0);
        // Drops what the opening and the previous round's reject() may have sent, so that the
        // single 0 expected below belongs to the edit.
        Quiet();
        c.edit(*d);
        EXPECT_EQ(host->updates, Updates{0});
        EXPECT_EQ(Dump(0)[c.key], c.value);
        // Rejecting puts material 0 back, which the next case needs: its expected text also
        // contains the values that the case leaves alone.
        d->reject();
    }
}

// Typing in a spin box repaints the swatch of its group at once, and the components that were not
// typed keep their stored share: the ambient blue of 0.3 still paints as 76. The last check calls
// the conversion directly, where -1 is raised to 0 and 0.999 * 255 = 254.7 is cut to 254.
TEST_F(MaterialDialog, TypedColoursPaintTheirSwatchLimitedAt255)
{
    auto d = Open(0);
    W<QDoubleSpinBox>(d, "spnAmbRed")->setValue(2.0);
    W<QDoubleSpinBox>(d, "spnAmbGreen")->setValue(0.5);
    EXPECT_EQ(Swatch(d, "grpAmbient")->GetColour(), QColor(255, 127, 76));
    W<QDoubleSpinBox>(d, "spnBlendBlue")->setValue(1.5);
    EXPECT_EQ(Swatch(d, "grpBlendColour")->GetColour(), QColor(25, 51, 255));
    EXPECT_EQ(SwatchColour(MOXTVec3(-1.0f, 1.0f, 0.999f)), QColor(0, 255, 254));
}

// A colour picked in the swatch's dialog changes three spin boxes but has to reach the scene as
// one write. If each box wrote for itself, there would be three updates, two of them with a
// half-changed colour.
TEST_F(MaterialDialog, AColourChosenInTheSwatchIsWrittenOnce)
{
    struct Case
    {
        const char* group;
        const char* key;
        const char* spins[3];
        // The picked colour 51, 102, 204 divided by 255 is 0.2, 0.4, 0.8, printed as floats. The
        // blend colour has a fourth component, its alpha of 0.4, which the colour dialog must
        // leave alone.
        std::string value;
    };
    const Case cases[] = {
        {"grpAmbient",
         "ambient",
         {"spnAmbRed", "spnAmbGreen", "spnAmbBlue"},
         "0.200000003,0.400000006,0.800000012"},
        {"grpDiffuse",
         "diffuse",
         {"spnDiffuseRed", "spnDiffuseGreen", "spnDiffuseBlue"},
         "0.200000003,0.400000006,0.800000012"},
        {"grpSpecular",
         "specular",
         {"spnSpecRed", "spnSpecGreen", "spnSpecBlue"},
         "0.200000003,0.400000006,0.800000012"},
        {"grpBlendColour",
         "blendColour",
         {"spnBlendRed", "spnBlendGreen", "spnBlendBlue"},
         "0.200000003,0.400000006,0.800000012,0.400000006"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.group);
        auto d = Open(0);
        Quiet();
        whenModal(
            [](QWidget* w)
            {
                auto* picker = qobject_cast<QColorDialog*>(w);
                ASSERT_NE(picker, nullptr);
                picker->setCurrentColor(QColor(51, 102, 204));
                picker->accept();
            });
        Swatch(d, c.group)->click();
        EXPECT_EQ(host->updates, Updates{0});
        EXPECT_EQ(Dump(0)[c.key], c.value);
        EXPECT_DOUBLE_EQ(W<QDoubleSpinBox>(d, c.spins[0])->value(), 0.2);
        EXPECT_DOUBLE_EQ(W<QDoubleSpinBox>(d, c.spins[2])->value(), 0.8);
        d->reject();
    }
}

// Checks contents and order of the six blend boxes for six API types. Source and destination lists
// differ: SRC_COLOR and its inverse are offered just as destinations, DST_COLOR, its inverse and
// SRC_ALPHA_SATURATE just as sources.
TEST_F(MaterialDialog, BlendListsFollowTheApiType)
{
    const QStringList source13 = {"ZERO",
                                  "ONE",
                                  "SRC_ALPHA",
                                  "ONE_MINUS_SRC_ALPHA",
                                  "DST_ALPHA",
                                  "ONE_MINUS_DST_ALPHA",
                                  "DST_COLOR",
                                  "ONE_MINUS_DST_COLOR",
                                  "SRC_ALPHA_SATURATE",
                                  "CONSTANT_COLOR",
                                  "ONE_MINUS_CONSTANT_COLOR",
                                  "CONSTANT_ALPHA",
                                  "ONE_MINUS_CONSTANT_ALPHA"};
    const QStringList dest12 = {"ZERO",           "ONE",
                                "SRC_COLOR",      "ONE_MINUS_SRC_COLOR",
                                "SRC_ALPHA",      "ONE_MINUS_SRC_ALPHA",
                                "DST_ALPHA",      "ONE_MINUS_DST_ALPHA",
                                "CONSTANT_COLOR", "ONE_MINUS_CONSTANT_COLOR",
                                "CONSTANT_ALPHA", "ONE_MINUS_CONSTANT_ALPHA"};
    const QStringList allOps = {"ADD", "MIN", "MAX", "SUBTRACT", "REVERSE_SUBTRACT"};
    QStringList source15 = source13, dest14 = dest12;
    // Both names go in at index 2, the inverse first, so the second insert pushes it down one
    // place. The result begins ZERO, ONE, BLEND_FACTOR, ONE_MINUS_BLEND_FACTOR, and the lists grow
    // from 13 to 15 and from 12 to 14 entries.
    source15.insert(2, "ONE_MINUS_BLEND_FACTOR");
    source15.insert(2, "BLEND_FACTOR");
    dest14.insert(2, "ONE_MINUS_BLEND_FACTOR");
    dest14.insert(2, "BLEND_FACTOR");
    struct Case
    {
        EAPIType api;
        QStringList sources, destinations, operations;
    };
    const Case cases[] = {
        {OGLES3, source13, dest12, {"ADD"}}, {OGLES2, source13, dest12, {"ADD"}},
        {OGLES1, source13, dest12, {"ADD"}}, {OGL, source13, dest12, allOps},
        {DX9, source15, dest14, allOps},     {DX10, source15, dest14, allOps},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.api));
        // Set before opening, and a new dialog is made for each type, because the lists follow the
        // type in force when the dialog opens.
        host->settings->api = c.api;
        auto d = Open(0);
        EXPECT_EQ(Items(W<QComboBox>(d, "cmbBlendSourceRGB")), c.sources);
        EXPECT_EQ(Items(W<QComboBox>(d, "cmbBlendSourceAlpha")), c.sources);
        EXPECT_EQ(Items(W<QComboBox>(d, "cmbBlendDestRGB")), c.destinations);
        EXPECT_EQ(Items(W<QComboBox>(d, "cmbBlendDestAlpha")), c.destinations);
        EXPECT_EQ(Items(W<QComboBox>(d, "cmbBlendOpRGB")), c.operations);
        EXPECT_EQ(Items(W<QComboBox>(d, "cmbBlendOpAlpha")), c.operations);
        d->accept();
    }
}

// A stored value that the API's list does not offer cannot be selected, so the box falls back to
// its first entry: ADD for the operations, ZERO for the source. That is display only. Writing the
// shown entries back on OK would destroy blend settings made for another API.
TEST_F(MaterialDialog, ValuesMissingFromTheApiListsStayInTheScene)
{
    scene->SetMaterialBlendSourceAlpha(0, EKIVBlendFuncBlendFactor);
    const auto before = Dump(0);
    Quiet();
    host->settings->api = OGLES2;
    auto d = Open(0);
    EXPECT_EQ(W<QComboBox>(d, "cmbBlendOpRGB")->currentText(), "ADD");
    EXPECT_EQ(W<QComboBox>(d, "cmbBlendSourceAlpha")->currentText(), "ZERO");
    d->accept();
    EXPECT_EQ(Dump(0), before); // MAX, MIN and BLEND_FACTOR are kept
    EXPECT_EQ(host->updates, Updates{});

    // A preset mode writes ADD.
    auto e = Open(0);
    // A click on a preset is a real edit, unlike the display above: it replaces the stored MAX and
    // MIN, which the dump shows as 32776 and 32775, with ADD, which is 32774.
    W<QRadioButton>(e, "rdoBlendModeAdditive")->click();
    EXPECT_EQ(Dump(0)["operations"], "32774,32774");
}

// Selecting a preset writes its functions and operations into the material and shows them in the
// boxes, which are then read-only. Returning to Custom changes the mode and unlocks the controls
// but must not bring back the former custom values.
TEST_F(MaterialDialog, APresetModeShowsItsPresetWithTheCustomControlsDisabled)
{
    auto d = Open(0);
    auto* custom = W<QRadioButton>(d, "rdoBlendModeCustom");
    W<QRadioButton>(d, "rdoBlendModeTranslucent")->click();
    EXPECT_EQ(scene->GetMaterialBlendMode(0), eBlendModeTranslucent);
    EXPECT_FALSE(custom->isChecked());
    // The first four names are in the order in which the dump lists the functions, so the preset
    // texts below match 770,1,771,0 one for one: SRC_ALPHA, ONE, ONE_MINUS_SRC_ALPHA, ZERO.
    const char* boxes[] = {"cmbBlendSourceRGB", "cmbBlendSourceAlpha", "cmbBlendDestRGB",
                           "cmbBlendDestAlpha", "cmbBlendOpRGB",       "cmbBlendOpAlpha"};
    const QStringList preset = {"SRC_ALPHA", "ONE", "ONE_MINUS_SRC_ALPHA", "ZERO", "ADD", "ADD"};
    auto shown = [&]
    {
        QStringList texts;
        for (const char* box : boxes)
            texts << W<QComboBox>(d, box)->currentText();
        return texts;
    };
    // Counts the enabled custom controls by adding each bool as 0 or 1. Six boxes, four spin boxes
    // and the swatch make 11 when Custom is on; 0 means that none was left open to editing.
    auto enabled = [&]
    {
        int count = 0;
        for (const char* box : boxes)
            count += W<QComboBox>(d, box)->isEnabled();
        for (const char* spin : {"spnBlendRed", "spnBlendGreen", "spnBlendBlue", "spnBlendAlpha"})
            count += W<QDoubleSpinBox>(d, spin)->isEnabled();
        return count + Swatch(d, "grpBlendColour")->isEnabled();
    };
    EXPECT_EQ(shown(), preset);
    EXPECT_EQ(enabled(), 0);
    // The blend colour and the blend factor are not used by this preset's functions, and both show
    // as zero instead of the custom values material 0 had.
    for (const char* spin : {"spnBlendRed", "spnBlendGreen", "spnBlendBlue", "spnBlendAlpha"})
        EXPECT_EQ(W<QDoubleSpinBox>(d, spin)->value(), 0.0);
    for (const char* factor :
         {"txtBlendFactorRed", "txtBlendFactorGreen", "txtBlendFactorBlue", "txtBlendFactorAlpha"})
        EXPECT_EQ(W<QLineEdit>(d, factor)->text(), "0");
    EXPECT_EQ(Dump(0)["functions"], "770,1,771,0");

    // Custom keeps what the preset wrote and lets it be edited; deselecting Translucent
    // wrote nothing of its own.
    custom->click();
    EXPECT_EQ(scene->GetMaterialBlendMode(0), eBlendModeCustom);
    EXPECT_EQ(shown(), preset);
    EXPECT_EQ(enabled(), 11);
    EXPECT_EQ(Dump(0)["functions"], "770,1,771,0");
}

// Material 1 has an effect file, yet under OGLES1 the dialog opens on the choice without one,
// keeps the other choice disabled and lists no effect names. The operations shrink to ADD as for
// the other ES types.
TEST_F(MaterialDialog, WithOGLES1OnlyNoEffectFileCanBeChosen)
{
    host->settings->api = OGLES1;
    auto d = Open(1);
    EXPECT_TRUE(W<QRadioButton>(d, "rdoNoEffectFile")->isChecked());
    EXPECT_FALSE(W<QRadioButton>(d, "rdoUseEffectFile")->isEnabled());
    EXPECT_EQ(W<QComboBox>(d, "cmbEffectName")->count(), 0);
    EXPECT_EQ(Items(W<QComboBox>(d, "cmbBlendOpRGB")), QStringList{"ADD"});
}

// The two radio buttons just decide which browse button and fields are enabled. The material keeps
// its effect until a texture or an effect file is really chosen, so a user can switch back and
// forth without losing it.
TEST_F(MaterialDialog, ChoosingTheWayAloneChangesNothing)
{
    auto d = Open(1);
    const auto before = Dump(1);
    Quiet();
    W<QRadioButton>(d, "rdoNoEffectFile")->click();
    EXPECT_TRUE(W<QPushButton>(d, "btnBrowseTexture")->isEnabled());
    EXPECT_FALSE(W<QPushButton>(d, "btnBrowseEffectFile")->isEnabled());
    W<QRadioButton>(d, "rdoUseEffectFile")->click();
    EXPECT_EQ(Dump(1), before);
    EXPECT_EQ(host->updates, Updates{});
}

// A file lying directly in the scene's folder is shown by its bare name; any other with its whole
// path. The second case shows how strict the rule is: other/far.jex is in a subfolder of that
// folder and still appears in full.
TEST_F(MaterialDialog, BrowsedEffectFilesFollowTheFolderRule)
{
    struct Case
    {
        const char* file;
        QString shown;
        QStringList names;
        std::string effect;
    };
    const Case cases[] = {
        {"three.jex", "three.jex", {"Gamma", "Alpha", "Beta"}, "Gamma"},
        {"other/far.jex", Path("other/far.jex"), {"Far"}, "Far"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        auto d = Open(0);
        W<QRadioButton>(d, "rdoUseEffectFile")->click();
        // Placed after the click on the radio button, so the updates checked below come from
        // browsing alone.
        Quiet();
        whenModal(Choose(Path(c.file)));
        W<QPushButton>(d, "btnBrowseEffectFile")->click();
        EXPECT_EQ(W<QLineEdit>(d, "txtEffectFilename")->text(), c.shown);
        EXPECT_EQ(Items(W<QComboBox>(d, "cmbEffectName")), c.names);
        EXPECT_EQ(host->updates, (Updates{7, 0}));
        // The field shows the short form; the material keeps the file itself.
        EXPECT_EQ(scene->GetMaterialEffectFileName(0), Path(QString::fromLatin1(c.file)).toStdString());
        EXPECT_EQ(scene->GetMaterialEffectName(0), c.effect);
        // Taking an effect empties the diffuse slot, which held entry 0, wood.png, before.
        EXPECT_EQ(scene->GetMaterial(0)->diffuseTexture, -1);
        if (c.names.size() == 3)
        {
            // Index 2 exists just in the file with three effects. Here the name changes while the
            // file stays the same.
            W<QComboBox>(d, "cmbEffectName")->setCurrentIndex(2);
            EXPECT_EQ(scene->GetMaterialEffectName(0), "Beta");
        }
        d->reject();
    }
}

// A material that holds a bare name (as dialogs of older versions gave it) shows it, and an effect
// chosen from the list gives the material the file the names were read from, in the KIV folder,
// so it keeps its file when another folder becomes current.
TEST_F(MaterialDialog, AnEffectChosenGivesTheMaterialTheFileNotTheFieldsShortForm)
{
    // Stores the bare name directly, past the dialog, as browsing would have stored the whole
    // path.
    scene->SetMaterialToUseEffectFile(1, "three.jex", "Beta");
    Quiet();
    auto d = Open(1);
    EXPECT_EQ(W<QLineEdit>(d, "txtEffectFilename")->text(), QStringLiteral("three.jex"));
    EXPECT_EQ(Items(W<QComboBox>(d, "cmbEffectName")), (QStringList{"Gamma", "Alpha", "Beta"}));
    // Picking a name writes file and effect together. Taking the file from the text field would
    // store the bare name again, so the path has to come from where the list was read.
    W<QComboBox>(d, "cmbEffectName")->setCurrentIndex(0);
    EXPECT_EQ(scene->GetMaterialEffectFileName(1), Path(QStringLiteral("three.jex")).toStdString());
    EXPECT_EQ(scene->GetMaterialEffectName(1), "Gamma");
    EXPECT_EQ(W<QLineEdit>(d, "txtEffectFilename")->text(), QStringLiteral("three.jex"));
    d->accept();
}

TEST_F(MaterialDialog, AnEffectFileWithoutEffectsChangesNothing)
{
    auto d = Open(1);
    // An effect applied earlier in the run: the field goes back to the file the material uses.
    whenModal(Choose(Path("other/far.jex")));
    W<QPushButton>(d, "btnBrowseEffectFile")->click();
    const auto before = Dump(1);
    Quiet();
    QString boxText;
    // The two handlers are used in turn: the file dialog comes first, and the message box opens
    // after its file has been read. The text is copied out and compared after the click, since the
    // box no longer exists by then.
    whenModals({Choose(Path("empty.jex")), [&](QWidget* w)
                {
                    auto* box = qobject_cast<QMessageBox*>(w);
                    ASSERT_NE(box, nullptr);
                    boxText = box->windowTitle() + "|" + box->text();
                    EXPECT_EQ(box->icon(), QMessageBox::Critical);
                    box->accept();
                }});
    W<QPushButton>(d, "btnBrowseEffectFile")->click();
    EXPECT_EQ(
        boxText,
        "Error with Effect File|The selected effect file contains no effects!\nPlease select another file.");
    ASSERT_EQ(host->output.rows.size(), 1u);
    EXPECT_EQ(host->output.rows[0].second, int(TaskListType::eError));
    EXPECT_EQ(W<QLineEdit>(d, "txtEffectFilename")->text(), Path("other/far.jex"));
    EXPECT_EQ(Items(W<QComboBox>(d, "cmbEffectName")), QStringList{"Far"});
    EXPECT_EQ(Dump(1), before);
    EXPECT_EQ(host->updates, Updates{});
}

// Two names are kept for a browsed texture: the material's own texture, stored as a whole path,
// and the entry in the texture list, relative to the scene's folder. Files called wood.png in two
// folders check that an entry is reused by its relative path and not by its bare file name.
TEST_F(MaterialDialog, TextureBrowsersRecordTheirNames)
{
    makeFile(QStringLiteral("elsewhere/far.png"));
    makeFile(QStringLiteral("elsewhere/wood.png"));
    makeFile(QStringLiteral("scene/wood.png"));
    const QString far = home() + "/elsewhere/far.png";

    // The Material tab records the whole path; every browser names the file from the scene's
    // folder in the texture list, so a file elsewhere is not taken for one of the same name there.
    {
        auto d = Open(0);
        whenModal(Choose(far));
        W<QPushButton>(d, "btnBrowseTexture")->click();
        EXPECT_EQ(W<QLineEdit>(d, "txtTexture")->text(), far);
        EXPECT_EQ(scene->GetMaterialTextureFileName(0), far.toStdString());
        // The fixture's list has three entries, so the new texture gets index 3. The diffuse slot
        // points at it, although the file was chosen on the other tab.
        EXPECT_EQ(scene->GetMaterial(0)->diffuseTexture, 3);
        ASSERT_EQ(scene->NumberOfTextures(), 4);
        EXPECT_STREQ(scene->GetTexture(3)->name, "../elsewhere/far.png");
    }
    struct Case
    {
        int material;
        const char* slot;
        // A pointer to the slot's index inside the material, which lets one loop read a different
        // slot in each case.
        int32_t SKIVMaterial::*field;
        const char* chosen;
        QString name; // in the slot's field and the texture list
        int index;
        int textures;
        std::string texture; // the material's texture afterwards
    };
    // The cases in order: a new file in a plain slot leaves the material's texture alone; the
    // second wood.png becomes a new entry; the one in the scene's folder reuses entry 0 and adds
    // nothing; the diffuse slot also changes the texture of material 0, but not that of material
    // 1, which has an effect.
    const std::string farPath = far.toStdString();
    const Case cases[] = {
        {0, "bumpTexPath", &SKIVMaterial::bumpTexture, "elsewhere/far.png", "../elsewhere/far.png", 3, 4,
         "wood.png"},
        {0, "ambientTexPath", &SKIVMaterial::ambientTexture, "elsewhere/wood.png", "../elsewhere/wood.png", 3,
         4, "wood.png"},
        {0, "ambientTexPath", &SKIVMaterial::ambientTexture, "scene/wood.png", "wood.png", 0, 3, "wood.png"},
        {0, "diffuseTexPath", &SKIVMaterial::diffuseTexture, "elsewhere/far.png", "../elsewhere/far.png", 3,
         4, farPath},
        {1, "diffuseTexPath", &SKIVMaterial::diffuseTexture, "elsewhere/wood.png", "../elsewhere/wood.png", 3,
         4, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.slot + std::to_string(c.material) + " " + c.chosen);
        // Returns to the scene with three textures. Without it the entries of earlier cases would
        // stay and the expected index 3 would be wrong.
        Reload();
        auto d = Open(c.material);
        // Read after opening, to show that assigning a slot leaves the effect of material 1 alone.
        const std::string effect = scene->GetMaterialEffectName(c.material);
        whenModal(Choose(home() + "/" + c.chosen));
        W<QToolButton>(d, (std::string(c.slot) + "Btn").c_str())->click();
        EXPECT_EQ(W<QLineEdit>(d, c.slot)->text(), c.name);
        EXPECT_EQ(scene->GetMaterial(c.material)->*c.field, c.index);
        ASSERT_EQ(scene->NumberOfTextures(), c.textures);
        EXPECT_EQ(QString::fromUtf8(scene->GetTexture(unsigned(c.index))->name), c.name);
        EXPECT_EQ(scene->GetMaterialTextureFileName(unsigned(c.material)), c.texture);
        EXPECT_EQ(scene->GetMaterialEffectName(c.material), effect);
    }
}

// Goes through a typed path by kind: empty, unknown, already in the list, and a whole path into
// the scene's folder. The diffuse slot of a material without an effect also sets its texture, so
// those cases send 7, 0, 0 where the other slots send a single 0.
TEST_F(MaterialDialog, TypedSlotPaths)
{
    struct Case
    {
        const char* edit;
        const char* text;
        // The ten slot indices as the dump prints them, with a trailing space. Material 0 starts
        // as 0 -1 -1 -1 1 -1 -1 -1 -1 2: wood.png in the diffuse slot, stone.png in the bump slot
        // and moss.png in the refraction slot. Each case alters one position, for example the
        // fifth becomes -1 when the bump path is emptied.
        std::string slotList;
        Updates updates;
        int textures;
        std::string texture;
    };
    const Case cases[] = {
        // The scene model marks every slot change modified and reports it as a material
        // change, the non-diffuse slots included.
        {"bumpTexPath", "", "0 -1 -1 -1 -1 -1 -1 -1 -1 2 ", {0}, 3, "wood.png"},
        {"emissiveTexPath", "/some/where/new.png", "0 -1 -1 -1 1 3 -1 -1 -1 2 ", {0}, 4, "wood.png"},
        {"opacityTexPath", "moss.png", "0 -1 -1 -1 1 -1 -1 2 -1 2 ", {0}, 3, "wood.png"},
        {"diffuseTexPath", "", "-1 -1 -1 -1 1 -1 -1 -1 -1 2 ", {7, 0, 0}, 3, ""},
        {"diffuseTexPath", "stone.png", "1 -1 -1 -1 1 -1 -1 -1 -1 2 ", {7, 0, 0}, 3, "stone.png"},
        // A full path typed for a file in the scene's folder is that folder's entry.
        {"diffuseTexPath", "<kiv>/moss.png", "2 -1 -1 -1 1 -1 -1 -1 -1 2 ", {7, 0, 0}, 3, "moss.png"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.edit) + " " + c.text);
        Reload();
        auto d = Open(0);
        Quiet();
        QString text = QString::fromUtf8(c.text);
        // The folder is known only at run time, so the table holds a five-character marker that is
        // swapped for it here.
        if (text.startsWith(QStringLiteral("<kiv>")))
            text.replace(0, 5, kivDir);
        Type(W<QLineEdit>(d, c.edit), text);
        EXPECT_EQ(Dump(0)["slots"], c.slotList);
        EXPECT_EQ(host->updates, c.updates);
        EXPECT_TRUE(scene->GetModified());
        // Emptying a slot does not remove its texture from the list: the count stays 3 although
        // nothing in this material points at the entry any more.
        EXPECT_EQ(scene->NumberOfTextures(), c.textures);
        EXPECT_EQ(scene->GetMaterialTextureFileName(0), c.texture);
        // The field shows the name the slot points at: a full path typed, the name in the folder.
        EXPECT_EQ(W<QLineEdit>(d, c.edit)->text(),
                  text.startsWith(kivDir) ? QString::fromStdString(c.texture) : text);
    }
}

// Widens the check from one material to the whole scene, the texture list included: a texture that
// was added for an edit has to disappear again on cancel. It also fixes what cancelling sends,
// since updates without a real change would make the views reload for nothing.
TEST_F(MaterialDialog, CancelLeavesTheWholeSceneAsItWas)
{
    makeFile(QStringLiteral("elsewhere/grass.png"));
    const QString grass = home() + "/elsewhere/grass.png";
    struct Case
    {
        const char* what;
        int material;
        std::function<void(const std::unique_ptr<MaterialPropertiesDialog>&)> edit;
        Updates cancelled; // what cancelling sends: nothing when there is nothing to put back
    };
    const Case cases[] = {
        {"nothing edited", 0, [](const auto&) {}, {}},
        {"effect file, nothing edited", 1, [](const auto&) {}, {}},
        {"a new texture typed into a slot",
         0,
         [](const auto& d) { Type(W<QLineEdit>(d, "bumpTexPath"), "brand-new.png"); },
         {0}},
        {"a new texture typed into the diffuse slot",
         0,
         [](const auto& d) { Type(W<QLineEdit>(d, "diffuseTexPath"), "brand-new.png"); },
         {7, 0}},
        {"two new textures typed, one of them twice",
         1,
         [](const auto& d)
         {
             Type(W<QLineEdit>(d, "ambientTexPath"), "one.png");
             Type(W<QLineEdit>(d, "emissiveTexPath"), "two.png");
             Type(W<QLineEdit>(d, "opacityTexPath"), "one.png");
         },
         {0}},
        {"a new texture browsed on the Material tab",
         0,
         [grass](const auto& d)
         {
             whenModal(Choose(grass));
             W<QPushButton>(d, "btnBrowseTexture")->click();
         },
         {7, 0}},
        {"another effect chosen",
         1,
         [](const auto& d) { W<QComboBox>(d, "cmbEffectName")->setCurrentIndex(0); },
         {7, 0}},
        {"an effect the file lacks, replaced at opening", 2, [](const auto&) {}, {7, 0}},
        {"colours and blending edited and a slot emptied",
         0,
         [](const auto& d)
         {
             W<QDoubleSpinBox>(d, "spnAmbRed")->setValue(0.9);
             W<QRadioButton>(d, "rdoBlendModeAdditive")->click();
             Type(W<QLineEdit>(d, "refractionTexPath"), "");
         },
         {0}},
        {"edited and edited back",
         0,
         [](const auto& d)
         {
             // Opacity is stored as 0.5 and the name as Plain, so the edits end where they began.
             // Cancelling then has nothing to restore and must stay silent, although edits did
             // take place.
             W<QDoubleSpinBox>(d, "spnOpacity")->setValue(0.9);
             W<QDoubleSpinBox>(d, "spnOpacity")->setValue(0.5);
             Type(W<QLineEdit>(d, "txtName"), "Plain");
         },
         {}},
    };
    for (const dialogtest::SCancelWay& way : dialogtest::CancelWays())
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + ", " + way.what);
            Reload();
            // Taken before opening, because for material 2 the constructor already replaces the
            // effect name.
            const dialogtest::SWholeScene before = dialogtest::WholeScene(*scene);
            const auto shown = Dump(c.material);
            const int textures = scene->NumberOfTextures();
            auto d = Open(c.material);
            c.edit(d);
            // Separates the updates of the edit from those of the cancel. Typing into the diffuse
            // slot sends 7, 0, 0, for example, while undoing it sends 7, 0.
            Quiet();
            way.cancel(*d);
            EXPECT_EQ(d->result(), QDialog::Rejected);
            EXPECT_EQ(host->updates, c.cancelled);
            EXPECT_EQ(Dump(c.material), shown);
            EXPECT_EQ(scene->NumberOfTextures(), textures);
            EXPECT_FALSE(scene->GetModified());
            dialogtest::ExpectSameScene(before, dialogtest::WholeScene(*scene));
        }
}

// The text is still uncommitted when Escape arrives. A QLineEdit finishes its edit when it loses
// the focus, which closing the dialog can cause, so a commit could come while or after the values
// are put back. Neither the slot nor a new entry in the texture list may remain from it.
TEST_F(MaterialDialog, APathStillBeingTypedWhenEscapeIsPressedIsPutBackToo)
{
    const dialogtest::SWholeScene before = dialogtest::WholeScene(*scene);
    auto d = Open(0);
    dialogtest::TypeThenEscape(*d, W<QLineEdit>(d, "glossinessTexPath"), "typed.png");
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(scene->GetMaterial(0)->glossinessTexture, -1);
    EXPECT_EQ(scene->NumberOfTextures(), 3);
    EXPECT_FALSE(scene->GetModified());
    dialogtest::ExpectSameScene(before, dialogtest::WholeScene(*scene));
}

// An empty slot holds -1, and the first index past the three entries is 3; both give an empty
// string, as does the smallest int. Without a scene the result is empty too, even for index 0,
// which is valid otherwise.
TEST_F(MaterialDialog, GetTextureNameGivesTheListEntryOrNothing)
{
    struct Case
    {
        int index;
        QString name;
    };
    const Case cases[] = {
        {0, "wood.png"}, {2, "moss.png"}, {-1, ""}, {3, ""}, {std::numeric_limits<int>::min(), ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(getTextureName(scene.get(), c.index), c.name);
    }
    EXPECT_EQ(getTextureName(nullptr, 0), "");
}

TEST_F(MaterialDialog, ColourFunctionsPaintSwatchesAndButtons)
{
    // Inside this test the name hides the fixture's Swatch() function, so swatches cannot be
    // looked up by group here.
    struct Swatch
    {
        MOXTVec3 colour;
        QColor painted;
    };
    const Swatch swatches[] = {
        {MOXTVec3(0.5f, 1.0f, 0.25f), QColor(127, 255, 63)},
        {MOXTVec3(2.0f, -1.0f, 0.999f), QColor(255, 0, 254)},
        {MOXTVec3(0.1f, 0.2f, 0.3f), QColor(25, 51, 76)},
    };
    ColourSelectButton swatch;
    for (const Swatch& c : swatches)
    {
        // Components are limited to the range 0 to 1 before they are scaled: 2.0 paints as 255 and
        // -1.0 as 0, while 0.999 is cut to 254. The painted colour is opaque.
        SetColourButtonColour(&swatch, c.colour);
        EXPECT_EQ(swatch.GetColour(), c.painted);
        EXPECT_EQ(swatch.GetColour().alpha(), 255);
    }

    struct Sheet
    {
        QColor colour;
        QString sheet;
    };
    // The style sheet has no place for alpha: the second colour has an alpha of 7, and only its
    // three colour values appear in the text.
    const Sheet sheets[] = {
        {QColor(0, 0, 0), "background-color: rgb(0, 0, 0)"},
        {QColor(12, 128, 3, 7), "background-color: rgb(12, 128, 3)"},
        {QColor(255, 255, 255), "background-color: rgb(255, 255, 255)"}, // the longest text
    };
    QPushButton button;
    for (const Sheet& c : sheets)
    {
        SetButtonColor(&button, c.colour);
        EXPECT_EQ(button.styleSheet(), c.sheet);
    }
}

TEST_F(MaterialDialog, PickColorFillsTheSpinBoxesWithTheAcceptedColour)
{
    for (const bool accept : {true, false})
    {
        SCOPED_TRACE(accept ? "accepted" : "cancelled");
        QWidget parent;
        QDoubleSpinBox red, green, blue;
        for (QDoubleSpinBox* spin : {&red, &green, &blue})
        {
            // A spin box rounds to its number of decimals when a value is set, and the default is
            // two. The precision therefore has to be set before the values.
            spin->setDecimals(6);
            spin->setMaximum(99.99);
        }
        red.setValue(0.5);
        green.setValue(3.0); // beyond 1: starts the dialog at 255
        blue.setValue(0.0);
        ColourSelectButton swatch;
        QString title;
        QColor start;
        whenModal(
            [&](QWidget* w)
            {
                auto* picker = qobject_cast<QColorDialog*>(w);
                ASSERT_NE(picker, nullptr);
                title = picker->windowTitle();
                start = picker->currentColor();
                EXPECT_EQ(picker->parentWidget(), &parent);
                picker->setCurrentColor(QColor(51, 102, 204));
                if (accept)
                    picker->accept();
                else
                    picker->reject();
            });
        PickColor(&parent, &red, &green, &blue, &swatch);
        EXPECT_EQ(title, "Ambient Colour");
        // 0.5 * 255 = 127.5 is cut to 127, 3.0 is limited to 255, and 0.0 stays 0.
        EXPECT_EQ(start, QColor(127, 255, 0));
        EXPECT_DOUBLE_EQ(red.value(), accept ? 0.2 : 0.5);
        EXPECT_DOUBLE_EQ(green.value(), accept ? 0.4 : 3.0);
        EXPECT_DOUBLE_EQ(blue.value(), accept ? 0.8 : 0.0);
        // The swatch is painted by the accepted colour alone; after a cancel it keeps the empty
        // style sheet it was created with.
        EXPECT_EQ(swatch.styleSheet(), accept ? "background-color: rgb(51, 102, 204)" : "");
    }
}

// The colour boxes show 6 decimals, opacity and shininess one: values finer than that are
// stored in scenes all the same, and a box the user did not change keeps its value exactly.
class MaterialDialogStoredValues : public MaterialDialog
{
protected:
    /** A component of one of material 0's colours. */
    static dialogtest::SStoredFloat Colour(MOXTVec3 (CScene::*get)(int) const,
                                           void (CScene::*set)(int, MOXTVec3), float MOXTVec3::*part)
    {
        return dialogtest::RecordFloat(get, set, 0, part);
    }
    /** A component of material 0's blend colour. */
    static dialogtest::SStoredFloat Blend(float MOXTVec4::*part)
    {
        return dialogtest::RecordFloat(&CScene::GetMaterialBlendColour, &CScene::SetMaterialBlendColour, 0,
                                       part);
    }
    // Lets the shared checks open the dialog themselves, as often as they need. The function keeps
    // a pointer to the fixture and must not outlive the test.
    dialogtest::DialogOpener Opener()
    {
        return [this] { return Open(0); };
    }

    /** Material 0 (custom blending) with colours, opacity and shininess finer than the
     *  boxes show; the scene unmodified. */
    void SetUp() override
    {
        // The base class has to run first, as it provides the scene that is changed below.
        MaterialDialog::SetUp();
        scene->SetMaterialAmbient(0, MOXTVec3(0.1234567f, 0.7654321f, 0.3333333f));
        // The blue value of 0.0000004 is below what six decimals can show: the box reads 0.000000,
        // yet writing that back would turn the stored value into a true zero.
        scene->SetMaterialDiffuse(0, MOXTVec3(1.5f, 0.4444444f, 0.0000004f));
        scene->SetMaterialSpecular(0, MOXTVec3(0.1111111f, 0.2222222f, 0.9876543f));
        scene->SetMaterialBlendColour(0, MOXTVec4(0.1234567f, 0.2f, 0.3f, 0.4444444f));
        scene->SetMaterialOpacity(0, 0.55555f);
        scene->SetMaterialShininess(0, 0.123f);
        // The setters above have marked the scene modified. The flag is cleared so that a later
        // change of it can be put down to the dialog.
        scene->RestoreModified(false);
        Quiet();
    }
};

// A colour is written as a whole, so editing one component brings the others along. If those were
// read from their boxes, the ambient green of 0.7654321 would become 0.765432 when red is typed;
// they have to come from the stored colour.
TEST_F(MaterialDialogStoredValues, OkKeepsTheEditAndEveryOtherValueExactly)
{
    const std::vector<dialogtest::STypedNumber> edits = {
        // The other two components of the colour beside each.
        {"spnAmbRed", "0.9", Colour(&CScene::GetMaterialAmbient, &CScene::SetMaterialAmbient, &MOXTVec3::x)},
        {"spnDiffuseRed", "0.125",
         Colour(&CScene::GetMaterialDiffuse, &CScene::SetMaterialDiffuse, &MOXTVec3::x)},
        {"spnSpecGreen", "0",
         Colour(&CScene::GetMaterialSpecular, &CScene::SetMaterialSpecular, &MOXTVec3::y)},
        // The blend colour's other three.
        {"spnBlendAlpha", "1", Blend(&MOXTVec4::w)},
        {"spnBlendGreen", "0.5", Blend(&MOXTVec4::y)},
    };
    dialogtest::ExpectOkKeepsTheEditAndEveryOtherValue(*scene, Opener(), edits);
}

TEST_F(MaterialDialogStoredValues, AValueTypedBackAsShownIsNoChange)
{
    // These texts are the stored values as the boxes round them: 0.7654321 shows as 0.765432, the
    // opacity of 0.55555 as 0.6 and the shininess of 0.123 as 0.1. Typing such a text has to count
    // as no change and leave the finer value in the scene.
    const std::vector<dialogtest::SShownText> fields = {
        {"spnAmbGreen", "0.765432"},   {"spnDiffuseBlue", "0.000000"}, {"spnSpecRed", "0.111111"},
        {"spnBlendAlpha", "0.444444"}, {"spnOpacity", "0.6"},          {"spnShininess", "0.1"},
    };
    dialogtest::ExpectATextTypedBackAsShownIsNoChange(*scene, Opener(), "0.2", fields);
}

TEST_F(MaterialDialogStoredValues, TheNameLosingTheFocusUnchangedWritesNothing)
{
    const dialogtest::SNameField name = {"txtName", "rdoNoEffectFile", &CScene::GetMaterialName,
                                         &CScene::SetMaterialName, 0};
    // The second name is not UTF-8: the field shows it with a replacement character, which
    // would not give the stored bytes back.
    dialogtest::ExpectAnUnchangedNameWritesNothing(*scene, *host, Opener(), name, {"Plain", "Gl\xE4nzend"});
}

// A swatch's colour dialog offers the stored colour cut to 8 bits a channel and limited to
// 1.0: that offer accepted unchanged leaves the colour as stored, a colour the user picks is
// written as picked, and the picked colour offered again and accepted writes nothing more.
TEST_F(MaterialDialog, AColourAcceptedAsOfferedWritesNothingAndAPickedOneIsWrittenAsPicked)
{
    using Get = std::function<MOXTVec3(const CScene&)>;
    using Set = std::function<void(CScene&, const MOXTVec3&)>;
    // Wraps a getter and a setter of the scene, bound to material 0, into one pair of functions,
    // so the loop can treat the three-component colours and the blend colour alike.
    auto colour = [](MOXTVec3 (CScene::*get)(int) const, void (CScene::*set)(int, MOXTVec3))
    {
        return std::make_pair(Get([get](const CScene& s) { return (s.*get)(0); }),
                              Set([set](CScene& s, const MOXTVec3& c) { (s.*set)(0, c); }));
    };
    // The blend colour's alpha is no part of its dialog and stays as stored.
    const auto blend = std::make_pair(
        Get(
            [](const CScene& s)
            {
                // The blend colour has four components. Reading drops the alpha, and the setter
                // below puts back whatever alpha the scene holds at that moment.
                const MOXTVec4 c = s.GetMaterialBlendColour(0);
                return MOXTVec3(c.x, c.y, c.z);
            }),
        Set([](CScene& s, const MOXTVec3& c)
            { s.SetMaterialBlendColour(0, MOXTVec4(c.x, c.y, c.z, s.GetMaterialBlendColour(0).w)); }));
    struct Case
    {
        const char* group;
        std::pair<Get, Set> colour;
        // The stored colour in 8 bits, which the picker has to start with. Specular, for example,
        // is 0.75, 0.5, 0.125: 191.25, 127.5 and 31.875 are cut to 191, 127 and 31.
        QColor offered;
        const char* spins[3];
        double shownRed;
    };
    const Case cases[] = {
        {"grpDiffuse",
         colour(&CScene::GetMaterialDiffuse, &CScene::SetMaterialDiffuse),
         QColor(255, 127, 63),
         {"spnDiffuseRed", "spnDiffuseGreen", "spnDiffuseBlue"},
         1.5},
        {"grpAmbient",
         colour(&CScene::GetMaterialAmbient, &CScene::SetMaterialAmbient),
         QColor(25, 51, 76),
         {"spnAmbRed", "spnAmbGreen", "spnAmbBlue"},
         0.1},
        {"grpSpecular",
         colour(&CScene::GetMaterialSpecular, &CScene::SetMaterialSpecular),
         QColor(191, 127, 31),
         {"spnSpecRed", "spnSpecGreen", "spnSpecBlue"},
         0.75},
        {"grpBlendColour", blend, QColor(25, 51, 76), {"spnBlendRed", "spnBlendGreen", "spnBlendBlue"}, 0.1},
    };
    const QColor picked(10, 200, 30);
    const MOXTVec3 pickedFractions(10 / 255.0f, 200 / 255.0f, 30 / 255.0f);
    // Installs a handler that notes the offered colour and accepts it unchanged. It takes a
    // pointer because the handler writes later, during the click, so the target has to live until
    // then.
    auto accept = [](QColor* offered)
    {
        whenModal(
            [offered](QWidget* w)
            {
                auto* dialog = qobject_cast<QColorDialog*>(w);
                ASSERT_NE(dialog, nullptr);
                *offered = dialog->currentColor();
                dialog->accept();
            });
    };
    // Compares the floats exactly, on purpose: a stored 0.1 that went through 8 bits would come
    // back as 25 / 255 = 0.098, and smaller losses matter here too.
    auto expectColour = [](const MOXTVec3& actual, const MOXTVec3& expected)
    {
        EXPECT_EQ(actual.x, expected.x);
        EXPECT_EQ(actual.y, expected.y);
        EXPECT_EQ(actual.z, expected.z);
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.group);
        Reload();
        const dialogtest::SWholeScene before = dialogtest::WholeScene(*scene);
        const MOXTVec3 stored = c.colour.first(*scene);
        auto d = Open(0);
        Quiet();

        QColor offered;
        accept(&offered);
        // First pass: the offer is accepted as it is. For diffuse red the picker can offer just
        // 255, which means 1.0, so taking it as a choice would pull the stored 1.5 down. Scene,
        // flag and box all have to stay.
        Swatch(d, c.group)->click();
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(host->updates, Updates{});
        EXPECT_FALSE(scene->GetModified());
        expectColour(c.colour.first(*scene), stored);
        EXPECT_DOUBLE_EQ(W<QDoubleSpinBox>(d, c.spins[0])->value(), c.shownRed);
        dialogtest::ExpectSameScene(before, dialogtest::WholeScene(*scene));

        whenModal(
            [picked](QWidget* w)
            {
                auto* dialog = qobject_cast<QColorDialog*>(w);
                ASSERT_NE(dialog, nullptr);
                dialog->setCurrentColor(picked);
                dialog->accept();
            });
        // Second pass: a different colour is picked, which is a real change and gives exactly one
        // update.
        Swatch(d, c.group)->click();
        EXPECT_EQ(host->updates, Updates{0});
        expectColour(c.colour.first(*scene), pickedFractions);
        // The boxes show 6 decimals.
        EXPECT_NEAR(W<QDoubleSpinBox>(d, c.spins[1])->value(), 200 / 255.0, 1e-6);

        Quiet();
        // Third pass: the picked colour is now the stored one. Scaling its fractions by 255 has to
        // give 10, 200, 30 again; a value cut one too low would be offered as another colour.
        accept(&offered);
        Swatch(d, c.group)->click();
        EXPECT_EQ(offered, picked);
        EXPECT_EQ(host->updates, Updates{});
        expectColour(c.colour.first(*scene), pickedFractions);

        d->accept();
        EXPECT_TRUE(scene->GetModified());
        expectColour(c.colour.first(*scene), pickedFractions);
        // Only the picked colour differs.
        c.colour.second(*scene, stored);
        dialogtest::ExpectSameScene(before, dialogtest::WholeScene(*scene));
    }
}

// The ten texture path fields finish their edit whenever they lose the focus, and OK makes the
// field holding the focus finish it: a field the user did not change names the texture its
// slot points at, whatever bytes the name has.
class MaterialDialogTexturePaths : public MaterialDialog
{
protected:
    /** Material 0 (no effect file) and 1 (an effect file) with slots on "Gl\xE4nzend.png",
     *  a texture name that is not UTF-8, and material 0's texture given by its whole path;
     *  saved, loaded again and unmodified. */
    void SetUp() override
    {
        // Runs first for the scene with its three textures. The new name then becomes entry 3,
        // which the slot assignments below use as a number, so a different index ends the setup.
        MaterialDialog::SetUp();
        ASSERT_EQ(scene->AddTexture("Gl\xE4nzend.png"), 3);
        // The texture is stored as a whole path while the diffuse field shows the short wood.png.
        // Committing the shown text unchecked would swap one for the other, and that is the loss
        // the tests look for.
        scene->SetMaterialToUseNoEffectFileEffect(0, (kivDir + QStringLiteral("/wood.png")).toStdString());
        scene->SetMaterialBumpTexIndex(0, 3);
        scene->SetMaterialEmissiveTexIndex(1, 3);
        scene->SetMaterialDiffuseTexIndex(1, 1);
        // Saving and loading again makes the tests start from what the file holds, including the
        // name that is not UTF-8, and not from values that exist in memory alone.
        scene->SaveKiv((kivDir + QStringLiteral("/scene.kiv")).toStdString());
        Reload();
        scene->RestoreModified(false);
    }

    struct SField
    {
        int material;
        const char* edit;
        QString shown;
    };
    static std::vector<SField> Fields()
    {
        // These three bytes are the UTF-8 form of U+FFFD, the replacement character. It stands for
        // the single byte E4, which is not valid UTF-8, so the shown text cannot be converted back
        // into the stored name.
        const QString latin1 = QString::fromUtf8("Gl\xEF\xBF\xBDnzend.png");
        return {
            {0, "diffuseTexPath", "wood.png"},    {0, "bumpTexPath", latin1},
            {0, "refractionTexPath", "moss.png"}, {0, "ambientTexPath", ""},
            {1, "diffuseTexPath", "stone.png"},   {1, "emissiveTexPath", latin1},
        };
    }

    /** Opens the dialog on material on its Textures tab, shown as the active window. */
    std::unique_ptr<MaterialPropertiesDialog> OpenOnTextures(int material)
    {
        auto d = Open(material);
        W<QTabWidget>(d, "tabWidget")->setCurrentWidget(W<QWidget>(d, "tab"));
        d->show();
        QApplication::setActiveWindow(d.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(d.get()));
        return d;
    }
};

TEST_F(MaterialDialogTexturePaths, AFieldLeftUnchangedWritesNothing)
{
    // Three ways in which a field finishes its edit without having been changed: focus moving to
    // another field, OK pressed while it has the focus, and the Return key, which also triggers
    // the dialog's default button.
    struct Way
    {
        const char* what;
        std::function<void(MaterialPropertiesDialog&, QLineEdit*)> finish;
    };
    const Way ways[] = {
        {"the focus moved on, then OK",
         [](MaterialPropertiesDialog& d, QLineEdit* edit)
         {
             QWidget* next = d.findChild<QLineEdit*>("glossinessTexPath");
             edit->setFocus();
             ASSERT_TRUE(edit->hasFocus());
             next->setFocus();
             ASSERT_FALSE(edit->hasFocus());
             d.accept();
         }},
        {"OK with the focus in the field",
         [](MaterialPropertiesDialog& d, QLineEdit* edit)
         {
             edit->setFocus();
             ASSERT_TRUE(edit->hasFocus());
             d.accept();
         }},
        {"Return in the field",
         [](MaterialPropertiesDialog&, QLineEdit* edit)
         {
             edit->setFocus();
             ASSERT_TRUE(edit->hasFocus());
             QTest::keyClick(edit, Qt::Key_Return);
         }},
    };
    // Taken once for all rounds. No round may change the scene, so it is never reloaded, and a
    // change by an earlier round would show in the later ones.
    const dialogtest::SWholeScene before = dialogtest::WholeScene(*scene);
    const std::string texture = scene->GetMaterialTextureFileName(0);
    for (const Way& way : ways)
        for (const SField& f : Fields())
        {
            SCOPED_TRACE(std::string(way.what) + ": material " + std::to_string(f.material) + " " + f.edit);
            const auto slotList = Dump(f.material)["slots"];
            auto d = OpenOnTextures(f.material);
            QLineEdit* edit = W<QLineEdit>(d, f.edit);
            ASSERT_EQ(edit->text(), f.shown);
            Quiet();
            way.finish(*d, edit);
            EXPECT_EQ(d->result(), QDialog::Accepted);
            EXPECT_EQ(host->updates, Updates{});
            EXPECT_FALSE(scene->GetModified());
            EXPECT_EQ(Dump(f.material)["slots"], slotList);
            EXPECT_EQ(scene->NumberOfTextures(), 4);
            EXPECT_EQ(scene->GetMaterialTextureFileName(0), texture);
            dialogtest::ExpectSameScene(before, dialogtest::WholeScene(*scene));
            // Clears the flag after a round that failed, so the next round reports its own result
            // and not that of the one before.
            scene->RestoreModified(false);
        }
}

// Here the field was really changed and then given its first text again. The shown name has to
// lead back to the original entry even where it contains the replacement character; looking it up
// as plain text would add a further texture with that character in its name.
TEST_F(MaterialDialogTexturePaths, ANameTypedBackAsShownIsTheStoredOne)
{
    for (const SField& f : Fields())
    {
        // An empty slot has no name that could be typed back.
        if (f.shown.isEmpty())
            continue;
        SCOPED_TRACE(std::string("material ") + std::to_string(f.material) + " " + f.edit);
        Reload();
        const auto slotList = Dump(f.material)["slots"];
        auto d = Open(f.material);
        Type(W<QLineEdit>(d, f.edit), "other.png");
        ASSERT_NE(Dump(f.material)["slots"], slotList);
        Type(W<QLineEdit>(d, f.edit), f.shown);
        d->accept();
        EXPECT_EQ(Dump(f.material)["slots"], slotList);
        // other.png stays in the list, as a typed texture does; nothing else was added.
        EXPECT_EQ(scene->NumberOfTextures(), 5);
        EXPECT_EQ(getTextureName(scene.get(), 4), "other.png");
    }
}

// A change of the material's effect, or of its texture without one, reloads the effects: the
// dialog hands it to the shell's save of the shader tabs. While that save is refused (cancelled
// or failed) the whole scene stays as it was and no update is sent, the fields show what the
// material holds, and a way of cancelling that would put an effect back leaves the dialog open
// with the edits; once the tabs save, the change is made.
TEST_F(MaterialDialog, AnEffectChangeWaitsUntilTheShaderTabsAreSaved)
{
    makeFile(QStringLiteral("elsewhere/grass.png"));
    using Dialog = std::unique_ptr<MaterialPropertiesDialog>;
    bool tabsSave = false;
    int asked = 0;
    // Plays the shell's part: it counts the requests, runs the change only while the tabs can be
    // saved, and returns whether it ran. The dialog learns from the result whether to keep its
    // fields or reset them. Captured by reference, so the test can switch the answer while a
    // dialog is open.
    const SaveTabsFirst saveFirst = [&](const std::function<void()>& change)
    {
        ++asked;
        if (tabsSave)
            change();
        return tabsSave;
    };
    struct Case
    {
        const char* what;
        int material;
        std::function<void(const Dialog&)> edit;
        std::function<void(const Dialog&)> shows; // the fields while the tabs are not saved
        std::string effectSaved;                   // the material's effect once they are
    };
    const Case cases[] = {
        {"another effect chosen", 1,
         [](const Dialog& d) { W<QComboBox>(d, "cmbEffectName")->setCurrentText("Alpha"); },
         [](const Dialog& d) { EXPECT_EQ(W<QComboBox>(d, "cmbEffectName")->currentText(), "Beta"); }, "Alpha"},
        {"another effect file", 1,
         [this](const Dialog& d)
         {
             whenModal(Choose(Path("other/far.jex")));
             W<QPushButton>(d, "btnBrowseEffectFile")->click();
         },
         [this](const Dialog& d)
         {
             EXPECT_EQ(W<QLineEdit>(d, "txtEffectFilename")->text(), "three.jex");
             EXPECT_EQ(Items(W<QComboBox>(d, "cmbEffectName")), QStringList({"Gamma", "Alpha", "Beta"}));
             EXPECT_EQ(W<QComboBox>(d, "cmbEffectName")->currentText(), "Beta");
         },
         "Far"},
        {"a texture instead of the effect", 1,
         [this](const Dialog& d)
         {
             // Switching to the choice without an effect file asks for nothing; the request comes
             // when a texture is chosen. That is why one request is expected for the whole edit.
             W<QRadioButton>(d, "rdoNoEffectFile")->click();
             whenModal(Choose(home() + "/elsewhere/grass.png"));
             W<QPushButton>(d, "btnBrowseTexture")->click();
         },
         [](const Dialog& d) { EXPECT_EQ(W<QLineEdit>(d, "txtTexture")->text(), ""); }, ""},
        {"a texture typed into the diffuse slot of a material without effect", 0,
         [](const Dialog& d) { Type(W<QLineEdit>(d, "diffuseTexPath"), "stone.png"); },
         [](const Dialog& d) { EXPECT_EQ(W<QLineEdit>(d, "diffuseTexPath")->text(), "wood.png"); }, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Reload();
        const dialogtest::SWholeScene before = dialogtest::WholeScene(*scene);
        const auto material = Dump(c.material);
        tabsSave = false;
        asked = 0;
        Quiet();
        {
            // First part: the save is refused. The edit asks once and is dropped, and accepting
            // the dialog afterwards must not make it up, so the scene is compared after the dialog
            // is gone.
            auto d = std::make_unique<MaterialPropertiesDialog>(c.material, nullptr, saveFirst);
            c.edit(d);
            EXPECT_EQ(asked, 1);
            c.shows(d);
            d->accept();
        }
        EXPECT_EQ(host->updates, Updates{});
        EXPECT_FALSE(scene->GetModified());
        EXPECT_EQ(Dump(c.material), material);
        dialogtest::ExpectSameScene(before, dialogtest::WholeScene(*scene));

        // Saved: the change is made, and cancelling puts it back only once the tabs save again.
        tabsSave = true;
        auto d = std::make_unique<MaterialPropertiesDialog>(c.material, nullptr, saveFirst);
        // The dialog is never shown, so its visibility says nothing about whether it was closed.
        // The finished signal does, as it is emitted when a QDialog ends by accepting or
        // rejecting.
        QSignalSpy closed(d.get(), &QDialog::finished);
        c.edit(d);
        EXPECT_EQ(scene->GetMaterialEffectName(c.material), c.effectSaved);
        EXPECT_NE(Dump(c.material), material);
        const auto edited = Dump(c.material);
        tabsSave = false;
        asked = 0;
        Quiet();
        // Second part: the edit has been made, and now the save is refused while cancelling. Each
        // way has to ask once, leave the dialog open and change nothing. Closing anyway would
        // leave an edit in the scene that the user wanted to discard.
        for (const dialogtest::SCancelWay& way : dialogtest::CancelWays())
        {
            way.cancel(*d);
            EXPECT_EQ(closed.count(), 0) << way.what;
        }
        EXPECT_EQ(asked, int(dialogtest::CancelWays().size()));
        EXPECT_EQ(Dump(c.material), edited);
        EXPECT_EQ(host->updates, Updates{});
        tabsSave = true;
        // With the tabs saving again, the same cancel goes through: the dialog closes once, the
        // effect returns, and the scene is as unmodified as it was before the edit.
        d->reject();
        EXPECT_EQ(closed.count(), 1);
        EXPECT_EQ(Dump(c.material), material);
        EXPECT_FALSE(scene->GetModified());
    }
}
