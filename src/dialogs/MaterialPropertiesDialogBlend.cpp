// Colours, opacity, shininess and blending of the material properties dialog.
#include "dialogs/MaterialPropertiesDialog.h"

#include "ui_MaterialPropertiesDialog.h"

#include "engine/CScene.h"
#include "engine/EBlendMode.h"
#include "engine/KIVUtils.h"
#include "gui_common/ColourSelectButton.h"

#include <QtWidgets/QColorDialog>

#include <algorithm>
#include <cstdio>

namespace
{
// Carries colours, opacity, shininess and blend settings between the dialog's widgets and one
// material of the scene. A spin box edit reaches an On...Changed slot, which reads its values
// through m_fields, writes them to the scene and, for a colour, repaints the swatch. A swatch pick
// runs the other way: swatch to scene, then quietly into the boxes, so the edit slots don't write
// it a second time. A blend mode change goes to the scene first, and the blend controls are then
// refilled from what the scene holds. Combo box texts are turned back into engine enums by name.
int SwatchComponent(float value)
{
    // The spin boxes cannot show a negative value; such a component paints as 0.
    const float scaled = value * 255.0f;
    // Written as a negated test so that NaN, which fails every comparison, also ends up as 0.
    if (!(scaled > 0.0f))
        return 0;
    // The limit is tested before the cast because converting a float too large for int is
    // undefined. In range the cast truncates: 0.5 gives 127.5 and so 127, while 1.0 and 3.0 both
    // give 255.
    return scaled >= 255.0f ? 255 : int(scaled);
}

MOXTVec3 SpinColour(const QDoubleSpinBox* r, const QDoubleSpinBox* g, const QDoubleSpinBox* b)
{
    return MOXTVec3(float(r->value()), float(g->value()), float(b->value()));
}

// Takes the components from the stored field values instead of the boxes, which may hold a rounded
// form of them. Changing red then needn't disturb the green and blue written along with it.
MOXTVec3 SpinColour(const StoredFieldValues& fields, const QDoubleSpinBox* r, const QDoubleSpinBox* g,
                    const QDoubleSpinBox* b)
{
    return MOXTVec3(fields.Value(r), fields.Value(g), fields.Value(b));
}

// The boxes show the colour without writing it again, and hold it as their stored value.
void SetSpinsQuietly(StoredFieldValues& fields, const MOXTVec3& c, QDoubleSpinBox* r, QDoubleSpinBox* g,
                     QDoubleSpinBox* b)
{
    fields.Fill(r, c.x);
    fields.Fill(g, c.y);
    fields.Fill(b, c.z);
}

// Maps 8-bit components back to the 0 to 1 range. It can't restore what SwatchComponent cut off: a
// stored 0.5 paints as 127, which comes back as about 0.498. The picker slots therefore test
// IsOfferedColour before using this.
MOXTVec3 SwatchFractions(const ColourSelectButton* swatch)
{
    const QColor& c = swatch->GetColour();
    return MOXTVec3(float(c.red()) / 255.0f, float(c.green()) / 255.0f, float(c.blue()) / 255.0f);
}

// Six significant digits without trailing zeros: 0.5 reads "0.5" and one third reads "0.333333".
QString FactorText(float value)
{
    return QString::number(double(value), 'g', 6);
}
} // namespace

QColor SwatchColour(const MOXTVec3& colour)
{
    return QColor(SwatchComponent(colour.x), SwatchComponent(colour.y), SwatchComponent(colour.z), 255);
}

// Compares after reducing the stored colour to what a swatch can show. With 0.5 stored, an
// accepted 127 counts as unchanged and the exact 0.5 survives. A stored 2.0 likewise matches 255,
// so a component above 1 isn't cut to 1 by accepting the same colour.
bool IsOfferedColour(const QColor& accepted, const MOXTVec3& stored)
{
    // The dialog offers no alpha channel: red, green and blue are the whole offer.
    return accepted.rgb() == SwatchColour(stored).rgb();
}

void SetColourButtonColour(ColourSelectButton* swatch, const MOXTVec3& colour)
{
    swatch->SetColour(SwatchColour(colour));
}

// The fixed text, three 3-digit components and the terminating zero fill the 37 bytes exactly, so
// a longer style text needs a larger buffer; snprintf would cut it short.
void SetButtonColor(QPushButton* button, const QColor& colour)
{
    // Sized for the longest text, three components of 255.
    char sheet[37];
    std::snprintf(sheet, sizeof sheet, "background-color: rgb(%d, %d, %d)", colour.red(), colour.green(),
                  colour.blue());
    button->setStyleSheet(QString::fromLatin1(sheet));
}

