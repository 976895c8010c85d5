#pragma once

#include "dialogs/SaveTabsFirst.h"
#include "dialogs/StoredFieldValues.h"
#include "engine/EAPIType.h"
#include "engine/SSceneEditState.h"
#include "toolkit/MOXTVector.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtWidgets/QDialog>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class CScene;
class CMOXTString;
class ColourSelectButton;
class IEngineSettings;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class Ui_MaterialPropertiesDialog;

/** The swatch rule: each component times 255, truncated and limited to 0..255; alpha 255. */
QColor SwatchColour(const MOXTVec3& colour);

/**
 * Whether accepted is what a colour dialog offered for stored, which is stored by the swatch
 * rule. The dialog holds 8 bits a channel and the scene more: its offer accepted unchanged is
 * no new colour, and writing it would cut the stored one.
 */
bool IsOfferedColour(const QColor& accepted, const MOXTVec3& stored);

/** Paints the swatch in the colour by the swatch rule. */
void SetColourButtonColour(ColourSelectButton* swatch, const MOXTVec3& colour);

/** Gives the button the style sheet "background-color: rgb(r, g, b)" of the colour. */
void SetButtonColor(QPushButton* button, const QColor& colour);

/**
 * Opens the colour dialog, titled "Ambient Colour", on the colour of the three spin boxes
 * (by the swatch rule); a colour the user accepts goes into the spin boxes as fractions of
 * 255 and onto the swatch as its style sheet (SetButtonColor).
 */
void PickColor(QWidget* parent, QDoubleSpinBox* red, QDoubleSpinBox* green, QDoubleSpinBox* blue,
               ColourSelectButton* swatch);

/** The name at index of the scene's texture list; empty for an index outside it. */
QString getTextureName(CScene* scene, int index);

/** Makes the item whose text equals text exactly current; leaves the box as it is when none does. */
void SetComboBoxItemCurrent(QComboBox* box, const CMOXTString& text);

/**
 * Edits one material of the open scene live: every change goes to the scene at once (a
 * colour's other boxes with the values they were filled from as long as they show them), OK
 * keeps it and any way of cancelling (the Cancel button, Escape, the close button) writes
 * back what the material held when the dialog was built. The scene, the settings and the output channel
 * are the engine host's; the caller guarantees an open scene and a valid material index.
 *
 * A change of the material's effect or of its texture without one (and putting such a change
 * back) reloads the effects, so it first saves the shader editor's tabs through saveFirst:
 * when a save is cancelled or fails the material keeps its effect, the field goes back to what
 * the material holds, and the dialog stays open; a way of cancelling that cannot put the
 * effect back then leaves it open too, with the edits, to be tried again or kept with OK.
 */
class MaterialPropertiesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit MaterialPropertiesDialog(int material, QWidget* parent = nullptr, SaveTabsFirst saveFirst = {});
    ~MaterialPropertiesDialog() override;

    /** The API type of the settings, read afresh (OGLES2 without settings). */
    EAPIType API() const;
    CScene* GetScene() const;
    std::shared_ptr<IEngineSettings> GetKalmirData() const;

    /** Keeps the live changes; a material they left as it was keeps the scene's modified flag
     *  as it was when the dialog was built. */
    void accept() override;
    /** Puts the material back exactly as it was when the dialog was built (OnDecline), then
     *  closes as the dialog's reject does; stays open, nothing put back, when the effect was
     *  to be put back and the tabs were not saved. */
    void reject() override;

private slots:
    void onBtnAmbColourPickerClicked();
    void onBtnDiffuseColourPickerClicked();
    void onBtnSpecularColourPickerClicked();
    void onBtnBlendColourPickerClicked();
    void OnUseEffectFile(bool bChecked);
    void OnNoEffectFile(bool bChecked);
    void OnBlend_Disabled(bool bChecked);
    void OnBlend_Translucent(bool bChecked);
    void OnBlend_Additive(bool bChecked);
    void OnBlend_Modulate(bool bChecked);
    void OnBlend_Custom(bool bChecked);
    void OnDiffuseColourChanged();
    void OnAmbientColourChanged();
    void OnSpecularColourChanged();
    void OnBlendColourChanged();
    void OnDecline();
    void OnMaterialNameChanged();
    void OnEffectNameChanged(const QString& name);
    void OnOpacityChanged(double value);
    void OnShininessChanged(double value);
    void OnSourceRGBBlendChanged(const QString& text);
    void OnSourceAlphaBlendChanged(const QString& text);
    void OnDestRGBBlendChanged(const QString& text);
    void OnDestAlphaBlendChanged(const QString& text);
    void OnOpRGBBlendChanged(const QString& text);
    void OnOpAlphaBlendChanged(const QString& text);
    void OnBrowseEffectFile();
    void OnBrowseTextureFile();
    void OnBrowseTexturePath();
    void OnTexturePathChanged();

