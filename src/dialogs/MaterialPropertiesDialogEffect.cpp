// Effect file, effect name and texture choice of the material properties dialog.
#include "dialogs/MaterialPropertiesDialog.h"

#include "dialogs/MaterialTextureSlots.h"
#include "ui_MaterialPropertiesDialog.h"

#include "engine/COutputController.h"
#include "engine/CScene.h"
#include "engine/EffectFileUtils.h"
#include "engine/IEngineHost.h"
#include "engine/SceneFileNames.h"
#include "gui_common/KernelPath.h"
#include "toolkit/MOXTModelKIVRecords.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtWidgets/QFileDialog>
#include <QtCore/QSignalBlocker>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMessageBox>

#include <exception>

namespace
{
const char* const kTextureFilter = "Supported Formats (*.mox *.bmp *.gif *.tga *.pcx *.jpg *.png);;Talvora "
                                   "Texture files (*.mox);;Bitmap files "
                                   "(*.bmp);;GIF files (*.gif);;TARGA files (*.tga);;PCX files (*.pcx);;JPEG "
                                   "files (*.jpg);;PNG files (*.png)";

QString KivDirectory(const std::shared_ptr<IEngineSettings>& settings)
{
    return settings ? QString::fromStdString(settings->GetKivDirectory()) : QString();
}
} // namespace

QString MaterialPropertiesDialog::ShownFileName(const QString& path) const
{
    return QString::fromUtf8(scenefilenames::ShownName(KivDirectory(GetKalmirData()).toUtf8().toStdString(),
                                                       path.toUtf8().toStdString())
                                 .c_str());
}

QString MaterialPropertiesDialog::TypedFile(const QString& typed) const
{
    if (typed.isEmpty() || !QFileInfo(typed).isRelative())
        return typed;
    // From the open scene's folder only: the current folder may be another scene's.
    const QString kivDirectory = KivDirectory(GetKalmirData());
    if (!kivDirectory.isEmpty() && QFileInfo::exists(kivDirectory + QLatin1Char('/') + typed))
        return KernelPath(kivDirectory + QLatin1Char('/') + typed);
    return typed;
}

QString MaterialPropertiesDialog::MeantEffectFile(const QString& path) const
{
    // A bare name stands for a file in the KIV folder, which need not be the current one;
    // names that exist nowhere on disk are left as they are for the built-in effects.
    const QString kivDirectory = KivDirectory(GetKalmirData());
    if (!path.isEmpty() && QFileInfo(path).isRelative() && !kivDirectory.isEmpty() &&
        QFileInfo::exists(kivDirectory + QLatin1Char('/') + path))
        return KernelPath(kivDirectory + QLatin1Char('/') + path);
    return path;
}

void MaterialPropertiesDialog::ShowEffectFile(const QString& path)
{
    m_effectFile = MeantEffectFile(path);
    ui->txtEffectFilename->setText(ShownFileName(path));
}

void MaterialPropertiesDialog::DropUnreadRowsOfOtherFiles()
{
    // A file another material of the scene still uses still fails for it: its row stays, as
    // it does when that material's own dialog closes.
    CScene* scene = GetScene();
    QStringList used;
    for (int material = 0; scene && material < scene->NumberOfMaterials(); ++material)
        if (scene->IsMaterialEffectFileEffect(unsigned(material)))
        {
            const std::string file = scene->GetMaterialEffectFileName(unsigned(material));
            used << MeantEffectFile(QString::fromUtf8(file.data(), int(file.size())));
        }
    COutputController* output = IEngineHost::Get().GetOutputController();
    for (const QString& path : m_unreadSaid)
        if (output && !used.contains(path))
            output->TaskListEffectsRead(CMOXTString(path.toUtf8().constData()));
    m_unreadSaid.clear();
}

bool MaterialPropertiesDialog::LoadEffectNames(QStringList& names)
{
    const QString shown = ui->txtEffectFilename->text();
    const QString path = m_effectFile;
    const auto utf8 = [](const QString& text) { return CMOXTString(text.toUtf8().constData()); };
    COutputController* output = IEngineHost::Get().GetOutputController();
    try
    {
        for (const std::string& name : UtilGetEffectNames(path.toUtf8().toStdString()))
            names << QString::fromUtf8(name.c_str());
        // This read says of the file what a failed read before said: that row no longer holds.
        output->TaskListEffectsRead(utf8(path));
        return true;
    }
    catch (const std::exception& e)
    {
        // The message names the file as the user sees it.
        QString error = QString::fromUtf8(e.what());
        if (path != shown)
            error.replace(path, shown);
        output->TaskListEffectsUnread(utf8(error), utf8(shown), utf8(path));
        if (!m_unreadSaid.contains(path))
            m_unreadSaid << path;
        return false;
    }
}

