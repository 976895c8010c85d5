#pragma once

#include "dialogs/StoredFieldValues.h"
#include "engine/SSceneEditState.h"

#include <QtWidgets/QDialog>

#include <memory>

class CScene;
class QDoubleSpinBox;
class Ui_LightPropertiesDialog;

/**
 * Edits one light of the open scene live: name, colour, type, position, direction,
 * attenuation and falloff. Every field change is written at once, the other fields of its
 * group with the values they were filled from as long as they show them; a change of type
 * writes the type alone, the light keeping where it is and where it points, which the
 * fields the new type uses then show; choosing the light's own type again undoes what the
 * changes of type wrote, keeping the fields' edits. OK keeps the
 * changes and any way of cancelling writes back what the light held when the dialog was
 * built. Fields the light's type does not use are disabled. The scene is the engine host's;
 * the caller guarantees an open scene and a valid light index.
 */
class LightPropertiesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LightPropertiesDialog(int light, QWidget* parent = nullptr);
    ~LightPropertiesDialog() override;

    CScene* GetScene() const;

public slots:
    /** Keeps the live changes; a light they left as it was keeps the scene's modified flag as
     *  it was when the dialog was built. */
    void accept() override;
    /** Puts the light back exactly as it was when the dialog was built, writing nothing
     *  when it already is, then closes as the dialog's reject does. */
    void reject() override;

private slots:
    void OnLightTypeChanged(int index);
    void OnLightColourChanged(double value);
    void OnLightPositionChanged(double value);
    void OnLightDirectionChanged(double value);
    void OnLightAttenuationChanged(double value);
    void OnLightFalloffChanged(double value);
    void OnLightNameChanged();

private:
    void CreateUI();
    void ConnectUI();
    /** Enables the position, direction and attribute fields the chosen type uses. */
    void UpdateUIForLightType();
    void WritePosition();
    void WriteDirection();
    /** Whether the three fields yield other values than the light showed when opened. */
    bool Edited(QDoubleSpinBox* const (&boxes)[3], const float (&opened)[4]) const;
    /** The type chosen again that the light had when the dialog was built: the light as it
     *  was then, with the edits made in its fields since. */
    void PutBackTheOpeningType();
    /** Fills the group of fields the light's type greys (a point's or a spot's direction, a
     *  directional light's position) with what the light gives for it. */
    void ShowTheGreyedGroup();
    /** Fills the position and direction fields the light's type uses with what it has. */
    void ShowWhereTheLightIs();
    /** Fills the position fields, the direction fields or both with what light gives. */
    void FillPlaceFields(const SLight& light, bool position, bool direction);

    std::unique_ptr<Ui_LightPropertiesDialog> ui;
    const int m_light;
    /** The light as the scene held it: its record with its target, its node's name and
     *  every key the edits can write. */
    SLightState m_snapshot;
    /** The light's values the fields were filled from. */
    SLight m_opened;
    /** The fields' stored values: a field the user did not change writes its stored value. */
    StoredFieldValues m_fields;
    /** The scene's modified flag when the dialog opened, which Cancel puts back. */
    bool m_sceneWasModified = false;
};