void PickColor(QWidget* parent, QDoubleSpinBox* red, QDoubleSpinBox* green, QDoubleSpinBox* blue,
               ColourSelectButton* swatch)
{
    // Limited as a swatch is: a spin box goes up to 99.99, beyond any 8-bit component.
    const QColor start = SwatchColour(SpinColour(red, green, blue));
    const QColor chosen = QColorDialog::getColor(start, parent, QStringLiteral("Ambient Colour"));
    // A cancelled colour dialog returns an invalid colour; the boxes and the swatch then stay as
    // they were.
    if (!chosen.isValid())
        return;
    // setValue emits valueChanged when the value differs, so a slot connected to the red box runs
    // while green and blue still hold their old components.
    red->setValue(chosen.red() / 255.0);
    green->setValue(chosen.green() / 255.0);
    blue->setValue(chosen.blue() / 255.0);
    SetButtonColor(swatch, chosen);
}

void MaterialPropertiesDialog::OnAmbientColourChanged()
{
    const MOXTVec3 c = SpinColour(m_fields, ui->spnAmbRed, ui->spnAmbGreen, ui->spnAmbBlue);
    GetScene()->SetMaterialAmbient(m_material, c);
    SetColourButtonColour(m_ambientSwatch, c);
}

void MaterialPropertiesDialog::OnDiffuseColourChanged()
{
    const MOXTVec3 c = SpinColour(m_fields, ui->spnDiffuseRed, ui->spnDiffuseGreen, ui->spnDiffuseBlue);
    GetScene()->SetMaterialDiffuse(m_material, c);
    SetColourButtonColour(m_diffuseSwatch, c);
}

void MaterialPropertiesDialog::OnSpecularColourChanged()
{
    const MOXTVec3 c = SpinColour(m_fields, ui->spnSpecRed, ui->spnSpecGreen, ui->spnSpecBlue);
    GetScene()->SetMaterialSpecular(m_material, c);
    SetColourButtonColour(m_specularSwatch, c);
}

// Writes all four components together, as the scene takes the blend colour whole. Alpha goes to
// the scene but not to the swatch, which paints opaque.
void MaterialPropertiesDialog::OnBlendColourChanged()
{
    const MOXTVec4 c(m_fields.Value(ui->spnBlendRed), m_fields.Value(ui->spnBlendGreen),
                     m_fields.Value(ui->spnBlendBlue), m_fields.Value(ui->spnBlendAlpha));
    GetScene()->SetMaterialBlendColour(m_material, c);
    SetColourButtonColour(m_blendSwatch, MOXTVec3(c.x, c.y, c.z));
}

// Each swatch shows its colour of the scene by the swatch rule, which is what its colour dialog
// offers; that offer accepted unchanged leaves the colour as stored.
void MaterialPropertiesDialog::onBtnAmbColourPickerClicked()
{
    CScene* scene = GetScene();
    // The slot opens no dialog itself: it works from the colour the swatch holds by now and
    // compares that with the scene, which still has the old one.
    if (IsOfferedColour(m_ambientSwatch->GetColour(), scene->GetMaterialAmbient(m_material)))
        return;
    const MOXTVec3 c = SwatchFractions(m_ambientSwatch);
    scene->SetMaterialAmbient(m_material, c);
    SetSpinsQuietly(m_fields, c, ui->spnAmbRed, ui->spnAmbGreen, ui->spnAmbBlue);
}

void MaterialPropertiesDialog::onBtnDiffuseColourPickerClicked()
{
    CScene* scene = GetScene();
    if (IsOfferedColour(m_diffuseSwatch->GetColour(), scene->GetMaterialDiffuse(m_material)))
        return;
    const MOXTVec3 c = SwatchFractions(m_diffuseSwatch);
    scene->SetMaterialDiffuse(m_material, c);
    SetSpinsQuietly(m_fields, c, ui->spnDiffuseRed, ui->spnDiffuseGreen, ui->spnDiffuseBlue);
}

void MaterialPropertiesDialog::onBtnSpecularColourPickerClicked()
{
    CScene* scene = GetScene();
    if (IsOfferedColour(m_specularSwatch->GetColour(), scene->GetMaterialSpecular(m_material)))
        return;
    const MOXTVec3 c = SwatchFractions(m_specularSwatch);
    scene->SetMaterialSpecular(m_material, c);
    SetSpinsQuietly(m_fields, c, ui->spnSpecRed, ui->spnSpecGreen, ui->spnSpecBlue);
}