void MaterialPropertiesDialog::OnUseEffectFile(bool bChecked)
{
    if (!bChecked)
        return;
    ui->txtEffectFilename->setEnabled(true);
    ui->btnBrowseEffectFile->setEnabled(true);
    ui->cmbEffectName->setEnabled(true);
    ui->txtTexture->setEnabled(false);
    ui->btnBrowseTexture->setEnabled(false);
}

void MaterialPropertiesDialog::OnNoEffectFile(bool bChecked)
{
    if (!bChecked)
        return;
    ui->txtEffectFilename->setEnabled(false);
    ui->btnBrowseEffectFile->setEnabled(false);
    ui->cmbEffectName->setEnabled(false);
    ui->txtTexture->setEnabled(true);
    ui->btnBrowseTexture->setEnabled(true);
}

void MaterialPropertiesDialog::OnBrowseEffectFile()
{
    const EAPIType api = API();
    const QString filter = (api == DX9 || api == DX10) ? QStringLiteral("DirectX Effect files (*.fx)")
                                                       : QStringLiteral("Talvora Effect files (*.jex)");
    const QString chosen =
        QFileDialog::getOpenFileName(nullptr, QStringLiteral("Browse Effect File"), QString(), filter);
    if (chosen.isEmpty())
        return;
    ShowEffectFile(chosen);

    QStringList names;
    LoadEffectNames(names);
    if (names.isEmpty())
    {
        QMessageBox::critical(
            nullptr, QStringLiteral("Error with Effect File"),
            QStringLiteral("The selected effect file contains no effects!\nPlease select another file."),
            QMessageBox::Ok);
        ShowSceneEffect();
        return;
    }
    // The material takes the file's first effect; without the tabs saved it keeps its effect,
    // and the fields go back to showing that one.
    if (!UseEffect(m_effectFile, names.first()))
    {
        ShowSceneEffect();
        return;
    }
    const QSignalBlocker quiet(ui->cmbEffectName);
    ui->cmbEffectName->clear();
    ui->cmbEffectName->addItems(names);
    ui->cmbEffectName->setCurrentIndex(0);
}

bool MaterialPropertiesDialog::UseEffect(const QString& file, const QString& name)
{
    return RunAfterSavingTabs(m_saveTabsFirst,
                              [this, &file, &name]
                              {
                                  GetScene()->SetMaterialToUseEffectFile(unsigned(m_material),
                                                                         file.toUtf8().toStdString(),
                                                                         name.toUtf8().toStdString());
                              });
}

bool MaterialPropertiesDialog::UseTextureWithoutEffect(const std::string& texture)
{
    return RunAfterSavingTabs(m_saveTabsFirst, [this, &texture]
                              { GetScene()->SetMaterialToUseNoEffectFileEffect(unsigned(m_material), texture); });
}

