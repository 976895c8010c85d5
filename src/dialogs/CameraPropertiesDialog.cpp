#include "dialogs/CameraPropertiesDialog.h"

#include "ui_CameraPropertiesDialog.h"

#include "dialogs/ReturnInNameField.h"
#include "engine/CScene.h"
#include "engine/IEngineHost.h"
#include "gui_common/NumberFields.h"

#include <QtWidgets/QMessageBox>

#include <algorithm>
#include <cmath>

namespace
{
QString FromScene(const std::string& text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

MOXTVec3 Vector(const StoredFieldValues& fields, const QDoubleSpinBox* x, const QDoubleSpinBox* y,
                const QDoubleSpinBox* z)
{
    return MOXTVec3(fields.Value(x), fields.Value(y), fields.Value(z));
}

// The twelve values the dialog edits are equal.
bool SameValues(const SCamera& a, const SCamera& b)
{
    return a.fov == b.fov && a.farPlane == b.farPlane && a.nearPlane == b.nearPlane &&
           a.position.x == b.position.x && a.position.y == b.position.y && a.position.z == b.position.z &&
           a.target.x == b.target.x && a.target.y == b.target.y && a.target.z == b.target.z &&
           a.up.x == b.up.x && a.up.y == b.up.y && a.up.z == b.up.z;
}
} // namespace

CameraPropertiesDialog::CameraPropertiesDialog(int camera, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui_CameraPropertiesDialog>()), m_camera(camera)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    if (const CScene* scene = GetScene())
    {
        m_sceneWasModified = scene->GetModified();
        if (m_camera != c_currentView)
            m_state = scene->GetCameraState(m_camera);
    }
    CreateUI();
    ConnectUI();
    setWindowTitle(m_camera == c_currentView ? QStringLiteral("Current View Properties")
                                             : QStringLiteral("Camera Properties"));
}

CameraPropertiesDialog::~CameraPropertiesDialog() = default;

CScene* CameraPropertiesDialog::GetScene() const
{
    return IEngineHost::Get().GetScene();
}

void CameraPropertiesDialog::CreateUI()
{
    ui->setupUi(this);
    NumberFields::ApplyAll(this);
    if (m_camera == c_currentView)
    {
        ui->CameraNameGroup->hide();
        SetValuesFromCurrentView();
    }
    else
    {
        SetValuesFromCamera();
    }
}

void CameraPropertiesDialog::ConnectUI()
{
    using Self = CameraPropertiesDialog;
    const auto changed = QOverload<double>::of(&QDoubleSpinBox::valueChanged);
    connect(ui->txtCamName, &QLineEdit::editingFinished, this, &Self::CameraNameChanged);
    // Return renames and leaves the dialog open: Cancel can still put the old name back.
    KeepOpenOnReturnIn(*this, *ui->txtCamName);
    for (QDoubleSpinBox* field : {ui->txtFOV, ui->txtFar, ui->txtNear})
        connect(field, changed, this, &Self::ParmsChanged);
    for (QDoubleSpinBox* field : {ui->txtFromX, ui->txtFromY, ui->txtFromZ})
        connect(field, changed, this, &Self::FromChanged);
    for (QDoubleSpinBox* field : {ui->txtToX, ui->txtToY, ui->txtToZ})
        connect(field, changed, this, &Self::ToChanged);
    for (QDoubleSpinBox* field : {ui->txtUpX, ui->txtUpY, ui->txtUpZ})
        connect(field, changed, this, &Self::UpChanged);
}

