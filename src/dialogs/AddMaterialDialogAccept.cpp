// Checking the entries and adding the material: the effect file of the chosen source is
// written and read before the scene is touched, so a failure leaves the scene as it was. A file
// already on disk is replaced only when the user says so, and only by a complete new one.
#include "dialogs/AddMaterialDialog.h"

#include "ui_AddMaterialDialog.h"

#include "engine/CEffectParser.h"
#include "engine/COutputController.h"
#include "engine/CScene.h"
#include "engine/EffectFileUtils.h"
#include "engine/IEngineHost.h"
#include "gui_common/KernelPath.h"
#include "gui_common/WholeFileWrite.h"
#include "toolkit/MOXTKernelPath.h"
#include "toolkit/MOXTArray.h"
#include "toolkit/MOXTMemoryFileSystem.h"
#include "toolkit/MOXTSaveTemp.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QTreeWidgetItem>

#include <algorithm>
#include <exception>

namespace
{
std::string Utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

/** The name of the first effect of the file; false with the message when there is none. */
bool FirstEffectName(const QString& file, QString& effect, QString& error)
{
    try
    {
        effect = QString::fromStdString(UtilGetFirstEffectName(Utf8(file)));
        // A row saying a read before failed no longer holds of the file.
        IEngineHost::Get().GetOutputController()->TaskListEffectsRead(CMOXTString(Utf8(file).c_str()));
        return true;
    }
    catch (const std::exception& e)
    {
        error = QString::fromUtf8(e.what());
        return false;
    }
}
} // namespace

QString AddMaterialDialog::FromSceneFolder(const QString& typed) const
{
    if (typed.isEmpty() || !QFileInfo(typed).isRelative())
        return KernelPath(typed);
    const std::shared_ptr<IEngineSettings> settings = GetKalmirData();
    const QString folder = settings ? QString::fromStdString(settings->GetKivDirectory()) : QString();
    return KernelPath(folder.isEmpty() ? typed : folder + QLatin1Char('/') + typed);
}

void AddMaterialDialog::ShowError(const QString& text)
{
    QMessageBox::critical(this, QStringLiteral("Error"), text, QMessageBox::Ok);
}

bool AddMaterialDialog::ValidData()
{
    bool valid = true;
    if (ui->txtName->text().isEmpty())
    {
        ui->txtName->setFocus();
        ShowError(QStringLiteral("Material name must not be empty."));
        valid = false;
    }
    const auto needFile = [&](QLineEdit* field, const char* what)
    {
        if (!field->text().isEmpty())
            return;
        ShowError(QStringLiteral("No filename specified.\nYou must specify a filename for ") +
                  QLatin1String(what) + QLatin1Char('.'));
        valid = false;
    };
    if (ui->rdoUseExisting->isChecked())
        needFile(ui->txtFileExisting, "an existing effect");
    else if (ui->rdoCreateEmpty->isChecked())
        needFile(ui->txtFileEmpty, "an empty effect");
    else if (ui->rdoFromLibrary->isChecked())
    {
        needFile(ui->txtFileWorking, "a library effect");
        // A category row names no effect.
        if (CurrentLibraryEntry() < 0)
        {
            ShowError(
                QStringLiteral("No library effect selected.\nYou must select an effect of the library."));
            valid = false;
        }
    }
    return valid;
}

int AddMaterialDialog::CurrentLibraryEntry() const
{
    const QTreeWidgetItem* row = ui->treeLibrary->currentItem();
    if (!row)
        return -1;
    const QVariant entry = row->data(0, Qt::UserRole);
    bool ok = false;
    const int index = entry.toInt(&ok);
    return entry.isValid() && ok && index >= 0 && index < m_library.size() ? index : -1;
}

bool AddMaterialDialog::WriteFile(const QString& path, const QByteArray& data, QString& error)
{
    QString reason;
    if (WholeFileWrite::WriteBytes(path, data, reason))
        return true;
    error = QStringLiteral("Error writing to file: ") + path + QLatin1Char('\n') + reason;
    return false;
}

