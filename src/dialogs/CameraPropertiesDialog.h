#pragma once

#include "dialogs/StoredFieldValues.h"
#include "engine/SCamera.h"
#include "engine/SSceneEditState.h"

#include <QtWidgets/QDialog>

#include <array>
#include <memory>
#include <string>

class CScene;
class Ui_CameraPropertiesDialog;

/**
 * Edits one camera live: a camera of the open scene (index 0 or more) or the scene view's
 * free camera (index -1, the current view). Every field change is written at once, one
 * group at a time (parameters, From, To, Up), the group's other fields with the values they
 * were filled from as long as they show them (a scene camera's To and Up are shown, not
 * edited: the scene keeps neither, and they follow each write, as they come from the way
 * its node points); OK keeps the changes and any way of cancelling
 * writes back what the camera held when the dialog was built. The scene and the view camera
 * are the engine host's; the caller guarantees an open scene and a valid camera index.
 */
class CameraPropertiesDialog : public QDialog
{
    Q_OBJECT

public:
    /** The view camera's index. */
    static constexpr int c_currentView = -1;

    explicit CameraPropertiesDialog(int camera, QWidget* parent = nullptr);
    ~CameraPropertiesDialog() override;

    CScene* GetScene() const;
    /** The camera edited: the view camera for index -1, else the scene's camera. */
    void GetCamera(SCamera& camera) const;
    void SetCamera(SCamera& camera);

public slots:
    /** Keeps the live changes; a scene camera they left as it was keeps the scene's modified
     *  flag as it was when the dialog was built. */
    void accept() override;
    /** Puts the camera back exactly as it was when the dialog was built, writing nothing
     *  when it already is, then closes as the dialog's reject does. */
    void reject() override;

private slots:
    void ParmsChanged();
    void FromChanged();
    void ToChanged();
    void UpChanged();
    void CameraNameChanged();

private:
    /** The values of the camera when the dialog was built, in field order. */
    enum ESnapshot
    {
        eFov,
        eFar,
        eNear,
        eFromX,
        eFromY,
        eFromZ,
        eToX,
        eToY,
        eToZ,
        eUpX,
        eUpY,
        eUpZ,
        eSnapshotCount
    };

    void CreateUI();
    void ConnectUI();
    void SetValuesFromCurrentView();
    void SetValuesFromCamera();
    /** Takes the camera's values as the snapshot and shows them. */
    void ShowValues(const SCamera& camera);
    /** Shows a scene camera's target and up as the scene holds them after a write. */
    void ShowAim();
    /** The snapshot's values over camera's (number and flags stay). */
    void ApplySnapshot(SCamera& camera) const;

    std::unique_ptr<Ui_CameraPropertiesDialog> ui;
    const int m_camera;
    std::string m_snapshotName;
    std::array<float, eSnapshotCount> m_snapshot{};
    /** The fields' stored values: a field the user did not change writes its stored value. */
    StoredFieldValues m_fields;
    /** A scene camera as the scene held it, every key and name the edits can write. */
    SCameraState m_state;
    /** The scene's modified flag when the dialog opened, which Cancel puts back. */
    bool m_sceneWasModified = false;
};
