// The material properties form on its own: what the setup builds before the dialog fills it.
#include "GuiFixture.h"

#include "ui_MaterialPropertiesDialog.h"

#include <gtest/gtest.h>

#include <QtWidgets/QDialog>

// Builds the generated form on a bare QDialog and reads the widgets back, with no dialog class or
// material data involved. Each test makes its own dialog and form, so no widget state passes from
// one to the other. The first test sweeps the widget tree by type, then checks chosen fields by
// name; the second walks the texture grid cell by cell against a table.
class MaterialForm : public GuiFixture
{
};

TEST_F(MaterialForm, StartsEmptyWithNothingSelected)
{
    QDialog dialog;
    Ui_MaterialPropertiesDialog ui;
    // Parents the widgets to the dialog, which the findChildren sweeps below depend on; ui only
    // holds pointers to them, valid while the dialog lives.
    ui.setupUi(&dialog);

    EXPECT_EQ(dialog.objectName(), "MaterialPropertiesDialog");
    EXPECT_EQ(dialog.windowTitle(), "Material Properties");
    EXPECT_EQ(dialog.size(), QSize(477, 675));
    EXPECT_EQ(ui.tabWidget->currentIndex(), 0);
    QStringList tabs;
    for (int i = 0; i < ui.tabWidget->count(); ++i)
        tabs << ui.tabWidget->tabText(i);
    EXPECT_EQ(tabs, QStringList({"Material", "Colour", "Blend Operation", "Blend Colour", "Textures"}));

    // The search is recursive, so it reaches buttons on tab pages that are not current.
    for (QRadioButton* radio : dialog.findChildren<QRadioButton*>())
        EXPECT_FALSE(radio->isChecked()) << radio->objectName().toStdString();
    // The loop above would also pass on an empty list; the count rules that out and must change
    // when a radio button is added or removed.
    EXPECT_EQ(dialog.findChildren<QRadioButton*>().size(), 7);
    for (QComboBox* box : dialog.findChildren<QComboBox*>())
        EXPECT_EQ(box->count(), 0) << box->objectName().toStdString();
    for (QDoubleSpinBox* spin : dialog.findChildren<QDoubleSpinBox*>())
        EXPECT_EQ(spin->value(), 0.0) << spin->objectName().toStdString();

    // Colour spins: six decimals, steps of 0.1, the widget's default range; opacity and
    // shininess one decimal from 0 to 1.
    for (QDoubleSpinBox* spin : {ui.spnAmbRed, ui.spnDiffuseGreen, ui.spnSpecBlue, ui.spnBlendAlpha})
    {
        EXPECT_EQ(spin->decimals(), 6);
        EXPECT_DOUBLE_EQ(spin->maximum(), 99.99);
        EXPECT_DOUBLE_EQ(spin->singleStep(), 0.1);
    }
    for (QDoubleSpinBox* spin : {ui.spnOpacity, ui.spnShininess})
    {
        // The box rounds to its decimals, so 0.96 set here would be held as 1.0.
        EXPECT_EQ(spin->decimals(), 1);
        EXPECT_DOUBLE_EQ(spin->maximum(), 1.0);
    }
    EXPECT_TRUE(ui.txtEffectFilename->isReadOnly());
    EXPECT_TRUE(ui.txtTexture->isReadOnly());
    // isEnabled is also false when a parent is disabled, so this holds whichever of the two is
    // switched off.
    for (QLineEdit* factor :
         {ui.txtBlendFactorRed, ui.txtBlendFactorGreen, ui.txtBlendFactorBlue, ui.txtBlendFactorAlpha})
        EXPECT_FALSE(factor->isEnabled());
    EXPECT_EQ(ui.buttonBox->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
}

TEST_F(MaterialForm, TexturesTabListsTheTenSlotsInOrder)
{
    QDialog dialog;
    Ui_MaterialPropertiesDialog ui;
    ui.setupUi(&dialog);
    struct Row
    {
        const char* label;
        const char* text;
        const char* path;
        const char* button;
    };
    // The index here is the grid row. Label names do not follow it: label_10 sits in row 7, ahead
    // of label_8 and label_9.
    const Row rows[] = {
        {"label", "Diffuse", "diffuseTexPath", "diffuseTexPathBtn"},
        {"label_2", "Ambient", "ambientTexPath", "ambientTexPathBtn"},
        {"label_3", "Specular Colour", "specularColTexPath", "specularColTexPathBtn"},
        {"label_4", "Specular Level", "specularLevelTexPath", "specularLevelTexPathBtn"},
        {"label_5", "Bump", "bumpTexPath", "bumpTexPathBtn"},
        {"label_6", "Emissive", "emissiveTexPath", "emissiveTexPathBtn"},
        {"label_7", "Glossiness", "glossinessTexPath", "glossinessTexPathBtn"},
        {"label_10", "Opacity", "opacityTexPath", "opacityTexPathBtn"},
        {"label_8", "Reflection", "reflectionTexPath", "reflectionTexPathBtn"},
        {"label_9", "Refraction", "refractionTexPath", "refractionTexPathBtn"},
    };
    // The bound must match the length of rows.
    for (int r = 0; r < 10; ++r)
    {
        // Names the slot in failure messages, since all passes share the same source lines.
        SCOPED_TRACE(rows[r].text);
        // Needs a widget in columns 0 to 2 of each row, because itemAtPosition returns null for an
        // empty cell.
        auto at = [&](int column) { return ui.gridLayout->itemAtPosition(r, column)->widget(); };
        auto* label = qobject_cast<QLabel*>(at(0));
        // ASSERT rather than EXPECT, to leave the test before a null label is dereferenced.
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->objectName(), rows[r].label);
        EXPECT_EQ(label->text(), rows[r].text);
        EXPECT_EQ(at(1)->objectName(), rows[r].path);
        EXPECT_FALSE(qobject_cast<QLineEdit*>(at(1))->isReadOnly());
        auto* button = qobject_cast<QToolButton*>(at(2));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->objectName(), rows[r].button);
        EXPECT_EQ(button->text(), "...");
    }
}