void CameraPropertiesDialog::ShowValues(const SCamera& camera)
{
    const float values[eSnapshotCount] = {camera.fov,        camera.farPlane,   camera.nearPlane,
                                          camera.position.x, camera.position.y, camera.position.z,
                                          camera.target.x,   camera.target.y,   camera.target.z,
                                          camera.up.x,       camera.up.y,       camera.up.z};
    QDoubleSpinBox* const fields[eSnapshotCount] = {ui->txtFOV,   ui->txtFar,   ui->txtNear, ui->txtFromX,
                                                    ui->txtFromY, ui->txtFromZ, ui->txtToX,  ui->txtToY,
                                                    ui->txtToZ,   ui->txtUpX,   ui->txtUpY,  ui->txtUpZ};
    for (int i = 0; i < eSnapshotCount; ++i)
    {
        m_snapshot[size_t(i)] = values[i];
        m_fields.Fill(fields[i], values[i]);
    }
}

void CameraPropertiesDialog::SetValuesFromCurrentView()
{
    SCamera camera;
    GetCamera(camera);
    ShowValues(camera);
}

void CameraPropertiesDialog::SetValuesFromCamera()
{
    CScene* scene = GetScene();
    const SCamera camera = scene->GetCamera(m_camera);
    m_snapshotName = scene->GetCameraName(m_camera);
    m_fields.Fill(ui->txtCamName, m_snapshotName);
    ShowValues(camera);
    if (camera.fovAnimated)
    {
        QMessageBox::warning(nullptr, QStringLiteral("Warning"),
                             QStringLiteral("Camera '") + FromScene(m_snapshotName) +
                                 QStringLiteral("' FOV contains animation: Editing has been disabled."),
                             QMessageBox::Ok);
        ui->txtFOV->setEnabled(false);
    }
    // A scene camera looks along its node's turn, which the dialog does not edit: its target
    // and up direction are shown, not typed in, as a typed one would be lost.
    for (QDoubleSpinBox* field : {ui->txtToX, ui->txtToY, ui->txtToZ, ui->txtUpX, ui->txtUpY, ui->txtUpZ})
        field->setEnabled(false);
    if (camera.positionAnimated)
    {
        for (QDoubleSpinBox* field : {ui->txtFromX, ui->txtFromY, ui->txtFromZ})
            field->setEnabled(false);
    }
}

void CameraPropertiesDialog::GetCamera(SCamera& camera) const
{
    if (m_camera == c_currentView)
    {
        const std::shared_ptr<IEngineSettings> settings = IEngineHost::Get().GetEngineSettings();
        camera = settings ? settings->GetCurrentCamera() : SCamera();
        return;
    }
    camera = GetScene()->GetCamera(m_camera);
}

void CameraPropertiesDialog::SetCamera(SCamera& camera)
{
    if (m_camera == c_currentView)
    {
        if (const std::shared_ptr<IEngineSettings> settings = IEngineHost::Get().GetEngineSettings())
            settings->SetCurrentCamera(camera);
        return;
    }
    GetScene()->SetCamera(m_camera, camera);
    // Under a node scaled to nothing no place of the camera's own reaches the one typed, and it
    // stays: From shows where, not a place the camera is not at.
    const MOXTVec3 stands = GetScene()->GetCamera(m_camera).position;
    const float typed[3] = {camera.position.x, camera.position.y, camera.position.z};
    const float shown[3] = {stands.x, stands.y, stands.z};
    QDoubleSpinBox* const from[3] = {ui->txtFromX, ui->txtFromY, ui->txtFromZ};
    for (int i = 0; i < 3; ++i)
    {
        if (!(std::fabs(typed[i] - shown[i]) <= 1e-4f * std::max({1.0f, std::fabs(typed[i]), std::fabs(shown[i])})))
        {
            for (int k = 0; k < 3; ++k)
                m_fields.Fill(from[k], shown[k]);
            break;
        }
    }
    ShowAim();
}

