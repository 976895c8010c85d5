#include "dialogs/LightPropertiesDialog.h"

#include "ui_LightPropertiesDialog.h"

#include "dialogs/ReturnInNameField.h"
#include "engine/CScene.h"
#include "engine/IEngineHost.h"
#include "engine/KIVUtils.h"
#include "gui_common/NumberFields.h"
#include "toolkit/MOXTString.h"

#include <QtWidgets/QMessageBox>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

namespace
{
QString FromScene(const std::string& text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

void setPositionControlsEnabled(Ui_LightPropertiesDialog& ui, bool enabled)
{
    for (QWidget* w : {ui.spnPosX, ui.spnPosY, ui.spnPosZ})
        w->setEnabled(enabled);
}

void setDirectionControlsEnabled(Ui_LightPropertiesDialog& ui, bool enabled)
{
    for (QWidget* w : {ui.spnDirX, ui.spnDirY, ui.spnDirZ})
        w->setEnabled(enabled);
}

// Two places in the scene one within what a float keeps of either.
bool SamePlace(const float (&a)[3], const float* b)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a[i] - b[i]) <= 1e-4f * std::max({1.0f, std::fabs(a[i]), std::fabs(b[i])})))
            return false;
    return true;
}

// Two ways that point alike, whatever their lengths; no way is like none.
bool SameWay(const float (&a)[3], const float* b)
{
    const double la = std::sqrt(double(a[0]) * a[0] + double(a[1]) * a[1] + double(a[2]) * a[2]);
    const double lb = std::sqrt(double(b[0]) * b[0] + double(b[1]) * b[1] + double(b[2]) * b[2]);
    if (!(la > 0.0) || !(lb > 0.0))
        return false;
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a[i] / la - b[i] / lb) <= 1e-4))
            return false;
    return true;
}

void setAttributeControlsEnabled(Ui_LightPropertiesDialog& ui, bool enabled)
{
    for (QWidget* w : {ui.spnConstAttenuation, ui.spnLinearAttenuation, ui.spnQuadAttenuation,
                       ui.spnFalloffAngle, ui.spnFalloffExponent})
        w->setEnabled(enabled);
}
} // namespace

LightPropertiesDialog::LightPropertiesDialog(int light, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui_LightPropertiesDialog>()), m_light(light)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    CreateUI();
    ConnectUI();
    setWindowTitle(QStringLiteral("Light Properties"));
}

LightPropertiesDialog::~LightPropertiesDialog() = default;

CScene* LightPropertiesDialog::GetScene() const
{
    return IEngineHost::Get().GetScene();
}

void LightPropertiesDialog::CreateUI()
{
    ui->setupUi(this);
    NumberFields::ApplyAll(this);
    CScene* scene = GetScene();
    const SLight light = scene->GetLight(m_light);

    m_sceneWasModified = scene->GetModified();
    m_snapshot = scene->GetLightState(m_light);
    m_opened = light;
    const std::string name = scene->GetLightName(m_light);
    m_fields.Fill(ui->txtName, name);

    m_fields.Fill(ui->spnRed, light.colour[0]);
    m_fields.Fill(ui->spnGreen, light.colour[1]);
    m_fields.Fill(ui->spnBlue, light.colour[2]);

    ui->cmbType->setCurrentIndex(light.type);
    UpdateUIForLightType();

    m_fields.Fill(ui->spnPosX, light.position[0]);
    m_fields.Fill(ui->spnPosY, light.position[1]);
    m_fields.Fill(ui->spnPosZ, light.position[2]);
    m_fields.Fill(ui->spnDirX, light.direction[0]);
    m_fields.Fill(ui->spnDirY, light.direction[1]);
    m_fields.Fill(ui->spnDirZ, light.direction[2]);
    if (light.animated)
    {
        QMessageBox::warning(nullptr, QStringLiteral("Warning"),
                             QStringLiteral("Light ") + FromScene(name) +
                                 QStringLiteral(" contains animation: Editing has been disabled."),
                             QMessageBox::Ok);
        setPositionControlsEnabled(*ui, false);
        setDirectionControlsEnabled(*ui, false);
    }

    m_fields.Fill(ui->spnConstAttenuation, light.constantAttenuation);
    m_fields.Fill(ui->spnLinearAttenuation, light.linearAttenuation);
    m_fields.Fill(ui->spnQuadAttenuation, light.quadraticAttenuation);
    m_fields.Fill(ui->spnFalloffAngle, light.falloffAngle);
    m_fields.Fill(ui->spnFalloffExponent, light.falloffExponent);
}