void MaterialPropertiesDialog::onBtnBlendColourPickerClicked()
{
    CScene* scene = GetScene();
    const MOXTVec4 stored = scene->GetMaterialBlendColour(m_material);
    if (IsOfferedColour(m_blendSwatch->GetColour(), MOXTVec3(stored.x, stored.y, stored.z)))
        return;
    const MOXTVec3 c = SwatchFractions(m_blendSwatch);
    // The swatch offers no alpha, so it comes from the alpha field; the boxes refilled below are
    // just the three colour ones.
    scene->SetMaterialBlendColour(m_material, MOXTVec4(c.x, c.y, c.z, m_fields.Value(ui->spnBlendAlpha)));
    SetSpinsQuietly(m_fields, c, ui->spnBlendRed, ui->spnBlendGreen, ui->spnBlendBlue);
}

// The signal's own number is ignored in favour of the field's stored value, as for the colours.
void MaterialPropertiesDialog::OnOpacityChanged(double)
{
    GetScene()->SetMaterialOpacity(m_material, m_fields.Value(ui->spnOpacity));
}

void MaterialPropertiesDialog::OnShininessChanged(double)
{
    GetScene()->SetMaterialShininess(m_material, m_fields.Value(ui->spnShininess));
}

void MaterialPropertiesDialog::OnBlend_Disabled(bool bChecked)
{
    SetBlendMode(bChecked, eBlendModeDisabled);
}

void MaterialPropertiesDialog::OnBlend_Translucent(bool bChecked)
{
    SetBlendMode(bChecked, eBlendModeTranslucent);
}

void MaterialPropertiesDialog::OnBlend_Additive(bool bChecked)
{
    SetBlendMode(bChecked, eBlendModeAdditive);
}

void MaterialPropertiesDialog::OnBlend_Modulate(bool bChecked)
{
    SetBlendMode(bChecked, eBlendModeModulate);
}

void MaterialPropertiesDialog::OnBlend_Custom(bool bChecked)
{
    SetBlendMode(bChecked, eBlendModeCustom);
}

void MaterialPropertiesDialog::SetBlendMode(bool checked, int mode)
{
    // Switching from one mode to another can signal both the button going off and the one going
    // on. Just the one going on may write, or the outcome would depend on which signal came last.
    if (!checked)
        return;
    // The scene must have the new mode before UpdateBlendControls runs, because that reads the
    // functions, operations and colours back from it.
    GetScene()->SetMaterialBlendMode(m_material, EBlendMode(mode));
    UpdateBlendControls(mode);
}

namespace
{
// Reverses the enum-to-text conversion FillBlendLists uses for the items, so the texts must stay
// exactly as KIVUtils spells them. The temporary UTF-8 buffer lives until the whole return
// expression is done, which keeps the pointer valid for the conversion.
EKIVBlendFunc Function(const QString& text)
{
    return KIVUtils::GetEnumFromStringBlendFunc(CMOXTString(text.toUtf8().constData()));
}

EKIVBlendOp Operation(const QString& text)
{
    return KIVUtils::GetEnumFromStringBlendOp(CMOXTString(text.toUtf8().constData()));
}
} // namespace

void MaterialPropertiesDialog::OnSourceRGBBlendChanged(const QString& text)
{
    GetScene()->SetMaterialBlendSourceRGB(m_material, Function(text));
}

void MaterialPropertiesDialog::OnSourceAlphaBlendChanged(const QString& text)
{
    GetScene()->SetMaterialBlendSourceAlpha(m_material, Function(text));
}

void MaterialPropertiesDialog::OnDestRGBBlendChanged(const QString& text)
{
    GetScene()->SetMaterialBlendDestRGB(m_material, Function(text));
}

void MaterialPropertiesDialog::OnDestAlphaBlendChanged(const QString& text)
{
    GetScene()->SetMaterialBlendDestAlpha(m_material, Function(text));
}

void MaterialPropertiesDialog::OnOpRGBBlendChanged(const QString& text)
{
    GetScene()->SetMaterialBlendRGBOp(m_material, Operation(text));
}

void MaterialPropertiesDialog::OnOpAlphaBlendChanged(const QString& text)
{
    GetScene()->SetMaterialBlendAlphaOp(m_material, Operation(text));
}

