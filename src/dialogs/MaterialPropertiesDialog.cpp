#include "dialogs/MaterialPropertiesDialog.h"

#include "dialogs/MaterialTextureSlots.h"
#include "ui_MaterialPropertiesDialog.h"

#include "engine/COutputController.h"
#include "engine/CScene.h"
#include "engine/EBlendMode.h"
#include "engine/EffectFileUtils.h"
#include "engine/IEngineHost.h"
#include "gui_common/ColourSelectButton.h"
#include "gui_common/NumberFields.h"
#include "toolkit/MOXTModelKIVRecords.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QComboBox>

#include <exception>
#include <stdexcept>
#include <utility>

namespace
{
QString FromScene(const std::string& text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

// Whether writing state over the material's present state changes its effect, or its texture
// without one: the scene follows such a change with a reload of the effects.
bool ChangesTheEffect(const SMaterialState& present, const SMaterialState& state)
{
    return present.ext.effectFilePath != state.ext.effectFilePath ||
           present.ext.diffuseTexturePath != state.ext.diffuseTexturePath ||
           present.effectFile != state.effectFile || present.effectName != state.effectName;
}
} // namespace

void SetComboBoxItemCurrent(QComboBox* box, const CMOXTString& text)
{
    const QString wanted = QString::fromUtf8(text.c_str(), int(text.length()));
    for (int i = 0; i < box->count(); ++i)
    {
        if (box->itemText(i) == wanted)
        {
            box->setCurrentIndex(i);
            return;
        }
    }
}

QString getTextureName(CScene* scene, int index)
{
    if (!scene || index < 0 || index >= scene->NumberOfTextures())
        return QString();
    return QString::fromUtf8(scene->GetTexture(unsigned(index))->name);
}

MaterialPropertiesDialog::MaterialPropertiesDialog(int material, QWidget* parent, SaveTabsFirst saveFirst)
    : QDialog(parent),
      ui(std::make_unique<Ui_MaterialPropertiesDialog>()),
      m_material(material),
      m_saveTabsFirst(std::move(saveFirst))
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_sceneWasModified = GetScene()->GetModified();
    // Before the values are loaded: loading can already switch the material's effect.
    m_state = GetScene()->GetMaterialState(m_material);
    CreateUI();
    InitValues();
    ConnectUI();
    setWindowTitle(QStringLiteral("Material Properties - ") +
                   FromScene(GetScene()->GetMaterialName(m_material)));
}

MaterialPropertiesDialog::~MaterialPropertiesDialog() = default;

EAPIType MaterialPropertiesDialog::API() const
{
    const std::shared_ptr<IEngineSettings> settings = GetKalmirData();
    return settings ? settings->GetAPIType() : OGLES2;
}

CScene* MaterialPropertiesDialog::GetScene() const
{
    return IEngineHost::Get().GetScene();
}

std::shared_ptr<IEngineSettings> MaterialPropertiesDialog::GetKalmirData() const
{
    return IEngineHost::Get().GetEngineSettings();
}

void MaterialPropertiesDialog::CreateUI()
{
    ui->setupUi(this);
    NumberFields::ApplyAll(this);
    // The five tab titles are wider than the form's 477 pixels in most fonts: without scroll
    // buttons the tab bar asks for its full width, and the dialog opens wide enough to show
    // every tab instead of hiding the last ones behind arrows.
    ui->tabWidget->setUsesScrollButtons(false);
    ui->tabWidget->setElideMode(Qt::ElideNone);

    auto swatch = [this](QWidget* group)
    {
        auto* button = new ColourSelectButton(this);
        button->setFixedSize(42, 42);
        group->layout()->addWidget(button);
        return button;
    };
    m_ambientSwatch = swatch(ui->grpAmbient);
    m_diffuseSwatch = swatch(ui->grpDiffuse);
    m_specularSwatch = swatch(ui->grpSpecular);
    m_blendSwatch = swatch(ui->grpBlendColour);

    connect(ui->rdoUseEffectFile, &QRadioButton::toggled, this, &MaterialPropertiesDialog::OnUseEffectFile);
    connect(ui->rdoNoEffectFile, &QRadioButton::toggled, this, &MaterialPropertiesDialog::OnNoEffectFile);
    connect(ui->rdoBlendModeDisable, &QRadioButton::toggled, this,
            &MaterialPropertiesDialog::OnBlend_Disabled);
    connect(ui->rdoBlendModeTranslucent, &QRadioButton::toggled, this,
            &MaterialPropertiesDialog::OnBlend_Translucent);
    connect(ui->rdoBlendModeAdditive, &QRadioButton::toggled, this,
            &MaterialPropertiesDialog::OnBlend_Additive);
    connect(ui->rdoBlendModeModulate, &QRadioButton::toggled, this,
            &MaterialPropertiesDialog::OnBlend_Modulate);
    connect(ui->rdoBlendModeCustom, &QRadioButton::toggled, this, &MaterialPropertiesDialog::OnBlend_Custom);

    const STextureSlot* table = MaterialTextureSlots();
    for (int i = 0; i < kMaterialTextureSlotCount; ++i)
        findChild<QWidget*>(table[i].browseButton)->setProperty("TEX_KEY", table[i].hash);
    for (int i = 0; i < kMaterialTextureSlotCount; ++i)
        SlotPathEdit(i)->setProperty("TEX_KEY", table[i].hash);
}