void LightPropertiesDialog::ConnectUI()
{
    using Self = LightPropertiesDialog;
    const auto changed = QOverload<double>::of(&QDoubleSpinBox::valueChanged);
    connect(ui->cmbType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Self::OnLightTypeChanged);
    for (QDoubleSpinBox* field : {ui->spnRed, ui->spnGreen, ui->spnBlue})
        connect(field, changed, this, &Self::OnLightColourChanged);
    for (QDoubleSpinBox* field : {ui->spnPosX, ui->spnPosY, ui->spnPosZ})
        connect(field, changed, this, &Self::OnLightPositionChanged);
    for (QDoubleSpinBox* field : {ui->spnDirX, ui->spnDirY, ui->spnDirZ})
        connect(field, changed, this, &Self::OnLightDirectionChanged);
    for (QDoubleSpinBox* field : {ui->spnConstAttenuation, ui->spnLinearAttenuation, ui->spnQuadAttenuation})
        connect(field, changed, this, &Self::OnLightAttenuationChanged);
    for (QDoubleSpinBox* field : {ui->spnFalloffAngle, ui->spnFalloffExponent})
        connect(field, changed, this, &Self::OnLightFalloffChanged);
    connect(ui->txtName, &QLineEdit::editingFinished, this, &Self::OnLightNameChanged);
    // Return renames and leaves the dialog open: Cancel can still put the old name back.
    KeepOpenOnReturnIn(*this, *ui->txtName);
}

void LightPropertiesDialog::UpdateUIForLightType()
{
    switch (ui->cmbType->currentIndex())
    {
    case 0:
        setPositionControlsEnabled(*ui, true);
        setDirectionControlsEnabled(*ui, false);
        setAttributeControlsEnabled(*ui, false);
        break;
    case 1:
        setPositionControlsEnabled(*ui, false);
        setDirectionControlsEnabled(*ui, true);
        setAttributeControlsEnabled(*ui, false);
        break;
    case 2:
        setPositionControlsEnabled(*ui, true);
        setDirectionControlsEnabled(*ui, false);
        setAttributeControlsEnabled(*ui, true);
        break;
    default:
        break;
    }
}

void LightPropertiesDialog::WritePosition()
{
    const float typed[3] = {m_fields.Value(ui->spnPosX), m_fields.Value(ui->spnPosY), m_fields.Value(ui->spnPosZ)};
    GetScene()->SetLightPosition(unsigned(m_light), typed[0], typed[1], typed[2]);
    // Under a node scaled to nothing no place of the light's own reaches the one typed, and it
    // stays: the fields show where, not a place the light is not at.
    const SLight light = GetScene()->GetLight(m_light);
    if (!SamePlace(typed, light.position))
        ShowWhereTheLightIs();
}

void LightPropertiesDialog::WriteDirection()
{
    const float typed[3] = {m_fields.Value(ui->spnDirX), m_fields.Value(ui->spnDirY), m_fields.Value(ui->spnDirZ)};
    GetScene()->SetLightDirection(unsigned(m_light), typed[0], typed[1], typed[2]);
    // A light that cannot be turned that way (its node holds matrices, or hangs under a node
    // scaled to nothing), or is given no way at all, points elsewhere: the fields show where.
    const SLight light = GetScene()->GetLight(m_light);
    if (!SameWay(typed, light.direction))
        ShowWhereTheLightIs();
}

bool LightPropertiesDialog::Edited(QDoubleSpinBox* const (&boxes)[3], const float (&opened)[4]) const
{
    for (int i = 0; i < 3; ++i)
        if (m_fields.Value(boxes[i]) != opened[i])
            return true;
    return false;
}

void LightPropertiesDialog::PutBackTheOpeningType()
{
    // The changes of type wrote positions and directions into the node that the user never
    // edited; the light goes back as it was and keeps only what its fields were edited to.
    CScene* scene = GetScene();
    const SLightState edited = scene->GetLightState(m_light);
    SLightState back = m_snapshot;
    std::copy(std::begin(edited.light.colour), std::end(edited.light.colour), std::begin(back.light.colour));
    back.light.constantAttenuation = edited.light.constantAttenuation;
    back.light.linearAttenuation = edited.light.linearAttenuation;
    back.light.quadraticAttenuation = edited.light.quadraticAttenuation;
    back.light.falloffAngle = edited.light.falloffAngle;
    back.light.falloffExponent = edited.light.falloffExponent;
    back.node.name = edited.node.name;
    scene->SetLightState(m_light, back);

    const int type = int(m_snapshot.light.lightType);
    const bool usesPosition = type == EKIVLightTypePoint || type == EKIVLightTypeSpot;
    const bool usesDirection = type == EKIVLightTypeDirectional || type == EKIVLightTypeSpot;
    if (usesPosition && Edited({ui->spnPosX, ui->spnPosY, ui->spnPosZ}, m_opened.position))
        WritePosition();
    if (usesDirection && Edited({ui->spnDirX, ui->spnDirY, ui->spnDirZ}, m_opened.direction))
        WriteDirection();
    ShowTheGreyedGroup();
}

