// Checking the entries and adding the material: the effect file of the chosen source is
// written and read before the scene is touched, so a failure leaves the scene as it was.
#include "dialogs/AddMaterialDialog.h"

#include "ui_AddMaterialDialog.h"

#include "engine/CEffectParser.h"
#include "engine/COutputController.h"
#include "engine/CScene.h"
#include "engine/EffectFileUtils.h"
#include "engine/IEngineHost.h"
#include "toolkit/MOXTArray.h"
#include "toolkit/MOXTMemoryFileSystem.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QTreeWidgetItem>

#include <cstring>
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
        return true;
    }
    catch (const std::exception& e)
    {
        error = QString::fromUtf8(e.what());
        return false;
    }
}
} // namespace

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

bool AddMaterialDialog::WriteFile(const QString& path, const char* data, qint64 size, QString& error)
{
    QFile file(path);
    const bool written =
        file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data, size) == size;
    file.close();
    if (written && file.error() == QFileDevice::NoError)
        return true;
    error = QStringLiteral("Error writing to file: ") + path + QLatin1Char('\n');
    return false;
}

bool AddMaterialDialog::CopyLibraryTextures(const QByteArray& entry, QString& error)
{
    const void* data = nullptr;
    size_t size = 0;
    if (!CMOXTMemoryFileSystem::GetFile(entry.constData(), &data, &size))
        return true;
    // The parser reads up to a terminating NUL, which a registered file need not have.
    const QByteArray text(static_cast<const char*>(data), int(size));
    CMOXTArray<CMOXTString> textures;
    CMOXTString parseError;
    if (!CEffectParser(text.constData(), size_t(text.size())).GetTextureArray(textures, parseError))
        IEngineHost::Get().GetOutputController()->TaskListAddItem(parseError, TaskListType::eError);

    const QString folder = QFileInfo(ui->txtFileWorking->text()).path();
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
        if (!WriteFile(folder + QDir::separator() + QString::fromUtf8(name), static_cast<const char*>(bytes),
                       qint64(count), error))
            return false;
    }
    return true;
}

bool AddMaterialDialog::PrepareEffect(QString& file, QString& effect, QString& error)
{
    const QString extension = QLatin1String(c_effectFileExtension);
    if (ui->rdoUseExisting->isChecked())
    {
        file = ui->txtFileExisting->text();
        return FirstEffectName(file, effect, error);
    }
    if (ui->rdoCreateEmpty->isChecked())
    {
        file = WithEffectExtension(ui->txtFileEmpty->text(), extension);
        const char* skeleton = GetEffectFileTemplate();
        return WriteFile(file, skeleton, qint64(std::strlen(skeleton)), error);
    }
    if (ui->rdoFromLibrary->isChecked())
    {
        file = WithEffectExtension(ui->txtFileWorking->text(), extension);
        const QByteArray entry = m_library.at(CurrentLibraryEntry()).toUtf8();
        const void* data = nullptr;
        size_t size = 0;
        if (!CMOXTMemoryFileSystem::GetFile(entry.constData(), &data, &size))
        {
            error = QStringLiteral("Failed to get effects for ") + QString::fromUtf8(entry);
            return false;
        }
        if (!WriteFile(file, static_cast<const char*>(data), qint64(size), error))
            return false;
        if (ui->chkCreateTextures->isChecked() && !CopyLibraryTextures(entry, error))
            return false;
        return FirstEffectName(file, effect, error);
    }
    return true;
}

void AddMaterialDialog::accept()
{
    if (!ValidData())
        return;
    QString file, effect, error;
    if (!PrepareEffect(file, effect, error))
    {
        ShowError(error);
        return;
    }

    CScene* scene = GetScene();
    const bool noEffectFile = ui->rdoNoEffect->isChecked();
    const QString texture = noEffectFile ? ui->txtFileTexture->text() : QString();
    if (!texture.isEmpty())
        scene->AddTexture(QFileInfo(texture).fileName().toUtf8().constData());

    const int material = scene->AddMaterial(ui->txtName->text().toUtf8().constData());
    if (noEffectFile)
        scene->SetMaterialToUseNoEffectFileEffect(unsigned(material), Utf8(texture));
    else if (!file.isEmpty())
        scene->SetMaterialToUseEffectFile(unsigned(material), Utf8(file), Utf8(effect));

    // The first entry, "None", gives the material to no object, even one of that name.
    if (ui->cmbMesh->currentIndex() > 0)
        scene->SetObjectMaterial(Utf8(ui->cmbMesh->currentText()), material);
    QDialog::accept();
}