bool AddMaterialDialog::MayReplace(const QString& path)
{
    if (!QFileInfo::exists(path))
        return true;
    // The question names the file that would be replaced: through a link typed, the file the
    // link leads to, which the write replaces while the link stays.
    MOXTSaveTemp::STarget target;
    const QString replaced = MOXTSaveTemp::SaveTarget(QFile::encodeName(path).toStdString(), target)
                                 ? KernelPath(QFile::decodeName(QByteArray::fromStdString(target.path)))
                                 : path;
    const QString text = replaced == path ? path + QStringLiteral("\nalready exists.")
                                          : path + QStringLiteral("\nleads to\n") + replaced +
                                                QStringLiteral("\nwhich already exists.");
    return QMessageBox::question(this, QStringLiteral("Replace File"),
                                 text + QStringLiteral("\n\nDo you want to replace it?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

bool AddMaterialDialog::LibraryTextures(const QByteArray& entry, const QString& effectFile,
                                        QList<SLibraryFile>& files, QString& parseError, QString& error)
{
    const void* data = nullptr;
    size_t size = 0;
    if (!CMOXTMemoryFileSystem::GetFile(entry.constData(), &data, &size))
        return true;
    // The parser reads up to a terminating NUL, which a registered file need not have.
    const QByteArray text(static_cast<const char*>(data), int(size));
    CMOXTArray<CMOXTString> textures;
    CMOXTString parsed;
    if (!CEffectParser(text.constData(), size_t(text.size())).GetTextureArray(textures, parsed))
        parseError = QString::fromUtf8(parsed.c_str() ? parsed.c_str() : "");

    // The library's textures go where the effect reads its names from: the folder of the file
    // its name leads to, so a working file typed as a link to another folder's file gets them
    // there, and nothing beside the link is written or asked about.
    const QString folder =
        QFile::decodeName(QByteArray::fromStdString(MOXTNamesFolder(QFile::encodeName(effectFile).toStdString())));
    for (unsigned i = 0; i < textures.GetSize(); ++i)
    {
        const char* name = textures[i].c_str() ? textures[i].c_str() : "";
        const void* bytes = nullptr;
        size_t count = 0;
        if (!CMOXTMemoryFileSystem::GetFile(name, &bytes, &count))
        {
            error =
                QStringLiteral("Texture ") + QString::fromUtf8(name) + QStringLiteral(" doesn't exist!\n");
            return false;
        }
        const QString path = folder + QDir::separator() + QString::fromUtf8(name);
        const bool listed = std::any_of(files.begin(), files.end(),
                                        [&path](const SLibraryFile& file) { return file.path == path; });
        if (!listed)
            files.append({path, QByteArray(static_cast<const char*>(bytes), int(count))});
    }
    return true;
}

bool AddMaterialDialog::KeepOrReplaceTextures(QList<SLibraryFile>& files)
{
    QStringList present;
    for (const SLibraryFile& file : files)
        if (QFileInfo::exists(file.path))
            present << file.path;
    if (present.isEmpty())
        return true;
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, QStringLiteral("Replace Textures"),
        QStringLiteral("These textures already exist:\n\n") + present.join(QLatin1Char('\n')) +
            QStringLiteral("\n\nDo you want to replace them with the library's? No keeps your files, "
                           "and the effect uses them."),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No);
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::No)
        files.erase(std::remove_if(files.begin(), files.end(),
                                   [&present](const SLibraryFile& file)
                                   { return present.contains(file.path); }),
                    files.end());
    return true;
}

bool AddMaterialDialog::PrepareEffect(QString& file, QString& effect, QString& error)
{
    // A typed name means the file from the open scene's folder as it is now: the material keeps
    // it and the editor's tab opens it whatever folder is current.
    const QString extension = QLatin1String(c_effectFileExtension);
    if (ui->rdoUseExisting->isChecked())
    {
        file = FromSceneFolder(ui->txtFileExisting->text());
        // A name no file on disk has stays as typed: the registered effects are found by it.
        if (!QFileInfo::exists(file))
            file = ui->txtFileExisting->text();
        return FirstEffectName(file, effect, error);
    }
    if (ui->rdoCreateEmpty->isChecked())
    {
        file = FromSceneFolder(WithEffectExtension(ui->txtFileEmpty->text(), extension));
        if (!MayReplace(file))
            return false;
        return WriteFile(file, QByteArray(GetEffectFileTemplate()), error);
    }
    if (ui->rdoFromLibrary->isChecked())
    {
        file = FromSceneFolder(WithEffectExtension(ui->txtFileWorking->text(), extension));
        const QByteArray entry = m_library.at(CurrentLibraryEntry()).toUtf8();
        const void* data = nullptr;
        size_t size = 0;
        if (!CMOXTMemoryFileSystem::GetFile(entry.constData(), &data, &size))
        {
            error = QStringLiteral("Failed to get effects for ") + QString::fromUtf8(entry);
            return false;
        }
        // Every question is asked before the first file is written, so a refusal writes nothing.
        QList<SLibraryFile> textures;
        QString parseError;
        if (ui->chkCreateTextures->isChecked() && !LibraryTextures(entry, file, textures, parseError, error))
            return false;
        if (!MayReplace(file) || !KeepOrReplaceTextures(textures))
            return false;
        if (!WriteFile(file, QByteArray(static_cast<const char*>(data), int(size)), error))
            return false;
        // Said only of a copy that was written, as the row of that file: a question refused or a
        // Cancel leaves no word of a file the user never got, and another try says it once.
        if (!parseError.isEmpty())
            IEngineHost::Get().GetOutputController()->TaskListEffectsUnread(
                CMOXTString(parseError.toUtf8().constData()), CMOXTString(Utf8(file).c_str()),
                CMOXTString(Utf8(file).c_str()));
        for (const SLibraryFile& texture : textures)
            if (!WriteFile(texture.path, texture.bytes, error))
                return false;
        return FirstEffectName(file, effect, error);
    }
    return true;
}

void AddMaterialDialog::accept()
{
    if (!ValidData())
        return;
    // The tabs are saved before any file is written: a save cancelled or failed leaves the
    // disk and the scene as they were, and the entries in the dialog for another try.
    bool added = false;
    RunAfterSavingTabs(m_saveTabsFirst, [this, &added] { added = AddToScene(); });
    if (added)
        QDialog::accept();
}

bool AddMaterialDialog::AddToScene()
{
    QString file, effect, error;
    if (!PrepareEffect(file, effect, error))
    {
        // A file the user chose to keep stops the add without a message.
        if (!error.isEmpty())
            ShowError(error);
        return false;
    }

    CScene* scene = GetScene();
    const bool noEffectFile = ui->rdoNoEffect->isChecked();
    // A typed texture is the file from the open scene's folder, as the effect fields take
    // theirs: the material draws with that file and the scene names it from its own folder. A
    // name no file on disk has stays as typed: registered textures are found by it.
    QString texture = noEffectFile ? ui->txtFileTexture->text() : QString();
    if (!texture.isEmpty() && QFileInfo::exists(FromSceneFolder(texture)))
        texture = FromSceneFolder(texture);

    const int material = scene->AddMaterial(ui->txtName->text().toUtf8().constData());
    // The material is on its mesh before its effect loads: the load checks the mesh that draws
    // with it, so the Task List says what holds of the material and of the one the mesh had.
    // The first entry, "None", gives the material to no object, even one of that name.
    if (ui->cmbMesh->currentIndex() > 0)
        scene->SetObjectMaterial(Utf8(ui->cmbMesh->currentText()), material);
    if (noEffectFile)
        scene->SetMaterialToUseNoEffectFileEffect(unsigned(material), Utf8(texture));
    else if (!file.isEmpty())
        scene->SetMaterialToUseEffectFile(unsigned(material), Utf8(file), Utf8(effect));
    return true;
}