void MaterialPropertiesDialog::InitValues()
{
    CScene* scene = GetScene();
    SSnapshot& s = m_snapshot;

    const std::string name = scene->GetMaterialName(m_material);
    s.name = FromScene(name);
    m_fields.Fill(ui->txtName, name);

    const bool usesEffectFile = scene->IsMaterialEffectFileEffect(unsigned(m_material));
    (usesEffectFile ? ui->rdoUseEffectFile : ui->rdoNoEffectFile)->setChecked(true);
    if (API() == OGLES1)
        ui->rdoUseEffectFile->setEnabled(false);

    s.effectFile = FromScene(scene->GetMaterialEffectFileName(unsigned(m_material)));
    ShowEffectFile(s.effectFile);
    s.effectName = FromScene(scene->GetMaterialEffectName(m_material));

    if (usesEffectFile)
    {
        try
        {
            // A file whose effects cannot be read is said in its own row by the read.
            QStringList names;
            LoadEffectNames(names);
            ui->cmbEffectName->addItems(names);
            const int current =
                ui->cmbEffectName->findText(s.effectName, Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (current >= 0)
            {
                ui->cmbEffectName->setCurrentIndex(current);
            }
            else if (ui->cmbEffectName->count() > 0)
            {
                // The file's first effect takes the place of the one it lacks; without the
                // tabs saved the material keeps its name and the list shows no entry.
                const bool switched = UseEffect(m_effectFile, ui->cmbEffectName->itemText(0));
                ui->cmbEffectName->setCurrentIndex(switched ? 0 : -1);
            }
        }
        catch (const std::exception& e)
        {
            ReportError(QString::fromUtf8(e.what()));
        }
    }

    s.texture = FromScene(scene->GetMaterialTextureFileName(unsigned(m_material)));
    ui->txtTexture->setText(s.texture);

    s.opacity = scene->GetMaterialOpacity(m_material);
    s.shininess = scene->GetMaterialShininess(m_material);
    m_fields.Fill(ui->spnOpacity, s.opacity);
    m_fields.Fill(ui->spnShininess, s.shininess);

    auto showColour = [this](const MOXTVec3& c, QDoubleSpinBox* r, QDoubleSpinBox* g, QDoubleSpinBox* b,
                             ColourSelectButton* swatch)
    {
        m_fields.Fill(r, c.x);
        m_fields.Fill(g, c.y);
        m_fields.Fill(b, c.z);
        SetColourButtonColour(swatch, c);
    };
    s.ambient = scene->GetMaterialAmbient(m_material);
    showColour(s.ambient, ui->spnAmbRed, ui->spnAmbGreen, ui->spnAmbBlue, m_ambientSwatch);
    s.diffuse = scene->GetMaterialDiffuse(m_material);
    showColour(s.diffuse, ui->spnDiffuseRed, ui->spnDiffuseGreen, ui->spnDiffuseBlue, m_diffuseSwatch);
    s.specular = scene->GetMaterialSpecular(m_material);
    showColour(s.specular, ui->spnSpecRed, ui->spnSpecGreen, ui->spnSpecBlue, m_specularSwatch);

    FillBlendLists();

    // The stored mode is only shown: applying it again would reset a preset mode's
    // functions and mark the scene modified by merely opening the dialog.
    s.blendMode = scene->GetMaterialBlendMode(m_material);
    QRadioButton* const modeRadios[] = {ui->rdoBlendModeDisable, ui->rdoBlendModeTranslucent,
                                        ui->rdoBlendModeAdditive, ui->rdoBlendModeModulate,
                                        ui->rdoBlendModeCustom};
    if (s.blendMode >= 0 && s.blendMode <= 4)
    {
        QRadioButton* radio = modeRadios[s.blendMode];
        const bool wasBlocked = radio->blockSignals(true);
        radio->setChecked(true);
        radio->blockSignals(wasBlocked);
    }
    UpdateBlendControls(s.blendMode);

    s.srcRGB = scene->GetMaterialBlendSourceRGB(m_material);
    s.srcAlpha = scene->GetMaterialBlendSourceAlpha(m_material);
    s.dstRGB = scene->GetMaterialBlendDestRGB(m_material);
    s.dstAlpha = scene->GetMaterialBlendDestAlpha(m_material);
    s.opRGB = scene->GetMaterialBlendRGBOp(m_material);
    s.opAlpha = scene->GetMaterialBlendAlphaOp(m_material);
    s.blendColour = scene->GetMaterialBlendColour(m_material);
    s.blendFactor = scene->GetMaterialBlendFactor(m_material);
    SetColourButtonColour(m_blendSwatch, MOXTVec3(s.blendColour.x, s.blendColour.y, s.blendColour.z));

    const SKIVMaterial* record = scene->GetMaterial(m_material);
    const STextureSlot* table = MaterialTextureSlots();
    for (int i = 0; i < kMaterialTextureSlotCount; ++i)
    {
        s.textures[size_t(i)] = record->*table[i].field;
        // A name that is not UTF-8 shows with a replacement character, which would not name
        // the same texture again.
        m_fields.Fill(SlotPathEdit(i), SlotTextureName(i));
    }
}

void MaterialPropertiesDialog::ConnectUI()
{
    connect(m_ambientSwatch, &ColourSelectButton::UserColourChanged, this,
            &MaterialPropertiesDialog::onBtnAmbColourPickerClicked);
    connect(m_diffuseSwatch, &ColourSelectButton::UserColourChanged, this,
            &MaterialPropertiesDialog::onBtnDiffuseColourPickerClicked);
    connect(m_specularSwatch, &ColourSelectButton::UserColourChanged, this,
            &MaterialPropertiesDialog::onBtnSpecularColourPickerClicked);
    connect(m_blendSwatch, &ColourSelectButton::UserColourChanged, this,
            &MaterialPropertiesDialog::onBtnBlendColourPickerClicked);

    auto spins =
        [this](std::initializer_list<QDoubleSpinBox*> boxes, void (MaterialPropertiesDialog::*slot)())
    {
        for (QDoubleSpinBox* box : boxes)
            connect(box, qOverload<double>(&QDoubleSpinBox::valueChanged), this, slot);
    };
    spins({ui->spnAmbRed, ui->spnAmbGreen, ui->spnAmbBlue},
          &MaterialPropertiesDialog::OnAmbientColourChanged);
    spins({ui->spnDiffuseRed, ui->spnDiffuseGreen, ui->spnDiffuseBlue},
          &MaterialPropertiesDialog::OnDiffuseColourChanged);
    spins({ui->spnSpecRed, ui->spnSpecGreen, ui->spnSpecBlue},
          &MaterialPropertiesDialog::OnSpecularColourChanged);
    spins({ui->spnBlendRed, ui->spnBlendGreen, ui->spnBlendBlue, ui->spnBlendAlpha},
          &MaterialPropertiesDialog::OnBlendColourChanged);

    connect(ui->txtName, &QLineEdit::editingFinished, this, &MaterialPropertiesDialog::OnMaterialNameChanged);
    // The slots take the new current text, as the combo boxes' text signal gave it.
    auto combo = [this](QComboBox* box, void (MaterialPropertiesDialog::*slot)(const QString&))
    {
        connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this,
                [this, box, slot](int index) { (this->*slot)(box->itemText(index)); });
    };
    combo(ui->cmbEffectName, &MaterialPropertiesDialog::OnEffectNameChanged);
    connect(ui->spnOpacity, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &MaterialPropertiesDialog::OnOpacityChanged);
    connect(ui->spnShininess, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &MaterialPropertiesDialog::OnShininessChanged);

    combo(ui->cmbBlendSourceRGB, &MaterialPropertiesDialog::OnSourceRGBBlendChanged);
    combo(ui->cmbBlendSourceAlpha, &MaterialPropertiesDialog::OnSourceAlphaBlendChanged);
    combo(ui->cmbBlendDestRGB, &MaterialPropertiesDialog::OnDestRGBBlendChanged);
    combo(ui->cmbBlendDestAlpha, &MaterialPropertiesDialog::OnDestAlphaBlendChanged);
    combo(ui->cmbBlendOpRGB, &MaterialPropertiesDialog::OnOpRGBBlendChanged);
    combo(ui->cmbBlendOpAlpha, &MaterialPropertiesDialog::OnOpAlphaBlendChanged);

    connect(ui->btnBrowseEffectFile, &QPushButton::clicked, this,
            &MaterialPropertiesDialog::OnBrowseEffectFile);
    connect(ui->btnBrowseTexture, &QPushButton::clicked, this,
            &MaterialPropertiesDialog::OnBrowseTextureFile);
    // The form's Cancel reaches reject(), which puts the material back (OnDecline) for every
    // way of cancelling.

    const STextureSlot* table = MaterialTextureSlots();
    for (int i = 0; i < kMaterialTextureSlotCount; ++i)
        connect(findChild<QToolButton*>(table[i].browseButton), &QToolButton::clicked, this,
                &MaterialPropertiesDialog::OnBrowseTexturePath);
    for (int i = 0; i < kMaterialTextureSlotCount; ++i)
        connect(SlotPathEdit(i), &QLineEdit::editingFinished, this,
                &MaterialPropertiesDialog::OnTexturePathChanged);
}