private:
    struct SSnapshot
    {
        QString name, effectFile, effectName, texture;
        float opacity = 0, shininess = 0;
        MOXTVec3 ambient, diffuse, specular;
        int blendMode = 0;
        uint32_t srcRGB = 0, srcAlpha = 0, dstRGB = 0, dstAlpha = 0, opRGB = 0, opAlpha = 0;
        MOXTVec4 blendColour, blendFactor;
        std::array<int32_t, 10> textures{};
    };

    void CreateUI();
    void InitValues();
    void ConnectUI();

    /** The effect names of the shown effect file; false when they cannot be read. Either way
     *  the Task List's row saying the file's effects cannot be read is said anew: with the
     *  error, naming the file as shown, or with nothing. */
    bool LoadEffectNames(QStringList& names);
    /** Shows the effect file path in the field by the folder rule and keeps the file it
     *  means (see m_effectFile). */
    void ShowEffectFile(const QString& path);
    /** The file a material's effect file name means, as m_effectFile keeps it. */
    QString MeantEffectFile(const QString& path) const;
    /** Once the dialog closes, a row saying a file's effects cannot be read stands only for a
     *  file a material of the scene uses: those of files browsed and left, or of the file the
     *  material no longer uses and no other does, are said anew with nothing. */
    void DropUnreadRowsOfOtherFiles();
    /** The folder rule: the bare file name when the file lies in the KIV folder. */
    QString ShownFileName(const QString& path) const;
    /** The file a typed name means, as ShowEffectFile takes one: a relative name in the current
     *  folder as it is now, else in the KIV folder, made absolute as the kernel takes it; a
     *  name that is no file in either stays as typed (registered textures are found by it). */
    QString TypedFile(const QString& typed) const;
    /** Gives the material effect name of file once the shader tabs are saved; true when it did. */
    bool UseEffect(const QString& file, const QString& name);
    /** Gives the material the texture in place of an effect once the shader tabs are saved;
     *  true when it did. */
    bool UseTextureWithoutEffect(const std::string& texture);
    /** The effect file field and the effect list show what the material uses. */
    void ShowSceneEffect();
    void ReportError(const QString& message);
    void SetBlendMode(bool checked, int mode);
    void UpdateBlendControls(int mode);
    void FillBlendLists();
    void ShowBlendFactor(const MOXTVec4& factor);
    /** The texture-slot entry of a sender's "TEX_KEY", or -1. */
    int SlotOf(QObject* sender) const;
    QLineEdit* SlotPathEdit(int slot) const;
    /** The bytes of the texture-list entry the slot points at; empty for none. */
    std::string SlotTextureName(int slot) const;
    void SetSlotIndex(int slot, int index);
    /** The first texture-list entry equal to name, appended when none is. */
    int TextureIndexFor(const QByteArray& name, bool emptyIsNone);

    std::unique_ptr<Ui_MaterialPropertiesDialog> ui;
    ColourSelectButton* m_ambientSwatch = nullptr;
    ColourSelectButton* m_diffuseSwatch = nullptr;
    ColourSelectButton* m_specularSwatch = nullptr;
    ColourSelectButton* m_blendSwatch = nullptr;
    const int m_material;
    SaveTabsFirst m_saveTabsFirst;
    SSnapshot m_snapshot;
    /** The effect file the field shows, as a path that keeps its meaning when another folder
     *  becomes current: a relative name is taken where it is found when shown (the current
     *  folder, else the KIV folder); a name found on no disk stays as it is, for the built-in
     *  effects. The material is given this path, never the field's short form. */
    QString m_effectFile;
    /** The files (as m_effectFile keeps them) whose effects this dialog said it cannot read. */
    QStringList m_unreadSaid;
    /** The fields' stored values: a field the user did not change writes its stored value. */
    StoredFieldValues m_fields;
    /** The material as the scene held it before the values were loaded. */
    SMaterialState m_state;
    bool m_restored = false;
    /** Cancelling left the scene as it was (false only when a texture it appended stays). */
    bool m_restoredExactly = true;
    /** The scene's modified flag when the dialog opened, which cancelling puts back. */
    bool m_sceneWasModified = false;
};