void CameraPropertiesDialog::ShowAim()
{
    // A scene camera's target and up come from the way its node points, which a new
    // position carries along: the greyed fields show what the scene now holds.
    const SCamera camera = GetScene()->GetCamera(m_camera);
    m_fields.Fill(ui->txtToX, camera.target.x);
    m_fields.Fill(ui->txtToY, camera.target.y);
    m_fields.Fill(ui->txtToZ, camera.target.z);
    m_fields.Fill(ui->txtUpX, camera.up.x);
    m_fields.Fill(ui->txtUpY, camera.up.y);
    m_fields.Fill(ui->txtUpZ, camera.up.z);
}

void CameraPropertiesDialog::ParmsChanged()
{
    SCamera camera;
    GetCamera(camera);
    camera.fov = m_fields.Value(ui->txtFOV);
    camera.farPlane = m_fields.Value(ui->txtFar);
    camera.nearPlane = m_fields.Value(ui->txtNear);
    SetCamera(camera);
}

void CameraPropertiesDialog::FromChanged()
{
    SCamera camera;
    GetCamera(camera);
    camera.position = Vector(m_fields, ui->txtFromX, ui->txtFromY, ui->txtFromZ);
    SetCamera(camera);
}

void CameraPropertiesDialog::ToChanged()
{
    SCamera camera;
    GetCamera(camera);
    camera.target = Vector(m_fields, ui->txtToX, ui->txtToY, ui->txtToZ);
    SetCamera(camera);
}

void CameraPropertiesDialog::UpChanged()
{
    SCamera camera;
    GetCamera(camera);
    camera.up = Vector(m_fields, ui->txtUpX, ui->txtUpY, ui->txtUpZ);
    SetCamera(camera);
}

void CameraPropertiesDialog::CameraNameChanged()
{
    if (m_camera == c_currentView)
        return;
    // The field finishes its edit whenever it loses the focus; a name it still shows as it
    // was is no rename.
    CScene* scene = GetScene();
    const std::string name = m_fields.Text(ui->txtCamName);
    if (name != scene->GetCameraName(m_camera))
        scene->SetCameraName(m_camera, name);
}

void CameraPropertiesDialog::ApplySnapshot(SCamera& camera) const
{
    const auto& s = m_snapshot;
    camera.fov = s[eFov];
    camera.farPlane = s[eFar];
    camera.nearPlane = s[eNear];
    camera.position = MOXTVec3(s[eFromX], s[eFromY], s[eFromZ]);
    camera.target = MOXTVec3(s[eToX], s[eToY], s[eToZ]);
    camera.up = MOXTVec3(s[eUpX], s[eUpY], s[eUpZ]);
}

void CameraPropertiesDialog::accept()
{
    // A field still being typed in finishes its edit as it loses the focus.
    if (QWidget* field = focusWidget())
        field->clearFocus();
    QDialog::accept();
    // Edits typed back to what the fields showed leave the camera as it was: nothing to save.
    if (m_camera == c_currentView)
        return;
    if (CScene* scene = GetScene(); scene && scene->GetCameraState(m_camera) == m_state)
        scene->RestoreModified(m_sceneWasModified);
}

void CameraPropertiesDialog::reject()
{
    // A field still being typed in finishes its edit when it loses the focus, which closing
    // would do after the camera is put back; it finishes now, so the camera is put back
    // over it.
    if (QWidget* field = focusWidget())
        field->clearFocus();
    if (m_camera == c_currentView)
    {
        SCamera camera;
        GetCamera(camera);
        SCamera snapshot = camera;
        ApplySnapshot(snapshot);
        if (!SameValues(camera, snapshot))
            SetCamera(snapshot);
    }
    else if (CScene* scene = GetScene())
    {
        // The old values written back through SetCamera would land in the first key of a
        // moving camera; the state puts back the keys themselves.
        if (scene->GetCameraState(m_camera) != m_state)
            scene->SetCameraState(m_camera, m_state);
    }
    QDialog::reject();
    // The scene holds what it held before, so a scene without changes is not asked about
    // or saved for a dialog that was cancelled.
    if (CScene* scene = GetScene())
        scene->RestoreModified(m_sceneWasModified);
}