void LightPropertiesDialog::ShowTheGreyedGroup()
{
    // The other types may have filled the group, or the user typed in it while it was open; it
    // shows what the light holds now, as the dialog opened again shows it (nothing for a group
    // the type does not use, a spot's direction as the scene gives it).
    const SLight light = GetScene()->GetLight(m_light);
    const bool position = light.type == EKIVLightTypeDirectional;
    const bool direction = light.type == EKIVLightTypePoint || light.type == EKIVLightTypeSpot;
    FillPlaceFields(light, position, direction);
}

void LightPropertiesDialog::OnLightTypeChanged(int)
{
    UpdateUIForLightType();
    CScene* scene = GetScene();
    if (ui->cmbType->currentIndex() == int(m_snapshot.light.lightType))
    {
        PutBackTheOpeningType();
        return;
    }
    // Only the type is written: the fields the user typed in were written as they were typed,
    // and the others show what the old type gave (nothing, for a point light's direction),
    // which would move or turn the light to values the user never set. The node keeps its
    // position and rotation, and the fields the new type uses show what they give.
    const QByteArray name = ui->cmbType->currentText().toLatin1();
    SLightState state = scene->GetLightState(m_light);
    state.light.lightType =
        uint32_t(KIVUtils::GetEnumFromStringLightType(CMOXTString(name.constData(), size_t(name.size()))));
    scene->SetLightState(m_light, state);
    ShowWhereTheLightIs();
}

void LightPropertiesDialog::ShowWhereTheLightIs()
{
    const SLight light = GetScene()->GetLight(m_light);
    const bool position = light.type == EKIVLightTypePoint || light.type == EKIVLightTypeSpot;
    const bool direction = light.type == EKIVLightTypeDirectional || light.type == EKIVLightTypeSpot;
    FillPlaceFields(light, position, direction);
}

void LightPropertiesDialog::FillPlaceFields(const SLight& light, bool position, bool direction)
{
    QDoubleSpinBox* const positions[] = {ui->spnPosX, ui->spnPosY, ui->spnPosZ};
    QDoubleSpinBox* const directions[] = {ui->spnDirX, ui->spnDirY, ui->spnDirZ};
    for (int i = 0; i < 3; ++i)
    {
        if (position)
            m_fields.Fill(positions[i], light.position[i]);
        if (direction)
            m_fields.Fill(directions[i], light.direction[i]);
    }
}

void LightPropertiesDialog::OnLightColourChanged(double)
{
    GetScene()->SetLightColour(m_light, MOXTVec3(m_fields.Value(ui->spnRed), m_fields.Value(ui->spnGreen),
                                                 m_fields.Value(ui->spnBlue)));
}

void LightPropertiesDialog::OnLightPositionChanged(double)
{
    WritePosition();
}

void LightPropertiesDialog::OnLightDirectionChanged(double)
{
    WriteDirection();
}

void LightPropertiesDialog::OnLightAttenuationChanged(double)
{
    CScene* scene = GetScene();
    SLight light = scene->GetLight(m_light);
    light.constantAttenuation = m_fields.Value(ui->spnConstAttenuation);
    light.linearAttenuation = m_fields.Value(ui->spnLinearAttenuation);
    light.quadraticAttenuation = m_fields.Value(ui->spnQuadAttenuation);
    scene->SetLight(m_light, light);
}

void LightPropertiesDialog::OnLightFalloffChanged(double)
{
    CScene* scene = GetScene();
    SLight light = scene->GetLight(m_light);
    light.falloffAngle = m_fields.Value(ui->spnFalloffAngle);
    light.falloffExponent = m_fields.Value(ui->spnFalloffExponent);
    scene->SetLight(m_light, light);
}

void LightPropertiesDialog::OnLightNameChanged()
{
    // The field finishes its edit whenever it loses the focus; a name it still shows as it
    // was is no rename.
    CScene* scene = GetScene();
    const std::string name = m_fields.Text(ui->txtName);
    if (name != scene->GetLightName(m_light))
        scene->SetLightName(m_light, name);
}

void LightPropertiesDialog::accept()
{
    // A field still being typed in finishes its edit as it loses the focus.
    if (QWidget* field = focusWidget())
        field->clearFocus();
    QDialog::accept();
    // Edits typed back to what the fields showed leave the light as it was: nothing to save.
    CScene* scene = GetScene();
    if (scene->GetLightState(m_light) == m_snapshot)
        scene->RestoreModified(m_sceneWasModified);
}

void LightPropertiesDialog::reject()
{
    // A field still being typed in finishes its edit when it loses the focus, which closing
    // would do after the light is put back; it finishes now, so the light is put back over it.
    if (QWidget* field = focusWidget())
        field->clearFocus();
    // The old values written back through SetLight would land in the first key of a moving
    // light and cut an aimed light loose from its target; the state puts back the record and
    // the keys themselves.
    CScene* scene = GetScene();
    if (scene->GetLightState(m_light) != m_snapshot)
        scene->SetLightState(m_light, m_snapshot);
    QDialog::reject();
    // The scene holds what it held before.
    scene->RestoreModified(m_sceneWasModified);
}
