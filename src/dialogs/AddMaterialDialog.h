#pragma once

#include "dialogs/SaveTabsFirst.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

#include <memory>

class CScene;
class IEngineSettings;
class Ui_AddMaterialDialog;

/** The effect file extension, without its dot. */
inline constexpr char c_effectFileExtension[] = "jex";

/** The type word that library effect names carry for an API name ("OGL", "DX9", "DX10"); empty
 *  for a name of no family. Case-sensitive. */
QString APIToEffectType(const QString& apiName);

/** The default name of a new material: "NewMaterial" and one more than the largest number
 *  that follows the first 11 characters of a material name containing "newmaterial" (any
 *  case). */
QString NewMaterialName(const CScene& scene);

/** path with "." and extension appended unless its suffix is exactly extension. */
QString WithEffectExtension(const QString& path, const QString& extension);

/**
 * Adds one material to the open scene, with its effect from an existing effect file, a new
 * empty effect file, a working copy of a library effect (with copies of its textures) or no
 * effect file at all, and optionally gives it to one mesh object. The scene changes only when
 * the dialog is accepted; a failure on the way shows a message and leaves the dialog open and
 * the scene as it was. The new material's effect is loaded with the others, so OK first saves
 * the shader editor's tabs through saveFirst: when a save is cancelled or fails nothing is
 * written, the scene stays as it was and the dialog stays open with its entries. The caller
 * guarantees an open scene (the engine host's).
 */
class AddMaterialDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AddMaterialDialog(QWidget* parent = nullptr, SaveTabsFirst saveFirst = {});
    ~AddMaterialDialog() override;

    /** True when the entries are complete; shows one message per missing entry otherwise. */
    bool ValidData();
    /** The default name for the open scene. */
    QString GetNewMaterialName() const;
    CScene* GetScene() const;
    std::shared_ptr<IEngineSettings> GetKalmirData() const;

    /** Full memory-file names of the listed library effects, in listing order. */
    const QStringList& LibraryEntries() const { return m_library; }

private slots:
    void onChangeEffectSource();
    void onClickBrowseExisting();
    void onClickBrowseTextureFilename();
    void onClickBrowseEmpty();
    void onClickBrowseWorking();
    void accept() override;

private:
    void CreateUI();
    void ConnectUI();
    void FillLibrary(const QString& typeWord);
    /** The file a name typed in the dialog means: from the open scene's folder (the one it was
     *  last saved in), made absolute as the kernel does; a full path as it stands. */
    QString FromSceneFolder(const QString& typed) const;
    /** Writes the chosen effect's files and adds the material; false, the scene as it was,
     *  when a question was refused or a check or write failed. */
    bool AddToScene();

    /** The library entry of the current tree row; -1 for a category row or none. */
    int CurrentLibraryEntry() const;
    /** A library file to write: its target and its bytes. */
    struct SLibraryFile
    {
        QString path;
        QByteArray bytes;
    };

    /** Writes the effect file and the textures of the checked source and finds the effect
     *  name; false with the message to show when something failed, false with an empty
     *  message when the user kept a file that was there. */
    bool PrepareEffect(QString& file, QString& effect, QString& error);
    /** Adds the library textures that the entry's effect names, once each, as files in the
     *  folder the names of effectFile (the working file) lead from: where the file a link leads
     *  to lies; false with the message when one is not in the library. parseError gets why the
     *  entry's textures could not be read, if they could not. */
    bool LibraryTextures(const QByteArray& entry, const QString& effectFile, QList<SLibraryFile>& files,
                         QString& parseError, QString& error);
    /** Asks once about the textures already on disk: replace them, keep them (they are taken
     *  out of files and the effect uses them) or add nothing (false). */
    bool KeepOrReplaceTextures(QList<SLibraryFile>& files);
    /** True when nothing is at path or the user says to replace it. */
    bool MayReplace(const QString& path);
    /** Writes data whole to path, replacing a file there only once the new one is complete;
     *  false with the message on failure, the file there left as it was. */
    static bool WriteFile(const QString& path, const QByteArray& data, QString& error);
    void ShowError(const QString& text);

    std::unique_ptr<Ui_AddMaterialDialog> ui;
    QStringList m_library;
    SaveTabsFirst m_saveTabsFirst;
};