void MaterialPropertiesDialog::OnMaterialNameChanged()
{
    if (ui->txtName->text().isEmpty())
        return;
    // The field finishes its edit whenever it loses the focus; a name it still shows as it
    // was is no rename.
    CScene* scene = GetScene();
    const std::string name = m_fields.Text(ui->txtName);
    if (name != scene->GetMaterialName(m_material))
        scene->SetMaterialName(m_material, name);
}

void MaterialPropertiesDialog::accept()
{
    // A field still being typed in finishes its edit as it loses the focus.
    if (QWidget* field = focusWidget())
        field->clearFocus();
    QDialog::accept();
    DropUnreadRowsOfOtherFiles();
    // Edits typed back to what the fields showed leave the material as it was: nothing to save.
    CScene* scene = GetScene();
    if (scene->GetMaterialState(m_material) == m_state)
        scene->RestoreModified(m_sceneWasModified);
}

void MaterialPropertiesDialog::reject()
{
    // A field still being typed in finishes its edit when it loses the focus, which closing
    // would do after the material is put back; it finishes now, so the material is put back
    // over it.
    if (QWidget* field = focusWidget())
        field->clearFocus();
    // Escape and the close button come here without the Cancel button's signal; they
    // undo the run's edits as Cancel does.
    OnDecline();
    // The effect was to be put back and the tabs were not saved: the material and the dialog
    // stay as the edits left them.
    if (!m_restored)
        return;
    QDialog::reject();
    DropUnreadRowsOfOtherFiles();
    // Only a scene that holds what it held when the dialog opened gets its flag back.
    if (m_restoredExactly)
        GetScene()->RestoreModified(m_sceneWasModified);
}