// Offers what KIVUtils lists for the current API, with separate lists for source and destination
// functions. Items are appended without clearing, so a second call would double them. The first
// item added to an empty combo box becomes current and signals it; a blend slot connected by then
// would write that item to the material.
void MaterialPropertiesDialog::FillBlendLists()
{
    const EAPIType api = API();
    auto name = [](CMOXTString text) { return QString::fromUtf8(text.c_str()); };
    QStringList sources, destinations, operations;
    for (unsigned i = 0; i < KIVUtils::NumberOfSrcBlendFuncs(api); ++i)
        sources << name(KIVUtils::GetStringFromEnumBlendFunc(KIVUtils::GetSrcBlendFunc(i, api)));
    for (unsigned i = 0; i < KIVUtils::NumberOfDestBlendFuncs(api); ++i)
        destinations << name(KIVUtils::GetStringFromEnumBlendFunc(KIVUtils::GetDestBlendFunc(i, api)));
    for (unsigned i = 0; i < KIVUtils::NumberOfBlendOps(api); ++i)
        operations << name(KIVUtils::GetStringFromEnumBlendOp(KIVUtils::GetBlendOp(i, api)));
    ui->cmbBlendSourceRGB->addItems(sources);
    ui->cmbBlendSourceAlpha->addItems(sources);
    ui->cmbBlendDestRGB->addItems(destinations);
    ui->cmbBlendDestAlpha->addItems(destinations);
    ui->cmbBlendOpRGB->addItems(operations);
    ui->cmbBlendOpAlpha->addItems(operations);
}

void MaterialPropertiesDialog::ShowBlendFactor(const MOXTVec4& factor)
{
    ui->txtBlendFactorRed->setText(FactorText(factor.x));
    ui->txtBlendFactorGreen->setText(FactorText(factor.y));
    ui->txtBlendFactorBlue->setText(FactorText(factor.z));
    ui->txtBlendFactorAlpha->setText(FactorText(factor.w));
}

void MaterialPropertiesDialog::UpdateBlendControls(int mode)
{
    // Other modes still show their functions and colour, but greyed out; custom mode alone lets
    // them be edited.
    const bool custom = mode == eBlendModeCustom;
    QWidget* const controls[] = {
        ui->cmbBlendSourceRGB, ui->cmbBlendSourceAlpha, ui->cmbBlendDestRGB, ui->cmbBlendDestAlpha,
        ui->cmbBlendOpRGB,     ui->cmbBlendOpAlpha,     ui->spnBlendRed,     ui->spnBlendGreen,
        ui->spnBlendBlue,      ui->spnBlendAlpha,       m_blendSwatch};
    for (QWidget* w : controls)
        w->setEnabled(custom);

    CScene* scene = GetScene();
    // Selected by text, using the same enum-to-string conversion that filled the lists.
    SetComboBoxItemCurrent(ui->cmbBlendSourceRGB, KIVUtils::GetStringFromEnumBlendFunc(
                                                      scene->GetMaterialBlendSourceRGB(m_material)));
    SetComboBoxItemCurrent(ui->cmbBlendSourceAlpha, KIVUtils::GetStringFromEnumBlendFunc(
                                                        scene->GetMaterialBlendSourceAlpha(m_material)));
    SetComboBoxItemCurrent(ui->cmbBlendDestRGB,
                           KIVUtils::GetStringFromEnumBlendFunc(scene->GetMaterialBlendDestRGB(m_material)));
    SetComboBoxItemCurrent(ui->cmbBlendDestAlpha, KIVUtils::GetStringFromEnumBlendFunc(
                                                      scene->GetMaterialBlendDestAlpha(m_material)));
    SetComboBoxItemCurrent(ui->cmbBlendOpRGB,
                           KIVUtils::GetStringFromEnumBlendOp(scene->GetMaterialBlendRGBOp(m_material)));
    SetComboBoxItemCurrent(ui->cmbBlendOpAlpha,
                           KIVUtils::GetStringFromEnumBlendOp(scene->GetMaterialBlendAlphaOp(m_material)));

    // The scene holds the colour the boxes are filled from: written back as they round it,
    // it would change.
    const MOXTVec4 colour = scene->GetMaterialBlendColour(m_material);
    m_fields.Fill(ui->spnBlendRed, colour.x);
    m_fields.Fill(ui->spnBlendGreen, colour.y);
    m_fields.Fill(ui->spnBlendBlue, colour.z);
    m_fields.Fill(ui->spnBlendAlpha, colour.w);
    // Repainted from the scene's colour, so the swatch starts from the value
    // onBtnBlendColourPickerClicked later compares it with.
    SetColourButtonColour(m_blendSwatch, MOXTVec3(colour.x, colour.y, colour.z));

    ShowBlendFactor(scene->GetMaterialBlendFactor(m_material));
}