void MaterialPropertiesDialog::ShowSceneEffect()
{
    CScene* scene = GetScene();
    const std::string file = scene->GetMaterialEffectFileName(unsigned(m_material));
    ShowEffectFile(QString::fromUtf8(file.data(), int(file.size())));
    // The list holds the names of the file the material uses: the field shows that file.
    const std::string name = scene->GetMaterialEffectName(m_material);
    const QSignalBlocker quiet(ui->cmbEffectName);
    ui->cmbEffectName->setCurrentIndex(ui->cmbEffectName->findText(
        QString::fromUtf8(name.data(), int(name.size())), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void MaterialPropertiesDialog::OnEffectNameChanged(const QString& name)
{
    if (name.isEmpty() || m_effectFile.isEmpty())
        return;
    if (!UseEffect(m_effectFile, name))
        ShowSceneEffect();
}

void MaterialPropertiesDialog::OnBrowseTextureFile()
{
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Browse Texture File"),
                                                        KivDirectory(GetKalmirData()) + QLatin1Char('/'),
                                                        QString::fromLatin1(kTextureFilter));
    if (chosen.isEmpty())
        return;
    // The texture takes the place of the effect; without the tabs saved the material keeps
    // what it has, and so does the field.
    if (!UseTextureWithoutEffect(chosen.toUtf8().toStdString()))
        return;
    ui->txtTexture->setText(ShownFileName(chosen));
}

int MaterialPropertiesDialog::SlotOf(QObject* source) const
{
    if (!source)
        return -1;
    const QVariant key = source->property("TEX_KEY");
    if (!key.isValid())
        return -1;
    const uint32_t hash = key.toUInt();
    const STextureSlot* table = MaterialTextureSlots();
    for (int i = 0; i < kMaterialTextureSlotCount; ++i)
        if (table[i].hash == hash)
            return i;
    return -1;
}

int MaterialPropertiesDialog::TextureIndexFor(const QByteArray& name, bool emptyIsNone)
{
    CScene* scene = GetScene();
    for (int i = 0; i < scene->NumberOfTextures(); ++i)
    {
        const char* entry = scene->GetTexture(unsigned(i))->name;
        if (entry && name == QByteArray(entry))
            return i;
    }
    if (emptyIsNone && name.isEmpty())
        return -1;
    return scene->AddTexture(name.constData());
}

void MaterialPropertiesDialog::SetSlotIndex(int slot, int index)
{
    (GetScene()->*MaterialTextureSlots()[slot].setIndex)(m_material, index);
}

void MaterialPropertiesDialog::OnBrowseTexturePath()
{
    const int slot = SlotOf(sender());
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Browse Texture File"),
                                                        KivDirectory(GetKalmirData()) + QLatin1Char('/'),
                                                        QString::fromLatin1(kTextureFilter));
    if (chosen.isEmpty() || slot < 0)
        return;
    // The slot names the file chosen from the scene's folder, so the saved scene finds it again.
    CScene* scene = GetScene();
    const std::string path = chosen.toUtf8().toStdString();
    QByteArray bytes = QByteArray::fromStdString(scene->StoredFileName(path));
    if (slot == 0 && !scene->IsMaterialEffectFileEffect(unsigned(m_material)))
    {
        if (!UseTextureWithoutEffect(path))
            return;
        // The entry the material took, which may spell the file as the scene was written.
        const int taken = scene->GetMaterial(m_material)->diffuseTexture;
        if (const char* entry = taken >= 0 ? scene->GetTexture(unsigned(taken))->name : nullptr)
            bytes = QByteArray(entry);
        ui->txtTexture->setText(ShownFileName(chosen));
    }
    // The field now holds the name the slot points at, as it held the stored one before.
    m_fields.Fill(SlotPathEdit(slot), bytes.toStdString());
    SetSlotIndex(slot, TextureIndexFor(bytes, false));
}

void MaterialPropertiesDialog::OnTexturePathChanged()
{
    auto* edit = qobject_cast<QLineEdit*>(sender());
    const int slot = SlotOf(edit);
    if (!edit || slot < 0)
        return;
    // The field finishes its edit whenever it loses the focus: a name it yields for the
    // texture the slot already points at is no change, and one it still shows as it was
    // filled yields the stored bytes.
    const std::string name = m_fields.Text(edit);
    if (name == SlotTextureName(slot))
        return;
    const QString text = edit->text();
    QByteArray bytes = QByteArray::fromStdString(name);
    CScene* scene = GetScene();
    // A name typed is the file it means now, named from the scene's folder as a file browsed to
    // is: the slot, the saved scene and the scene opened again then mean one file, wherever the
    // current folder goes later. A name no file on disk has is stored as typed.
    const QString file = TypedFile(QString::fromUtf8(bytes));
    const bool found = file != QString::fromUtf8(bytes);
    if (found)
        bytes = QByteArray::fromStdString(scene->StoredFileName(file.toUtf8().toStdString()));
    if (slot == 0 && !scene->IsMaterialEffectFileEffect(unsigned(m_material)))
    {
        if (!UseTextureWithoutEffect((found ? file.toUtf8() : bytes).toStdString()))
        {
            // The field shows the texture the slot keeps.
            m_fields.Fill(edit, SlotTextureName(slot));
            return;
        }
        ui->txtTexture->setText(found ? ShownFileName(file) : text);
        // The slot keeps the entry the material took, which names the file from the scene's
        // folder (a full path typed becomes the path from there), and the field shows it.
        const int taken = scene->GetMaterial(m_material)->diffuseTexture;
        const char* entry = taken >= 0 ? scene->GetTexture(unsigned(taken))->name : nullptr;
        if (entry && bytes != entry)
            bytes = QByteArray(entry);
    }
    if (bytes.toStdString() != name)
        m_fields.Fill(edit, bytes.toStdString());
    SetSlotIndex(slot, TextureIndexFor(bytes, true));
}