void MaterialPropertiesDialog::OnDecline()
{
    if (m_restored)
        return;
    // Writing the snapshot back through the material setters would leave the textures the
    // run appended in the scene's list; the state puts back the material and drops them.
    // A material the run left as it was gets nothing written.
    CScene* scene = GetScene();
    const SMaterialState now = scene->GetMaterialState(m_material);
    if (now == m_state)
    {
        m_restored = true;
        return;
    }
    const auto restore = [this, scene]
    { m_restoredExactly = scene->SetMaterialState(m_material, m_state); };
    if (ChangesTheEffect(now, m_state))
    {
        m_restored = RunAfterSavingTabs(m_saveTabsFirst, restore);
        return;
    }
    restore();
    m_restored = true;
}

void MaterialPropertiesDialog::ReportError(const QString& message)
{
    IEngineHost::Get().GetOutputController()->TaskListAddItem(
        CMOXTString(message.toUtf8().constData()),
        CMOXTString(ui->txtEffectFilename->text().toUtf8().constData()), -1, TaskListType::eError);
}

QLineEdit* MaterialPropertiesDialog::SlotPathEdit(int slot) const
{
    return findChild<QLineEdit*>(MaterialTextureSlots()[slot].pathEdit);
}

std::string MaterialPropertiesDialog::SlotTextureName(int slot) const
{
    CScene* scene = GetScene();
    const int32_t index = scene->GetMaterial(m_material)->*MaterialTextureSlots()[slot].field;
    if (index < 0 || index >= scene->NumberOfTextures())
        return std::string();
    const char* name = scene->GetTexture(unsigned(index))->name;
    return name ? std::string(name) : std::string();
}
